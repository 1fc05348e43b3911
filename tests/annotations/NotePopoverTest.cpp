/*
 * Checks where the note popover appears, how it titles a record, and how it ties its editor to the
 * model while it is open. Placement and titles need no window; the other tests host the popover on
 * screen, since typing and focus do. Typed text goes into the model at once, and changes to the
 * model come back through its notifications, after which the popover finds its record again by id
 * or hides. Focus checks and editor changes travel through the message queue, so tests pump
 * messages before looking at their effect.
 */
#include "annotations/NotePopover.h"
#include "tests/annotations/AnnotationSamples.h"
#include "tests/annotations/PlotTesting.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace annotation_testing;
using kestrovane::testing::pumpMessages;
using kestrovane::testing::TestWindow;

// Needs only the bounds, so the popover is never shown here.
TEST (NotePopoverPlacement, CentresThePanelOnTheAnchorInsideTheArea)
{
    AnnotationModel model;
    NotePopover popover (model);
    struct Case
    {
        const char* name;
        juce::Rectangle<int> area;
        juce::Point<int> anchor;
        juce::Point<int> panel; // the panel's top left, 14 px inside the component
    };
    // The panel is 220 by 160 and sits 12 px from the anchor. For (400, 300) that gives x = 400 -
    // 110 = 290 and y = 300 - 12 - 160 = 128. At y = 100 there is no room above, so it goes below,
    // to 112. The result is then kept 2 px inside the area: at the right edge 800 - 2 - 220 = 578,
    // and in the area 170 high 170 - 2 - 160 = 8.
    const Case cases[] = {
        { "above the anchor", { 0, 0, 800, 600 }, { 400, 300 }, { 290, 128 } },
        { "near the top: below it", { 0, 0, 800, 600 }, { 400, 100 }, { 290, 112 } },
        { "near the right edge: ends 2 px inside", { 0, 0, 800, 600 }, { 790, 300 }, { 578, 128 } },
        { "near the left edge", { 0, 0, 800, 600 }, { 5, 300 }, { 2, 128 } },
        { "below, near the bottom", { 0, 0, 800, 170 }, { 400, 100 }, { 290, 8 } },
        { "an area smaller than the panel: its top left wins", { 50, 40, 100, 100 }, { 100, 90 }, { 52, 42 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        popover.positionNear (c.anchor, c.area);
        // The component is 14 px larger than the panel on each side, so it may reach outside the
        // area although the panel does not: near the left edge it starts at 2 - 14 = -12.
        EXPECT_EQ (popover.getBounds(), juce::Rectangle<int> (c.panel.x - 14, c.panel.y - 14, 248, 188));
        EXPECT_EQ (popover.getPanelBounds(), juce::Rectangle<int> (14, 14, 220, 160));
    }
}

TEST (NotePopoverTitles, NameTheRecord)
{
    AnnotationModel model;
    NotePopover popover (model);
    // Each call shows the popover for another record without closing it first, so the title must
    // be rebuilt every time.
    const auto titleFor = [&] (auto show) {
        show();
        return popover.getTitle();
    };
    // These references outlast the later additions, because the model's arrays hold pointers and
    // growing them moves no record.
    auto& m = addMeasurement (model, 1500.0f);
    auto& low = addMeasurement (model, 999.9f);
    // The flag makes this a band of levels. Levels are rounded, -17.6 to -18, whereas frequencies
    // are cut off, as 999.9 to 999.
    auto& level = addBand (model, true, -30.4f, -17.6f);
    // Ends this close together are shown as one frequency.
    auto& single = addBand (model, false, 100.0f, 100.005f);
    auto& span = addBand (model, false, 100.0f, 2000.0f);
    auto& s = addStroke (model, { { 100.2f, -20.0f }, { 100.6f, -30.0f } });
    auto& snapshot = model.addSnapshot (std::make_unique<AnnotationModel::Snapshot>());
    const juce::Rectangle<int> area (0, 0, 800, 600);
    EXPECT_EQ (titleFor ([&] { popover.showForMeasurement (&m, {}, area); }), "1.5k Hz");
    EXPECT_EQ (titleFor ([&] { popover.showForMeasurement (&low, {}, area); }), "999 Hz");
    EXPECT_EQ (titleFor ([&] { popover.showForBand (&level, {}, area); }), "-30 - -18 dB");
    EXPECT_EQ (titleFor ([&] { popover.showForBand (&single, {}, area); }), "100 Hz");
    EXPECT_EQ (titleFor ([&] { popover.showForBand (&span, {}, area); }), "100 Hz - 2.0k Hz");
    EXPECT_EQ (titleFor ([&] { popover.showForStroke (&s, {}, area); }), "100 Hz");
    EXPECT_EQ (titleFor ([&] { popover.showForSnapshot (&snapshot, {}, area); }), "Snapshot");
}

// The popover in a host component on screen, with a second editor that can take the focus away.
struct PopoverInWindow : ::testing::Test
{
    AnnotationModel model;
    juce::Component host;
    juce::TextEditor elsewhere;
    // Held by pointer so that a test can destroy the popover while the window and the queue live
    // on.
    std::unique_ptr<NotePopover> popover = std::make_unique<NotePopover> (model);
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<kestrovane::testing::Pointer> pointer;
    // A close by the user counts in both; a dismissal by the host or for a lost record counts only
    // in `dismissals`.
    int closes = 0, dismissals = 0;

    void SetUp() override
    {
        host.addAndMakeVisible (elsewhere);
        elsewhere.setBounds (0, 560, 200, 30);
        // Added without being made visible: a show call has to do that.
        host.addChildComponent (*popover);
        popover->onClose = [this] { ++closes; };
        popover->onDismiss = [this] { ++dismissals; };
        window = std::make_unique<TestWindow> (host, 800, 600);
        pointer = std::make_unique<kestrovane::testing::Pointer> (*window);
    }

    // Undoes the set-up in reverse, since the pointer works on the window and the window displays
    // the host. The popover may already be gone, and resetting an empty pointer does nothing.
    void TearDown() override
    {
        pointer.reset();
        window.reset();
        popover.reset();
    }

    // Sends one key press per character to whatever has the focus, so the popover must be open
    // with its editor focused.
    void type (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
            pointer->key (juce::KeyPress ((int) *p, {}, *p));
        pumpMessages (50); // the editor tells of a change through the message queue
    }

    void show (AnnotationModel::Measurement& m)
    {
        popover->showForMeasurement (&m, { 400, 300 }, host.getLocalBounds());
    }
};

TEST_F (PopoverInWindow, TypingWritesTheNoteAtOnceAndClosingWritesNothing)
{
    auto& m = addMeasurement (model, 1000.0f, "Kick");
    annotation_testing::ChangeCounter changes;
    model.listeners.add (&changes);
    show (m);
    ASSERT_TRUE (popover->isVisible());
    EXPECT_EQ (popover->getEditor().getText(), "Kick");
    ASSERT_TRUE (popover->getEditor().hasKeyboardFocus (true));

    // The text lands after "Kick", so the caret stands at the end once the popover is shown. The
    // five key presses share one history entry.
    type (" drum");
    EXPECT_EQ (m.note, "Kick drum");
    EXPECT_GE (changes.calls, 1) << "the listeners hear of the typing, so the Layers row follows at once";
    EXPECT_EQ (model.history.size(), 1) << "the typing is one undo step";

    // Changed without telling the listeners, so the editor still holds "Kick drum". Closing would
    // overwrite this text if it wrote the editor's content back.
    m.note = "changed elsewhere";
    pointer->key (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (50);
    EXPECT_FALSE (popover->isVisible());
    EXPECT_EQ (m.note, "changed elsewhere");
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (dismissals, 1);
    model.listeners.remove (&changes);
}

TEST_F (PopoverInWindow, TheCloseButtonClosesAndTheFocusLeavingClosesLater)
{
    auto& m = addMeasurement (model, 1000.0f);
    show (m);
    // The button's bounds are relative to the popover, hence the click on the popover.
    pointer->click (*popover, popover->getCloseButton().getBounds().getCentre().toFloat());
    EXPECT_FALSE (popover->isVisible());
    EXPECT_EQ (closes, 1);

    show (m);
    popover->getCloseButton().grabKeyboardFocus(); // a child of its own: stays open
    elsewhere.grabKeyboardFocus();
    EXPECT_TRUE (popover->isVisible()) << "the focus check waits for the message queue";
    pumpMessages (50);
    EXPECT_FALSE (popover->isVisible());
    EXPECT_EQ (closes, 2);
    EXPECT_EQ (dismissals, 2);

    // A focus check that arrives after a close finds the popover hidden.
    show (m);
    // Called by hand to queue a focus check that is still waiting when `close` hides the popover.
    // If the check closed it again, the count would be 4.
    popover->getEditor().onFocusLost();
    popover->close();
    pumpMessages (50);
    EXPECT_EQ (closes, 3);
}

TEST_F (PopoverInWindow, ShowsForOneRecordAtATime)
{
    auto& band = addBand (model, true, -30.0f, -20.0f);
    auto& other = addBand (model, false, 100.0f, 200.0f);
    EXPECT_FALSE (popover->isShowingForBand (band.id));
    popover->showForBand (&band, { 400, 300 }, host.getLocalBounds());
    EXPECT_TRUE (popover->isShowingForBand (band.id));
    EXPECT_FALSE (popover->isShowingForMeasurement (band.id)) << "the kind counts too";
    popover->showForBand (&other, { 400, 300 }, host.getLocalBounds());
    EXPECT_FALSE (popover->isShowingForBand (band.id));
    EXPECT_TRUE (popover->isShowingForBand (other.id));
    EXPECT_EQ (dismissals, 0) << "replaced without hiding";
    popover->dismiss();
    EXPECT_FALSE (popover->isShowingForBand (other.id)) << "hidden, though its last record was that band";
    EXPECT_EQ (dismissals, 1);
    EXPECT_EQ (closes, 0);

    popover->showForMeasurement (nullptr, { 400, 300 }, host.getLocalBounds());
    EXPECT_FALSE (popover->isVisible());
    // Has an id the model does not know, so there is no record for the popover to follow and it
    // stays hidden.
    AnnotationModel::Measurement foreign; // not one of the model's records
    popover->showForMeasurement (&foreign, { 400, 300 }, host.getLocalBounds());
    EXPECT_FALSE (popover->isVisible());
}

// Undo, redo and a host's load replace every record: the open popover must follow its record by id and
// never write through a pointer to a record that is gone (AddressSanitizer reports such a write).
TEST_F (PopoverInWindow, AfterAnUndoTypingReachesTheRecreatedRecord)
{
    auto& m = addMeasurement (model, 1000.0f, "first");
    // Copied because the undo deletes the record `m` refers to; from then on only the id leads to
    // it.
    const auto id = m.id;
    show (m);
    model.pushUndoState();
    addMeasurement (model, 5000.0f);
    ASSERT_TRUE (model.undo()); // every record is deleted and read back

    EXPECT_TRUE (popover->isShowingForMeasurement (id));
    ASSERT_TRUE (popover->getEditor().hasKeyboardFocus (true));
    type ("!");
    ASSERT_NE (model.findMeasurement (id), nullptr);
    EXPECT_EQ (model.findMeasurement (id)->note, "first!");

    // The typing was an edit of its own: it took the redo states, and undoing it shows the note as it was.
    EXPECT_FALSE (model.redo());
    ASSERT_TRUE (model.undo());
    // The undo also refreshes the open editor. Otherwise the next key would be added to the stale
    // "first!" and bring it back.
    EXPECT_EQ (popover->getEditor().getText(), "first");
    type ("?");
    EXPECT_EQ (model.findMeasurement (id)->note, "first?");
    EXPECT_EQ (dismissals, 0);
}

// Two measurements, one undone, a note typed: undoing and redoing twice brings the note back.
TEST_F (PopoverInWindow, ATypedNoteIsOneUndoStepThatRedoBringsBack)
{
    // The states are taken before each addition, so the undo below removes just the second
    // measurement.
    model.pushUndoState();
    auto& first = addMeasurement (model, 1000.0f);
    const auto id = first.id;
    model.pushUndoState();
    addMeasurement (model, 5000.0f);
    ASSERT_TRUE (model.undo());

    // That undo recreated the records and left `first` dangling, so the measurement is looked up
    // anew.
    show (*model.findMeasurement (id));
    type ("snare");
    ASSERT_EQ (model.findMeasurement (id)->note, "snare");

    ASSERT_TRUE (model.undo());
    ASSERT_NE (model.findMeasurement (id), nullptr) << "the typing is undone in one step";
    EXPECT_EQ (model.findMeasurement (id)->note, "");
    EXPECT_EQ (popover->getEditor().getText(), "");
    ASSERT_TRUE (model.undo());
    EXPECT_TRUE (model.measurements.isEmpty());
    // The first redo brings the measurement back without a note, the second its text.
    ASSERT_TRUE (model.redo());
    ASSERT_TRUE (model.redo());
    ASSERT_NE (model.findMeasurement (id), nullptr);
    EXPECT_EQ (model.findMeasurement (id)->note, "snare");
    EXPECT_EQ (model.measurements.size(), 1) << "the second measurement's redo went with the edit";
    EXPECT_FALSE (model.redo());
}

TEST_F (PopoverInWindow, AHostLoadWithoutTheRecordDismissesIt)
{
    auto& s = addStroke (model, { { 100.0f, -20.0f }, { 1000.0f, -30.0f } }, "rising");
    const auto id = s.id;
    popover->showForStroke (&s, { 400, 300 }, host.getLocalBounds());

    AnnotationModel other;
    addStroke (other, { { 200.0f, -20.0f }, { 400.0f, -30.0f } }, "another file");
    // The loaded stroke has another id, so the one being shown has no successor.
    model.restoreFromXml (*other.createXml());

    EXPECT_FALSE (popover->isVisible());
    EXPECT_FALSE (popover->isShowingForStroke (id));
    EXPECT_EQ (dismissals, 1);
    EXPECT_EQ (closes, 0) << "dismissed, as a host dismisses it for a deleted record";
    // Passing true makes the editor announce the change as typing would. With no record left to
    // follow, the text must not reach the stroke that took the old one's place.
    popover->getEditor().setText ("typed late", true);
    pumpMessages (50);
    EXPECT_EQ (model.strokes[0]->note, "another file");
}

TEST_F (PopoverInWindow, ADeletedRecordDismissesIt)
{
    auto& band = addBand (model, true, -30.0f, -20.0f);
    popover->showForBand (&band, { 400, 300 }, host.getLocalBounds());
    model.bands.clear();
    // Clearing the array tells nobody, so the listeners are called by hand. The popover has to
    // hide during that call, as no messages are pumped.
    model.notifyListeners();
    EXPECT_FALSE (popover->isVisible());
    EXPECT_EQ (dismissals, 1);
}

TEST_F (PopoverInWindow, AFocusCheckQueuedForADestroyedPopoverDoesNothing)
{
    auto& m = addMeasurement (model, 1000.0f);
    show (m);
    // Leaves a check in the queue that outlives the popover; when it runs, it has to notice that
    // its target is gone. The counter belongs to the fixture and can still be read.
    popover->getEditor().onFocusLost();
    popover.reset();
    pumpMessages (50);
    EXPECT_EQ (closes, 0);
}

TEST_F (PopoverInWindow, PaintsItsPanelAndShadowInBothAppearances)
{
    auto& m = addMeasurement (model, 1000.0f);
    show (m);
    for (const auto mode : kestrovane::testing::bothAppearances())
    {
        kestrovane::testing::ScopedThemeMode theme (mode);
        ASSERT_TRUE (popover->getShadowImage().isValid());
        const auto image = kestrovane::testing::paintToImage (*popover);
        // (30, 20) lies within the panel, which starts at (14, 14). The panel ends at y = 174, so
        // (124, 180) is 6 px below its middle, and the corner at (1, 1) is beyond the shadow's
        // reach.
        EXPECT_TRUE (kestrovane::testing::coloursNear (image.getPixelAt (30, 20), Theme::panelFill (1.0f)));
        EXPECT_GT (image.getPixelAt (124, 180).getAlpha(), 0) << "the shadow below the panel";
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    }
}
} // namespace
