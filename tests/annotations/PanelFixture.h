#pragma once

#include "annotations/AnnotationModel.h"
#include "tests/annotations/AnnotationSamples.h"
#include "tests/kit/Pointer.h"

#include <gtest/gtest.h>

namespace annotation_testing
{
// A Layers or Snapshots panel in a window of its own, its hooks reported as text, its model's
// notifications counted.
template <typename Panel> struct PanelInWindow : ::testing::Test
{
    AnnotationModel model;
    Panel panel { model };
    ChangeCounter changes;
    juce::StringArray reports;
    std::unique_ptr<kestrovane::testing::TestWindow> window;
    std::unique_ptr<kestrovane::testing::Pointer> pointer;

    void open (int width, int height)
    {
        model.listeners.add (&changes);
        window = std::make_unique<kestrovane::testing::TestWindow> (panel, width, height);
        pointer = std::make_unique<kestrovane::testing::Pointer> (*window);
    }

    void TearDown() override
    {
        pointer.reset();
        window.reset();
        model.listeners.remove (&changes);
    }

    auto& content() { return panel.getContent(); }
    const auto& row (int i) { return content().getRows()[(size_t) i]; }
    juce::Point<float> inRow (int i, float x) { return { x, (float) (row (i).y + row (i).height / 2) }; }

    // A fresh history and count before each case of a table.
    void startCase()
    {
        model.history.clear();
        model.historyIndex = 0;
        reports.clear();
        changes.calls = 0;
    }
};
} // namespace annotation_testing
