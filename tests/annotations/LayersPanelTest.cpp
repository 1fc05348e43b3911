/*
 * Clicks through a layers panel in a window of its own and checks the rows it lays out, the hook
 * each spot fires and what the model holds afterwards. Records go into the model first; the panel
 * turns them into rows, and a test then reads those rows or clicks at points worked out from them.
 * Hooks end up as text in `reports` and model notifications as a count in `changes`, so that one
 * joined string and one number describe a click. Section headers occupy row indices too, which is
 * why the first measurement is row 1.
 */
#include "annotations/LayersPanel.h"
#include "tests/annotations/PanelFixture.h"
#include "tests/annotations/PlotTesting.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace annotation_testing;

constexpr int panelWidth = 300;

struct LayersInWindow : PanelInWindow<LayersPanel>
{
    // The pointer exists only after `open`, which also starts the counting of model notifications,
    // so every test relies on this call having run.
    void SetUp() override
    {
        panel.onMeasurementClicked = [this] (auto& m) { reports.add ("clicked " + m.note); };
        panel.onStrokeClicked = [this] (auto& s) { reports.add ("clicked " + s.note); };
        panel.onMeasurementDoubleClicked = [this] (auto& m) { reports.add ("double " + m.note); };
        panel.onStrokeDoubleClicked = [this] (auto& s) { reports.add ("double " + s.note); };
        // This hook is handed no record, so the report cannot say what was removed; the tests look
        // at the model for that.
        panel.onItemRemoved = [this] { reports.add ("removed"); };
        panel.onStrokeCompletedToggled = [this] { reports.add ("completed"); };
        // The argument is the visibility being asked for, not the present one: a click while the
        // layers are shown reports "hide all".
        panel.onToggleLayersVisible = [this] (bool visible) { reports.add (visible ? "show all" : "hide all"); };
        panel.onRefresh = [this] { reports.add ("refresh"); };
        open (panelWidth, 400);
    }
};

TEST_F (LayersInWindow, AnEmptyModelShowsNoRowsAndNoSections)
{
    EXPECT_TRUE (content().getRows().empty());
    // An empty list keeps a height of one pixel instead of zero.
    EXPECT_EQ (content().getHeight(), 1);
}

TEST_F (LayersInWindow, ListsMeasurementsThenDrawingsInSectionsWithWrappedRows)
{
    // Without a note a row shows its frequency, 1500 Hz as "1.5k Hz"; with a note it shows the
    // note instead.
    addMeasurement (model, 1500.0f);
    addMeasurement (model, 80.0f,
                    "A note that is long enough to wrap over three lines of the layers panel at this width of three "
                    "hundred pixels");
    addStroke (model, { { 100.0f, -20.0f }, { 1000.0f, -30.0f } });
    addStroke (model, { { 300.0f, -20.0f }, { 300.2f, -30.0f } }, "Flat");

    const auto& rows = content().getRows();
    ASSERT_EQ (rows.size(), 6u);
    // Compares a header by its title and any other row by its wrapped lines joined with "|". It
    // also checks that the rows are stacked without gaps.
    const auto expect = [&] (int i, bool header, const juce::String& text, int height) {
        SCOPED_TRACE (i);
        EXPECT_EQ (rows[(size_t) i].isHeader, header);
        EXPECT_EQ (header ? rows[(size_t) i].title : rows[(size_t) i].lines.joinIntoString ("|"), text);
        EXPECT_EQ (rows[(size_t) i].height, height);
        // A row starts where the one before it ends: row 2 starts at 22 + 44 = 66.
        const auto top = i > 0 ? rows[(size_t) i - 1].y + rows[(size_t) i - 1].height : 0;
        EXPECT_EQ (rows[(size_t) i].y, top);
    };
    expect (0, true, "Measurement", 22);
    expect (1, false, "1.5k Hz", 44);
    // Where the text wraps depends on the font, so only the number of lines is fixed. The call
    // below compares the row's text with itself and really checks its kind, position and height of
    // 62.
    ASSERT_EQ (rows[2].lines.size(), 3);
    expect (2, false, rows[2].lines.joinIntoString ("|"), 62);
    expect (3, true, "Drawing", 22);
    expect (4, false, "100 Hz - 1.0k Hz", 44);
    expect (5, false, "Flat", 44);
    // Rows point at the model's own records, hence the comparison of pointers.
    EXPECT_EQ (rows[1].measurement, model.measurements[0]);
    EXPECT_EQ (rows[5].stroke, model.strokes[1]);
    EXPECT_EQ (content().getHeight(), 22 + 44 + 62 + 22 + 44 + 44);

    EXPECT_EQ (content().rowAt (5), -1) << "section headers are never a row to click";
    // A row includes its top pixel but not its bottom edge: row 1 begins at exactly 22, and row 2
    // covers 66 to 127.
    EXPECT_EQ (content().rowAt (22), 1);
    EXPECT_EQ (content().rowAt (22 + 44 + 61), 2);
    EXPECT_EQ (content().rowAt (content().getHeight()), -1);
    EXPECT_EQ (content().rowAt (-1), -1);
}

// Each click on a fresh model of one measurement ("m") and one drawing ("s"); consecutive clicks lie far
// enough apart not to count as a double click.
TEST_F (LayersInWindow, EachZoneOfARowDoesItsOneThing)
{
    struct Case
    {
        const char* name;
        int row; // 1 the measurement, 3 the drawing
        float x;
        const char* report;
        // The history index and the notification count expected after the click, both counted from
        // zero.
        int undoStates, notifications;
        std::function<bool (const AnnotationModel&)> changed;
    };
    const auto w = (float) panelWidth;
    // On a 300 px row the eye is hit at x = 270, the remove icon at 290 and the check box at 14.
    // An eye notifies the model's listeners but fires no hook, while the check box fires its hook
    // without a notification. A measurement has no check box, so that spot counts as text. The
    // cases alternate between rows 1 and 3 to keep successive clicks apart, which an added case
    // has to preserve.
    const Case cases[] = {
        { "measurement eye", 1, w - 30.0f, "", 1, 1, [] (auto& m) { return !m.measurements[0]->visible; } },
        { "drawing check box", 3, 14.0f, "completed", 1, 0, [] (auto& m) { return m.strokes[0]->completed; } },
        { "measurement remove", 1, w - 10.0f, "removed", 1, 1, [] (auto& m) { return m.measurements.isEmpty(); } },
        { "drawing text", 3, 100.0f, "clicked s", 0, 0, [] (auto&) { return true; } },
        { "measurement text", 1, 150.0f, "clicked m", 0, 0, [] (auto&) { return true; } },
        { "drawing eye", 3, w - 30.0f, "", 1, 1, [] (auto& m) { return !m.strokes[0]->visible; } },
        { "measurement check box", 1, 14.0f, "clicked m", 0, 0, [] (auto& m) { return m.measurements[0]->visible; } },
        { "drawing remove", 3, w - 10.0f, "removed", 1, 1, [] (auto& m) { return m.strokes.isEmpty(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        model.measurements.clear();
        model.strokes.clear();
        addMeasurement (model, 1000.0f, "m");
        addStroke (model, { { 100.0f, -20.0f }, { 1000.0f, -30.0f } }, "s");
        // Comes after the records are added, so that only the click shows up in the history, the
        // reports and the count.
        startCase();

        pointer->click (content(), inRow (c.row, c.x));
        EXPECT_EQ (reports.joinIntoString (", "), juce::String (c.report));
        EXPECT_EQ (model.historyIndex, c.undoStates);
        EXPECT_EQ (changes.calls, c.notifications);
        EXPECT_TRUE (c.changed (model));
    }
}

TEST_F (LayersInWindow, DoubleClicksOutsideTheIconsAskForTheNote)
{
    addMeasurement (model, 1000.0f, "m");
    addStroke (model, { { 100.0f, -20.0f }, { 1000.0f, -30.0f } }, "s");
    // Pumping messages after the pair keeps the next pair from being taken as its continuation.
    const auto doubleClick = [this] (juce::Point<float> at) {
        pointer->click (content(), at);
        pointer->click (content(), at);
        kestrovane::testing::pumpMessages (450);
    };
    // The first click of a pair reports "clicked" and the second only "double".
    doubleClick (inRow (1, 120.0f));
    doubleClick (inRow (3, 120.0f));
    doubleClick (inRow (3, 14.0f)); // the check box: toggled by the first click only
    // The eye reports nothing. The measurement ending up hidden shows that the second click did
    // not toggle it back.
    doubleClick (inRow (1, (float) panelWidth - 30.0f));
    EXPECT_EQ (reports.joinIntoString (", "), "clicked m, double m, clicked s, double s, completed");
    EXPECT_TRUE (model.strokes[0]->completed);
    EXPECT_FALSE (model.measurements[0]->visible);
}

TEST_F (LayersInWindow, TheHeaderEyeAsksAndTheRefreshButtonNeedsALiveLevel)
{
    // Both points are in the panel's coordinates, since the header lies outside the scrolled
    // content.
    const auto eye = juce::Point<float> ((float) panelWidth - 18.0f, 22.0f);
    const auto refresh = juce::Point<float> ((float) panelWidth - 38.0f, 22.0f);
    pointer->click (panel, eye);
    EXPECT_EQ (reports.joinIntoString (", "), "hide all");
    EXPECT_TRUE (model.layersVisible) << "the host changes the flag";
    pointer->click (panel, refresh);
    EXPECT_EQ (reports.size(), 1) << "no refresh button without a live level";
    EXPECT_FALSE (panel.isTimerRunning());

    // Setting a provider brings up the refresh button and starts the timer; setting null stops the
    // timer again.
    panel.setMaxLevelProvider ([] (float, float& level) {
        level = -12.0f;
        return true;
    });
    EXPECT_TRUE (panel.isTimerRunning());
    pointer->click (panel, refresh);
    EXPECT_EQ (reports.joinIntoString (", "), "hide all, refresh");
    panel.setMaxLevelProvider (nullptr);
    EXPECT_FALSE (panel.isTimerRunning());
}

TEST_F (LayersInWindow, RowsFitBesideTheScrollbarWhenItShows)
{
    // Twenty rows of at least 44 px and a header of 22 need 902 px or more, far beyond the
    // window's 400.
    for (int i = 0; i < 20; ++i)
        addMeasurement (model, 100.0f + 50.0f * (float) i, "Measurement number " + juce::String (i));
    auto& viewport = panel.getViewport();
    ASSERT_TRUE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_EQ (content().getWidth(), viewport.getMaximumVisibleWidth());
    EXPECT_LT (content().getWidth(), viewport.getWidth());

    // The remove zone is now inside the visible part: the right-most pixel column removes.
    pointer->click (content(), inRow (1, (float) content().getWidth() - 2.0f));
    EXPECT_EQ (model.measurements.size(), 19);

    // One row and its header take 66 px, so the bar has to go. No messages are pumped here: the
    // layout must follow from the model's notifications alone.
    while (model.measurements.size() > 1)
        model.removeMeasurement (model.measurements.getLast()->id);
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_EQ (content().getWidth(), viewport.getWidth()) << "the whole width again once the bar hides";
}

TEST_F (LayersInWindow, PaintsRowsAndIconsInBothAppearances)
{
    addMeasurement (model, 1000.0f, "m").colour = juce::Colours::orange;
    addStroke (model, { { 100.0f, -20.0f }, { 1000.0f, -30.0f } }, "s").completed = true;
    for (const auto mode : kestrovane::testing::bothAppearances())
    {
        kestrovane::testing::ScopedThemeMode theme (mode);
        const auto image = kestrovane::testing::paintToImage (panel);
        // `inRow` counts from the top of the content, but the image shows the whole panel, so the
        // 44 px above the content are added.
        const auto rowY = 44 + (int) inRow (1, 0.0f).y;
        int icon = 0;
        // Takes the strongest alpha over 16 columns, so the check does not hang on one particular
        // pixel of the icon.
        for (int x = panelWidth - 22; x < panelWidth - 6; ++x)
            icon = juce::jmax (icon, (int) image.getPixelAt (x, rowY).getAlpha());
        EXPECT_GT (icon, 0) << "the remove icon";
        EXPECT_TRUE (kestrovane::testing::coloursNear (image.getPixelAt (2, 2), Theme::panelBase()));
    }
}
} // namespace
