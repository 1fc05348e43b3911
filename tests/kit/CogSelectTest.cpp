/*
 * Drives a button and its pop-up wheel with simulated mouse events and checks that the two stay in
 * step. A press, drag, click or notch goes to the button; the select turns it into an open state,
 * a rotation of the wheel and a selected id, reported through onChange. The tests with a pointer
 * need a window around the stage, and those that wait for the idle time or a fade pump the message
 * loop. The last two tests work without a window, on replaced items and on components destroyed
 * early.
 */
#include "kit/CogSelect.h"
#include "kit/Icons.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;

// A button with a select whose wheel pops up in the same window.
struct Stage final : juce::Component
{
    explicit Stage (const juce::StringArray& texts)
    {
        addAndMakeVisible (button);
        button.setIcon (Icons::themeToggle);
        // The middle of this button is at (138 + 12, 88 + 12) = (150, 100), which is also the
        // middle of the stage.
        button.setBounds (138, 88, 24, 24);
        select.setIcon (Icons::cog);
        select.setItemTexts (texts);
        select.attachPopup (this, 1);
        setSize (300, 200);
    }

    // Declared before the select, which refers to it: members are built in this order and
    // destroyed in reverse, so the button outlives the select.
    LedToolButton button { "Select" };
    CogSelect select { button, 1 };
};

// The middle of the 24 by 24 button in its own coordinates.
const juce::Point<float> centre { 12.0f, 12.0f };
} // namespace

TEST (CogSelect, AClickOpensTheWheelAndASecondClickClosesIt)
{
    Stage stage ({ "One", "Two", "Three" });
    TestWindow window (stage, 300, 200);
    // Centres the wheel on the button, with the position expressed in the pop-up parent's
    // coordinates.
    stage.select.positionPopup();
    Pointer pointer (window);
    auto& wheel = stage.select.getWheel();
    EXPECT_EQ (wheel.getCentre(), juce::Point<int> (150, 100));
    EXPECT_FALSE (wheel.isVisible());

    pointer.click (stage.button, centre);
    EXPECT_TRUE (stage.select.isOpenByClick());
    EXPECT_TRUE (stage.button.isLedOn());
    EXPECT_TRUE (wheel.isShown());
    EXPECT_TRUE (wheel.isVisible());
    EXPECT_EQ (wheel.getCaption(), "One");

    pointer.click (stage.button, centre);
    EXPECT_FALSE (stage.select.isOpenByClick());
    EXPECT_FALSE (stage.button.isLedOn());
    // Shown is the state asked for and changes at once, while the component may stay visible until
    // its fade-out has ended.
    EXPECT_FALSE (wheel.isShown());
}

TEST (CogSelect, ADragOfThreePixelsTurnsTheWheelAndSwallowsTheClickButTwoDoNot)
{
    struct Case
    {
        // Signed, with positive values pointing down. The threshold goes by the length, so 2 and
        // -2 both remain clicks.
        float distance;
        // At 3 degrees a pixel, reaching the threshold of 3 pixels gives 9 degrees: the pixels
        // before it count as well.
        float rotationWhileDragging;
        bool opens;
    };
    const Case cases[] = { { 2.0f, 0.0f, true }, { -2.0f, 0.0f, true }, { 3.0f, 9.0f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.distance);
        Stage stage ({ "One", "Two", "Three" });
        TestWindow window (stage, 300, 200);
        Pointer pointer (window);
        auto& wheel = stage.select.getWheel();

        pointer.press (stage.button, centre);
        EXPECT_TRUE (stage.button.isLedOn()) << "the wheel shows while the button is held";
        EXPECT_TRUE (wheel.isShown());
        const auto steps = (int) std::abs (c.distance);
        // Moves one pixel at a time, as a hand would, so the threshold is crossed on the way and
        // not in one jump.
        for (int i = 1; i <= steps; ++i)
            pointer.dragTo (stage.button, centre + juce::Point<float> (0.0f, std::copysign ((float) i, c.distance)));
        EXPECT_FLOAT_EQ (wheel.getRotation(), c.rotationWhileDragging);
        pointer.release (stage.button, centre + juce::Point<float> (0.0f, c.distance));

        EXPECT_EQ (stage.select.isOpenByClick(), c.opens);
        EXPECT_EQ (stage.button.isLedOn(), c.opens);
        // The positions are 30 degrees apart, so 9 degrees lie nearest to the first one and the
        // selection stays.
        EXPECT_FLOAT_EQ (wheel.getRotation(), 0.0f) << "snapped back to the selected position";

        // Whatever the last press did, the next click toggles.
        pointer.click (stage.button, centre);
        // A press that opened the wheel is followed by a click that closes it; after a drag, which
        // left it closed, the same click opens it.
        EXPECT_EQ (stage.select.isOpenByClick(), !c.opens);
    }
}

TEST (CogSelect, DraggingTurnsThreeDegreesAPixelAndSelectsAsItGoes)
{
    Stage stage ({ "One", "Two", "Three", "Four" });
    TestWindow window (stage, 300, 200);
    Pointer pointer (window);
    std::vector<int> changes;
    stage.select.onChange = [&] (int id) { changes.push_back (id); };
    auto& wheel = stage.select.getWheel();

    pointer.press (stage.button, centre);
    for (int y = 1; y <= 30; ++y)
        pointer.dragTo (stage.button, centre + juce::Point<float> (0.0f, (float) y));
    // 30 pixels at 3 degrees each make 90 degrees, which is index 3 at 30 degrees a position. The
    // ids equal the indices here, and each position passed on the way is reported once, while the
    // button is still held.
    EXPECT_FLOAT_EQ (wheel.getRotation(), 90.0f);
    EXPECT_EQ (changes, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (wheel.getCaption(), "Four");
    for (int y = 31; y <= 60; ++y)
        pointer.dragTo (stage.button, centre + juce::Point<float> (0.0f, (float) y));
    // Unclamped, 60 pixels would have made 180 degrees.
    EXPECT_FLOAT_EQ (wheel.getRotation(), 90.0f) << "clamped at the last item";
    pointer.release (stage.button, centre + juce::Point<float> (0.0f, 60.0f));
    EXPECT_EQ (stage.select.getSelectedId(), 3);
    EXPECT_FALSE (stage.select.isOpenByClick()) << "the drag swallowed the click";
    EXPECT_FALSE (stage.select.isActive());
}

TEST (CogSelect, ANotchOverTheButtonStepsOnceAndTheWheelClosesWhenIdle)
{
    Stage stage ({ "One", "Two", "Three" });
    TestWindow window (stage, 300, 200);
    Pointer pointer (window);
    std::vector<int> changes;
    int activity = 0;
    stage.select.onChange = [&] (int id) { changes.push_back (id); };
    stage.select.onActivity = [&] { ++activity; };

    // A negative delta turns towards the next item, from id 0 to id 1.
    pointer.wheel (stage.button, centre, -Pointer::x11Notch);
    EXPECT_EQ (changes, (std::vector<int> { 1 }));
    EXPECT_EQ (activity, 1);
    EXPECT_TRUE (stage.select.isActive());
    EXPECT_TRUE (stage.button.isLedOn());
    EXPECT_EQ (stage.select.getWheel().getCaption(), "Two");

    // Nothing but the message loop runs here: the select has to close by its own timer, without
    // another event from the mouse.
    EXPECT_TRUE (pumpUntil ([&] { return !stage.select.isActive(); }, 3000)) << "closes after the idle time";
    EXPECT_FALSE (stage.button.isLedOn());
    EXPECT_FALSE (stage.select.getWheel().isShown());
}

TEST (CogSelect, ClosesWhenItsMenuClosesAndStaysClosedWhenTheMenuReopens)
{
    // The button and the wheel live in a menu that is hidden and shown again, as the in-window menu is.
    struct Menu final : juce::Component
    {
        Menu()
        {
            addAndMakeVisible (menu);
            // Still empty at this point, since the stage has no size yet. The setSize call below
            // reaches resized(), which gives the menu its real bounds.
            menu.setBounds (getLocalBounds());
            menu.addAndMakeVisible (button);
            button.setIcon (Icons::themeToggle);
            button.setBounds (138, 88, 24, 24);
            select.setIcon (Icons::cog);
            select.setItemTexts ({ "Light", "Dark", "System" });
            // The wheel becomes a child of the menu and not of the stage, so hiding the menu hides
            // the wheel together with the button.
            select.attachPopup (&menu, 1);
            setSize (300, 200);
        }
        void resized() override { menu.setBounds (getLocalBounds()); }

        juce::Component menu;
        LedToolButton button { "Appearance" };
        CogSelect select { button, 1 };
    };
    Menu stage;
    TestWindow window (stage, 300, 200);
    stage.select.positionPopup();
    Pointer pointer (window);
    auto& wheel = stage.select.getWheel();

    pointer.click (stage.button, centre);
    ASSERT_TRUE (wheel.isShown());

    // Hiding the parent alone has to close the select: no event reaches the button, and its light
    // must go out too.
    stage.menu.setVisible (false);
    EXPECT_FALSE (stage.select.isOpenByClick());
    EXPECT_FALSE (wheel.isShown());
    EXPECT_FALSE (stage.button.isLedOn());

    stage.menu.setVisible (true);
    // The wheel may still be fading when the menu comes back, so visibility is awaited, while the
    // shown state must be off throughout.
    EXPECT_TRUE (pumpUntil ([&] { return !wheel.isVisible(); }, 3000)) << "the wheel has faded out";
    EXPECT_FALSE (wheel.isShown());

    pointer.click (stage.button, centre);
    EXPECT_TRUE (wheel.isShown()) << "and opens again with the next click";
}

TEST (CogSelect, OneItemNeitherTurnsNorScrollsAndShowsThePlaceholder)
{
    // An empty list still leaves one item, which carries the placeholder as its caption.
    Stage stage ({});
    stage.select.setPlaceholder ("Appearance");
    TestWindow window (stage, 300, 200);
    Pointer pointer (window);
    int changes = 0;
    stage.select.onChange = [&] (int) { ++changes; };
    EXPECT_EQ (stage.select.getItems().size(), 1u);
    EXPECT_EQ (stage.select.getWheel().getCaption(), "Appearance");

    // Eight pixels are well past the drag threshold, but with a single item no drag begins, so the
    // release counts as a click.
    pointer.pressDragRelease (stage.button, centre, { 0.0f, 8.0f });
    pointer.wheel (stage.button, centre, -Pointer::x11Notch);
    EXPECT_EQ (changes, 0);
    EXPECT_FLOAT_EQ (stage.select.getWheel().getRotation(), 0.0f);
    EXPECT_TRUE (stage.select.isOpenByClick()) << "without a drag the press was a click";
}

TEST (CogSelect, NewItemsKeepTheSelectedIdWhereverItMoved)
{
    LedToolButton button ("Select");
    CogSelect select (button, 1);
    select.setItems ({ { 10, "Ten" }, { 20, "Twenty" }, { 30, "Thirty" } });
    select.setSelectedId (20);
    std::vector<int> changes;
    select.onChange = [&] (int id) { changes.push_back (id); };

    // Id 20 moves from index 1 to index 3, and the selection follows the id.
    select.setItems ({ { 5, "Five" }, { 30, "Thirty" }, { 40, "Forty" }, { 20, "Twenty" } });
    EXPECT_EQ (select.getSelectedId(), 20);
    EXPECT_EQ (select.getSelectedIndex(), 3);
    EXPECT_EQ (select.getWheel().getSelectedIndex(), 3);
    EXPECT_EQ (select.getWheel().getCaption(), "Twenty");
    EXPECT_TRUE (changes.empty()) << "the same item at another index is no change";

    // Id 20 is gone now. The old index 3 is clamped to 1, the last of two items, and since that
    // item has another id, the change is reported.
    select.setItems ({ { 1, "One" }, { 2, "Two" } });
    EXPECT_EQ (select.getSelectedIndex(), 1) << "the old index, clamped";
    EXPECT_EQ (changes, (std::vector<int> { 2 }));
    select.setItems ({});
    // Id 0 belongs to the item that stands in for an empty list. Asking for the unknown id 99
    // leaves it selected.
    EXPECT_EQ (select.getSelectedId(), 0);
    select.setSelectedId (99);
    EXPECT_EQ (select.getSelectedId(), 0);
}

// Destroys the pop-up's parent and then the button while the select still refers to them. After
// each step the calls that would use the missing component must do without it.
TEST (CogSelect, LeavesAPopupParentOrButtonThatIsGoneAlone)
{
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (200, 200);
    auto button = std::make_unique<LedToolButton> ("Select");
    parent->addAndMakeVisible (*button);
    button->setBounds (10, 10, 24, 24);
    auto select = std::make_unique<CogSelect> (*button, 3);
    auto popup = std::make_unique<juce::Component>();
    select->attachPopup (popup.get(), 0);
    EXPECT_EQ (select->getWheel().getParentComponent(), popup.get());

    popup.reset();
    select->positionPopup();
    select->close();
    // JUCE delivers triggerClick through the message queue, so the click takes effect only once
    // messages are pumped.
    button->triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (select->isOpenByClick());

    button.reset();
    select->positionPopup();
    select->close();
    // The destructor runs last, with both components gone, and must not reach for the button
    // either.
    select.reset();
}
