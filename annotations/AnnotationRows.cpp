/*
 * Wraps notes into lines, turns line counts into row heights and paints the finished rows. A row's
 * lines come from wrapNoteLines, their count goes through one of the height functions, and
 * paintRow then centres the text block in that height. Wrapping and painting measure with the same
 * bold font and share one cache of text widths, so a line that was wrapped to fit also fits when
 * drawn at the same width.
 */
#include "annotations/AnnotationRows.h"

#include "annotations/TextInk.h"
#include "kit/Theme.h"

namespace
{
constexpr int lineHeight = 16;
constexpr int captionHeight = 14;

juce::Font lineFont()
{
    return juce::Font (juce::FontOptions (11.0f, juce::Font::bold));
}

juce::Font smallFont()
{
    return juce::Font (juce::FontOptions (9.0f));
}

float widthOf (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (font, text);
}

// The width of a text in the rows' line font. Rows are rebuilt from the same notes on every model
// notification (each step of a dragged bubble) and resize, and each width is a glyph arrangement costing
// tens of microseconds: so each text is measured once and kept, up to a bound. Message thread only.
float lineWidthOf (const juce::Font& font, const juce::String& text)
{
    // The key is the text alone, without the font, so callers must pass lineFont(); text in the
    // small font is measured with widthOf instead.
    static juce::HashMap<juce::String, float> widths;
    if (widths.contains (text))
        return widths[text];
    // The whole cache is dropped once it holds more than 20000 texts; the widths still in use are
    // simply measured again.
    if (widths.size() > 20000)
        widths.clear();
    const auto width = widthOf (font, text);
    widths.set (text, width);
    return width;
}

// Fills lines greedily: a word joins the current line while the result still fits, otherwise the
// line is put out and the word starts the next one. Runs of spaces collapse to one, because the
// empty tokens between them are skipped.
void wrapLine (const juce::String& line, float maxWidth, const juce::Font& font, juce::StringArray& out)
{
    juce::String current;
    for (const auto& word : juce::StringArray::fromTokens (line, " ", {}))
    {
        if (word.isEmpty())
            continue;
        if (current.isEmpty())
        {
            if (lineWidthOf (font, word) <= maxWidth)
            {
                current = word;
                continue;
            }
            // A word wider than the line on its own: break it by characters.
            juce::String part;
            for (auto p = word.getCharPointer(); !p.isEmpty(); ++p)
            {
                const auto longer = part + juce::String::charToString (*p);
                // The test for a non-empty part lets a single character stand even when it is
                // wider than the line; without it an empty line would be put out first.
                if (part.isNotEmpty() && lineWidthOf (font, longer) > maxWidth)
                {
                    out.add (part);
                    part = juce::String::charToString (*p);
                }
                else
                {
                    part = longer;
                }
            }
            // The last piece is not put out yet, so the following words can still join it.
            current = part;
        }
        else if (lineWidthOf (font, current + " " + word) > maxWidth)
        {
            out.add (current);
            // The word is taken over whole without a width check; if it is too wide, paintRow
            // shortens it with an ellipsis.
            current = word;
        }
        else
        {
            current += " " + word;
        }
    }
    // Runs even when nothing was collected, so a line of spaces still yields one empty entry.
    out.add (current);
}

void drawIcon (juce::Graphics& g, juce::Drawable* icon, float x, float y, float size, float opacity)
{
    if (icon == nullptr)
        return;
    g.setOpacity (opacity);
    icon->drawWithin (g, { x, y, size, size }, juce::RectanglePlacement::centred, opacity);
}
} // namespace

juce::StringArray wrapNoteLines (const juce::String& note, int rowWidth, bool hasExtraIcon, int inset)
{
    // These margins have to match paintRow's text area. A 300 px row with a check box and no extra
    // icon gives 300 - 28 - 42 = 230 px in both places; without a check box, paintRow starts the
    // text 8 px after its inset.
    const auto left = inset < 0 ? AnnotationPanels::Zones::checkbox : inset;
    const auto right = hasExtraIcon ? AnnotationPanels::Zones::extra : AnnotationPanels::Zones::eye;
    const auto maxWidth = (float) juce::jmax (1, rowWidth - left - right);

    // Trimming removes blank lines at both ends, so only those inside the note survive, and a note
    // of nothing but whitespace counts as empty. The result therefore has at least one line.
    const auto trimmed = note.trim();
    if (trimmed.isEmpty())
        return { "(no note)" };

    juce::StringArray out;
    const auto font = lineFont();
    for (const auto& line : juce::StringArray::fromLines (trimmed))
    {
        if (line.isEmpty())
            out.add ({});
        else
            wrapLine (line, maxWidth, font, out);
    }
    return out;
}

namespace AnnotationPanels
{
int itemRowHeight (int lineCount)
{
    // One line needs 30 px and is raised to the minimum of 44; two lines give 46.
    return juce::jmax (44, juce::jmax (1, lineCount) * lineHeight + 14);
}

int snapshotRowHeight (int lineCount)
{
    // Adds 14 px more than an item row, as much as a caption takes: two lines give 60.
    return juce::jmax (44, juce::jmax (1, lineCount) * lineHeight + 28);
}

int snapshotLayerRowHeight (int lineCount)
{
    return juce::jmax (22, juce::jmax (1, lineCount) * lineHeight + 6);
}

const juce::String& separatorText()
{
    // The escaped bytes are UTF-8 and must be wrapped as such, since a plain char pointer is taken
    // as ASCII.
    static const juce::String text (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    return text;
}

void paintRow (juce::Graphics& g, const RowSpec& painting)
{
    const auto y = (float) painting.y;
    const auto lineCount = painting.lines != nullptr ? painting.lines->size() : 0;

    if (painting.card)
    {
        // An indented row's card ends where an unindented one does, inside the row.
        const juce::Rectangle<float> card ((float) painting.inset + 4.0f, y + 2.0f,
                                           (float) (painting.width - painting.inset) - 8.0f,
                                           (float) painting.height - 4.0f);
        g.setColour (Theme::backdrop());
        g.fillRoundedRectangle (card, 6.0f);
        if (painting.completed)
        {
            g.setColour (Theme::accent().withAlpha (0.05f));
            g.fillRoundedRectangle (card, 6.0f);
        }
        if (painting.hovered && painting.allowHoverFill)
        {
            g.setColour (Theme::textHoverSoft());
            g.fillRoundedRectangle (card, 6.0f);
        }
    }

    const auto alpha = painting.completed ? 0.4f : 0.9f;
    const auto textX = painting.inset + (painting.showCheckbox ? 28 : 8);
    const auto textWidth = juce::jmax (1, painting.width - (painting.extraIcon != nullptr ? 18 : 0) - textX - 42);
    // The icon columns repeat the numbers in Zones: the remove column starts at width - 24 and the
    // eye column at width - 42. Changing one without the other would separate the icons from their
    // click areas.
    const auto iconsX = painting.width - 24;
    const auto eyeX = iconsX - 18;

    const auto blockHeight = lineHeight * lineCount + (painting.caption.isNotEmpty() ? captionHeight : 0);
    const auto offset = (painting.height - blockHeight) / 2;
    // A block taller than its row starts at the row's top instead of above it, and only the lines
    // that fit are shown. Three lines in a 44 px row make a block of 48, so the offset is -2, top
    // is y and 44 / 16 leaves two lines. Without lines, shown is 0 and the null pointer is never
    // followed.
    const auto top = offset >= 1 ? painting.y + offset : painting.y;
    const auto shown = juce::jmin (lineCount, juce::jmax (1, (painting.height - (top - painting.y)) / lineHeight));

    if (painting.showCheckbox)
    {
        const auto boxY = (float) (blockHeight - 14) * 0.5f + (float) top;
        g.setColour (Theme::accent().withAlpha (painting.completed ? 0.8f : 0.5f));
        g.drawRoundedRectangle (8.0f, boxY, 14.0f, 14.0f, 2.0f, 1.0f);
        if (painting.completed)
        {
            juce::Path tick;
            tick.startNewSubPath (11.0f, boxY + 7.0f);
            tick.lineTo (14.0f, boxY + 10.0f);
            tick.lineTo (20.0f, boxY + 3.0f);
            g.setColour (Theme::accent());
            g.strokePath (tick, juce::PathStrokeType (1.5f));
        }
    }

    const auto font = lineFont();
    // The lines at full strength keep 3:1 against the card; dimmed ones are dimmed from there.
    const auto behind = painting.card ? Theme::panelBase().overlaidWith (Theme::backdrop()) : Theme::panelBase();
    // The resulting alpha is 0.9 for a visible row, 0.4 when completed, 0.405 when hidden and 0.18
    // when both.
    const auto lineColour =
        TextInk::readable (painting.colour, behind, 0.9f).withAlpha (painting.visible ? alpha : alpha * 0.45f);
    for (int i = 0; i < shown; ++i)
    {
        const auto ly = top + lineHeight * i;
        const auto& text = (*painting.lines)[i];
        // Font and colour are set again for each line, because the strike-through and the detail
        // text change them.
        g.setFont (font);
        g.setColour (lineColour);
        g.drawText (text, textX, ly, textWidth, lineHeight, juce::Justification::centredLeft, true);

        if (painting.completed)
        {
            g.setColour (painting.colour.withAlpha (0.3f));
            g.fillRect ((float) textX, (float) ly + 8.0f, juce::jmin ((float) textWidth, lineWidthOf (font, text)),
                        1.0f);
        }

        if (i == 0 && painting.detail.isNotEmpty())
        {
            const auto small = smallFont();
            const auto dx = (float) textX + lineWidthOf (font, text) + 6.0f;
            if ((float) eyeX - 4.0f >= dx + widthOf (small, painting.detail))
            {
                g.setFont (small);
                g.setColour (
                    Theme::text().withAlpha (painting.visible ? Theme::textAlphaMuted() : Theme::textAlphaFaint()));
                g.drawText (painting.detail,
                            juce::Rectangle<float> (dx, (float) ly, juce::jmax (0.0f, (float) eyeX - 4.0f - dx),
                                                    (float) lineHeight),
                            juce::Justification::centredLeft, true);
            }
        }
    }

    if (painting.caption.isNotEmpty())
    {
        g.setFont (smallFont());
        g.setColour (Theme::text().withAlpha (painting.completed ? Theme::textAlphaFaint() : Theme::textAlphaMuted()));
        // Placed after the lines shown, not after all lines, so it follows the text directly when
        // some were cut.
        g.drawText (painting.caption, textX, top + lineHeight * shown, textWidth, captionHeight,
                    juce::Justification::centredLeft, true);
    }

    const auto s = Theme::iconScale() * 24.0f;
    const auto iconY = ((float) blockHeight - s) * 0.5f + (float) top;
    // Centres an icon in its 18 px column: at a size of 12 it is moved in by 3. The remove column
    // is 20 px wide and gets its own offset below.
    const auto c = (18.0f - s) * 0.5f;
    const auto hot = painting.hovered && painting.allowHoverFill;
    const auto strong = hot ? 0.9f : 0.55f;
    const auto dim = hot ? 0.45f : 0.28f;
    // An icon under the mouse is fully opaque whatever the row's hover state; the others only
    // brighten with the row.
    drawIcon (g, painting.extraIcon, (float) iconsX - 36.0f + c, iconY, s, painting.hoverZone == 1 ? 1.0f : strong);
    drawIcon (g, painting.eyeIcon, (float) iconsX - 18.0f + c, iconY, s,
              painting.hoverZone == 2 ? 1.0f : (painting.visible ? strong : dim));
    drawIcon (g, painting.removeIcon, (float) iconsX + (20.0f - s) * 0.5f, iconY, s,
              painting.hoverZone == 3 ? 1.0f : strong);
    // drawIcon leaves its opacity set in the graphics context, so it is reset for whatever is
    // painted next.
    g.setOpacity (1.0f);
}
} // namespace AnnotationPanels
