/*
 * Checks a dialog that covers its area, centres a box in it and stacks a title, pages and a button
 * row inside. The layout tests size a Modal without a window and read the resulting bounds. The
 * keyboard tests put it in a TestWindow, because a component must be on screen to hold the focus;
 * they show that the dialog consumes keys while it is up and reports Escape through onDismiss
 * without hiding itself. The last test switches themes and reads painted pixels.
 */
#include "kit/Modal.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;
} // namespace

TEST (Modal, CentresItsBoxInTheAreaItCovers)
{
    struct Case
    {
        int width, height, contentWidth, contentHeight;
        juce::Rectangle<int> box;
    };
    // The box keeps 20 px free on each side: 300 - 40 = 260 wide and 200 - 40 = 160 high. In a 30
    // x 30 area nothing is left, and a negative content size counts as zero; both give an empty
    // box at the centre, not a negative one.
    const Case cases[] = {
        { 300, 200, 560, 440, { 20, 20, 260, 160 } },
        { 1000, 800, 560, 440, { 220, 180, 560, 440 } },
        // Integer halves: 1001 / 2 - 561 / 2 = 500 - 280.
        { 1001, 801, 561, 441, { 220, 180, 561, 441 } },
        { 1000, 800, -5, 0, { 500, 400, 0, 0 } },
        { 30, 30, 560, 440, { 15, 15, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        Modal modal;
        modal.setContentSize (c.contentWidth, c.contentHeight);
        modal.setSize (c.width, c.height);
        EXPECT_EQ (modal.getBoxBounds(), c.box);
    }
}

TEST (Modal, StacksTitlePagesAndButtonRowInsideTheBox)
{
    struct Case
    {
        int contentHeight;
        juce::Rectangle<int> title, pages;
        int rowY, rowHeight;
    };
    // A 600 x 500 dialog, box 560 wide: the inner area starts 20 in and 16 down.
    const Case cases[] = {
        { 440, { 40, 46, 520, 28 }, { 40, 82, 520, 328 }, 422, 32 },
        // Too short for everything: the title takes what there is first, then the gap, then the buttons.
        { 60, { 40, 236, 520, 28 }, { 40, 264, 520, 0 }, 264, 0 },
        { 90, { 40, 221, 520, 28 }, { 40, 257, 520, 0 }, 257, 22 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.contentHeight);
        Modal modal;
        auto* button = modal.addButton ("OK", false);
        modal.setContentSize (560, c.contentHeight);
        modal.setSize (600, 500);
        EXPECT_EQ (modal.getTitleLabel().getBounds(), c.title);
        EXPECT_EQ (modal.getTabs().getBounds(), c.pages);
        EXPECT_EQ (button->getY(), c.rowY);
        EXPECT_EQ (button->getHeight(), c.rowHeight);
    }
}

TEST (Modal, PlacesLeadingButtonsLeftAndTrailingOnesRightInTheirOrder)
{
    Modal modal;
    // The size is set before the buttons exist and no content size is given, so the bounds below
    // also show that adding or hiding a button lays the row out again, and that the default box is
    // 440 high here.
    modal.setSize (600, 500);
    auto* help = modal.addButton ("Help", false);
    auto* cancel = modal.addButton ("Cancel", true);
    auto* hidden = modal.addButton ("Hidden", true);
    auto* remove = modal.addButton ("Delete all the selected inflexions", true);
    hidden->setVisible (false);

    // The box is 560 wide at x 20; its inner row runs from 40 to 560.
    EXPECT_EQ (help->getBounds(), juce::Rectangle<int> (40, 422, 72, 32));
    // Trailing buttons end at the row's right edge, the last added outermost, 8 px apart. The
    // hidden one takes neither width nor gap, so Cancel sits right beside the last button until it
    // is shown.
    const auto removeWidth = Modal::buttonWidth (*remove, 32);
    EXPECT_EQ (remove->getRight(), 560);
    EXPECT_EQ (remove->getWidth(), removeWidth);
    const auto cancelWidth = Modal::buttonWidth (*cancel, 32);
    EXPECT_EQ (cancel->getBounds(), juce::Rectangle<int> (560 - removeWidth - 8 - cancelWidth, 422, cancelWidth, 32));

    hidden->setVisible (true);
    EXPECT_EQ (remove->getRight(), 560);
    EXPECT_EQ (hidden->getRight(), remove->getX() - 8);
    EXPECT_EQ (cancel->getRight(), hidden->getX() - 8);
}

TEST (Modal, SizesButtonsToTheFontTheyAreDrawnInAndKeepsTheGroupsApart)
{
    // A look-and-feel whose buttons draw in a larger font than the kit's 13 px, as the editor's does.
    struct LargeButtonFont final : juce::LookAndFeel_V4
    {
        juce::Font getTextButtonFont (juce::TextButton&, int) override { return juce::FontOptions (20.0f); }
    };
    // At 420 the box is 380 wide and the button row 340, which tries the two groups in a tight
    // space.
    for (const auto width : { 600, 420 })
    {
        SCOPED_TRACE (width);
        LargeButtonFont style;
        Modal modal;
        modal.setLookAndFeel (&style);
        modal.setSize (width, 500);
        const std::vector<juce::TextButton*> all { modal.addButton ("Keep the selection", false),
                                                   modal.addButton ("Cancel", true),
                                                   modal.addButton ("Delete all the selected inflexions", true) };
        for (auto* b : all)
        {
            SCOPED_TRACE (b->getButtonText());
            const auto text = juce::GlyphArrangement::getStringWidth (juce::FontOptions (20.0f), b->getButtonText());
            // JUCE keeps at most 10 px of a 32-px button free on each side of the label.
            EXPECT_GE ((float) b->getWidth(), text + 20.0f) << "the label fits without being squeezed";
            for (auto* other : all)
            {
                if (other != b)
                {
                    EXPECT_FALSE (b->getBounds().intersects (other->getBounds())) << other->getButtonText();
                }
            }
        }
        // The modal does not own the style, so it lets go of it before both leave scope.
        modal.setLookAndFeel (nullptr);
    }
}

TEST (Modal, EscapeDismissesThroughTheHookAndIsConsumedWithoutOne)
{
    juce::Component host;
    Modal modal;
    host.addAndMakeVisible (modal);
    TestWindow window (host, 400, 300);
    modal.setBounds (host.getLocalBounds());
    modal.setVisible (true);
    modal.grabKeyboardFocus();
    ASSERT_TRUE (modal.hasKeyboardFocus (false));
    Pointer pointer (window);

    EXPECT_TRUE (pointer.key (juce::KeyPress (juce::KeyPress::escapeKey))) << "consumed even without a hook";
    int dismissals = 0;
    modal.onDismiss = [&] { ++dismissals; };
    EXPECT_TRUE (pointer.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (dismissals, 1);
    // Every other key stops at the dialog: the window behind it never hears of it.
    EXPECT_TRUE (pointer.key (juce::KeyPress ('a')));
    EXPECT_TRUE (pointer.key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (dismissals, 1);
    EXPECT_TRUE (modal.isVisible()) << "the owner hides the dialog, not the dialog itself";
}

TEST (Modal, TakesTheKeyboardBackFromWhatIsBehindItWhileShown)
{
    // What the window hands the focus to when it is activated again, behind the dialog.
    juce::Component host, behind;
    behind.setWantsKeyboardFocus (true);
    host.addAndMakeVisible (behind);
    Modal modal;
    host.addAndMakeVisible (modal);
    TestWindow window (host, 400, 300);
    behind.setBounds (0, 0, 50, 50);
    modal.setBounds (host.getLocalBounds());
    modal.grabKeyboardFocus();
    ASSERT_TRUE (modal.hasKeyboardFocus (false));

    behind.grabKeyboardFocus();
    // The focus may come back later than the call that took it, so messages are pumped until it
    // does or the wait runs out; passing true also accepts focus on a child of the dialog.
    EXPECT_TRUE (pumpUntil ([&] { return modal.hasKeyboardFocus (true); }, 2000));

    modal.setVisible (false);
    behind.grabKeyboardFocus();
    // Gives a late grab by the dialog time to happen; checking at once could pass too early.
    pumpMessages (50);
    EXPECT_TRUE (behind.hasKeyboardFocus (false)) << "a hidden dialog leaves the focus where it goes";
}

TEST (Modal, PaintsTheScrimAndTheBoxInBothAppearances)
{
    Modal modal;
    // The 200 x 100 box lies at 100, 100 in the 400 x 300 area, so pixel 10, 10 is scrim and 200,
    // 150 is the middle of the box.
    modal.setContentSize (200, 100);
    modal.setSize (400, 300);
    int themeCalls = 0;
    modal.onThemeChanged = [&] { ++themeCalls; };
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (Theme::modeToString (mode));
        const auto image = paintToImage (modal);
        EXPECT_NEAR (image.getPixelAt (10, 10).getAlpha(), Theme::shade (4.0f).getAlpha(), 1);
        EXPECT_NEAR (Theme::shade (4.0f).getFloatAlpha(), Theme::isDark() ? 0.48f : 0.32f, 0.005f);
        EXPECT_TRUE (coloursNear (image.getPixelAt (200, 150), Theme::panelFill (1.0f)));
        EXPECT_EQ (modal.getTitleLabel().findColour (juce::Label::textColourId), Theme::textNormal());
    }
    EXPECT_GE (themeCalls, 2);

    modal.setContentSize (-5, 0);
    EXPECT_TRUE (modal.getBoxBounds().isEmpty());
    EXPECT_GT (paintToImage (modal).getPixelAt (200, 150).getAlpha(), 0) << "the scrim is still painted";
}
