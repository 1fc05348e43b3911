/*
 * Pins the exact text shown for a workspace state: the tool hint, the control chips, the ghost's
 * position and shortened or rounded text. Small builders turn default states into table rows, and
 * each row is passed to toolHintFor, ghostText or controlHintsFor and compared with the whole
 * expected result. Several states set competing fields on purpose, so the tables also fix which
 * field wins. A change of wording, precedence or rounding must therefore be made here too.
 */
#include "workspace/Hints.h"
#include "workspace/TextFit.h"

#include <gtest/gtest.h>

namespace kestrovane
{
namespace
{
// Changes nothing but the tool, so whatever else affects a row's hint is a field the test sets by
// name. The state is returned by value, and a test can alter it without touching another row.
HintState with (Tool tool)
{
    HintState state;
    state.tool = tool;
    return state;
}

// Leaving out the axis id gives a free placement, which the hint words by coordinates alone;
// passing one adds the axis position.
Placement ghost (Vec3 point, const juce::String& axisId = {}, double axisPosition = 0.0)
{
    return { point, axisId, axisPosition, true };
}

TEST (Hints, ToolHintTable)
{
    // Shared by two rows: the plain interact state, and a locked state whose gesture makes the
    // lock irrelevant.
    const auto interact =
        "Interact: drag to move; Cmd/Ctrl-drag to resize; drag an axis to turn it. Drag empty space to rotate the "
        "view; Cmd/Ctrl-drag zooms, Shift-drag pans. X/Y/Z locks a free move to X, Y or Z. Double-click a child to "
        "enter. A click on empty space sets the orbit pivot.";
    const auto resize = "Resize: drag right/up to enlarge, left/down to shrink. Release Cmd/Ctrl to move; the inner "
                        "workspace stays unchanged.";

    auto linkAxis = with (Tool::pan);
    linkAxis.linkMode = LinkMode::linkAxis;
    // Link mode must outrank an explanation, so the override text set here must not appear in the
    // result.
    auto linkMirror = with (Tool::interact);
    linkMirror.linkMode = LinkMode::linkChiralMirror;
    linkMirror.overrideHint = "ignored";
    auto brush = with (Tool::stylePainter);
    brush.brushLoaded = true;
    // With the painter the override is passed over: the expected row is the ordinary pick-up hint.
    auto brushOverride = with (Tool::stylePainter);
    brushOverride.overrideHint = "not for the painter";
    // Both an explanation and resizing are set, and the explanation is expected to win.
    auto explained = with (Tool::interact);
    explained.overrideHint = "Grab the axis farther from the origin to turn it.";
    explained.resizing = true;
    // The lock and gesture would produce a lock hint by themselves; resizing has to come before
    // them.
    auto resizing = with (Tool::interact);
    resizing.resizing = true;
    resizing.lockAxis = 2;
    resizing.gesture = Gesture::moveInSlice;
    // lockAxis counts from zero, so 1 is worded as Y.
    auto locked = with (Tool::interact);
    locked.lockAxis = 1;
    locked.gesture = Gesture::moveInSlice;
    // Only the gesture differs from the row above, which shows that a lock alone does not change
    // the interact hint.
    auto lockedOutsideAMove = locked;
    lockedOutsideAMove.gesture = Gesture::press;
    auto edgeStarted = with (Tool::edge);
    edgeStarted.edgeStarted = true;
    auto freeGhost = with (Tool::inflexion);
    freeGhost.hoverGhost = ghost ({ 1.5, -0.25, 3.0 });
    // Rounding would leave a minus sign on zero: -0.001 to two decimals is -0.00, and -0.0004 to
    // three is -0.000. The expected text has plain zeros.
    auto axisGhost = with (Tool::inflexion);
    axisGhost.hoverGhost = ghost ({ -0.001, 0.0, -0.004 }, "a1", -0.0004);
    // Keeps the coordinates and clears only the valid flag, so stale coordinates must not reach
    // the hint.
    auto invalidGhost = freeGhost;
    invalidGhost.hoverGhost.valid = false;

    struct Case
    {
        const char* name;
        HintState state;
        juce::String hint;
    };
    const Case cases[] = {
        { "link axis, whatever the tool", linkAxis,
          "Link Axis: click an axis to project the inspected inflexion onto it. Esc cancels." },
        { "link chiral mirror", linkMirror,
          "Link Chiral Mirror: click an unpaired sibling to place it at the inverse axis position. Esc cancels." },
        { "rotate", with (Tool::rotate), "Rotate: left-drag to orbit around the selected inflexion or grid pivot." },
        { "pan", with (Tool::pan), "Pan: left-drag to move the view without changing its pivot." },
        { "zoom", with (Tool::zoom), "Zoom: left-drag upward to zoom in, downward to zoom out." },
        { "brush loaded", brush,
          "Style Paint: click an axis, edge or inflexion to paint the loaded style. Esc drops the brush; Esc again "
          "returns to Interact." },
        { "style painter", brushOverride,
          "Style Paint: click an axis, edge or inflexion to pick up its colour and line style." },
        { "an explanation wins over resizing", explained, "Grab the axis farther from the origin to turn it." },
        { "resizing wins over a lock letter", resizing, resize },
        { "locked", locked, "Locked to Y: press it again to release, or another axis key to switch." },
        { "a lock counts only in a free move", lockedOutsideAMove, interact },
        { "edge with a first end", edgeStarted,
          "Edge: click a second inflexion to complete the connection. Esc or empty space cancels." },
        { "edge", with (Tool::edge),
          "Edge: click an inflexion to start a connection, then click a second to join them." },
        { "axis", with (Tool::axis),
          "Axis: click or drag away from the origin to choose a direction on the highlighted ring; the marked end is "
          "positive. Near-right-angle aims snap square to existing axes." },
        { "free ghost", freeGhost, "Inflexion: click the ghost to insert. Free placement  (1.50, -0.25, 3.00)" },
        { "axis ghost: no negative zeros", axisGhost,
          "Inflexion: click the ghost to insert. Axis position 0.000  (0.00, 0.00, 0.00)" },
        { "inflexion without a ghost", invalidGhost,
          "Inflexion: choose an unoccupied point at least 0.45 inside the boundary on the origin-centred slice." },
        { "interact", with (Tool::interact), interact },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (toolHintFor (c.state), c.hint);
    }
}

TEST (Hints, GhostPositions)
{
    struct Case
    {
        double t;
        const char* text;
    };
    // Values on both sides of half a thousandth: -0.0004 becomes 0.000 without a sign, while
    // -0.0006 rounds to -0.001 and keeps it. 0.9996 rounds up to 1.000.
    const Case cases[] = { { -0.0004, "Axis position 0.000" }, { -0.0006, "Axis position -0.001" },
                           { 0.0004, "Axis position 0.000" },  { 0.25, "Axis position 0.250" },
                           { -1.0, "Axis position -1.000" },   { 0.9996, "Axis position 1.000" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.t);
        // The point is the same for each row: -0.004 loses its sign as 0.00, and -11.549 rounds to
        // -11.55. Only the axis part varies, so the table holds just that part.
        EXPECT_EQ (ghostText (ghost ({ -0.004, 2.0, -11.549 }, "a", c.t)),
                   c.text + juce::String ("  (0.00, 2.00, -11.55)"));
    }
}

TEST (Hints, ControlChipTable)
{
    // The painter has chips of its own, so this state shows that link mode replaces them.
    auto link = with (Tool::stylePainter);
    link.linkMode = LinkMode::linkAxis;
    auto edgeStarted = with (Tool::edge);
    edgeStarted.edgeStarted = true;
    auto brush = with (Tool::stylePainter);
    brush.brushLoaded = true;
    // Selection is tested with the interact tool; the rows for other tools leave the selection at
    // its default.
    const auto selected = [] (HintState::Selected s) {
        auto state = with (Tool::interact);
        state.selected = s;
        return state;
    };

    struct Case
    {
        const char* name;
        HintState state;
        // The comparison covers order as well as wording, so moving a chip to another place fails
        // the row.
        juce::StringArray chips;
    };
    const Case cases[] = {
        { "link mode, whatever the tool", link, { "Click: Pick", "Esc: Cancel" } },
        { "inflexion", with (Tool::inflexion), { "Click: Place" } },
        { "axis", with (Tool::axis), { "Drag: Draw" } },
        { "edge with a first end", edgeStarted, { "Click: Join", "Esc: Cancel" } },
        { "edge", with (Tool::edge), { "Click: Start" } },
        { "brush loaded", brush, { "Click: Apply", "Esc: Drop brush" } },
        { "style painter", with (Tool::stylePainter), { "Click: Pick up" } },
        { "pan", with (Tool::pan), { "Drag: Pan", "Shift-wheel: Pan" } },
        { "zoom", with (Tool::zoom), { "Drag: Zoom", "Cmd/Ctrl-wheel: Zoom" } },
        { "rotate", with (Tool::rotate), { "Drag: Rotate", "Wheel: Rotate" } },
        { "an axis selected", selected (HintState::Selected::axis), { "Drag: Turn", "Empty drag: Rotate" } },
        { "a child selected",
          selected (HintState::Selected::child),
          { "Drag: Move", "Cmd/Ctrl: Resize", "Shift: Gather", "X Y Z: Lock", "Double-click: Enter",
            "Empty drag: Rotate" } },
        { "the workspace selected",
          selected (HintState::Selected::workspace),
          { "Drag: Rotate", "Cmd/Ctrl: Zoom", "Shift: Pan" } },
        { "nothing selected",
          selected (HintState::Selected::nothing),
          { "Click: Select", "Drag: Rotate", "Cmd/Ctrl: Zoom", "Shift: Pan" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (controlHintsFor (c.state), c.chips);
    }
}

TEST (TextFit, LongTextIsCutForDisplay)
{
    // Text exactly at the limit stays whole. One character more is cut to four and gains an
    // ellipsis, so the result can be one character longer than the limit.
    EXPECT_EQ (displayText ("Kiln", 4), juce::String ("Kiln"));
    EXPECT_EQ (displayText ("Kilns", 4), juce::String (juce::CharPointer_UTF8 ("Kiln\xe2\x80\xa6")));
    // Characters, not bytes: a cut never splits a multi-byte character.
    const juce::String wide (juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9"));
    // Three characters stored in six bytes: a limit of 2 keeps four bytes, then adds the ellipsis.
    EXPECT_EQ (displayText (wide, 2), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa9\xe2\x80\xa6")));
    // A million characters, cut by the default limit; the extra one in the expected length is the
    // ellipsis.
    const auto huge = juce::String::repeatedString ("name ", 200000);
    EXPECT_EQ (displayText (huge).length(), maxDisplayCharacters + 1);

    EXPECT_EQ (fixedText (-0.001, 2), juce::String ("0.00"));
    EXPECT_EQ (fixedText (-0.0, 2), juce::String ("0.00"));
    // Slightly past the half, so the result rounds away from zero and does not depend on how a tie
    // is handled. The sign stays because the rounded value is not zero.
    EXPECT_EQ (fixedText (-0.005001, 2), juce::String ("-0.01"));
    // Zeros in the text are no reason to drop the sign; only a result that is zero throughout
    // loses it.
    EXPECT_EQ (fixedText (-10.0, 1), juce::String ("-10.0"));
}
} // namespace
} // namespace kestrovane
