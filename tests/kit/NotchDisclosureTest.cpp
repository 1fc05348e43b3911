/*
 * Checks the enlarged copy of a notch's buttons that opens beside it. showDisclosure lays a
 * component over the toolbar's parent, with a pill holding one large mirror per visible button; a
 * click on a mirror is passed to the real button. Closing takes two steps: the notch forgets the
 * disclosure at once, and the object may be deleted later from the message loop, so tests follow
 * it with a SafePointer and pump messages before expecting it gone. Stage supplies the toolbar and
 * a notch with three differing buttons.
 */
#include "kit/NotchDisclosure.h"
#include "kit/Icons.h"
#include "kit/NotchToolbar.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;

// A window area with a vertical toolbar along its left edge; its notch holds three buttons.
struct Stage final : juce::Component
{
    // The size comes last because it triggers resized, which places the toolbar with its notch
    // already filled. Between them the buttons carry what a mirror has to copy: a toggle state and
    // tooltip on the first, a label and lit LED on the second, a disabled state on the third.
    Stage()
    {
        addAndMakeVisible (toolbar);
        notch = toolbar.addNotch (0, 0, false);
        auto& first = notch->addButton ("Axis");
        first.setIcon (Icons::plus);
        first.setClickingTogglesState (true);
        first.setTooltip ("Draw an axis");
        first.onClick = [this] { ++clicks; };
        notch->addButton ("Edge labels").setLabelText ("EDGE");
        notch->addButton ("Off").setEnabled (false);
        notch->getButton (1)->setLedOn (true);
        setSize (600, 400);
    }
    void resized() override { toolbar.setBounds (0, 0, 36, getHeight()); }

    NotchToolbar toolbar { 1, true };
    Notch* notch = nullptr;
    int clicks = 0;
};
} // namespace

TEST (NotchDisclosure, PillStandsOutBesideTheNotchAndStaysInside)
{
    struct Case
    {
        const char* name;
        int edge;
        juce::Rectangle<int> notch;
        int mirrors;
        juce::Rectangle<int> area, pill;
    };
    // Three mirrors make a pill 184 long and 72 thick, standing 54 px out beyond the notch's side.
    const Case cases[] = {
        { "edge 2", 2, { 0, 200, 36, 92 }, 3, { 0, 0, 600, 400 }, { 18, 154, 72, 184 } },
        { "edge 0", 0, { 564, 200, 36, 92 }, 3, { 0, 0, 600, 400 }, { 510, 154, 72, 184 } },
        { "edge 1", 1, { 200, 364, 92, 36 }, 3, { 0, 0, 600, 400 }, { 154, 310, 184, 72 } },
        { "edge 3", 3, { 200, 0, 92, 36 }, 3, { 0, 0, 600, 400 }, { 154, 18, 184, 72 } },
        { "kept 4 px inside", 2, { 0, 8, 36, 92 }, 3, { 0, 0, 600, 400 }, { 18, 4, 72, 184 } },
        { "kept 4 px inside at the far end", 2, { 0, 380, 36, 20 }, 3, { 0, 0, 600, 400 }, { 18, 212, 72, 184 } },
        { "centred in a parent too small", 2, { 0, 40, 36, 92 }, 3, { 0, 0, 600, 100 }, { 18, -42, 72, 184 } },
        { "no mirrors", 2, { 0, 200, 36, 12 }, 0, { 0, 0, 600, 400 }, { 18, 194, 72, 24 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (NotchDisclosure::popupFor (c.edge, c.notch, c.mirrors, c.area), c.pill);
    }
}

TEST (NotchDisclosure, MirrorsTheVisibleButtonsOverTheToolbarsParent)
{
    Stage stage;
    TestWindow window (stage, 600, 400);
    stage.notch->getButton (0)->setToggleState (true, juce::dontSendNotification);
    stage.notch->showDisclosure();
    auto* disclosure = stage.notch->getDisclosure();
    ASSERT_NE (disclosure, nullptr);
    EXPECT_EQ (disclosure->getParentComponent(), &stage);
    EXPECT_EQ (disclosure->getBounds(), stage.getLocalBounds());
    EXPECT_TRUE (disclosure->isVisible());
    EXPECT_TRUE (disclosure->hasKeyboardFocus (true));
    EXPECT_EQ (stage.getIndexOfChildComponent (disclosure), stage.getNumChildComponents() - 1) << "in front";
    // The notch lies at y 8, 92 long: the pill is centred on it and kept 4 px inside.
    EXPECT_EQ (disclosure->getPopupBounds(), juce::Rectangle<int> (18, 4, 72, 184));

    ASSERT_EQ (disclosure->getNumMirrors(), 3);
    auto* axis = disclosure->getMirror (0);
    EXPECT_EQ (axis->getName(), "Axis");
    EXPECT_TRUE (axis->isLedOn()) << "lit because its button is toggled on";
    EXPECT_EQ (axis->getTooltip(), "Draw an axis");
    // This is 12 px in from the pill's corner at 18, 4; the third mirror is two steps of 48 + 8
    // further down, 16 + 112 = 128.
    EXPECT_EQ (axis->getBounds(), juce::Rectangle<int> (30, 16, 48, 48));
    EXPECT_TRUE (disclosure->getMirror (1)->showsLabel());
    EXPECT_EQ (disclosure->getMirror (1)->getLabelText(), "EDGE");
    EXPECT_TRUE (disclosure->getMirror (1)->isLedOn());
    EXPECT_FALSE (disclosure->getMirror (2)->isEnabled());
    EXPECT_EQ (disclosure->getMirror (2)->getBounds(), juce::Rectangle<int> (30, 128, 48, 48));

    // Hidden buttons are not mirrored.
    stage.notch->closeDisclosure();
    stage.toolbar.setComponentVisible (stage.notch->getButton (1), false);
    stage.notch->showDisclosure();
    ASSERT_NE (stage.notch->getDisclosure(), nullptr);
    EXPECT_EQ (stage.notch->getDisclosure()->getNumMirrors(), 2);
    EXPECT_EQ (stage.notch->getDisclosure()->getMirror (1)->getName(), "Off");
}

TEST (NotchDisclosure, ClickingAMirrorClicksItsButtonAndClosesSafely)
{
    Stage stage;
    TestWindow window (stage, 600, 400);
    Pointer pointer (window);
    stage.notch->showDisclosure();
    // A SafePointer turns null when its component is deleted, which lets the test tell a closed
    // disclosure from a deleted one.
    juce::Component::SafePointer<NotchDisclosure> disclosure (stage.notch->getDisclosure());
    ASSERT_NE (disclosure.getComponent(), nullptr);
    auto* mirror = disclosure->getMirror (0);

    // The notch deletes the disclosure, whose mirror is still inside its click: it is hidden at once and
    // deleted once the click has returned.
    pointer.click (*mirror, { 24.0f, 24.0f });
    EXPECT_EQ (stage.notch->getDisclosure(), nullptr);
    ASSERT_NE (disclosure.getComponent(), nullptr);
    EXPECT_FALSE (disclosure->isVisible());
    // Both the deletion and the real button's click may still be waiting for the message loop.
    EXPECT_TRUE (pumpUntil ([&] { return disclosure == nullptr && stage.clicks == 1; }, 2000));
    EXPECT_TRUE (stage.notch->getButton (0)->getToggleState()) << "the click toggled the real button";
}

TEST (NotchDisclosure, EscapeAPressOutsideAndHidingTheNotchCloseIt)
{
    Stage stage;
    TestWindow window (stage, 600, 400);
    Pointer pointer (window);

    stage.notch->showDisclosure();
    juce::Component::SafePointer<NotchDisclosure> disclosure (stage.notch->getDisclosure());
    // The pill spans x 18 to 90 and y 4 to 188, and its first mirror starts at 30, 16, so this
    // point is in the padding.
    pointer.click (stage, { 22.0f, 10.0f });
    EXPECT_NE (stage.notch->getDisclosure(), nullptr) << "a press inside the pill, beside the mirrors";
    // Unlike Escape, this key is not consumed.
    EXPECT_FALSE (pointer.key (juce::KeyPress ('a')));
    EXPECT_TRUE (pointer.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (stage.notch->getDisclosure(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return disclosure == nullptr; }, 2000));

    stage.notch->showDisclosure();
    disclosure = stage.notch->getDisclosure();
    pointer.click (stage, { 300.0f, 300.0f });
    EXPECT_EQ (stage.notch->getDisclosure(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return disclosure == nullptr; }, 2000));
    EXPECT_EQ (stage.clicks, 0);

    stage.notch->showDisclosure();
    stage.toolbar.setEntryVisible (stage.notch, false);
    EXPECT_EQ (stage.notch->getDisclosure(), nullptr);

    // A notch whose toolbar has no parent shows it over the toolbar; one without a parent shows nothing.
    NotchToolbar lone (1, true);
    lone.setSize (36, 300);
    auto* notch = lone.addNotch (0, 0, false);
    notch->addButton ("One");
    notch->showDisclosure();
    ASSERT_NE (notch->getDisclosure(), nullptr);
    EXPECT_EQ (notch->getDisclosure()->getParentComponent(), &lone);
    Notch orphan (0, false);
    orphan.showDisclosure();
    ASSERT_NE (orphan.getDisclosure(), nullptr);
    EXPECT_EQ (orphan.getDisclosure()->getParentComponent(), nullptr);
}

TEST (NotchDisclosure, PaintsTheCoverAndThePillInBothAppearances)
{
    Stage stage;
    stage.notch->showDisclosure();
    auto* disclosure = stage.notch->getDisclosure();
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (Theme::modeToString (mode));
        const auto image = paintToImage (*disclosure);
        EXPECT_TRUE (coloursNear (image.getPixelAt (300, 300), Theme::shade (1.0f)));
        // x 24 is in the 12 px between the pill's side at 18 and the mirrors at 30, so the fill is
        // seen with no mirror over it, blended onto the cover's shade.
        EXPECT_TRUE (
            coloursNear (image.getPixelAt (24, 150),
                         Theme::shade (1.0f).overlaidWith (Theme::floatingFill().withAlpha (Theme::floatingAlpha()))));
    }
}
