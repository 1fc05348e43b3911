/*
 * Checks the snapshots panel from its captions and icon columns up to clicks in a window. A change
 * to the model reaches the panel through a notification, which rebuilds a list of rows: a summary
 * for each snapshot, then its layers. A click is resolved to a row and a column; eyes and the
 * remove icon change the model with an undo step, while the other actions only call back to the
 * host. The window tests record those callbacks as text and compare them with the model's history
 * and the number of notifications.
 */
#include "annotations/SnapshotsPanel.h"
#include "tests/annotations/PanelFixture.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using Content = SnapshotsPanel::Content;

constexpr int panelWidth = 300;

// A snapshot with every layer: FFT, 31 bands, two drawings (one with a note) and one meter.
AnnotationModel::Snapshot& addFullSnapshot (AnnotationModel& model, const juce::String& note)
{
    auto snapshot = std::make_unique<AnnotationModel::Snapshot>();
    snapshot->note = note;
    snapshot->fftMagnitudes.assign (512, -60.0f);
    snapshot->bandCount = 31;
    snapshot->bandMagnitudes.assign (31, -50.0f);
    AnnotationModel::Stroke drawing;
    drawing.displayPoints = { { 100.0f, -20.0f }, { 1000.0f, -30.0f } };
    // The vector stores a copy, so the note set next belongs to the second drawing alone.
    snapshot->frozenStrokes.push_back (drawing);
    drawing.note = "Air";
    snapshot->frozenStrokes.push_back (drawing);
    snapshot->meters.push_back ({ 1500.0f, -12.4f, -30.0f, -10.6f, {}, juce::Colours::green, true });
    return model.addSnapshot (std::move (snapshot));
}

TEST (SnapshotCaptions, NameTheChannelAndWhatTheSnapshotHolds)
{
    for (const auto& [source, tag] :
         { std::pair { 0, "L" }, { 1, "R" }, { 2, "M" }, { 3, "S" }, { 4, "St" }, { 7, "M" }, { -1, "M" } })
        EXPECT_EQ (Content::channelTag (source), juce::String (tag)) << source;

    AnnotationModel model;
    auto& full = addFullSnapshot (model, {});
    EXPECT_EQ (Content::summaryOf (full),
               juce::String (juce::CharPointer_UTF8 (
                   "M \xc2\xb7 FFT \xc2\xb7 31-band RTA \xc2\xb7 2 drawings \xc2\xb7 1 meter")));
    full.fftMagnitudes.clear();
    full.bandMagnitudes.clear(); // a band count without levels shows no band display
    full.source = 0;
    full.frozenStrokes.resize (1);
    // The two added meters are empty, which is enough here because the summary only counts them.
    full.meters.resize (3);
    EXPECT_EQ (Content::summaryOf (full),
               juce::String (juce::CharPointer_UTF8 ("L \xc2\xb7 1 drawing \xc2\xb7 3 meters")));
}

TEST (SnapshotHitFlags, MatchTheIconColumns)
{
    struct Case
    {
        float x;
        bool withExtra;
        int flags;
    };
    // From the right edge of 300 px the remove column is 24 px wide and the eye and the extra icon
    // 18 px each. A position on a border belongs to the column on its left: 276 is still the eye,
    // 258 the extra icon. Without the extra icon its column hits nothing.
    const Case cases[] = {
        { 299.0f, true, Content::removeHit },
        { 277.0f, true, Content::removeHit },
        { 276.0f, true, Content::eyeHit },
        { 259.0f, true, Content::eyeHit },
        { 258.0f, true, Content::extraHit },
        { 241.0f, true, Content::extraHit },
        { 240.0f, true, 0 },
        { 258.0f, false, 0 },
        { 27.0f, true, Content::stripHit },
        { 28.0f, false, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Content::rowHitFlags (c.x, panelWidth, c.withExtra), c.flags) << c.x << " " << c.withExtra;
}

struct SnapshotsInWindow : annotation_testing::PanelInWindow<SnapshotsPanel>
{
    // The handlers turn each callback into a line of text, so that a test can check their order
    // and also that none came.
    void SetUp() override
    {
        panel.onSnapshotClicked = [this] (auto& s) { reports.add ("clicked " + s.note); };
        panel.onSnapshotDoubleClicked = [this] (auto& s) { reports.add ("double " + s.note); };
        panel.onExportSnapshot = [this] (auto& s) { reports.add ("export " + s.note); };
        panel.onSnapshotRemoved = [this] { reports.add ("removed"); };
        panel.onToggleSnapshotsVisible = [this] (bool visible) { reports.add (visible ? "show all" : "hide all"); };
        open (panelWidth, 500);
    }
};

TEST_F (SnapshotsInWindow, ASummaryRowThenOneRowPerLayer)
{
    auto& first = addFullSnapshot (model, "Before EQ");
    model.addSnapshot (std::make_unique<AnnotationModel::Snapshot>()); // nothing in it: a summary alone

    const auto& rows = content().getRows();
    ASSERT_EQ (rows.size(), 7u);
    struct Expected
    {
        int kind;
        const char* text;
        int index, height;
    };
    // The index is the layer's place in its own list of drawings or meters, and -1 for rows that
    // need none. A drawing without a note is named by the frequencies of its ends.
    const Expected expected[] = {
        { Content::summaryRow, "Before EQ", -1, 44 },
        { Content::fftRow, "FFT", -1, 22 },
        { Content::bandRow, "RTA \xc2\xb7 31 bands", -1, 22 },
        { Content::drawingRow, "100 Hz - 1.0k Hz", 0, 22 },
        { Content::drawingRow, "Air", 1, 22 },
        { Content::meterRow, "1.5k Hz", 0, 22 },
        { Content::summaryRow, "(no note)", -1, 44 },
    };
    // Adding up the heights checks that the rows follow each other without gaps: 44 + 5 * 22 + 44
    // = 198 px. That is also the first position below the last row, where rowAt gives -1.
    auto y = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE ((int) i);
        EXPECT_EQ (rows[i].kind, expected[i].kind);
        EXPECT_EQ (rows[i].lines.joinIntoString ("|"), juce::String (juce::CharPointer_UTF8 (expected[i].text)));
        EXPECT_EQ (rows[i].index, expected[i].index);
        EXPECT_EQ (rows[i].height, expected[i].height);
        EXPECT_EQ (rows[i].y, y);
        EXPECT_EQ (rows[i].snapshot, i < 6 ? &first : model.snapshots[1]);
        y += rows[i].height;
    }
    EXPECT_EQ (rows[6].summary, "M");
    EXPECT_EQ (content().getHeight(), y);
    EXPECT_EQ (content().rowAt (y), -1);
    EXPECT_EQ (content().rowAt (44), 1);
}

TEST_F (SnapshotsInWindow, EachZoneOfASnapshotDoesItsOneThing)
{
    struct Case
    {
        const char* name;
        int row;
        float x;
        const char* report;
        int undoStates, notifications;
        // Looks at the one part of the model that the click should have changed, or just returns
        // true where the report says enough.
        std::function<bool (const AnnotationModel&)> changed;
    };
    const auto w = (float) panelWidth;
    // Neighbouring cases use different rows, which keeps two quick clicks too far apart to pass
    // for a double click. The last case clicks in the summary's remove column, but on a layer row,
    // where it does nothing.
    const Case cases[] = {
        { "summary eye", 0, w - 30.0f, "", 1, 1, [] (auto& m) { return !m.snapshots[0]->visible; } },
        { "FFT eye", 1, w - 30.0f, "", 1, 1, [] (auto& m) { return !m.snapshots[0]->fftLayerVisible; } },
        { "summary download", 0, w - 50.0f, "export S", 0, 0, [] (auto&) { return true; } },
        { "band eye", 2, w - 30.0f, "", 1, 1, [] (auto& m) { return !m.snapshots[0]->rtaLayerVisible; } },
        { "summary remove", 0, w - 10.0f, "removed", 1, 1, [] (auto& m) { return m.snapshots.isEmpty(); } },
        { "drawing eye", 4, w - 30.0f, "", 1, 1, [] (auto& m) { return !m.snapshots[0]->frozenStrokes[1].visible; } },
        { "summary text", 0, 100.0f, "clicked S", 0, 0, [] (auto&) { return true; } },
        { "meter eye", 5, w - 30.0f, "", 1, 1, [] (auto& m) { return !m.snapshots[0]->meters[0].visible; } },
        { "layer row elsewhere", 3, w - 10.0f, "", 0, 0,
          [] (auto& m) { return m.snapshots[0]->frozenStrokes[0].visible; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        model.snapshots.clear();
        addFullSnapshot (model, "S");
        // Has to follow the add, since the counts expected below leave out the add's own
        // notification and the reports of earlier cases.
        startCase();

        pointer->click (content(), inRow (c.row, c.x));
        EXPECT_EQ (reports.joinIntoString (", "), juce::String (c.report));
        EXPECT_EQ (model.historyIndex, c.undoStates);
        EXPECT_EQ (changes.calls, c.notifications);
        EXPECT_TRUE (c.changed (model));
    }
}

TEST_F (SnapshotsInWindow, AnEyeWhoseLayerIsGoneStillTakesAnUndoStepAndChangesNothing)
{
    auto& snapshot = addFullSnapshot (model, "S");
    // Row 4 now points at index 1 of an empty list, so the click must check the index before it
    // uses it. The undo step is the eye's alone, as adding a snapshot through the model takes
    // none. The notification then leaves the summary, FFT, band and meter rows.
    snapshot.frozenStrokes.clear(); // without a notification: the rows still name both drawings
    pointer->click (content(), inRow (4, (float) panelWidth - 30.0f));
    EXPECT_EQ (model.historyIndex, 1);
    EXPECT_EQ (changes.calls, 2) << "the add and the eye";
    EXPECT_EQ (content().getRows().size(), 4u) << "rebuilt without the drawings";
}

TEST_F (SnapshotsInWindow, ADoubleClickOnTheSummaryAsksForTheNote)
{
    addFullSnapshot (model, "S");
    const auto doubleClick = [this] (juce::Point<float> at) {
        pointer->click (content(), at);
        pointer->click (content(), at);
        // Separates the pairs, so that each starts with a first click. On the summary the first
        // click reports "clicked" and the second only "double"; the layer row reports nothing, and
        // the download icon exports once for both.
        kestrovane::testing::pumpMessages (450);
    };
    doubleClick (inRow (0, 120.0f));
    doubleClick (inRow (1, 120.0f));
    doubleClick (inRow (0, (float) panelWidth - 50.0f));
    EXPECT_EQ (reports.joinIntoString (", "), "clicked S, double S, export S");
}

TEST_F (SnapshotsInWindow, TheHeaderEyeAsksTheHost)
{
    pointer->click (panel, { (float) panelWidth - 18.0f, 22.0f });
    // Stands in for the host: the panel only asks for the opposite of this flag and leaves the
    // flag itself alone, so without this line the second click would ask to hide again.
    model.snapshotsVisible = false;
    pointer->click (panel, { (float) panelWidth - 17.0f, 23.0f });
    kestrovane::testing::pumpMessages (450);
    pointer->click (panel, { (float) panelWidth - 18.0f, 30.0f }); // below the box
    EXPECT_EQ (reports.joinIntoString (", "), "hide all, show all");
}

TEST_F (SnapshotsInWindow, AHiddenSnapshotDimsEveryLayerRow)
{
    auto& snapshot = addFullSnapshot (model, "S");
    const auto brightest = [this] {
        const auto image = kestrovane::testing::paintToImage (content());
        // Light text on the dark card: the brightest pixel of the row's text.
        float most = 0.0f;
        // The row is looked up anew on each call, because the notification between the two
        // measurements rebuilds the list.
        for (int y = row (1).y; y < row (1).y + row (1).height; ++y)
            for (int x = 20; x < 120; ++x)
                most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());
        return most;
    };
    // Must be in place before the first measurement, as taking the brightest pixel for text only
    // works on a dark card.
    kestrovane::testing::ScopedThemeMode theme (Theme::ThemeMode::dark);
    const auto shown = brightest();
    snapshot.visible = false;
    // The flag was written directly, so the rows learn of it only through this call.
    model.notifyListeners();
    EXPECT_LT (brightest(), shown - 0.2f);
    EXPECT_TRUE (snapshot.fftLayerVisible) << "its own flag stays on";
}
} // namespace
