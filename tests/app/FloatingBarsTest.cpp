/*
 * Builds the floating bars, the status line and the style widgets directly, without the rest of
 * the application, and checks their geometry, text, state and pixels. Layout and value checks need
 * only setBounds or a setter and then a read, because the results are expected at once. Behaviour
 * that depends on the message loop, such as repaints and triggered clicks, has to be pumped before
 * it is checked. The painting tests draw into images once per appearance, and some save the result
 * as a screenshot beside a few pixel or bounds assertions.
 */
#include "app/FloatingBars.h"
#include "app/AppStyle.h"
#include "app/StatusLine.h"
#include "app/StyleWidgets.h"
#include "tests/app/Screenshots.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane;
using namespace kestrovane::testing;

// Returns the unrounded width, so that a caller can add up several pieces and round once, as the
// hint width check does. Rounding each piece first could put the total a pixel off.
float width12 (const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (juce::Font (juce::FontOptions (12.0f)), text);
}

// Collects widths in child order, which the expected lists take to be left to right. Children of
// other types are skipped, but a button squeezed to zero width still counts as an entry.
std::vector<int> buttonWidths (FloatingBar& bar)
{
    std::vector<int> widths;
    for (auto* button : bar.getChildren())
        if (dynamic_cast<LedToolButton*> (button) != nullptr)
            widths.push_back (button->getWidth());
    return widths;
}
} // namespace

TEST (FloatingBar, EachVariantHoldsOnlyItsButtonsSharingTheInnerWidth)
{
    struct Case
    {
        bool viewBar;
        int width;
        std::vector<int> widths;
    };
    // The bar keeps 16 pixels for its side margins and hands out the rest from the left, up to 28
    // per button. At width 50 there are 34 left, giving 28, 6 and 0; at 99 there are 83, so only
    // the last button loses a pixel. Width 10 is less than the margins, and the widths must stop
    // at 0 instead of going negative.
    const Case cases[] = {
        { false, 100, { 28, 28, 28 } },
        { false, 16 + 3 * 28, { 28, 28, 28 } },
        { false, 16 + 3 * 28 - 1, { 28, 28, 27 } },
        { false, 50, { 28, 6, 0 } },
        { false, 10, { 0, 0, 0 } },
        { true, 72, { 28, 28 } },
        { true, 50, { 28, 6 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.viewBar ? "view bar " : "edit bar ") + juce::String (c.width));
        FloatingBar bar (c.viewBar);
        bar.setBounds (0, 0, c.width, 42);
        EXPECT_EQ (buttonWidths (bar), c.widths);
        for (auto* button : bar.getChildren())
        {
            if (dynamic_cast<LedToolButton*> (button) != nullptr)
            {
                EXPECT_EQ (button->getBounds().getY(), 6);
            }
        }
    }

    // Both variants have the full set of buttons as members, so a button that doesn't belong is
    // recognised by its missing parent, not by its absence.
    FloatingBar edit (false), view (true);
    EXPECT_EQ (edit.menuButton.getParentComponent(), &edit);
    EXPECT_EQ (edit.focusButton.getParentComponent(), nullptr);
    EXPECT_EQ (view.resetViewButton.getParentComponent(), &view);
    EXPECT_EQ (view.undoButton.getParentComponent(), nullptr);
    EXPECT_EQ (edit.redoButton.getName(), "Redo");
    EXPECT_EQ (view.resetViewButton.getName(), "Reset view");
}

TEST (DoneBar, ShowsDoneAndKeepsTheCentredTrashHidden)
{
    DoneBar bar;
    bar.setBounds (0, 0, 84, 42);
    EXPECT_TRUE (bar.doneButton.isVisible());
    EXPECT_FALSE (bar.trashButton.isVisible());
    EXPECT_EQ (bar.doneButton.getLabelText(), "DONE");
    EXPECT_EQ (bar.doneButton.getTooltip(), "Return to the Interact tool (Esc).");
    EXPECT_EQ (bar.trashButton.getName(), "Delete selection");
    // The tooltip carries the shortcut after the action name, with character 31 between them, so a
    // plain space there would fail the comparison.
    EXPECT_EQ (bar.trashButton.getTooltip(),
               juce::String ("Delete selection") + juce::String::charToString (31) + "ctrl + backspace");
    // Both buttons are centred on x = 42 in the 84 pixel bar: 8 + 68 / 2 for the wide one and 27 +
    // 30 / 2 for the square one. They overlap, so only one should be visible at a time.
    EXPECT_EQ (bar.doneButton.getBounds(), juce::Rectangle<int> (8, 6, 68, 30));
    EXPECT_EQ (bar.trashButton.getBounds(), juce::Rectangle<int> (27, 6, 30, 30));
}

TEST (HintBar, IsAsWideAsItsHintsAndHidesWhenEmpty)
{
    HintBar bar;
    EXPECT_EQ (bar.getIdealWidth(), 0);
    bar.setHints ({ "Click: Select", "Drag: Rotate" });
    EXPECT_TRUE (bar.isVisible());
    // The separator appears only between hints, so two hints need one. The extra 28 is added only
    // when there is text, since an empty bar reports 0.
    EXPECT_EQ (bar.getIdealWidth(),
               juce::roundToInt (width12 ("Click: Select") + width12 ("  |  ") + width12 ("Drag: Rotate")) + 28);
    bar.setHints ({});
    EXPECT_FALSE (bar.isVisible());
    EXPECT_EQ (bar.getIdealWidth(), 0);
    // Both flags start as true so that the false results must come from the call.
    bool self = true, children = true;
    bar.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (HintBar, TheSameHintsAgainDoNotRepaint)
{
    // Counts the paints and still draws through the base class, so the bar behaves as usual while
    // being observed.
    struct CountingBar : HintBar
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            HintBar::paint (g);
        }
        int paints = 0;
    };
    juce::Component host;
    CountingBar bar;
    host.addAndMakeVisible (bar);
    bar.setHints ({ "Click: Place" });
    bar.setBounds (10, 10, 200, 42);
    TestWindow window (host, 240, 70);
    ASSERT_TRUE (pumpUntil ([&] { return bar.paints > 0; }, 3000));
    // The window system may ask for more paints after mapping; wait until it has settled.
    for (auto settled = -1; settled != bar.paints;)
    {
        settled = bar.paints;
        pumpMessages (300);
    }
    const auto before = bar.paints;
    bar.setHints ({ "Click: Place" });
    pumpMessages (150);
    EXPECT_EQ (bar.paints, before);
    // Different hints must raise the count. This shows that the unchanged count above came from
    // the comparison of hints and not from a window that had stopped painting.
    bar.setHints ({ "Click: Place", "Esc: Cancel" });
    EXPECT_TRUE (pumpUntil ([&] { return bar.paints > before; }, 3000));
}

TEST (ContinuousValueSlider, ShowsThreeDecimalsWithoutANegativeZero)
{
    ContinuousValueSlider slider;
    // -0.0004 rounds to zero at three decimals and must lose its sign, while -0.0005 lies halfway
    // and rounds away from zero to -0.001.
    EXPECT_EQ (slider.getTextFromValue (-0.0004), "0.000");
    EXPECT_EQ (slider.getTextFromValue (-0.0005), "-0.001");
    EXPECT_EQ (slider.getTextFromValue (0.5), "0.500");
    EXPECT_EQ (slider.getTextFromValue (12.0), "12.000");
}

TEST (ContinuousValueSlider, RefusedTextKeepsTheValueAndSaysSo)
{
    ContinuousValueSlider slider;
    // An interval of 0 means no snapping, so 0.123456 is kept in full although the text shows only
    // 0.123.
    slider.setRange (0.0, 1.0, 0.0);
    slider.setValue (0.123456, juce::dontSendNotification);
    auto invalid = 0;
    slider.onInvalid = [&] { ++invalid; };
    struct Case
    {
        const char* text;
        double value;
        int invalid;
    };
    // Refused text returns the current value and reports once; "2" is out of range and is refused,
    // not clamped to 1. Entering "0.123" matches the displayed text, so the hidden digits survive
    // and 0.123456 comes back. "0.1230" differs from that text and is parsed as a new value,
    // 0.123.
    const Case cases[] = {
        { " 0.5 ", 0.5, 0 },  { "0,5", 0.123456, 1 },   { "1e999", 0.123456, 1 }, { "", 0.123456, 1 },
        { "2", 0.123456, 1 }, { "0.123", 0.123456, 0 }, { "0.1230", 0.123, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        invalid = 0;
        // The conversion only returns a number and does not store it, so every case starts from
        // 0.123456 whatever the one before it returned.
        EXPECT_DOUBLE_EQ (slider.getValueFromText (c.text), c.value);
        EXPECT_EQ (invalid, c.invalid);
    }
}

TEST (StyleWell, ClampsTheSelectionAndNotifiesOnlyWhenAsked)
{
    StyleWell well;
    std::vector<int> changes;
    well.onChange = [&] (int index) { changes.push_back (index); };
    EXPECT_EQ (well.getSelectedIndex(), 0);
    EXPECT_TRUE (well.getCell (0).isSelected());
    well.setSelectedIndex (7, false);
    EXPECT_EQ (well.getSelectedIndex(), 2);
    // The callback receives the clamped index 0, not the -1 that was passed. The earlier call with
    // 7 must have left no entry in the list.
    well.setSelectedIndex (-1, true);
    EXPECT_EQ (well.getSelectedIndex(), 0);
    EXPECT_EQ (changes, std::vector<int> { 0 });
    well.getCell (1).triggerClick();
    // triggerClick posts its click to the message queue, so the selection changes only once
    // messages have been pumped.
    pumpMessages (20);
    EXPECT_EQ (changes, (std::vector<int> { 0, 1 }));
    EXPECT_TRUE (well.getCell (1).isSelected());
    EXPECT_FALSE (well.getCell (0).isSelected());
}

TEST (StyleWell, SwitchingModesKeepsTheIndexAndRenamesTheCells)
{
    StyleWell well;
    well.setSelectedIndex (1, false);
    const auto tooltips = [&] {
        return juce::StringArray { well.getCell (0).getTooltip(), well.getCell (1).getTooltip(),
                                   well.getCell (2).getTooltip() };
    };
    EXPECT_EQ (tooltips(), (juce::StringArray { "Glass", "Wire", "Soft" }));
    well.setEdgeMode (true);
    EXPECT_EQ (tooltips(), (juce::StringArray { "Hairline", "Dashed", "Glow" }));
    EXPECT_EQ (well.getSelectedIndex(), 1);
    EXPECT_TRUE (well.getCell (2).isEdgeMode());
    well.setEdgeMode (false);
    EXPECT_EQ (well.getSelectedIndex(), 1);
    well.setSelectedIndex (1, false);
    well.setBounds (0, 0, 238, 64);
    // Two gaps of 8 leave 222 of the 238 pixels, or 74 for each of the three cells, which puts the
    // last one at x = 164.
    EXPECT_EQ (well.getCell (2).getBounds(), juce::Rectangle<int> (2 * (74 + 8), 0, 74, 64));
}

TEST (StyleWidgets, PaletteAndCellsNeverTakeTheFocus)
{
    PaletteSwatch swatch (juce::Colours::red);
    StyleCell cell (0);
    EXPECT_FALSE (swatch.getWantsKeyboardFocus());
    EXPECT_FALSE (cell.getWantsKeyboardFocus());
    EXPECT_EQ (crayonPalette.size(), 48u);
    EXPECT_STREQ (crayonPalette[17].name, "Sea Foam");
    EXPECT_STREQ (crayonPalette[43].name, "Aluminum");
    EXPECT_EQ (crayonPalette[47].argb, 0xFFFFFFFFu);
}

TEST (FloatingBars, ScreenshotsInBothAppearances)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        AppStyle style;
        juce::Component sheet;
        sheet.setLookAndFeel (&style);
        FloatingBar edit (false), view (true);
        DoneBar done, trash;
        // The second bar is switched by hand to its other state, so that the screenshot shows
        // both.
        trash.doneButton.setVisible (false);
        trash.trashButton.setVisible (true);
        HintBar hints;
        hints.setHints ({ "Click: Select", "Drag: Rotate", "Shift: Pan" });
        StyleWell spheres, lines;
        lines.setEdgeMode (true);
        spheres.setColour (juce::Colour (0xff75c8dd));
        lines.setColour (juce::Colour (0xffff7e79));
        spheres.setSelectedIndex (0, false);
        lines.setSelectedIndex (2, false);
        // The sheet doesn't own its children; this array deletes the swatches, and the other
        // widgets live on the stack.
        juce::OwnedArray<PaletteSwatch> swatches;
        for (int i = 0; i < 12; ++i)
            sheet.addAndMakeVisible (swatches.add (new PaletteSwatch (juce::Colour (crayonPalette[(size_t) i].argb))));
        swatches[3]->setSelected (true);
        for (auto* c :
             std::initializer_list<juce::Component*> { &edit, &view, &done, &trash, &hints, &spheres, &lines })
            sheet.addAndMakeVisible (c);
        sheet.setSize (420, 300);
        edit.setBounds (14, 14, 100, 42);
        view.setBounds (130, 14, 72, 42);
        done.setBounds (220, 14, 84, 42);
        trash.setBounds (320, 14, 84, 42);
        hints.setBounds (14, 70, hints.getIdealWidth(), 42);
        spheres.setBounds (14, 126, 238, 64);
        lines.setBounds (14, 198, 238, 64);
        for (int i = 0; i < 12; ++i)
            swatches[i]->setBounds (14 + 20 * i, 272, 16, 16);
        // The pill's own fill, beside its first button.
        const auto image = paintOverBackground (sheet);
        const auto pill =
            Theme::background().overlaidWith (Theme::floatingFill().withMultipliedAlpha (Theme::floatingAlpha()));
        // The sample point is at (4, 21) inside the edit bar, left of the first button at x = 8
        // and halfway down. The fill is translucent, so the expected colour is blended over the
        // background first, with a tolerance of 3.
        EXPECT_TRUE (coloursNear (image.getPixelAt (18, 35), pill, 3));
        saveScreenshot (image, "app-bars-" + appearanceName (mode) + ".png");
        // The sheet only refers to the style, which therefore has to stay alive until it is
        // detached here.
        sheet.setLookAndFeel (nullptr);
    }
}

TEST (StyleWidgets, TheBlackCrayonStandsOutInBothAppearances)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (appearanceName (mode));
        PaletteSwatch swatch (juce::Colours::black);
        swatch.setBounds (0, 0, 16, 16);
        juce::Image image (juce::Image::ARGB, 16, 16, true);
        juce::Graphics g (image);
        const auto panel = Theme::panelFill (1.0f);
        g.fillAll (panel);
        swatch.paintEntireComponent (g, true);
        // The rim of the chip, halfway down its left edge.
        const auto rim = image.getPixelAt (1, 8);
        // The absolute difference lets the rim be lighter or darker than the panel, as long as it
        // can be told apart in either appearance.
        EXPECT_GT (std::abs (rim.getPerceivedBrightness() - panel.getPerceivedBrightness()), 0.08f)
            << rim.toDisplayString (true);
    }
}

// A short text in a one-line pill hugging it at the bottom left; a longer one over two lines and the whole
// width; a text too long even for that ends in an ellipsis. Painted in both appearances.
TEST (StatusLine, HugsShortTextsWrapsLongOnesAndEndsTheRestWithAnEllipsis)
{
    const juce::String shortText = "Edge added; style and name it in the inspector.";
    const juce::String longText = "Nothing to paint here; click an axis, edge or inflexion, or Esc to drop the "
                                  "brush. Style painted; click to keep painting.";
    StatusLine line;
    line.setSize (420, StatusLine::areaHeight);
    EXPECT_FALSE (line.isVisible());

    line.setMessage (shortText);
    EXPECT_TRUE (line.isVisible());
    const auto pill = line.getPillBounds();
    EXPECT_EQ (pill.getHeight(), StatusLine::lineHeight);
    EXPECT_EQ (pill.getBottom(), line.getHeight());
    EXPECT_EQ (pill.getX(), 0);
    EXPECT_LT (pill.getWidth(), line.getWidth());
    EXPECT_TRUE (line.showsWholeMessage());

    line.setMessage (longText);
    // Two lines take up the entire area, so the pill grows to the full component bounds.
    EXPECT_EQ (line.getPillBounds(), line.getLocalBounds());
    EXPECT_TRUE (line.showsWholeMessage());

    line.setMessage (longText + " " + longText + " " + longText);
    EXPECT_FALSE (line.showsWholeMessage());

    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        // Each text gets a row of areaHeight + 8; starting at y = 4 leaves 4 pixels above and
        // below it. The 440 width leaves 10 on either side of the 420 wide line.
        juce::Image sheet (juce::Image::ARGB, 440, 3 * (StatusLine::areaHeight + 8), true);
        juce::Graphics g (sheet);
        g.fillAll (Theme::background());
        auto y = 4;
        for (const auto& text : { shortText, longText, longText + " " + longText + " " + longText })
        {
            line.setMessage (text);
            // setOrigin is relative to the current origin, so the state must be restored after
            // each row. Otherwise the second row would start at x = 20 and the offsets would keep
            // adding up.
            juce::Graphics::ScopedSaveState save (g);
            g.setOrigin ({ 10, y });
            line.paintEntireComponent (g, true);
            y += StatusLine::areaHeight + 8;
        }
        saveScreenshot (sheet, "app-status-line-" + appearanceName (mode) + ".png");
    }

    line.setMessage ({});
    EXPECT_FALSE (line.isVisible());
}
