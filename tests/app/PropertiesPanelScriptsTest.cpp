#include "kit/Theme.h"
#include "tests/app/PanelHarness.h"
#include "tests/app/Screenshots.h"
#include "tests/kit/Painting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace kestrovane;
using namespace kestrovane::testing;

/*  Text entered as a user enters it: the first part typed or pasted, the rest typed after it. Right-to-left
    words followed by letters or digits with no break between them are one word of runs in both directions,
    which is what JUCE's shaping got wrong. "\n" is Return: a new line in a description; a name is typed
    without it, since Return ends the name.
*/
struct Entry
{
    const char* name;
    const char* first;
    const char* then;
    bool pasted = false;
};

const Entry entries[] = {
    { "Hebrew, then a letter", "שלום", "a" },
    { "Hebrew, then a digit", "שלום", "7" },
    { "Hebrew pasted, then digits and letters", "שלום", "42abc", true },
    { "Hebrew words, then letters", "שלום עולם", "Zed" },
    { "Arabic words, then a letter", "مرحبا بالعالم", "a" },
    { "Arabic words, then digits", "مرحبا بالعالم", "2024" },
    { "Arabic pasted, then Return and a letter", "مرحبا بالعالم", "\nb", true },
    { "Hebrew, then Return and digits", "שלום", "\n12" },
    { "Hebrew and Arabic in one word, then a letter", "שלוםمرحبا", "x" },
    { "a letter, Hebrew and Arabic in one word, then a letter", "Name שלוםمرحبا", "y" },
    { "a letter and Hebrew in one word, then a digit", "aשלום", "9" },
    { "pointed Hebrew, then a letter", "שָׁלוֹם", "a" },
    { "an Arabic ligature, then a letter", "لا", "b" },
    { "Arabic with Arabic-Indic digits, then a letter", "مرحبا ١٢٣", "c" },
    { "Hebrew in brackets, then a letter", "(שלום)", "d" },
    { "Hebrew, then letters and more Hebrew", "שלום", "abcעולם" },
    { "digits and Hebrew, then a letter", "123 שלום", "e" },
    { "Arabic, then a letter, Return, Hebrew and a letter", "مرحبا", "g\nשלוםh" },
    { "control: Hebrew and a space before the letter", "שלום ", "f" },
    { "control: Latin only", "Plain", " text 1", true },
};

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Through the window's peer, each character as a key with that text (as the X11 loop hands on a key whose
// keysym maps to it) and Return as its own key: either way the editor's keyPressed inserts it at the caret.
void type (PanelHarness& h, const juce::String& text)
{
    for (auto c : text)
        h.pointer->key (c == '\n' ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress ((int) c, {}, c));
}

// Runs of pixel rows holding ink (well off the area's background, its top-left pixel): one per line of text.
int inkedRowBands (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto background = image.getPixelAt (area.getX(), area.getY()).getPerceivedBrightness();
    int bands = 0;
    bool inBand = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        bool inked = false;
        for (int x = area.getX(); x < area.getRight() && !inked; ++x)
            inked = std::abs (image.getPixelAt (x, y).getPerceivedBrightness() - background) > 0.25f;
        bands += inked && !inBand ? 1 : 0;
        inBand = inked;
    }
    return bands;
}

void enter (PanelHarness& h, juce::TextEditor& editor, const juce::String& first, const juce::String& then, bool pasted)
{
    editor.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return editor.hasKeyboardFocus (false); }, 2000));
    editor.selectAll();
    if (pasted)
    {
        juce::SystemClipboard::copyTextToClipboard (first);
        h.pointer->key (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0));
    }
    else
    {
        type (h, first);
    }
    type (h, then);
}
} // namespace

TEST (PropertiesPanelScripts, TextOfEitherDirectionIsTypedShownAndSavedAsTyped)
{
    PanelHarness h (true);
    auto& p = *h.panel;
    std::vector<juce::String> ids;
    for (size_t i = 0; i < std::size (entries); ++i)
        ids.push_back (h.tree.addChild (h.tree.root(), { (double) i - 9.5, 0.0, 0.0 }, 0.3));
    h.treeChanged();

    const auto nameOf = [] (const Entry& e) { return (utf8 (e.first) + utf8 (e.then)).removeCharacters ("\n"); };
    const auto descriptionOf = [] (const Entry& e) { return utf8 (e.first) + utf8 (e.then); };
    for (size_t i = 0; i < std::size (entries); ++i)
    {
        const auto& e = entries[i];
        SCOPED_TRACE (e.name);
        h.select (Selection::Kind::inflexion, ids[i]);
        enter (h, p.nameEditor, utf8 (e.first), utf8 (e.then).removeCharacters ("\n"), e.pasted);
        EXPECT_EQ (p.nameEditor.getText(), nameOf (e));
        enter (h, p.descriptionEditor, utf8 (e.first), utf8 (e.then), e.pasted);
        EXPECT_EQ (p.descriptionEditor.getText(), descriptionOf (e));
        h.view->grabKeyboardFocus();
        EXPECT_EQ (h.document.findNode (ids[i])->properties.name, nameOf (e));
        EXPECT_EQ (h.document.findNode (ids[i])->properties.description, descriptionOf (e));
    }
    EXPECT_TRUE (h.notices.isEmpty()) << h.notices.joinIntoString ("|");

    // Two scripts in one word after Latin, and a description of two lines.
    for (const size_t shown : { 9u, 17u })
    {
        h.select (Selection::Kind::inflexion, ids[shown]);
        for (const auto mode : bothAppearances())
        {
            ScopedThemeMode theme (mode);
            h.style.applyThemeColours();
            p.applyTheme();
            saveScreenshot (paintOverBackground (p), "app-inspector-scripts-" + juce::String ((int) shown) + "-" +
                                                         appearanceName (mode) + ".png");
        }
    }

    // Saved, read back, and shown again: text set into the boxes goes through the same shaping as typed text.
    const juce::TemporaryFile file (".inflexion");
    ASSERT_TRUE (h.document.save (file.getFile()).wasOk());
    PanelHarness loaded (false);
    ASSERT_TRUE (loaded.document.load (file.getFile()).wasOk());
    for (size_t i = 0; i < std::size (entries); ++i)
    {
        const auto& e = entries[i];
        SCOPED_TRACE (e.name);
        ASSERT_NE (loaded.document.findNode (ids[i]), nullptr);
        loaded.select (Selection::Kind::inflexion, ids[i]);
        EXPECT_EQ (loaded.document.findNode (ids[i])->properties.name, nameOf (e));
        EXPECT_EQ (loaded.document.findNode (ids[i])->properties.description, descriptionOf (e));
        EXPECT_EQ (loaded.panel->nameEditor.getText(), nameOf (e));
        EXPECT_EQ (loaded.panel->descriptionEditor.getText(), descriptionOf (e));
    }
}

// Pointed Hebrew often ends in a letter with two marks; the summary of an edge puts a line break right after the
// name at its far end, and JUCE's line breaking lost a line feed that came after two marks (one was fine).
TEST (PropertiesPanelScripts, AnEdgeToANameEndingInMarksIsSummarisedOnTwoLines)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* shot;
    };
    const Case cases[] = {
        { "control: one mark", "שָ", "one-mark" },
        { "two marks", "שָׁ", "two-marks" },
    };
    PanelHarness h (true);
    auto& p = *h.panel;
    const auto from = h.tree.addChild (h.tree.root(), { -2.0, 0.0, 0.0 }, 0.45, "Start");
    const auto to = h.tree.addChild (h.tree.root(), { 2.0, 0.0, 0.0 }, 0.45);
    h.document.state.nodes.edit (h.tree.root())->edges.push_back ({ "edge", from, to, { "Bond", "", {}, 0 } });
    h.treeChanged();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = utf8 (c.text);
        h.select (Selection::Kind::inflexion, to);
        enter (h, p.nameEditor, name, {}, false);
        h.view->grabKeyboardFocus();
        ASSERT_EQ (h.document.findNode (to)->properties.name, name);

        h.select (Selection::Kind::edge, "edge");
        EXPECT_EQ (p.summaryLabel.getText(), "Start" + utf8 ("  →  ") + name + "\nConnection in this workspace");
        for (const auto mode : bothAppearances())
        {
            SCOPED_TRACE (appearanceName (mode));
            ScopedThemeMode theme (mode);
            h.style.applyThemeColours();
            p.applyTheme();
            const auto image = paintOverBackground (p);
            saveScreenshot (image,
                            "app-inspector-edge-" + juce::String (c.shot) + "-" + appearanceName (mode) + ".png");
            // Unmended, the optimised build drew one line of shuffled words, from bidi levels read past their array.
            EXPECT_EQ (inkedRowBands (image, p.getLocalArea (&p.summaryLabel, p.summaryLabel.getLocalBounds())), 2);
        }
    }
}
