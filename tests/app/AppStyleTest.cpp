/*
 * Checks the application's look-and-feel in two ways: by asking it for colours and tooltip sizes,
 * and by painting real controls into images and reading pixels back. Most tests set a theme mode
 * first and build the style after it, so the style picks up that mode's colours. The helpers above
 * the tests turn two colours into a contrast ratio, which serves as the measure of readable text.
 * Tests that depend on keyboard focus put the controls in a window and pump messages until the
 * focus arrives.
 */
#include "app/AppStyle.h"
#include "kit/Theme.h"
#include "tests/app/Screenshots.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane;
using namespace kestrovane::testing;

// Relative luminance, from 0 for black to 1 for white: each channel is taken out of the sRGB
// curve, then weighted, green counting most. Alpha plays no part here, so a translucent colour has
// to be flattened by the caller.
double luminance (juce::Colour c)
{
    const auto channel = [] (float v) { return v <= 0.03928f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel (c.getFloatRed()) + 0.7152 * channel (c.getFloatGreen()) +
           0.0722 * channel (c.getFloatBlue());
}

// The contrast ratio of a colour drawn over an opaque background.
double contrast (juce::Colour ink, juce::Colour background)
{
    // The ink is blended onto the background first, so a faint translucent ink scores as low as it
    // looks.
    const auto a = luminance (background.overlaidWith (ink));
    const auto b = luminance (background);
    // The lighter one goes on top, so the ratio is at least 1 and the order of the two doesn't
    // matter. Black on white gives 1.05 / 0.05 = 21; equal colours give 1.
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}

// Transparent black. The table test compares all four channels, so a transparent white would not
// match it.
juce::Colour clear()
{
    return juce::Colour (0x00000000);
}
} // namespace

TEST (AppStyle, MapsJuceColourIdsToTheTheme)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (appearanceName (mode));
        // Built after the mode is set: nothing in this loop calls applyThemeColours, so the
        // constructor has to load the colours of the current mode.
        AppStyle style;
        const auto panel = Theme::panelFill (1.0f);
        const auto strong = Theme::textStrong();
        const auto soft = Theme::textHoverSoft();
        const std::pair<int, juce::Colour> table[] = {
            { juce::TextButton::buttonColourId, panel },
            { juce::TextButton::textColourOffId, strong },
            { juce::TextButton::textColourOnId, strong },
            { juce::Label::textColourId, strong },
            { juce::ComboBox::backgroundColourId, panel },
            { juce::ComboBox::textColourId, strong },
            { juce::ComboBox::outlineColourId, clear() },
            { juce::TextEditor::backgroundColourId, soft },
            { juce::TextEditor::textColourId, strong },
            { juce::TextEditor::outlineColourId, clear() },
            { juce::TextEditor::focusedOutlineColourId, Theme::accent().withMultipliedAlpha (0.35f) },
            { juce::TextEditor::highlightColourId, Theme::accent().withAlpha (0.3f) },
            { juce::Slider::thumbColourId, Theme::accent() },
            { juce::Slider::trackColourId, Theme::accent().withAlpha (0.45f) },
            { juce::Slider::backgroundColourId, soft },
            { juce::Slider::textBoxTextColourId, strong },
            { juce::Slider::textBoxBackgroundColourId, soft },
            { juce::Slider::textBoxOutlineColourId, clear() },
            { juce::TooltipWindow::backgroundColourId, panel },
            { juce::TooltipWindow::textColourId, strong },
            { juce::PopupMenu::backgroundColourId, Theme::background() },
            { juce::PopupMenu::textColourId, strong },
            { juce::PopupMenu::highlightedBackgroundColourId, panel },
            { juce::ScrollBar::thumbColourId, soft },
        };
        for (const auto& [id, colour] : table)
        {
            SCOPED_TRACE (juce::String::toHexString (id));
            EXPECT_EQ (style.findColour (id), colour);
        }
    }
}

// JUCE's own default scheme is dark; ids the table leaves alone must still read on a light panel.
TEST (AppStyle, ColoursOutsideTheTableAreReadableInBothAppearances)
{
    const std::pair<int, const char*> inks[] = {
        { juce::ToggleButton::textColourId, "toggle text" },
        { juce::ToggleButton::tickColourId, "toggle tick" },
        { juce::CaretComponent::caretColourId, "caret" },
        { juce::Label::textWhenEditingColourId, "label being edited" },
        { juce::ColourSelector::labelTextColourId, "colour selector label" },
        { juce::ComboBox::arrowColourId, "combo box arrow" },
        { juce::PopupMenu::highlightedTextColourId, "highlighted menu text" },
        { juce::ListBox::textColourId, "list text" },
        { juce::AlertWindow::textColourId, "alert text" },
        { juce::HyperlinkButton::textColourId, "link" },
    };
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        AppStyle style;
        const auto panel = Theme::panelFill (1.0f);
        for (const auto& [id, name] : inks)
        {
            SCOPED_TRACE (appearanceName (mode) + " " + name);
            // A ratio of 3 is the floor for each of these inks. The colour itself is printed on
            // failure, as the ratio alone doesn't show which shade was returned.
            EXPECT_GE (contrast (style.findColour (id), panel), 3.0) << style.findColour (id).toDisplayString (true);
        }
    }
}

TEST (AppStyle, NewlyPaintedControlsTakeTheNewAppearance)
{
    ScopedThemeMode theme (Theme::ThemeMode::light);
    AppStyle style;
    juce::TextButton button ("OK");
    juce::Slider slider;
    button.setLookAndFeel (&style);
    slider.setLookAndFeel (&style);
    button.setSize (80, 30);
    const auto lightFill = paintToImage (button).getPixelAt (40, 15);
    EXPECT_TRUE (coloursNear (lightFill, Theme::panelFill (1.0f)));

    Theme::setMode (Theme::ThemeMode::dark);
    // An existing style keeps the colours it was loaded with until this call, so it has to follow
    // the mode change and come before the repaint.
    style.applyThemeColours();
    EXPECT_TRUE (coloursNear (paintToImage (button).getPixelAt (40, 15), Theme::panelFill (1.0f)));
    // The slider is not painted here: it has no thumb colour of its own, so findColour reaches the
    // style through its look-and-feel.
    EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), Theme::accent());
    EXPECT_EQ (style.findColour (juce::TooltipWindow::backgroundColourId), Theme::panelFill (1.0f));
    // JUCE components hold no ownership of their look-and-feel, so they let go of it while the
    // style is still alive.
    button.setLookAndFeel (nullptr);
    slider.setLookAndFeel (nullptr);
}

TEST (AppStyle, AShortcutTooltipIsTheLabelThenTheKeyAtHalfStrength)
{
    AppStyle style;
    // Character 31 parts the label from the key within the one string. It is joined on separately
    // so that it can't run into the letters after it as part of an escape sequence.
    const juce::String tip = juce::String ("Open...") + juce::String::charToString (31) + "ctrl + O";
    const auto layout = AppStyle::layoutShortcutTooltip (tip, juce::Colours::black);
    ASSERT_EQ (layout.getNumLines(), 1);
    const auto& line = layout.getLine (0);
    // A change of colour starts a new run, so label and key give at least two: the first run
    // belongs to the label and the last to the key.
    ASSERT_GE (line.runs.size(), 2);
    EXPECT_EQ (line.runs.getFirst()->colour, juce::Colours::black);
    EXPECT_EQ (line.runs.getLast()->colour, juce::Colours::black.withMultipliedAlpha (0.5f));

    // As wide as the base class measures the label, a space and the key, plus 10.
    juce::LookAndFeel_V4 base;
    // Large enough that a tip near (100, 100) isn't squeezed or moved to fit, which would upset
    // the comparison of sizes.
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    // The base class knows nothing of the separator, so it is given the text with a plain space in
    // that place.
    const auto expected = base.getTooltipBounds ("Open... ctrl + O", { 100, 100 }, screen);
    const auto bounds = style.getTooltipBounds (tip, { 100, 100 }, screen);
    EXPECT_EQ (bounds.getWidth(), expected.getWidth() + 10);
    EXPECT_EQ (bounds.getHeight(), expected.getHeight());

    // A plain tip is the base class's tip.
    EXPECT_EQ (style.getTooltipBounds ("Undo", { 100, 100 }, screen).getWidth(),
               base.getTooltipBounds ("Undo", { 100, 100 }, screen).getWidth() + 10);
}

TEST (AppStyle, TooltipsPaintInBothAppearances)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        AppStyle style;
        // One tip with a separator and one without, so both ways of drawing appear on the sheet.
        const juce::String tips[] = { juce::String ("Save...") + juce::String::charToString (31) + "ctrl + S",
                                      "Return to the Interact tool (Esc)." };
        juce::Image sheet (juce::Image::ARGB, 320, 80, true);
        juce::Graphics g (sheet);
        g.fillAll (Theme::background());
        auto y = 8;
        for (const auto& tip : tips)
        {
            const auto bounds = style.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 1920, 1080 });
            // setOrigin moves relative to the current origin, so each pass has to undo its shift.
            // Without the restore the second tip would land at its own offset plus the first
            // one's, at x = 16 instead of 8.
            juce::Graphics::ScopedSaveState save (g);
            g.setOrigin ({ 8, y });
            style.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
            y += bounds.getHeight() + 8;
        }
        saveScreenshot (sheet, "app-tooltips-" + appearanceName (mode) + ".png");
    }
}

TEST (AppStyle, AnEditorShowsTheAccentOutlineOnlyWhileFocusedAndEditable)
{
    ScopedThemeMode theme (Theme::ThemeMode::light);
    AppStyle style;
    juce::Component host;
    host.setLookAndFeel (&style);
    // The second editor gives the focus somewhere else to go, so that the first can be painted
    // without it.
    juce::TextEditor editor, other;
    host.addAndMakeVisible (editor);
    host.addAndMakeVisible (other);
    editor.setBounds (10, 10, 120, 28);
    other.setBounds (10, 50, 120, 28);
    TestWindow window (host, 160, 100);

    const auto outline = style.findColour (juce::TextEditor::focusedOutlineColourId);
    const auto background = style.findColour (juce::TextEditor::backgroundColourId);
    // Paints the editor afresh on each call and returns the middle pixel of its top row, where the
    // outline runs and the text does not reach.
    const auto edgePixel = [&] {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        // Over an opaque base: translucent pixels read back from premultiplied storage lose precision.
        g.fillAll (juce::Colours::white);
        editor.paintEntireComponent (g, true);
        return image.getPixelAt (editor.getWidth() / 2, 0);
    };
    other.grabKeyboardFocus();
    // Focus may arrive through the message loop, so the picture waits for it, for up to two
    // seconds.
    ASSERT_TRUE (pumpUntil ([&] { return other.hasKeyboardFocus (true); }, 2000));
    const auto unfocused = edgePixel();
    EXPECT_TRUE (coloursNear (unfocused, juce::Colours::white.overlaidWith (background), 3))
        << unfocused.toDisplayString (true);
    editor.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return editor.hasKeyboardFocus (true); }, 2000));
    const auto focused = edgePixel();
    // Three layers, from the bottom: white, the editor's background, then the outline. The
    // tolerance is wider than for the unfocused pixel.
    EXPECT_TRUE (coloursNear (focused, juce::Colours::white.overlaidWith (background).overlaidWith (outline), 8))
        << focused.toDisplayString (true);
    // With a tolerance of 8, an outline too faint to see could pass the check above; this one
    // demands a visible difference between the two states.
    EXPECT_FALSE (coloursNear (unfocused, focused, 3));
    editor.setReadOnly (true);
    // The focus has not been moved, so only the read-only state can have taken the outline away.
    EXPECT_TRUE (coloursNear (edgePixel(), unfocused, 3));
    host.setLookAndFeel (nullptr);
}

// Selected text read back from the pixels: the ink of its glyphs on the highlight behind them, in a text editor
// after select-all and in a slider's value box opened for typing.
TEST (AppStyle, SelectedTextReadsOnItsHighlightInBothAppearances)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        AppStyle style;
        juce::Component host;
        host.setLookAndFeel (&style);
        juce::TextEditor editor;
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
        host.addAndMakeVisible (editor);
        host.addAndMakeVisible (slider);
        // Large upright letters have stems wide enough to hold pixels of full ink, not just
        // blended edges, which would read as lower contrast.
        editor.setFont (juce::FontOptions (24.0f));
        editor.setText ("HHHH");
        editor.setBounds (10, 10, 160, 36);
        slider.setRange (0.0, 10.0);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 30);
        slider.setValue (8.888);
        slider.setBounds (10, 60, 240, 30);
        TestWindow window (host, 280, 110);

        slider.showTextBox();
        // The value box is looked up as the slider's last child; should that order change, the
        // cast gives null and the test stops at the next line.
        auto* box = dynamic_cast<juce::Label*> (slider.getChildren().getLast());
        ASSERT_NE (box, nullptr);
        // A label has a text editor only while it is being edited, so showTextBox must come first.
        auto* boxEditor = box->getCurrentTextEditor();
        ASSERT_NE (boxEditor, nullptr);
        // An ASSERT inside the lambda returns from the lambda alone: a failed check ends there and
        // the test goes on after the call.
        const auto check = [&] (juce::TextEditor& e, const char* name) {
            SCOPED_TRACE (appearanceName (mode) + " " + name);
            e.grabKeyboardFocus();
            e.selectAll();
            ASSERT_TRUE (pumpUntil ([&] { return e.hasKeyboardFocus (true); }, 2000));
            // Without an alpha channel, each pixel read back is the finished blend over the panel
            // colour filled in first.
            juce::Image image (juce::Image::RGB, host.getWidth(), host.getHeight(), true);
            {
                juce::Graphics g (image);
                g.fillAll (Theme::panelFill (1.0f));
                host.paintEntireComponent (g, true);
            }
            // The text bounds are in the editor's own coordinates and the image in the host's, so
            // they are shifted by the editor's origin. Trimming one pixel on each side keeps
            // blended border pixels out of the search.
            const auto area = (e.getTextBounds ({ 0, e.getTotalNumChars() }).getBounds() +
                               host.getLocalPoint (&e, juce::Point<int>()))
                                  .reduced (1);
            ASSERT_FALSE (area.isEmpty());
            // The corner of the text area is taken as bare highlight, and the pixel that contrasts
            // with it most as the ink. The search starts from the highlight itself, at a ratio of
            // 1, so if no text was drawn the ratio stays there and the check fails.
            const auto highlight = image.getPixelAt (area.getX(), area.getY());
            auto ink = highlight;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (const auto p = image.getPixelAt (x, y); contrast (p, highlight) > contrast (ink, highlight))
                        ink = p;
            EXPECT_GE (contrast (ink, highlight), 4.5)
                << ink.toDisplayString (false) << " on " << highlight.toDisplayString (false);
            saveScreenshot (image, "app-selected-text-" + juce::String (name) + "-" + appearanceName (mode) + ".png");
        };
        check (editor, "editor");
        check (*boxEditor, "value-box");
        host.setLookAndFeel (nullptr);
    }
}
