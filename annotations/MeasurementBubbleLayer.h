#pragma once

#include "annotations/AnnotationModel.h"
#include "annotations/ViewportRange.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/*  A transparent strip along a spectrum view that shows every visible measurement as a glassy pill with
    its frequency. A bubble is dragged along the frequency axis (snapped to the analyser's bands when the
    host says so), removed with the right button, and double-clicked to edit its note; elsewhere the
    strip lets clicks through. The model and the range are referenced and must outlive the strip.
    Message thread only.
*/
class MeasurementBubbleLayer : public juce::Component, public AnnotationModel::Listener, public ViewportRange::Listener
{
public:
    struct Bubble
    {
        juce::Uuid measurementId;
        juce::Rectangle<float> bounds;
    };

    static constexpr float bubbleWidth = 77.0f, bubbleHeight = 33.0f;
    static constexpr int shadowMargin = 4;

    std::function<void (AnnotationModel::Measurement*, juce::Point<int> position)> onEditNote;
    std::function<void (const juce::Uuid& measurementId)> onBubbleClicked; // left-button press on a bubble
    std::function<int()> snapBandCount;
    std::function<bool()> snapEnabled;

    MeasurementBubbleLayer (AnnotationModel& model, ViewportRange& range);
    ~MeasurementBubbleLayer() override;

    void layoutBubbles();
    const std::vector<Bubble>& getBubbles() const noexcept { return bubbles; }
    // The first bubble holding the point (left and top edges inclusive); -1 for none or while layers are hidden.
    int bubbleIndexAt (juce::Point<float> point) const;
    // The band centre holding the frequency while snapping, else the frequency limited to 20..20000 Hz.
    float snappedFrequency (float hz) const;
    // "1.50k" from 1000 Hz, else one decimal: "999.9".
    static juce::String formatBubbleFrequency (float hz);

    const juce::Image& getShadowImage() const noexcept { return shadow; }
    const juce::Uuid& getDragId() const noexcept { return dragId; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursor() override;

    void annotationsChanged() override;
    void rangeChanged() override;

private:
    float usableWidth() const;
    void paintBubble (juce::Graphics& g, juce::Rectangle<float> bounds, const AnnotationModel::Measurement& m,
                      bool dark);

    AnnotationModel& model;
    ViewportRange& range;
    std::vector<Bubble> bubbles;
    juce::Image shadow;
    juce::Uuid dragId = juce::Uuid::null();
    bool undoPushed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeasurementBubbleLayer)
};
