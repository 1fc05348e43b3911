#pragma once

#include "annotations/AnnotationLayer.h"
#include "tests/annotations/PlotTesting.h"

#include <gtest/gtest.h>

namespace annotation_testing
{
// A layer over the test spectrum, sized but not on screen, for hit tests and painting.
struct LayerFixture : ::testing::Test
{
    AnnotationModel model;
    ViewportRange range;
    AnnotationLayer layer { model, range };

    void SetUp() override
    {
        useTestRange (range);
        layer.setSize (spectrumWidth, spectrumHeight);
    }
};
} // namespace annotation_testing
