#pragma once

#include "annotations/AnnotationModel.h"
#include "annotations/ViewportRange.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace annotation_testing
{
// A spectrum of 1000 x 500 px over 20 Hz..20 kHz and -100..0 dB: three decades of 333.3 px and 5 px per dB,
// so that positions in the tests can be worked out by hand.
constexpr int spectrumWidth = 1000, spectrumHeight = 500;

inline void useTestRange (ViewportRange& range)
{
    range.setFrequencyRange (20.0f, 20000.0f);
    range.setLevelRange (-100.0f, 0.0f);
}

inline float xOf (float hz)
{
    return std::log10 (hz / 20.0f) / 3.0f * (float) spectrumWidth;
}

inline float yOf (float db)
{
    return -db * (float) spectrumHeight / 100.0f;
}

inline juce::Point<float> at (float hz, float db)
{
    return { xOf (hz), yOf (db) };
}

// A mouse event for calling a handler directly, for input the test pointer cannot give (the right button).
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {},
                                    int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             position,
             now,
             clicks,
             false };
}

inline AnnotationModel::Measurement& addMeasurement (AnnotationModel& model, float hz, const juce::String& note = {})
{
    auto measurement = std::make_unique<AnnotationModel::Measurement>();
    measurement->freq = hz;
    measurement->note = note;
    return model.addMeasurement (std::move (measurement));
}

// A stroke through the points (Hz, dB), its raw points the same.
inline AnnotationModel::Stroke& addStroke (AnnotationModel& model, std::vector<juce::Point<float>> points,
                                           const juce::String& note = {})
{
    auto stroke = std::make_unique<AnnotationModel::Stroke>();
    stroke->displayPoints = points;
    stroke->rawPoints = std::move (points);
    stroke->note = note;
    return model.addStroke (std::move (stroke));
}

inline AnnotationModel::Band& addBand (AnnotationModel& model, bool isLevel, float value1, float value2)
{
    auto band = std::make_unique<AnnotationModel::Band>();
    band->isLevel = isLevel;
    band->value1 = value1;
    band->value2 = value2;
    return model.addBand (std::move (band));
}
} // namespace annotation_testing
