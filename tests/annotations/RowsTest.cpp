/*
 * Checks the text and drawing of the panels' rows from the bottom up: how a note is wrapped for a
 * row width, how high a row is for its line count, and what paintRow puts where. The painting
 * tests fill a RowSpec, paint it into an image and look at the alpha or contrast of a small
 * region, so they depend on the layout's pixel positions. They set a theme first, as the colours
 * come from it.
 */
#include "annotations/AnnotationRows.h"
#include "annotations/TextInk.h"
#include "kit/Theme.h"
#include "tests/kit/Painting.h"

#include <gtest/gtest.h>

namespace
{
// Measures in 11 px bold. This has to stay the font that the notes are wrapped and drawn in, or
// the widths worked out below no longer match the rows.
float lineWidth (const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (juce::Font (juce::FontOptions (11.0f, juce::Font::bold)), text);
}

TEST (NoteWrapping, WrapsWordsAndBreaksOnlyALongWordThatStartsALine)
{
    struct Case
    {
        const char* note;
        int width;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        { "", 300, { "(no note)" } },
        { "   \n  ", 300, { "(no note)" } },
        { "Kick", 300, { "Kick" } },
        { "  two   spaces  ", 300, { "two spaces" } },
        { "first\n\nthird", 300, { "first", "", "third" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        juce::StringArray expected;
        for (const auto* line : c.lines)
            expected.add (line);
        // Joining with a bar keeps empty lines visible: the note with a blank line in it gives
        // "first||third".
        EXPECT_EQ (wrapNoteLines (c.note, c.width, false, -1).joinIntoString ("|"), expected.joinIntoString ("|"));
    }

    // 100 px leaves 30 px between the check-box strip and the icons.
    const juce::String word ("Supercalifragilistic");
    const auto broken = wrapNoteLines (word, 100, false, -1);
    EXPECT_GT (broken.size(), 2);
    // Joined without a separator the parts give the word back, so breaking neither drops a letter
    // nor adds a hyphen.
    EXPECT_EQ (broken.joinIntoString (""), word);
    for (const auto& part : broken)
        EXPECT_LE (lineWidth (part), 30.0f) << part;

    // Here the long word does not start the line, so it is moved and not broken, even though it is
    // far wider than the 30 px.
    const auto moved = wrapNoteLines ("ab " + word, 100, false, -1);
    ASSERT_EQ (moved.size(), 2);
    EXPECT_EQ (moved[0], "ab");
    EXPECT_EQ (moved[1], word) << "after another word the long one moves to its own line whole";
}

TEST (NoteWrapping, TheIconsAndTheInsetNarrowTheLine)
{
    // Find a row width at which a note just fits one line with the plain icon columns.
    const juce::String note ("Low shelf at eighty hertz");
    // 28 px is the check-box strip and 42 px the icons. Rounding the text up leaves less than 1 px
    // to spare, so taking any more width forces a second line. An inset replaces the strip only
    // when it is wider: 40 px costs 12 px more, 22 px nothing.
    const auto fit = (int) std::ceil (lineWidth (note)) + 28 + 42;
    EXPECT_EQ (wrapNoteLines (note, fit, false, -1).size(), 1);
    EXPECT_EQ (wrapNoteLines (note, fit, true, -1).size(), 2) << "the extra icon takes 18 px more";
    EXPECT_EQ (wrapNoteLines (note, fit, false, 22).size(), 1) << "an inset of 22 px is narrower than the 28 px strip";
    EXPECT_EQ (wrapNoteLines (note, fit, false, 40).size(), 2);
}

TEST (RowHeights, FollowTheWrappedLineCount)
{
    struct Case
    {
        int lines, item, snapshot, layer;
    };
    // Each line adds 16 px once the minimum of 44 or 22 px is passed. With two lines an item takes
    // 14 + 32 = 46 px, a snapshot 28 + 32 = 60 and a layer 6 + 32 = 38; with one line all three
    // still fit their minimum.
    for (const auto& c :
         { Case { 0, 44, 44, 22 }, Case { 1, 44, 44, 22 }, Case { 2, 46, 60, 38 }, Case { 3, 62, 76, 54 } })
    {
        SCOPED_TRACE (c.lines);
        EXPECT_EQ (AnnotationPanels::itemRowHeight (c.lines), c.item);
        EXPECT_EQ (AnnotationPanels::snapshotRowHeight (c.lines), c.snapshot);
        EXPECT_EQ (AnnotationPanels::snapshotLayerRowHeight (c.lines), c.layer);
    }
}

// A row painted alone into an image taller than itself; the region's highest alpha says what was drawn there.
int mostOpaque (const AnnotationPanels::RowSpec& painting, juce::Rectangle<int> region)
{
    juce::Image image (juce::Image::ARGB, 240, 80, true);
    {
        // The inner scope ends the Graphics before the pixels are read, so that all drawing has
        // reached the image.
        juce::Graphics g (image);
        AnnotationPanels::paintRow (g, painting);
    }
    int most = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            most = juce::jmax (most, (int) image.getPixelAt (x, y).getAlpha());
    return most;
}

TEST (RowPainting, ShowsTheLinesThatFitAndAtLeastOne)
{
    kestrovane::testing::ScopedThemeMode theme (Theme::ThemeMode::dark);
    const juce::StringArray lines { "first", "second", "third" };
    AnnotationPanels::RowSpec painting;
    painting.width = 240;
    // 20 px holds one line of 16 px; the second would end at 32 px and is left out whole.
    painting.height = 20;
    painting.card = false;
    painting.showCheckbox = false;
    painting.colour = juce::Colours::white;
    // The row spec takes the address of the list, so the list must still exist when the row is
    // painted.
    painting.lines = &lines;
    EXPECT_GT (mostOpaque (painting, { 8, 0, 100, 16 }), 100) << "the first line";
    EXPECT_EQ (mostOpaque (painting, { 8, 17, 100, 40 }), 0) << "nothing past the row's height";

    const juce::StringArray none;
    painting.lines = &none;
    painting.height = 44;
    painting.caption = juce::String (juce::CharPointer_UTF8 ("M \xc2\xb7 FFT"));
    // No lines: the caption's 14 px centred in the row, 15..29.
    EXPECT_GT (mostOpaque (painting, { 8, 15, 100, 14 }), 0);
    EXPECT_EQ (mostOpaque (painting, { 8, 0, 100, 14 }), 0);
}

TEST (RowPainting, LeavesOutADetailThatWouldReachTheEyeColumn)
{
    kestrovane::testing::ScopedThemeMode theme (Theme::ThemeMode::dark);
    AnnotationPanels::RowSpec painting;
    painting.width = 240;
    painting.card = false;
    painting.showCheckbox = false;
    painting.detail = "max -12.00 dB";
    const auto detailWidth =
        juce::GlyphArrangement::getStringWidth (juce::Font (juce::FontOptions (9.0f)), painting.detail);
    const auto eyeColumn = 240 - 24 - 18;
    // The detail starts 6 px after the first line and must end 4 px before the eye's column.
    const auto detailFrom = [] (const juce::String& line) { return 8 + (int) std::ceil (lineWidth (line)) + 6; };

    const juce::StringArray shortLine { "Kick" };
    painting.lines = &shortLine;
    EXPECT_GT (mostOpaque (painting, { detailFrom (shortLine[0]), 0, 40, 44 }), 0);

    juce::String longer ("Kick");
    // Adds letters until the detail would just pass its limit at 194 px, 4 px before the eye's
    // column at 198. It then still starts well before the column, so a clipped detail would leave
    // pixels in the region checked below, and an empty region means that it was left out whole.
    while ((float) detailFrom (longer) + detailWidth <= (float) eyeColumn - 4.0f)
        longer << "x";
    const juce::StringArray longLine { longer };
    painting.lines = &longLine;
    ASSERT_LT (detailFrom (longer), eyeColumn - 10) << "room for part of it";
    EXPECT_EQ (mostOpaque (painting, { detailFrom (longer), 0, eyeColumn - detailFrom (longer), 44 }), 0);
}

TEST (RowPainting, TicksACompletedBoxAndStrikesItsLines)
{
    kestrovane::testing::ScopedThemeMode theme (Theme::ThemeMode::light);
    const juce::StringArray lines { "Done" };
    AnnotationPanels::RowSpec painting;
    painting.width = 240;
    painting.card = false;
    painting.lines = &lines;
    // The tick's corner point: (14, boxY + 10) with the box at y 15.
    const juce::Rectangle<int> tick (13, 24, 3, 3);
    // The same pixels are read before and after completion; finding them empty first shows that
    // the box's outline does not reach them.
    EXPECT_EQ (mostOpaque (painting, tick), 0);
    painting.completed = true;
    EXPECT_GT (mostOpaque (painting, tick), 100);
}

// Each of the colour cycle's colours, on a card and without, in both appearances: the line's strongest
// pixel stands out 3:1 from the card behind it (painted first, as the panel does).
TEST (RowPainting, LinesInAnyColourKeepThreeToOneAgainstTheirCard)
{
    const juce::uint32 cycle[] = { 0xffff6b6b, 0xff00c9db, 0xffffd93d, 0xff6bcb77, 0xffff8c42,
                                   0xffa78bfa, 0xffff6bb5, 0xff38bdf8, 0xffffffff, 0xff000000 };
    const juce::StringArray lines { "Kick fundamental" };
    for (const auto mode : kestrovane::testing::bothAppearances())
    {
        kestrovane::testing::ScopedThemeMode theme (mode);
        for (const auto card : { true, false })
        {
            for (const auto colour : cycle)
            {
                SCOPED_TRACE (Theme::modeToString (mode) + (card ? " card " : " no card ") +
                              juce::Colour (colour).toDisplayString (false));
                AnnotationPanels::RowSpec painting;
                painting.width = 240;
                painting.card = card;
                painting.showCheckbox = false;
                painting.colour = juce::Colour (colour);
                painting.lines = &lines;
                // An RGB image has no alpha, so the contrast is taken between final colours. It is
                // not cleared on creation, which is why the fill has to cover it before the row is
                // painted.
                juce::Image image (juce::Image::RGB, 240, 44, false);
                {
                    juce::Graphics g (image);
                    g.fillAll (Theme::panelBase());
                    AnnotationPanels::paintRow (g, painting);
                }
                const auto behind = image.getPixelAt (120, 40); // on the card, below the text
                float strongest = 1.0f;
                // One 16 px line centred in 44 px occupies y 14 to 30. The edges of letters are
                // blends with the card, so only the strongest pixel tells the ink's contrast.
                for (int y = 14; y < 30; ++y)
                    for (int x = 8; x < 120; ++x)
                        strongest = std::max (strongest, TextInk::contrastRatio (image.getPixelAt (x, y), behind));
                EXPECT_GE (strongest, 3.0f);
            }
        }
    }
}

TEST (RowPainting, SeparatorIsASpacedMiddleDot)
{
    EXPECT_EQ (AnnotationPanels::separatorText(), juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));
    // Equal addresses show that each call returns the same string and does not build a new one.
    EXPECT_EQ (&AnnotationPanels::separatorText(), &AnnotationPanels::separatorText());
}
} // namespace
