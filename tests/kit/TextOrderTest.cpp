#include "tests/support/VisualOrder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using kestrovane::testing::isDirectionalFormatting;
using kestrovane::testing::visualOrderOf;

/*  Texts that mix directions, as names and descriptions hold them. "joined" is an Arabic word of the text: its
    letters must take the forms they take in the word alone. A line feed ends a paragraph; single-line drawing
    shows only the first.
*/
struct Case
{
    const char* name;
    const char* text;
    const char* joined = nullptr;
};

const Case cases[] = {
    { "Hebrew before Latin words and digits", "שפות Languages 2024" },
    { "Hebrew between Latin words and digits", "Languages שפות 2024" },
    { "Hebrew between Latin words", "link קשר strong" },
    { "digits after Hebrew", "עברית 3" },
    { "digits before Hebrew", "2024 שפות" },
    { "Hebrew words in brackets among Latin and digits", "abc (אב גד) 12" },
    { "mirrored pairs inside Hebrew", "אב (גד) [הו] <זח> {טי} «כל»" },
    { "Arabic then Latin and digits in one word", "مرحباabc123", "مرحبا" },
    { "Arabic-Indic digits before Latin", "١٢٣abc" },
    { "Arabic words and Arabic-Indic digits after Latin", "abc مرحبا بالعالم ١٢٣", "بالعالم" },
    { "European digits inside Arabic", "مرحبا 2024 بالعالم", "بالعالم" },
    { "Hebrew and Arabic in one word", "שלוםمرحبا x", "مرحبا" },
    { "pointed Hebrew", "שָׁלוֹם עוֹלָם abc" },
    { "a right-to-left embedding", "abc \u202bשלום abc\u202c def" },
    { "a left-to-right embedding in Hebrew", "אב \u202aabc גד\u202c הו" },
    { "a right-to-left override", "\u202eabc def\u202c ghi" },
    { "a left-to-right override", "\u202dשלום עולם\u202c abc" },
    { "a right-to-left isolate", "abc \u2067שלום 123\u2069 def" },
    { "a left-to-right isolate in Hebrew", "אב \u2066abc 12\u2069 גד" },
    { "a first-strong isolate", "\u2068שלום abc\u2069 x" },
    { "a line feed between mixed lines", "שפות Languages 2024\nקשר link 7" },
    { "a line feed after pointed Hebrew", "abc שָׁלוֹם\n12 עולם" },
    { "control: Latin only", "Plain text 1" },
};

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::Font testFont()
{
    return juce::FontOptions (16.0f);
}

// Glyphs with ink, in the order drawn, and where each was drawn (its pen position on the baseline).
struct Drawn
{
    std::vector<int> ids;
    std::vector<juce::Point<float>> at;
};

bool inked (const juce::Font& font, int glyph)
{
    const auto typeface = font.getTypefacePtr();
    return typeface != nullptr && !typeface->getGlyphBounds (font.getMetricsKind(), glyph).isEmpty();
}

// Records the glyphs a painter draws, in the order drawn, and draws them.
struct GlyphRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyphs (juce::Span<const uint16_t> ids, juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& transform) override
    {
        for (size_t i = 0; i < ids.size(); ++i)
        {
            if (inked (getFont(), ids[i]))
            {
                drawn.ids.push_back (ids[i]);
                drawn.at.push_back (positions[i].transformedBy (transform));
            }
        }
        LowLevelGraphicsSoftwareRenderer::drawGlyphs (ids, positions, transform);
    }

    Drawn drawn;
};

// Line by line from the top, each from the left: the order in which a reader meets the glyphs, whatever order
// a painter drew them in.
Drawn leftToRight (const Drawn& drawn)
{
    std::vector<size_t> order (drawn.ids.size());
    std::iota (order.begin(), order.end(), size_t {});
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) {
        const auto pa = drawn.at[a], pb = drawn.at[b];
        if (std::abs (pa.y - pb.y) > 1.0f)
            return pa.y < pb.y;
        return pa.x < pb.x;
    });
    Drawn result;
    for (auto i : order)
    {
        result.ids.push_back (drawn.ids[i]);
        result.at.push_back (drawn.at[i]);
    }
    return result;
}

template <typename Painter> Drawn glyphsDrawnBy (Painter&& paint)
{
    juce::Image image (juce::Image::ARGB, 2100, 200, true);
    GlyphRecorder recorder (image);
    juce::Graphics g (recorder);
    g.setColour (juce::Colours::black);
    g.setFont (testFont());
    paint (g);
    return recorder.drawn;
}

Drawn inkedGlyphsOf (const juce::GlyphArrangement& arrangement)
{
    return glyphsDrawnBy ([&] (juce::Graphics& g) { arrangement.draw (g); });
}

/*  The layout's own answer, cluster by cluster: TextLayout with a colour of its own for each character splits
    its runs wherever the characters change, and each run names the characters its glyphs stand for. A glyph
    that stands for characters of two colours (a ligature, a letter and its marks) joins them into one cluster.
*/
struct Laidout
{
    std::vector<std::vector<juce::Range<int>>> lines; // the clusters of each line, left to right
    Drawn glyphs; // every inked glyph, left to right, line after line
    std::vector<std::pair<juce::Range<int>, int>> glyphClusters;
};

Laidout layOut (const juce::String& text)
{
    juce::AttributedString attributed;
    int index = 0;
    for (auto c : text)
        attributed.append (juce::String::charToString (c), testFont(),
                           juce::Colour ((juce::uint32) (0xff000000u + (juce::uint32) ++index)));
    juce::TextLayout layout;
    layout.createLayout (attributed, 2000.0f);

    Laidout result;
    for (const auto& line : layout)
    {
        auto& clusters = result.lines.emplace_back();
        for (const auto* run : line.runs)
        {
            const auto range = run->stringRange;
            if (!clusters.empty() && clusters.back().intersects (range))
                clusters.back() = clusters.back().getUnionWith (range);
            else
                clusters.push_back (range);
            for (const auto& glyph : run->glyphs)
            {
                if (inked (run->font, glyph.glyphCode))
                {
                    result.glyphs.ids.push_back (glyph.glyphCode);
                    result.glyphs.at.push_back (line.lineOrigin + glyph.anchor);
                    result.glyphClusters.push_back ({ range, glyph.glyphCode });
                }
            }
        }
    }
    return result;
}

bool counts (juce::juce_wchar c)
{
    return c != '\n' && !isDirectionalFormatting (c);
}

// Shows clusters as the text they stand for, in the order given.
juce::String shown (const juce::String& text, const std::vector<juce::Range<int>>& clusters)
{
    juce::StringArray parts;
    for (const auto& r : clusters)
        parts.add (text.substring (r.getStart(), r.getEnd()).replace ("\n", "\\n"));
    return parts.joinIntoString ("|");
}

// Every character the algorithm places is in exactly one cluster, and the clusters of each line run left to right
// as libfribidi places their characters.
void expectVisualOrder (const juce::String& text, const Laidout& laidout)
{
    const auto reference = visualOrderOf (text);
    std::vector<int> seen ((size_t) text.length(), 0);
    ASSERT_EQ (laidout.lines.size(), (size_t) reference.paragraphs.back() + 1);

    for (size_t l = 0; l < laidout.lines.size(); ++l)
    {
        std::vector<std::pair<int, juce::Range<int>>> placed;
        for (const auto& cluster : laidout.lines[l])
        {
            int position = std::numeric_limits<int>::max();
            for (auto i = cluster.getStart(); i < cluster.getEnd(); ++i)
            {
                if (!counts (text[i]))
                    continue;
                ++seen[(size_t) i];
                EXPECT_EQ (reference.paragraphs[(size_t) i], (int) l) << "character " << i << " on the wrong line";
                position = std::min (position, reference.positions[(size_t) i]);
            }
            if (position != std::numeric_limits<int>::max())
                placed.push_back ({ position, cluster });
        }

        std::vector<juce::Range<int>> actual, expected;
        for (const auto& p : placed)
            actual.push_back (p.second);
        std::stable_sort (placed.begin(), placed.end(), [] (auto& a, auto& b) { return a.first < b.first; });
        for (const auto& p : placed)
            expected.push_back (p.second);
        EXPECT_EQ (shown (text, actual), shown (text, expected)) << "line " << l;
    }

    for (int i = 0; i < text.length(); ++i)
    {
        if (counts (text[i]))
        {
            EXPECT_EQ (seen[(size_t) i], 1) << "character " << i << " shown " << seen[(size_t) i] << " times";
        }
    }
}

// The glyphs drawn, shown as the clusters the layout gave them.
juce::String shownGlyphs (const juce::String& text, const Laidout& laidout, const std::vector<int>& glyphs)
{
    juce::StringArray parts;
    for (auto id : glyphs)
    {
        juce::String part = "#" + juce::String (id);
        for (const auto& [range, glyph] : laidout.glyphClusters)
            if (glyph == id)
                part = text.substring (range.getStart(), range.getEnd());
        parts.add (part);
    }
    return parts.joinIntoString ("|");
}
} // namespace

TEST (TextOrder, LaidOutInTheVisualOrderOfALeftToRightParagraph)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = utf8 (c.text);
        expectVisualOrder (text, layOut (text));
    }
}

TEST (TextOrder, ArabicLettersKeepTheFormsOfTheirWord)
{
    for (const auto& c : cases)
    {
        if (c.joined == nullptr)
            continue;
        SCOPED_TRACE (c.name);
        const auto text = utf8 (c.text);
        const auto word = utf8 (c.joined);
        const auto start = text.indexOf (word);
        ASSERT_GE (start, 0);
        const juce::Range<int> wordRange (start, start + word.length());

        std::vector<int> inText;
        for (const auto& [range, glyph] : layOut (text).glyphClusters)
            if (wordRange.contains (range))
                inText.push_back (glyph);
        EXPECT_EQ (inText, layOut (word).glyphs.ids);
    }
}

// Each way the editor draws text gives the glyphs of the layout above, in its order.
TEST (TextOrder, EveryDrawingPathDrawsTheLayoutsOrder)
{
    const juce::Rectangle<int> box (10, 10, 2000, 150);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = utf8 (c.text);
        const auto multiLine = text.containsChar ('\n');
        const auto laidout = layOut (text);
        const auto expect = [&] (const char* path, const Laidout& reference, const Drawn& drawnInItsOrder) {
            const auto drawn = leftToRight (drawnInItsOrder);
            const auto expected = leftToRight (reference.glyphs);
            EXPECT_EQ (shownGlyphs (text, reference, drawn.ids), shownGlyphs (text, reference, expected.ids)) << path;
            if (drawn.ids != expected.ids)
                return;
            // And where the layout puts them along each line: white space or a word in the wrong place moves the
            // glyphs after it. A tenth of a pixel leaves room for the rounding of each path's own origin.
            std::string places;
            for (size_t i = 0, start = 0; i < drawn.at.size(); ++i)
            {
                if (std::abs (drawn.at[i].y - drawn.at[start].y) > 1.0f)
                    start = i;
                const auto offset = drawn.at[i].x - drawn.at[start].x;
                const auto expectedOffset = expected.at[i].x - expected.at[start].x;
                if (std::abs (offset - expectedOffset) > 0.1f)
                    places += " glyph " + std::to_string (i) + " at " + std::to_string (offset) + " not " +
                              std::to_string (expectedOffset);
            }
            EXPECT_EQ (places, "") << path;
        };

        if (!multiLine)
        {
            juce::GlyphArrangement line;
            line.addLineOfText (testFont(), text, 0.0f, 0.0f);
            expect ("GlyphArrangement::addLineOfText", laidout, inkedGlyphsOf (line));
            expect ("Graphics::drawText", laidout, glyphsDrawnBy ([&] (juce::Graphics& g) {
                        g.drawText (text, box, juce::Justification::centredLeft);
                    }));

            juce::TextEditor editor;
            editor.setFont (testFont());
            editor.setBounds (box);
            editor.setText (text, false);
            expect ("single-line TextEditor", laidout,
                    glyphsDrawnBy ([&] (juce::Graphics& g) { editor.paintEntireComponent (g, true); }));
        }

        juce::GlyphArrangement justified;
        justified.addJustifiedText (testFont(), text, 0.0f, 20.0f, 2000.0f, juce::Justification::left);
        expect ("GlyphArrangement::addJustifiedText", laidout, inkedGlyphsOf (justified));
        expect ("Graphics::drawFittedText", laidout, glyphsDrawnBy ([&] (juce::Graphics& g) {
                    g.drawFittedText (text, box, juce::Justification::centredLeft, 4);
                }));
        expect ("TextLayout", laidout, glyphsDrawnBy ([&] (juce::Graphics& g) {
                    juce::AttributedString attributed (text);
                    attributed.setFont (testFont());
                    juce::TextLayout layout;
                    layout.createLayout (attributed, 2000.0f);
                    layout.draw (g, box.toFloat());
                }));

        juce::Label label;
        label.setFont (testFont());
        label.setBounds (box);
        label.setText (text, juce::dontSendNotification);
        expect ("Label", laidout, glyphsDrawnBy ([&] (juce::Graphics& g) { label.paintEntireComponent (g, true); }));

        juce::TextEditor description;
        description.setMultiLine (true);
        description.setReturnKeyStartsNewLine (true);
        description.setFont (testFont());
        description.setBounds (box);
        description.setText (text, false);
        expect ("multi-line TextEditor", laidout,
                glyphsDrawnBy ([&] (juce::Graphics& g) { description.paintEntireComponent (g, true); }));
        // Part of it selected: the selected characters take another colour, and nothing moves.
        description.setHighlightedRegion ({ 2, std::min (9, text.length()) });
        expect ("multi-line TextEditor with a selection", laidout,
                glyphsDrawnBy ([&] (juce::Graphics& g) { description.paintEntireComponent (g, true); }));
    }
}
