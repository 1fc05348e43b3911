#pragma once

#include "annotations/AnnotationModel.h"

#include <functional>
#include <random>

namespace annotation_testing
{
/*  Fills an empty model with random records as the annotation components make them: every kind,
    up to `maxPerKind` of each; notes with markup characters, control characters and emoji; colours
    with leading zero digits; strokes at every point-scale row (recomputed as the layer does, band-
    locked ones with and without analyser bands), some with fewer caps than points, some of zero
    length; snapshots with meters and frozen drawings, one of them with an empty upper curve.
*/
void fillRandomModel (AnnotationModel& model, std::mt19937_64& random, int maxPerKind);

// Counts the model's notifications, and runs onChange (when set) inside each.
struct ChangeCounter : AnnotationModel::Listener
{
    int calls = 0;
    std::function<void()> onChange;

    void annotationsChanged() override
    {
        ++calls;
        if (onChange)
            onChange();
    }
};

// The Annotations text of a model, as a host stores it.
juce::String textOf (const AnnotationModel& model);

// Whether two models hold equal records and flags; a cap a stroke lacks counts as its point's dB.
bool sameRecords (const AnnotationModel& a, const AnnotationModel& b);
} // namespace annotation_testing
