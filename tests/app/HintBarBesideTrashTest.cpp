#include "app/FloatingBars.h"
#include "app/MainLayout.h"
#include "tests/app/EditorHarness.h"
#include "tests/app/ScreenCapture.h"
#include "tests/app/Screenshots.h"

#include <gtest/gtest.h>

namespace kestrovane::testing
{
namespace
{
using R = juce::Rectangle<int>;

float width12 (const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (juce::Font (juce::FontOptions (12.0f)), text);
}

// Where the hint bar draws each of its texts, in the view's coordinates: from 14 pixels into the bar, each
// chip after the one before it and a separator. Only the chips whose text ends inside the bar's 14-pixel end
// count as shown.
std::vector<std::pair<juce::String, juce::Rectangle<float>>> shownChips (const HintBar& bar)
{
    std::vector<std::pair<juce::String, juce::Rectangle<float>>> chips;
    auto x = (float) bar.getX() + 14.0f;
    const auto end = (float) bar.getRight() - 14.0f;
    for (int i = 0; i < bar.getHints().size(); ++i)
    {
        if (i > 0)
            x += width12 (HintBar::separator);
        const auto width = width12 (bar.getHints()[i]);
        // Half a pixel: the bar's width is the sum of its texts rounded.
        if (x + width > end + 0.5f)
            break;
        chips.emplace_back (bar.getHints()[i], juce::Rectangle<float> (x, (float) bar.getY(), width, 42.0f));
        x += width;
    }
    return chips;
}

// How many pixels of two images of one size differ by more than a trace in any channel.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    auto count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 2 || std::abs (p.getGreen() - q.getGreen()) > 2 ||
                std::abs (p.getBlue() - q.getBlue()) > 2)
                ++count;
        }
    return count;
}
} // namespace

// Selecting an edge brings the done bar without changing the hints: the hint bar gives way to it then, and
// takes its whole width again once the bar goes. The component alone, narrower than any window, where even the
// hints of an empty selection meet the done bar.
TEST (MainComponentHintBar, GivesWayWhenTheDoneBarComesWithTheSameHints)
{
    ::setenv ("KESTROVANE_UPDATE_FEED", "", 1);
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    {
        MainComponent main (folder.getFile().getChildFile ("Kestrovane.settings"));
        auto& impl = MainComponentTestAccess::impl (main);
        main.setSize (420, 720);
        const auto a = impl.document.addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0);
        const auto b = impl.document.addInflexion ({ -3.0, 0.0, 0.0 }, {}, 0.0);
        const auto edge = impl.document.addEdge (a, b);
        ASSERT_TRUE (edge.isNotEmpty());
        impl.document.select ({});
        const auto hints = impl.hintBar.getHints();
        ASSERT_FALSE (impl.doneBar.isVisible());
        EXPECT_EQ (impl.hintBar.getShownHints(), hints);
        EXPECT_EQ (impl.hintBar.getWidth(), impl.hintBar.getIdealWidth());
        EXPECT_GT (impl.hintBar.getRight(), impl.doneBar.getX());

        impl.document.select ({ Selection::Kind::edge, edge });
        ASSERT_TRUE (impl.doneBar.isVisible());
        EXPECT_EQ (impl.hintBar.getHints(), hints);
        EXPECT_LE (impl.hintBar.getRight(), impl.doneBar.getX());
        EXPECT_GT (impl.hintBar.getShownHints().size(), 0);
        EXPECT_LT (impl.hintBar.getShownHints().size(), hints.size());

        impl.document.select ({});
        EXPECT_EQ (impl.hintBar.getShownHints(), hints);
        EXPECT_EQ (impl.hintBar.getWidth(), impl.hintBar.getIdealWidth());
    }
    folder.getFile().deleteRecursively();
    ::unsetenv ("KESTROVANE_UPDATE_FEED");
}

// A child selected with the Interact tool brings the six chips of its hints and the trash pill onto one row. At
// every width the pill stays whole and clear of the hint bar; where the two would meet, the hint bar shows only
// its leading chips that end before the pill. Checked in the real window, and in the X server's pixels against
// the pill at 1200 px, in both appearances.
TEST (MainComponentHintBar, TheTrashPillStaysWholeBesideAChildsHints)
{
    const juce::StringArray childHints { "Drag: Move",  "Cmd/Ctrl: Resize",    "Shift: Gather",
                                         "X Y Z: Lock", "Double-click: Enter", "Empty drag: Rotate" };
    struct Case
    {
        int width;
        int chips;
    };
    // The widest first: its pill is the one the others are compared with. The six chips make a bar 577 px wide
    // from x 50, and the pill starts at the width less 420: they meet below 1047 px.
    const Case cases[] = { { 1200, 6 }, { 1040, 5 }, { 1000, 5 }, { 960, 5 } };

    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        SCOPED_TRACE (appearanceName (mode));
        Theme::setMode (mode);
        auto frames = 0; // outlives the editor, whose last frames may still be told
        Editor editor;
        auto& impl = editor.impl();
        impl.workspaceView.onFrameDrawn = [&frames, told = impl.workspaceView.onFrameDrawn] {
            ++frames;
            told();
        };
        // Three frames asked for one after another once the last change is made, however loaded the machine: a
        // frame's notice comes only once its bars are painted, and it is on screen before the next one starts; so
        // the second frame painted the change, and the third's notice says the second shows.
        const auto settle = [&] {
            for (int i = 0; i < 3; ++i)
            {
                const auto before = frames;
                impl.workspaceView.repaint();
                EXPECT_TRUE (pumpUntil ([&] { return frames > before; }, 15000));
            }
        };
        const auto child = impl.document.addInflexion ({ -4.0, 2.0, 0.0 }, {}, 0.0);
        ASSERT_TRUE (child.isNotEmpty());
        impl.document.select ({ Selection::Kind::inflexion, child });
        ASSERT_EQ (impl.hintBar.getHints(), childHints);
        // Keep the pointer off the window: no hover lights a button or changes a text.
        EXPECT_EQ (runWhilePumping ({ "xdotool", "mousemove", "1919", "1079" }), 0);

        juce::Image reference;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.width);
            editor.window->setSize (c.width, 720);
            ASSERT_TRUE (pumpUntil ([&] { return editor.main().getWidth() == c.width; }, 5000));

            const auto pill = impl.doneBar.getBounds();
            EXPECT_EQ (pill, R (c.width - 286 - 36 - 98, 696 - 56, 84, 42));
            // As the layout leaves it, and as the hints set it when the selection comes again.
            for (const auto* step : { "laid out", "selected again" })
            {
                SCOPED_TRACE (step);
                ASSERT_TRUE (impl.doneBar.isVisible());
                ASSERT_TRUE (impl.doneBar.trashButton.isVisible());
                ASSERT_TRUE (impl.hintBar.isVisible());
                EXPECT_EQ (impl.hintBar.getPosition(), juce::Point<int> (50, 696 - 56));
                EXPECT_LE (impl.hintBar.getRight(), pill.getX()) << impl.hintBar.getBounds().toString();

                const auto chips = shownChips (impl.hintBar);
                juce::StringArray shown;
                for (const auto& [text, area] : chips)
                {
                    shown.add (text);
                    EXPECT_FALSE (area.intersects (pill.toFloat())) << text << " " << area.toString();
                }
                const auto line = [] (const juce::StringArray& texts) {
                    return texts.joinIntoString (HintBar::separator).toStdString();
                };
                EXPECT_EQ (line (shown), line (juce::StringArray (childHints.begin(), c.chips)));
                EXPECT_EQ (line (impl.hintBar.getShownHints()), line (shown));

                impl.document.select ({});
                ASSERT_NE (impl.hintBar.getHints(), childHints);
                impl.document.select ({ Selection::Kind::inflexion, child });
            }
            settle();

            const auto screen = captureScreen (editor.window->getScreenBounds());
            ASSERT_TRUE (screen.isValid());
            saveScreenshot (screen, "app-hint-bar-beside-trash-" + juce::String (c.width) + "-" +
                                        appearanceName (mode) + ".png");
            const auto shownPill = screen.getClippedImage (pill.translated (0, MainLayout::menuBarHeight));
            if (!reference.isValid())
                reference = shownPill.createCopy();
            EXPECT_EQ (differingPixels (shownPill, reference), 0);
        }
    }
    Theme::setMode (Theme::ThemeMode::light);
}
} // namespace kestrovane::testing
