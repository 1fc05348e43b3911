#pragma once

#include "annotations/AnnotationLayer.h"
#include "annotations/LayersPanel.h"
#include "annotations/MeasurementBubbleLayer.h"
#include "annotations/NotePopover.h"
#include "annotations/RangeSelector.h"
#include "annotations/SnapshotsPanel.h"
#include "kit/ChromeBackground.h"
#include "kit/LedToolButton.h"
#include "tests/annotations/demo/StandInAnalyser.h"

namespace annotation_demo
{
// A host for every annotation component over the stand-in analyser: the layer and its bubbles on the
// spectrum, a range selector on each axis, the Layers and Snapshots panels, the note popover, and
// buttons for the three tools, undo, redo and the appearance.
class AnnotationsDemo : public juce::Component, private Theme::Listener
{
public:
    AnnotationsDemo();
    ~AnnotationsDemo() override;

    AnnotationModel& getModel() noexcept { return model; }
    AnnotationLayer& getLayer() noexcept { return layer; }
    MeasurementBubbleLayer& getBubbles() noexcept { return bubbles; }
    NotePopover& getPopover() noexcept { return popover; }
    int getPaintCount() const noexcept { return paints; }

    // The components a person should see, by name, for checks that none is cut off.
    std::vector<std::pair<juce::String, juce::Component*>> shownComponents();

    // Opens the popover on the last measurement, under its bubble.
    void showPopoverAtBubble();
    // Puts the layer's cursor readout at a point of the spectrum, as the mouse does when it moves there.
    void hoverSpectrumAt (juce::Point<float> point);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void wireHooks();
    void showPopover (std::function<void (juce::Point<int>, juce::Rectangle<int>)> show, juce::Point<int> anchor);
    juce::Point<int> mouseInHost() const;

    AnnotationModel model;
    ViewportRange range;
    ChromeBackground background { *this };
    LedToolButton measureButton { "Measure" }, drawButton { "Draw" }, editButton { "Edit" };
    LedToolButton undoButton { "Undo" }, redoButton { "Redo" }, appearanceButton { "Appearance" };
    StandInAnalyser spectrum { range };
    AnnotationLayer layer { model, range };
    MeasurementBubbleLayer bubbles { model, range };
    RangeSelector levelSelector { true, range, -148.0f, 20.0f, false };
    RangeSelector frequencySelector { false, range, 17.0f, 24000.0f, true };
    LayersPanel layersPanel { model };
    SnapshotsPanel snapshotsPanel { model };
    NotePopover popover { model };
    int paints = 0;
};
} // namespace annotation_demo
