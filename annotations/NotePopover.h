#pragma once

#include "annotations/AnnotationModel.h"
#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  A small floating editor for the note of one annotation record (a measurement, band, stroke or
    snapshot of the model): a title naming the record, a close button and a multi-line editor whose text
    becomes the record's note with every change, the typing of one opening being one undo step. It closes
    on its button, on Escape and when keyboard focus leaves it.

    The popover keeps the id of its record, never a pointer: undo, redo and a host's load recreate every
    record, and on each model notification the popover finds its record again by id (taking up a note
    and title that changed) or, when it is gone, dismisses itself. The model is referenced and must
    outlive the popover. Message thread only.
*/
class NotePopover : public juce::Component, public Theme::Listener, public AnnotationModel::Listener
{
public:
    std::function<void()> onClose; // whenever close runs: button, Escape, focus lost
    std::function<void()> onDismiss; // when close or dismiss hides a visible popover

    static constexpr int width = 248, height = 188, margin = 14;

    explicit NotePopover (AnnotationModel& model);
    ~NotePopover() override;

    // Anchor and area are in the coordinates of the popover's parent. A null record, or one that is not in
    // the model's lists, shows nothing.
    void showForMeasurement (AnnotationModel::Measurement* measurement, juce::Point<int> anchor,
                             juce::Rectangle<int> area);
    void showForBand (AnnotationModel::Band* band, juce::Point<int> anchor, juce::Rectangle<int> area);
    void showForStroke (AnnotationModel::Stroke* stroke, juce::Point<int> anchor, juce::Rectangle<int> area);
    void showForSnapshot (AnnotationModel::Snapshot* snapshot, juce::Point<int> anchor, juce::Rectangle<int> area);

    void close();
    void dismiss(); // like close, without onClose

    bool isShowingForMeasurement (const juce::Uuid& id) const;
    bool isShowingForBand (const juce::Uuid& id) const;
    bool isShowingForStroke (const juce::Uuid& id) const;
    bool isShowingForSnapshot (const juce::Uuid& id) const;

    // Puts the panel's horizontal centre at the anchor, above it when there is room, else below, inside the area.
    void positionNear (juce::Point<int> anchor, juce::Rectangle<int> area);
    juce::Rectangle<int> getPanelBounds() const;

    const juce::String& getTitle() const noexcept { return title; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::DrawableButton& getCloseButton() noexcept { return closeButton; }
    const juce::Image& getShadowImage() const noexcept { return shadow; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void themeChanged() override;
    void annotationsChanged() override;

    // The records a popover can be shown for, by kind.
    enum class Kind
    {
        none,
        measurement,
        band,
        stroke,
        snapshot
    };

private:
    void show (Kind kind, const juce::Uuid& id, juce::Point<int> anchor, juce::Rectangle<int> area);
    juce::String* targetNote() const;
    juce::String titleOfTarget() const;
    bool isShowingFor (Kind kind, const juce::Uuid& id) const;
    void commit();
    void focusCheck();
    void refreshColours();
    void rebuildShadow();
    void hideAndForget();

    AnnotationModel& model;
    juce::DrawableButton closeButton { "Close", juce::DrawableButton::ImageFitted };
    juce::TextEditor editor;
    juce::Image shadow;
    Kind kind = Kind::none;
    juce::Uuid targetId = juce::Uuid::null();
    juce::String title;
    bool typing = false; // an undo state was pushed for the typing in progress
    bool notifying = false; // the model's notification is the popover's own

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotePopover)
};
