/*
 * Provokes refusals and successes in a live editor window and checks the sentence that follows.
 * The fixture prepares a document with two inflexions, gives the window the focus and waits until
 * the pointer reaches the view. A test then picks a tool or selects a node, makes an action fail,
 * passes the expected sentence to expectOnScreen and ends with an action that succeeds. Input
 * leaves through a separate process and returns as X events, so the steps wait with pumpUntil for
 * an effect before they build on it.
 */
#include "tests/app/EditorHarness.h"
#include "tests/app/Screenshots.h"
#include "tests/workspace/WindowCapture.h"
#include "tests/workspace/WorkspaceViewTestAccess.h"

#include <gtest/gtest.h>

// The status line in the editor's real window, under the X server's pointer and keyboard (xdotool): each
// result or refusal is on screen with its exact sentence, hovers and frames leave it there, and the next
// successful action replaces it. Screenshots of every case in both appearances.

namespace kestrovane::testing
{
namespace
{
// These sentences are compared whole by shows(), so a changed word or full stop in the editor has
// to be changed here as well.
const char* const occupiedText =
    "Inflexion: choose an unoccupied point at least 0.45 inside the boundary on the origin-centred slice.";
const char* const addedText = "Inflexion added. Double-click it with Interact to enter.";
const char* const sameEndText = "Choose a different inflexion; an edge needs two distinct ends.";
const char* const edgeAddedText = "Edge added; style and name it in the inspector.";
const char* const lettersText = "Enter a finite radius from 0.010 to 12.000.";
const char* const siblingText = "Radius unchanged: inflexions cannot overlap or leave their parent.";
const char* const colourText = "Enter a colour as six hexadecimal digits, for example FF7E79.";

// Takes the arguments by value, so putting the program name in front leaves the caller's array
// alone. True only for a result of 0.
bool xdotool (juce::StringArray arguments)
{
    arguments.insert (0, "xdotool");
    return runWhilePumping (arguments) == 0;
}

// Whole screen pixels as one string: a global point of (140.4, 359.6) gives "140 360", which
// callers split with addTokens because xdotool wants x and y as separate arguments.
juce::String screenText (juce::Component& c, juce::Point<float> local)
{
    const auto p = c.localPointToGlobal (local).roundToInt();
    return juce::String (p.x) + " " + juce::String (p.y);
}

// Finds the field by its place in the component tree: the first editable Label among the
// selector's grandchildren, in child order. Null when there is none, which the caller has to
// check.
juce::Label* typedColourLabel (juce::ColourSelector& selector)
{
    for (auto* preview : selector.getChildren())
        for (auto* child : preview->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isEditable())
                return label;
    return nullptr;
}

// Two free children 1.2 apart, so that a radius above 0.75 makes them overlap; the first at the origin, which lies
// on every slice through it, so that a click there is always on an occupied spot.
struct StatusLineInEditor : ::testing::Test
{
    // Has to stay the first member: the references below are initialised from it, in order of
    // declaration.
    Editor editor;
    MainComponent::Impl& impl = editor.impl();
    Document& document = editor.document();
    WorkspaceView& view = impl.workspaceView;
    StatusLine& status = impl.statusLine;
    juce::String a, b;

    void SetUp() override
    {
        Theme::setMode (Theme::ThemeMode::light);
        a = document.addInflexion ({}, {}, 0.0);
        b = document.addInflexion ({ 1.2, 0.0, 0.0 }, {}, 0.0);
        ASSERT_TRUE (a.isNotEmpty() && b.isNotEmpty());
        // With nothing selected, selectInInspector cannot find its id already selected and skip
        // the click.
        document.select ({});
        ASSERT_TRUE (focusWindow (*editor.window));
        ASSERT_TRUE (pointerReachesView());
    }

    // The mode is static and outlives the fixture; a failed assertion can leave expectOnScreen
    // while it is still dark.
    void TearDown() override { Theme::setMode (Theme::ThemeMode::light); }

    // Asks for the projection at each call, so the point matches the view as it is now.
    juce::Point<float> at (Vec3 point)
    {
        return WorkspaceViewTestAccess::impl (view).projection().toScreen (point).toFloat();
    }

    // No window manager: input reaches the window once the server shows it under the pointer.
    bool pointerReachesView()
    {
        // Going to the screen's corner first makes each attempt a real movement into the view,
        // even if the pointer already rested there. Ten waits of up to a second bound the whole
        // attempt.
        for (int attempt = 0; attempt < 10; ++attempt)
            if (xdotool ({ "mousemove", "0", "0" }) && moveTo (view, { 40.0f, 300.0f }) &&
                pumpUntil ([this] { return view.isMouseOver (true); }, 1000))
                return true;
        return false;
    }

    bool moveTo (juce::Component& c, juce::Point<float> local)
    {
        juce::StringArray commands { "mousemove" };
        commands.addTokens (screenText (c, local), false);
        return xdotool (commands);
    }

    // Movement and click go into one xdotool call, so no second process has to start between them.
    bool click (juce::Component& c, juce::Point<float> local)
    {
        juce::StringArray commands { "mousemove" };
        commands.addTokens (screenText (c, local), false);
        commands.addArray ({ "click", "1" });
        return xdotool (commands);
    }

    // A press at `from`, a move to `to` in 3 px steps, a release there.
    bool drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
    {
        juce::StringArray commands { "mousemove" };
        commands.addTokens (screenText (c, from), false);
        commands.addArray ({ "mousedown", "1" });
        // A 100 px drag makes 33 steps of about 3.03 px. The minimum of one keeps the division
        // below valid when both ends coincide.
        const auto steps = juce::jmax (1, juce::roundToInt (from.getDistanceFrom (to) / 3.0f));
        for (int i = 1; i <= steps; ++i)
        {
            commands.add ("mousemove");
            // The last step has i equal to steps, so the release happens at the end point itself.
            commands.addTokens (screenText (c, from + (to - from) * ((float) i / (float) steps)), false);
        }
        commands.addArray ({ "mouseup", "1" });
        return xdotool (commands);
    }

    // The component and the view must agree, and visibility is tested apart from the text because
    // a hidden line can still hold a message.
    bool shows (const juce::String& sentence)
    {
        return status.isVisible() && status.getMessage() == sentence && view.getStatusText() == sentence;
    }

    // The sentence is on screen, whole, clear of every control, and stays through hovers and frames; then the
    // same in the dark appearance.
    void expectOnScreen (const juce::String& sentence, const juce::String& name)
    {
        SCOPED_TRACE (name);
        // A fatal failure here returns from this helper only; the calling test carries on.
        ASSERT_TRUE (pumpUntil ([&] { return shows (sentence); }, 5000)) << view.getStatusText();
        EXPECT_TRUE (status.showsWholeMessage());
        // The pill's bounds are relative to the status line. Adding the line's position puts them
        // in its parent's coordinates, where the controls' getBounds() can be compared with them.
        const auto pill = status.getPillBounds() + status.getPosition();
        for (auto* control :
             std::initializer_list<juce::Component*> { &impl.hintBar, &impl.doneBar, &impl.editBar, &impl.viewBar,
                                                       &impl.leftToolbar, &impl.rightToolbar, &impl.propertiesPanel })
        {
            // A hidden control keeps its bounds but covers nothing on screen.
            if (control->isVisible())
            {
                EXPECT_FALSE (pill.intersects (control->getBounds())) << control->getName();
            }
        }

        // Hovers over the workspace and the frames they draw are no actions.
        for (const auto& p : { juce::Point<float> (60.0f, 200.0f), at ({ 1.2, 0.0, 0.0 }), at ({ -3.0, 2.0, 0.0 }) })
            EXPECT_TRUE (moveTo (view, p));
        // Leaves time for a delayed refresh to replace the sentence before it is checked again.
        pumpMessages (1000);
        EXPECT_TRUE (shows (sentence)) << view.getStatusText();

        for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
        {
            Theme::setMode (mode);
            pumpMessages (400);
            EXPECT_TRUE (shows (sentence)) << "an appearance change is no action";
            const auto shot = captureWindow (*editor.window);
            ASSERT_TRUE (shot.isValid());
            saveScreenshot (shot, "app-status-" + name + "-" + appearanceName (mode) + ".png");
        }
        // The rest of the test goes on in the appearance SetUp chose.
        Theme::setMode (Theme::ThemeMode::light);
        pumpMessages (100);
    }

    // Switches to Interact and clicks the node where the document places it. The wait's result is
    // ignored inside the loop, since the loop condition and the last assertion both look at the
    // selection itself.
    void selectInInspector (const juce::String& id)
    {
        ASSERT_TRUE (typeKeysUntil ("q", [&] { return view.getTool() == Tool::interact; }));
        // Under load a click can land before the window takes the pointer: it is clicked again, after the
        // double-click time.
        for (int attempt = 0; attempt < 3 && document.selection.id != id; ++attempt)
        {
            pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 100);
            ASSERT_TRUE (click (view, at (document.findNode (id)->position)));
            pumpUntil ([&] { return document.selection.id == id; }, 3000);
        }
        ASSERT_EQ (document.selection.id, id);
    }

    // Typing starts only once the box is being edited, or the keys would go elsewhere. Selecting
    // all first makes the text replace the old value, and Return commits it.
    void typeIntoValueBox (ContinuousValueSlider& slider, const juce::String& text)
    {
        auto* box = slider.getValueBox();
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (box->isShowing());
        ASSERT_TRUE (click (*box, box->getLocalBounds().getCentre().toFloat()));
        ASSERT_TRUE (pumpUntil ([&] { return box->isBeingEdited(); }, 5000));
        typeKeys ("ctrl+a");
        ASSERT_TRUE (xdotool ({ "type", "--delay", "30", text }));
        typeKeys ("Return");
    }
};

TEST_F (StatusLineInEditor, AnInflexionClickOnAnOccupiedSpotThenAPlacement)
{
    ASSERT_TRUE (typeKeysUntil ("ctrl+1", [&] { return view.getTool() == Tool::inflexion; }));
    // A copy, so comparing it later shows that the refused click changed nothing in the document.
    const auto before = document.state;
    ASSERT_TRUE (click (view, at ({})));
    expectOnScreen (occupiedText, "occupied-spot");
    EXPECT_EQ (document.state, before);

    // Free of both children: 4 from the first and 5.2 from the second.
    ASSERT_TRUE (click (view, at ({ -4.0, 0.0, 0.0 })));
    ASSERT_TRUE (pumpUntil ([&] { return shows (addedText); }, 5000)) << view.getStatusText();
    // The result outlives the hover refresh and the renderer's hand-off that used to drop it within 0.6 s.
    EXPECT_TRUE (moveTo (view, { 80.0f, 250.0f }));
    pumpMessages (1500);
    EXPECT_TRUE (shows (addedText)) << view.getStatusText();
}

TEST_F (StatusLineInEditor, AnEdgeClickedTwiceOnOneInflexionThenJoined)
{
    ASSERT_TRUE (typeKeysUntil ("ctrl+3", [&] { return view.getTool() == Tool::edge; }));
    ASSERT_TRUE (click (view, at ({})));
    ASSERT_TRUE (pumpUntil ([&] { return view.getStatusText().startsWith ("Edge: click a second"); }, 5000));
    // A second click within the double-click time would be a double click, not the second end.
    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 100);
    ASSERT_TRUE (click (view, at ({})));
    expectOnScreen (sameEndText, "edge-same-end");
    EXPECT_TRUE (document.findNode (document.state.rootId)->edges.empty());

    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 100);
    // Only one more click is made, so the edge can be completed only if the refusal kept the first
    // end.
    ASSERT_TRUE (click (view, at ({ 1.2, 0.0, 0.0 })));
    EXPECT_TRUE (pumpUntil ([&] { return shows (edgeAddedText); }, 5000)) << view.getStatusText();
    EXPECT_EQ (document.findNode (document.state.rootId)->edges.size(), 1u);
}

TEST_F (StatusLineInEditor, LettersInTheRadiusBoxThenAValue)
{
    selectInInspector (a);
    auto& slider = impl.propertiesPanel.radiusSlider;
    const auto before = document.state;
    typeIntoValueBox (slider, "abc");
    expectOnScreen (lettersText, "radius-letters");
    EXPECT_EQ (document.state, before);

    typeIntoValueBox (slider, "0.5");
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (document.findNode (a)->radius - 0.5) < 1e-9; }, 5000));
    // An accepted radius has no sentence of its own, so success shows as the line disappearing.
    EXPECT_TRUE (pumpUntil ([&] { return !status.isVisible(); }, 5000)) << status.getMessage();
    EXPECT_EQ (view.getStatusMessage(), "");
}

// The siblings are 1.2 apart and the other keeps 0.45, so the radius can grow to 1.2 - 0.45 =
// 0.75. Dragging towards 1.1 passes that limit and brings the refusal.
TEST_F (StatusLineInEditor, ARadiusDragStoppedByASiblingThenABackDrag)
{
    selectInInspector (a);
    auto& slider = impl.propertiesPanel.radiusSlider;
    ASSERT_TRUE (slider.isShowing());
    const auto y = (float) slider.getHeight() / 2.0f;
    const juce::Point<float> thumb ((float) slider.getPositionOfValue (0.45), y);
    ASSERT_TRUE (drag (slider, thumb, { (float) slider.getPositionOfValue (1.1), y }));
    expectOnScreen (siblingText, "radius-sibling");
    const auto radius = document.findNode (a)->radius;
    EXPECT_LE (radius, 0.75);

    // Starts from the radius the document now holds, because the thumb stopped short of where the
    // first drag was released.
    ASSERT_TRUE (drag (slider, { (float) slider.getPositionOfValue (radius), y },
                       { (float) slider.getPositionOfValue (0.5), y }));
    // Asks for a clear decrease, not exactly 0.5, as a drag lands on whole pixels. From 0.75,
    // anything below 0.70 passes.
    ASSERT_TRUE (pumpUntil ([&] { return document.findNode (a)->radius < radius - 0.05; }, 5000));
    EXPECT_TRUE (pumpUntil ([&] { return !status.isVisible(); }, 5000)) << status.getMessage();
}

TEST_F (StatusLineInEditor, AThreeDigitColourThenSixDigits)
{
    selectInInspector (a);
    ASSERT_TRUE (typeKeysUntil ("alt+s", [&] { return impl.propertiesPanel.getPage() == 1; }));
    // The label has to stop moving first, since a click is aimed at the position it has when the
    // command is built.
    pumpUntil ([&] { return !impl.slide.isSliding(); }, 3000);
    auto* label = typedColourLabel (impl.propertiesPanel.colourSelector);
    ASSERT_NE (label, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return label->isShowing(); }, 3000));
    const auto before = document.state;
    // Assertions in here leave the lambda only, so the checks after each call also catch an entry
    // that failed.
    const auto type = [&] (const juce::String& text) {
        ASSERT_TRUE (click (*label, label->getLocalBounds().getCentre().toFloat()));
        ASSERT_TRUE (pumpUntil ([&] { return label->isBeingEdited(); }, 5000));
        typeKeys ("ctrl+a");
        ASSERT_TRUE (xdotool ({ "type", "--delay", "30", text }));
        typeKeys ("Return");
    };
    // Three digits are refused, not expanded as a short form of six, and the colour stays as it
    // was.
    type ("F00");
    expectOnScreen (colourText, "colour-digits");
    EXPECT_EQ (document.state, before);

    type ("FF7E79");
    // Alpha is set to full before comparing, so only red ff, green 7e and blue 79 have to match
    // what was typed.
    ASSERT_TRUE (pumpUntil (
        [&] { return document.findNode (a)->properties.colour.withAlpha (1.0f) == juce::Colour (0xffff7e79); }, 5000));
    EXPECT_TRUE (pumpUntil ([&] { return !status.isVisible(); }, 5000)) << status.getMessage();
}
} // namespace
} // namespace kestrovane::testing
