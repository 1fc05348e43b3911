/*
 * Checks how a toolbar places notches and loose buttons along its length, and what it paints. Most
 * tests build a Bar from a list of entries, change settings, give the toolbar a size and read back
 * component bounds; the painting tests render to an image and sample pixels whose positions follow
 * from the same layout. The recurring sizes are 24-px buttons 4 px apart, 6 px of padding at each
 * end of a notch, 9 px between entries and at least 8 px at each end of the toolbar. The touch
 * reader is static state, so the test that replaces it must also clear it.
 */
#include "kit/NotchToolbar.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;

// One entry of a toolbar under test: a notch with this many buttons, or a loose button when negative.
struct EntrySpec
{
    // 0 is the leading group, 1 the centred one and 2 the trailing one.
    int group;
    // 0 is valid and makes a notch without buttons.
    int buttons;
};

// Builds a toolbar from entry specs and remembers the component made for each one. items keeps the
// order of the specs, so items[i], starts()[i] and the toolbar's getEntries()[i] all refer to the
// same entry. The pointers are raw and Bar never deletes them. Orientation 1 is vertical, 0
// horizontal.
struct Bar
{
    Bar (int orientation, bool attachedAtStart, std::initializer_list<EntrySpec> entries)
        : toolbar (orientation, attachedAtStart)
    {
        for (const auto& entry : entries)
        {
            if (entry.buttons < 0)
            {
                items.push_back (toolbar.addButton (entry.group, "Loose"));
                continue;
            }
            // The arguments are placement, group and the solid flag, so these notches are
            // see-through ones at placement 0.
            auto* notch = toolbar.addNotch (0, entry.group, false);
            for (int i = 0; i < entry.buttons; ++i)
                notch->addButton ("Button " + juce::String (i + 1));
            items.push_back (notch);
        }
    }

    // Where each entry lies along the length, or -1 when it is hidden.
    std::vector<int> starts() const
    {
        // isVisible reads the component's own flag, not whether it is on screen, so this works
        // without a window. Shown entries start at 8 or later in these tests, so -1 cannot be
        // mistaken for a position.
        std::vector<int> result;
        for (auto* c : items)
            result.push_back (c->isVisible() ? (toolbar.isVertical() ? c->getY() : c->getX()) : -1);
        return result;
    }

    NotchToolbar toolbar;
    std::vector<juce::Component*> items;
};

juce::String describe (const std::vector<int>& v)
{
    juce::StringArray parts;
    for (auto x : v)
        parts.add (juce::String (x));
    return "{ " + parts.joinIntoString (", ") + " }";
}
} // namespace

// Edges count 0 left, 1 top, 2 right, 3 bottom. Placement 0 opens away from the side the toolbar
// is attached to: attached at the start, a vertical toolbar gets edge 2 and a horizontal one edge
// 3. Placement 1 opens towards the attached side, and so does the out-of-range 7.
TEST (Notch, EdgeFollowsPlacementOrientationAndSide)
{
    struct Case
    {
        int placement;
        bool vertical, attachedAtStart;
        int edge;
    };
    const Case cases[] = {
        { 0, true, true, 2 },   { 0, true, false, 0 },  { 0, false, true, 3 },
        { 0, false, false, 1 }, { 1, true, true, 0 },   { 1, true, false, 2 },
        { 1, false, true, 1 },  { 1, false, false, 3 }, { 7, true, true, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.placement) + (c.vertical ? " vertical" : " horizontal") +
                      (c.attachedAtStart ? " at start" : " at end"));
        EXPECT_EQ (Notch::edgeFor (c.placement, c.vertical, c.attachedAtStart), c.edge);

        // Starts on the opposite side on purpose. The two sides give different edges for the same
        // placement, so an edge kept from construction would fail the check after setAttachedEdge.
        NotchToolbar toolbar (c.vertical ? 1 : 0, !c.attachedAtStart);
        auto* notch = toolbar.addNotch (c.placement, 0, false);
        toolbar.setAttachedEdge (c.attachedAtStart);
        EXPECT_EQ (notch->getEdge(), c.edge) << "recomputed when the toolbar changes sides";
    }
}

TEST (Notch, LengthCountsVisibleButtonsAndHidingOneRelaysTheToolbar)
{
    Bar bar (1, true, { { 0, 0 }, { 0, 3 }, { 0, -1 } });
    bar.toolbar.setSize (36, 400);
    // The casts are unchecked: they hold because an entry with a button count of 0 or more is made
    // with addNotch.
    auto* empty = static_cast<Notch*> (bar.items[0]);
    auto* three = static_cast<Notch*> (bar.items[1]);
    EXPECT_EQ (empty->preferredLength(), 12);
    // 6 px of padding at both ends, three buttons of 24 and two gaps of 4: 12 + 72 + 8 = 92.
    // Without buttons only the 12 remains.
    EXPECT_EQ (three->preferredLength(), 92);
    // 8 is the end margin; then 8 + 12 + 9 = 29 and 29 + 92 + 9 = 130.
    EXPECT_EQ (describe (bar.starts()), describe ({ 8, 29, 130 }));
    // Relative to the notch: 6 + 2 * 28 = 62 along the length, and 6 + (30 - 24) / 2 = 9 across
    // it.
    EXPECT_EQ (three->getButton (2)->getBounds(), juce::Rectangle<int> (9, 62, 24, 24));

    // Goes through the toolbar, not the button's own setVisible. The new lengths must be in place
    // straight after this call, with no setSize in between: the loose button moves to 29 + 64 + 9
    // = 102.
    bar.toolbar.setComponentVisible (three->getButton (1), false);
    EXPECT_FALSE (three->getButton (1)->isVisible());
    EXPECT_EQ (three->preferredLength(), 64);
    EXPECT_EQ (three->getHeight(), 64);
    EXPECT_EQ (three->getButton (2)->getBounds(), juce::Rectangle<int> (9, 34, 24, 24)) << "moved up one pitch";
    EXPECT_EQ (describe (bar.starts()), describe ({ 8, 29, 102 }));
}

TEST (Notch, ButtonsAreCentredInTheContentBoxOnEveryEdge)
{
    struct Case
    {
        int orientation;
        bool attachedAtStart;
        int placement;
        // In the notch's own coordinates, as are the button bounds below.
        juce::Rectangle<float> content;
        juce::Rectangle<int> secondButton;
    };
    // A 36-px thick toolbar: the content box is the 30 px on the notch's edge, the buttons centred in it.
    const Case cases[] = {
        { 1, true, 0, { 6, 0, 30, 64 }, { 9, 34, 24, 24 } },
        { 1, false, 0, { 0, 0, 30, 64 }, { 3, 34, 24, 24 } },
        { 0, true, 0, { 0, 6, 64, 30 }, { 34, 9, 24, 24 } },
        { 0, false, 0, { 0, 0, 64, 30 }, { 34, 3, 24, 24 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.orientation) + (c.attachedAtStart ? " at start" : " at end"));
        Bar bar (c.orientation, c.attachedAtStart, { { 0, 2 } });
        bar.toolbar.setSize (c.orientation == 1 ? 36 : 300, c.orientation == 1 ? 300 : 36);
        auto* notch = static_cast<Notch*> (bar.items[0]);
        EXPECT_EQ (notch->contentBounds(), c.content);
        // Along the length the second button starts at 6 + 24 + 4 = 34. Across it, the 24-px
        // button leaves 3 px on either side of the 30-px box, giving 9 when that box starts at 6
        // and 3 when it starts at 0.
        EXPECT_EQ (notch->getButton (1)->getBounds(), c.secondButton);
    }
}

TEST (NotchToolbar, LaysGroupsOutAndDropsWhatDoesNotFit)
{
    struct Case
    {
        const char* name;
        int orientation;
        // An initializer_list only refers to its elements; here they live as long as the cases
        // array does.
        std::initializer_list<EntrySpec> entries;
        // The group named first gives way first when two groups collide.
        std::array<int, 3> order;
        int length;
        std::vector<int> starts;
    };
    // A leading notch of 92, a centred notch of 64 and a trailing button; 8-px margins, 9-px gaps.
    const Case cases[] = {
        { "all fit", 1, { { 0, 3 }, { 1, 2 }, { 2, -1 } }, { 1, 2, 0 }, 400, { 8, 168, 368 } },
        { "centred pushed past the leading group",
          1,
          { { 0, 3 }, { 1, 2 }, { 2, -1 } },
          { 1, 2, 0 },
          250,
          { 8, 109, 218 } },
        { "centred gives way by default", 1, { { 0, 3 }, { 1, 2 }, { 2, -1 } }, { 1, 2, 0 }, 200, { 8, -1, 168 } },
        { "trailing gives way with 2, 1, 0", 1, { { 0, 3 }, { 1, 2 }, { 2, -1 } }, { 2, 1, 0 }, 200, { 8, 109, -1 } },
        { "leading dropped, then the centred group",
          1,
          { { 0, 3 }, { 1, 2 }, { 2, -1 } },
          { 1, 2, 0 },
          100,
          { -1, -1, 68 } },
        { "leading dropped, centred kept with 2, 1, 0",
          1,
          { { 0, 3 }, { 1, 2 }, { 2, -1 } },
          { 2, 1, 0 },
          100,
          { -1, 18, -1 } },
        { "horizontal", 0, { { 0, 3 }, { 1, 2 }, { 2, -1 } }, { 1, 2, 0 }, 400, { 8, 168, 368 } },
        // The leading group loses its last entries one at a time.
        { "leading of three buttons, all", 1, { { 0, -1 }, { 0, -1 }, { 0, -1 } }, { 1, 2, 0 }, 106, { 8, 41, 74 } },
        { "leading of three buttons, two", 1, { { 0, -1 }, { 0, -1 }, { 0, -1 } }, { 1, 2, 0 }, 105, { 8, 41, -1 } },
        { "leading of three buttons, one", 1, { { 0, -1 }, { 0, -1 }, { 0, -1 } }, { 1, 2, 0 }, 72, { 8, -1, -1 } },
        { "leading of three buttons, none", 1, { { 0, -1 }, { 0, -1 }, { 0, -1 } }, { 1, 2, 0 }, 39, { -1, -1, -1 } },
        // A group gives way as a whole, whatever its order among the entries.
        { "trailing group as a whole", 1, { { 2, -1 }, { 0, 3 }, { 2, -1 } }, { 1, 2, 0 }, 150, { -1, 8, -1 } },
        // The centred group never starts inside the leading margin, with or without a leading group.
        { "centred too wide for the margins", 1, { { 1, 3 } }, { 1, 2, 0 }, 104, { -1 } },
        { "centred just fits the margins", 1, { { 1, 3 } }, { 1, 2, 0 }, 108, { 8 } },
    };
    // The short lengths sit right at the limits. Three loose buttons need 8 + 24 + 9 + 24 + 9 + 24
    // + 8 = 106, two need 73 and one needs 40, so 105, 72 and 39 each lose one more.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Bar bar (c.orientation, true, c.entries);
        // Set before the size, so the layout that the resize brings about already uses this order.
        bar.toolbar.setGroupOrder (c.order[0], c.order[1], c.order[2]);
        bar.toolbar.setSize (c.orientation == 1 ? 36 : c.length, c.orientation == 1 ? c.length : 36);
        EXPECT_EQ (describe (bar.starts()), describe (c.starts));
        // The entry's own flag must agree with the visibility of its component, which starts() has
        // just reported.
        for (size_t i = 0; i < bar.items.size(); ++i)
            EXPECT_EQ (bar.toolbar.getEntries()[i].shown, c.starts[i] >= 0);
    }
}

TEST (NotchToolbar, MarginsInsetsAndTheReservedStrip)
{
    struct Case
    {
        const char* name;
        bool attachedAtStart;
        // An insetOverride of -1 means no override; the platform's inset then applies, which is 0
        // here.
        int leading, trailing, insetOverride, reserved;
        juce::Rectangle<int> notch, button;
    };
    // A vertical toolbar 36 x 300: a leading notch of one button (36 long) and a trailing loose button.
    const Case cases[] = {
        { "defaults", true, 0, 0, -1, 0, { 0, 8, 36, 36 }, { 6, 268, 24, 24 } },
        { "touch inset", true, 0, 0, 24, 0, { 0, 32, 36, 36 }, { 6, 244, 24, 24 } },
        { "margins beyond the inset", true, 40, 4, 24, 0, { 0, 48, 36, 36 }, { 6, 244, 24, 24 } },
        { "margins", true, 40, 4, -1, 0, { 0, 48, 36, 36 }, { 6, 264, 24, 24 } },
        { "negative margins", true, -5, -5, -1, 0, { 0, 8, 36, 36 }, { 6, 268, 24, 24 } },
        { "reserved at the start", true, 0, 0, -1, 10, { 10, 8, 26, 36 }, { 11, 268, 24, 24 } },
        { "reserved at the end", false, 0, 0, -1, 10, { 0, 8, 26, 36 }, { 1, 268, 24, 24 } },
        { "reserved beyond the thickness", true, 0, 0, -1, 50, { 50, 8, 0, 36 }, { 38, 268, 24, 24 } },
    };
    // Each end keeps 8 px plus the larger of its margin and the inset, with negative margins
    // counting as 0. Margins of 40 and 4 with an inset of 24 put the notch at 8 + 40 = 48 and the
    // button at 300 - 8 - 24 - 24 = 244.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Bar bar (1, c.attachedAtStart, { { 0, 1 }, { 2, -1 } });
        bar.toolbar.setEdgeMargins (c.leading, c.trailing);
        bar.toolbar.setEdgeInsetOverride (c.insetOverride);
        // The strip is taken from the thickness on the attached side. With 10 reserved at the
        // start, 26 px remain and the button is centred in them at 10 + (26 - 24) / 2 = 11.
        // Reserving more than the thickness leaves a width of 0, not a negative one.
        bar.toolbar.setReservedLength (c.reserved, false);
        bar.toolbar.setSize (36, 300);
        EXPECT_EQ (bar.items[0]->getBounds(), c.notch);
        EXPECT_EQ (bar.items[1]->getBounds(), c.button);
    }
}

TEST (NotchToolbar, PreferredLengthSumsTheWantedEntries)
{
    Bar bar (1, true, { { 0, 3 }, { 1, 2 }, { 2, -1 }, { 0, -1 } });
    // The leading group of two entries, then the centred notch, then the trailing button, and 16
    // for the two end margins, regardless of the order in which the entries were added.
    EXPECT_EQ (bar.toolbar.preferredLength(), 92 + 9 + 24 + 9 + 64 + 9 + 24 + 16);
    bar.toolbar.setEntryVisible (static_cast<Notch*> (bar.items[1]), false);
    bar.toolbar.setComponentVisible (bar.items[2], false);
    // A hidden entry takes its gap with it, so only the leading group and the end margins remain.
    EXPECT_EQ (bar.toolbar.preferredLength(), 92 + 9 + 24 + 16);
    bar.toolbar.setEdgeInsetOverride (24);
    // 64 is both ends at 24 + 8.
    EXPECT_EQ (bar.toolbar.preferredLength(), 92 + 9 + 24 + 64);
    EXPECT_EQ (NotchToolbar (1, true).preferredLength(), 16);
    EXPECT_EQ (NotchToolbar::defaultThickness(), 36);

    // What is not wanted stays hidden however long the toolbar is, and shows again when wanted.
    bar.toolbar.setSize (36, 1000);
    // At 1000 px there is room for everything, so only the wanted state can keep these two hidden.
    EXPECT_FALSE (bar.items[1]->isVisible());
    EXPECT_FALSE (bar.items[2]->isVisible());
    bar.toolbar.setEntryVisible (static_cast<Notch*> (bar.items[1]), true);
    bar.toolbar.setComponentVisible (bar.items[2], true);
    EXPECT_TRUE (bar.items[1]->isVisible());
    EXPECT_TRUE (bar.items[2]->isVisible());
}

TEST (NotchToolbar, TouchInsetTakesWhatThePlatformSays)
{
    // X11 gives JUCE no touch input: no source is a touch source, and a touch event makes none.
    EXPECT_FALSE (TouchInput::hasTouchSource());
    // Declaration order matters for teardown: the window is destroyed first, then the bar, whose
    // component leaves its parent on destruction, and the host last.
    juce::Component host;
    Bar bar (1, true, { { 0, 1 } });
    host.addAndMakeVisible (bar.toolbar);
    TestWindow window (host, 100, 300);
    bar.toolbar.setBounds (0, 0, 36, 300);
    auto& peer = window.getPeer();
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::touch, { 10.0f, 10.0f }, {}, 1.0f, 0.0f,
                           juce::Time::currentTimeMillis());
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        EXPECT_FALSE (source.isTouch());
    EXPECT_EQ (bar.toolbar.edgeInset(), 0);
    EXPECT_EQ (bar.items[0]->getY(), 8);
    EXPECT_EQ (Notch::touchInset(), 0);

    // Elsewhere the first touch creates the first touch source, with the event it was made for; the
    // toolbar lays itself out again.
    bool touch = true;
    // The lambda holds a reference to the local variable, so the reader has to be cleared before
    // this test returns; otherwise later tests would read a dead variable.
    TouchInput::setReader ([&] { return touch; });
    Pointer pointer (window);
    // x = 60 lies beside the 36-px toolbar, so the toolbar has to notice a touch source from
    // pointer events that are not its own.
    pointer.moveTo (host, { 60.0f, 100.0f });
    EXPECT_EQ (bar.toolbar.edgeInset(), 24);
    EXPECT_EQ (Notch::touchInset(), 24);
    EXPECT_EQ (bar.items[0]->getY(), 32) << "margins of 24 + 8";

    // The override wins over the platform.
    bar.toolbar.setEdgeInsetOverride (0);
    EXPECT_EQ (bar.items[0]->getY(), 8);
    bar.toolbar.setEdgeInsetOverride (-1);
    EXPECT_EQ (bar.items[0]->getY(), 32);

    touch = false;
    // One pixel further on, so that this counts as a move and the reader's new answer is picked
    // up.
    pointer.moveTo (host, { 61.0f, 100.0f });
    EXPECT_EQ (bar.items[0]->getY(), 8);
    TouchInput::setReader ({});
}

TEST (NotchToolbar, BadgeWidthGrowsPerCharacterUpToItsLimit)
{
    struct Case
    {
        const char* text;
        juce::Rectangle<float> button, badge;
    };
    // One character, or none, takes 10 px and each further one adds 6: two give 16, four give 28.
    // The pill ends at the button's right side, and its centre lies a quarter of the way down: 1 +
    // 5 = 6 of 24, and 7 + 5 = 12 of 48.
    const Case cases[] = {
        { "3", { 0, 0, 24, 24 }, { 14, 1, 10, 10 } },
        { "", { 0, 0, 24, 24 }, { 14, 1, 10, 10 } },
        { "12", { 0, 0, 24, 24 }, { 8, 1, 16, 10 } },
        // Four characters want 28 px; a 24-px button allows 0.8 of its width.
        { "NEW!", { 0, 0, 24, 24 }, { 4.8f, 1, 19.2f, 10 } },
        { "NEW!", { 100, 50, 48, 48 }, { 120, 57, 28, 10 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto badge = NotchToolbar::badgeBounds (c.text, c.button);
        EXPECT_NEAR (badge.getX(), c.badge.getX(), 1.0e-4);
        EXPECT_NEAR (badge.getY(), c.badge.getY(), 1.0e-4);
        EXPECT_NEAR (badge.getWidth(), c.badge.getWidth(), 1.0e-4);
        EXPECT_NEAR (badge.getHeight(), c.badge.getHeight(), 1.0e-4);
    }
}

TEST (NotchToolbar, PaintsBadgesOverVisibleButtonsInToolbarCoordinates)
{
    Bar bar (1, true, { { 0, 2 }, { 2, -1 } });
    bar.toolbar.setSize (36, 200);
    auto* notch = static_cast<Notch*> (bar.items[0]);
    auto* inNotch = notch->getButton (1);
    auto* loose = static_cast<LedToolButton*> (bar.items[1]);
    inNotch->setBadge ("4");
    loose->setBadge ("12");
    // A pixel near the top of a pill, above the glyphs.
    const auto pillPixel = [&] (const juce::Image& image, LedToolButton* b) {
        // getLocalArea converts to toolbar coordinates whether the button sits in a notch or
        // directly in the toolbar.
        const auto pill =
            NotchToolbar::badgeBounds (b->getBadge(), bar.toolbar.getLocalArea (b, b->getLocalBounds()).toFloat());
        return image.getPixelAt ((int) pill.getCentreX(), (int) pill.getY() + 1);
    };

    for (const auto mode : bothAppearances())
    {
        // The mode is set before the painting and before the expected colours are read, so both
        // belong to the same appearance.
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (Theme::modeToString (mode));
        auto image = paintToImage (bar.toolbar);
        EXPECT_TRUE (coloursNear (pillPixel (image, inNotch), Theme::tabActive()));
        EXPECT_TRUE (coloursNear (pillPixel (image, loose), Theme::tabActive()));
        // A fixed position that does not rely on badgeBounds: the button is at (9, 8 + 34), its
        // pill starts at x = 9 + 14 = 23 and y = 43 and is 10 wide, so its centre is x = 28 and
        // its second row y = 44.
        EXPECT_TRUE (coloursNear (image.getPixelAt (28, 44), Theme::tabActive())) << "over the notch's second button";

        bar.toolbar.setComponentVisible (loose, false);
        image = paintToImage (bar.toolbar);
        EXPECT_FALSE (coloursNear (pillPixel (image, loose), Theme::tabActive())) << "a hidden button has no badge";
        // The same toolbar is painted again in the next appearance, so the button has to be back
        // by then.
        bar.toolbar.setComponentVisible (loose, true);
    }
}

TEST (NotchToolbar, PaintsBodyWellsAndTintInBothAppearances)
{
    // A vertical toolbar 36 x 200 with a see-through notch at the top and a solid one below it.
    NotchToolbar toolbar (1, true);
    auto* open = toolbar.addNotch (0, 0, false);
    open->addButton ("Open");
    auto* solid = toolbar.addNotch (0, 0, true);
    solid->addButton ("Solid");
    toolbar.setSize (36, 200);
    // Every pixel position below is worked out from these bounds, so a different layout ends the
    // test here. The second notch starts at 8 + 36 + 9 = 53.
    ASSERT_EQ (open->getBounds(), juce::Rectangle<int> (0, 8, 36, 36));
    ASSERT_EQ (solid->getBounds(), juce::Rectangle<int> (0, 53, 36, 36));

    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (Theme::modeToString (mode));
        const auto tinted =
            Theme::panelBase().overlaidWith (Theme::surfaceTint().withMultipliedAlpha (Theme::surfaceTintAlpha()));
        auto image = paintToImage (toolbar);
        EXPECT_TRUE (coloursNear (image.getPixelAt (20, 150), tinted)) << "body below the notches";
        EXPECT_TRUE (coloursNear (image.getPixelAt (2, 26), tinted)) << "the spine beside a notch";
        // The button covers y = 14 to 38 and the notch ends at 44, so y = 41 shows the well with
        // no button over it. In the solid notch y = 86 lies likewise between 83 and 89.
        EXPECT_TRUE (coloursNear (image.getPixelAt (20, 41), Theme::wellFill())) << "see-through well";
        // The solid well lies on the untinted panel colour, unlike the body around it.
        EXPECT_TRUE (coloursNear (image.getPixelAt (20, 86), Theme::panelBase().overlaidWith (Theme::wellFill())))
            << "solid well";

        toolbar.setOutlineVisible (false);
        image = paintToImage (toolbar);
        EXPECT_EQ (image.getPixelAt (20, 150).getAlpha(), 0) << "no body without the outline";
        EXPECT_EQ (image.getPixelAt (20, 41).getAlpha(), 0) << "a see-through notch draws nothing";
        EXPECT_TRUE (coloursNear (image.getPixelAt (20, 86), Theme::panelBase())) << "the solid notch's tab";
        // The tab covers x = 6 to 36 from y = 53 down. (35, 54) is by its corner on the right
        // side, the notch's edge, and (6, 53) is the pixel in the opposite top corner.
        EXPECT_GE (image.getPixelAt (35, 54).getAlpha(), 250) << "its corners on its edge are square";
        EXPECT_LT (image.getPixelAt (6, 53).getAlpha(), 128) << "its corners away from its edge are rounded";
        // Restores the outline for the next appearance, whose first checks expect the body.
        toolbar.setOutlineVisible (true);
    }

    toolbar.setOutlineVisible (false);
    // Only the see-through notch is left, so the whole image has to be transparent, its button's
    // area included. Sampling every third pixel covers it, and ASSERT stops at the first hit
    // instead of reporting hundreds.
    toolbar.setEntryVisible (solid, false);
    const auto image = paintToImage (toolbar);
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 36; x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}
