/*
 * Tests the workspace view in two settings: a bare view without a window, for state such as the
 * captured view, the sidebar inset and link picking, and a ShownView on the desktop, for what gets
 * drawn. The window tests show the view, wait for a healthy renderer and then sample pixels,
 * either from readFrame, which holds the OpenGL frame alone, or from a capture of the window,
 * which has the painted layer too. The theme mode is shared by the whole process, so tests that
 * switch it hold a guard. Several tests also leave PNG files in the output folder.
 */
#include "tests/support/TreeBuilder.h"
#include "tests/workspace/WorkspaceViewTestAccess.h"
#include "workspace/EnterHint.h"

#include <cmath>

namespace kestrovane
{
namespace
{
using testing::colourDistance;
using testing::ShownView;

// Antialiased hairlines and the dithered glow move a pixel by a few levels; more than this is content.
constexpr int backgroundTolerance = 3;

// Puts the light mode back however the test ends, including an ASSERT that returns early. It sets
// light, not the mode it found. Tests declare it before their ShownView, so it is destroyed after
// the view has gone.
struct ThemeModeGuard
{
    ~ThemeModeGuard() { Theme::setMode (Theme::ThemeMode::light); }
};

// A stored front view (yaw 0, pitch 0) applied as if the document had just been opened.
void lookFromTheFront (ShownView& s)
{
    // Zoom, pivot, pan and anchor keep the defaults of DocumentView. The stored view takes effect
    // through documentReplaced, so setting the field alone would not move the camera.
    DocumentView front;
    front.workspace = s.document.workspaceId;
    front.yaw = 0.0;
    front.pitch = 0.0;
    s.document.storedView = front;
    s.view.documentReplaced();
}

// An ASSERT in here returns from this helper alone: the test is marked as failed but carries on
// after the call.
void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    // A JUCE file stream opens an existing file at its end, so without the deletion a second run
    // would append its PNG to the old one.
    const auto file = testing::outputFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

TEST (WorkspaceView, CapturedViewRoundTripsAndWrapsYaw)
{
    Document document;
    testing::TreeBuilder tree { document };
    const auto child = tree.addChild (tree.root(), { 2.0, 1.0, 0.0 });
    DocumentView stored;
    stored.workspace = document.workspaceId;
    // Already between -pi and pi, so wrapping leaves it alone and the comparison below can ask for
    // exact equality.
    stored.yaw = -2.5;
    stored.pitch = 0.9;
    stored.zoom = 3.0;
    stored.pivot = { 2.0, 1.0, 0.0 };
    stored.pan = { 0.5, -0.25 };
    stored.anchor = child;
    document.storedView = stored;

    WorkspaceView view (document);
    view.setSize (800, 600);
    view.documentReplaced();
    auto captured = view.captureView();
    EXPECT_EQ (captured, stored) << "restored exactly, pan back in units";

    // Orbiting lets yaw run past pi; the captured view is wrapped so that a save keeps it.
    auto& camera = WorkspaceViewTestAccess::impl (view).camera;
    // Set on the camera directly, past pi: 5.0 less a full turn of about 6.2832 should come back
    // as about -1.2832.
    camera.yaw = 5.0;
    captured = view.captureView();
    EXPECT_NEAR (captured.yaw, 5.0 - 2.0 * 3.141592653589793, 1e-12);
}

TEST (WorkspaceView, StateBeforeAnyFrame)
{
    Document document;
    testing::TreeBuilder tree { document };
    const auto child = tree.addChild (tree.root(), { 2.0, 0.0, 0.0 });
    WorkspaceView view (document);
    juce::StringArray statuses;
    view.onStatusChanged = [&] (const juce::String& text) { statuses.add (text); };
    view.setSize (300, 200);

    // A negative inset counts as none, so the viewport keeps the full 300 pixels.
    view.setSidebarInset (-5);
    EXPECT_EQ (WorkspaceViewTestAccess::impl (view).viewportWidth, 300);
    // 300 less 400 would be -100; the width stops at 1 instead.
    view.setSidebarInset (400);
    EXPECT_EQ (WorkspaceViewTestAccess::impl (view).viewportWidth, 1) << "never 0 or negative";

    EXPECT_EQ (view.getPlacementPoint(), Vec3 {});
    EXPECT_TRUE (view.getPlacementAxisId().isEmpty());
    EXPECT_EQ (view.getPlacementAxisPosition(), 0.0);

    // Nothing is selected yet, so the pick is refused: the mode stays at none and the reason goes
    // to both the status text and the hook.
    view.beginLinkPick (WorkspaceView::LinkMode::linkAxis, child);
    EXPECT_EQ (view.getLinkPickKind(), WorkspaceView::LinkMode::none) << "the child is not selected";
    EXPECT_EQ (view.getStatusText(),
               juce::String ("Select an eligible child in its parent workspace before picking a link."));
    EXPECT_EQ (statuses.strings.getLast(), view.getStatusText());

    // The selection is changed in the document behind the view's back, so the view has to be told
    // before it can accept the pick.
    document.select ({ Selection::Kind::inflexion, child });
    view.documentChanged();
    // Counting starts after the refused attempt. The two changes expected are the pick starting
    // and setTool cancelling it.
    int linkChanges = 0;
    view.onLinkPickChanged = [&] { ++linkChanges; };
    view.beginLinkPick (WorkspaceView::LinkMode::linkAxis, child);
    EXPECT_EQ (view.getLinkPickKind(), WorkspaceView::LinkMode::linkAxis);
    view.setTool (WorkspaceView::Tool::pan);
    EXPECT_EQ (view.getLinkPickKind(), WorkspaceView::LinkMode::none);
    EXPECT_EQ (linkChanges, 2);
    EXPECT_TRUE (view.getStatusText().startsWith ("Pan:"));

    // An unknown id is refused with false; the calls after it then enter the child and return to
    // the root, read from the document itself.
    EXPECT_FALSE (view.enterWorkspace ("no such node"));
    EXPECT_TRUE (view.enterWorkspace (child));
    EXPECT_EQ (document.workspaceId, child);
    EXPECT_TRUE (view.leaveWorkspace());
    EXPECT_EQ (document.workspaceId, tree.root());
    // The hooks hold references to locals declared after the view, which are destroyed before it.
    // Clearing them keeps the view's destructor from calling into them.
    view.onStatusChanged = nullptr;
    view.onLinkPickChanged = nullptr;
}

TEST (WorkspaceView, StartsHealthyAndDrawsWithoutGLErrors)
{
    ShownView s;
    // Until the first frame the render status is a failed result with this message, which is why
    // waitUntilHealthy can simply poll wasOk.
    EXPECT_EQ (s.view.getRenderStatus().getErrorMessage(), juce::String ("The workspace has not rendered a frame."))
        << "\"Starting...\" is no failure";
    s.show();
    ASSERT_TRUE (s.waitUntilHealthy()) << s.view.getRenderStatus().getErrorMessage();
    // The error counts are read after at least three more frames, so errors that show up past the
    // first frame are caught too.
    for (int i = 0; i < 3; ++i)
    {
        s.view.resetView();
        ASSERT_TRUE (s.waitForNewFrame());
    }
    EXPECT_EQ (s.impl().renderer.getOwnErrorCount(), 0);
    EXPECT_EQ (s.impl().renderer.getForeignErrorCount(), 0);
    EXPECT_TRUE (s.view.getStatusText().startsWith ("Interact:")) << s.view.getStatusText();
    for (const auto& status : s.statuses)
        EXPECT_FALSE (status.startsWith ("Starting")) << "the start-up text never reaches the status line";
}

// A healthy start of the renderer changes nothing drawn: the scene built before it is the one shown, which
// a crowd of children would otherwise pay for twice on the way to the first frame.
TEST (WorkspaceView, AHealthyRendererStartBuildsNoSecondScene)
{
    ShownView s;
    testing::TreeBuilder tree { s.document };
    tree.addChild (tree.root(), { 2.0, 0.0, 0.0 }, 1.0);
    s.view.documentChanged();
    // Taken after documentChanged and before the window is shown, so any scene built during the
    // renderer's start makes the counts differ.
    const auto built = s.impl().scenesBuilt;
    s.show();
    ASSERT_TRUE (s.waitUntilHealthy()) << s.view.getRenderStatus().getErrorMessage();
    EXPECT_EQ (s.impl().scenesBuilt, built);
}

TEST (WorkspaceView, BackgroundAndWorkspaceRingOnScreen)
{
    ThemeModeGuard restore;
    ShownView s;
    s.show();
    ASSERT_TRUE (s.waitUntilHealthy());

    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        SCOPED_TRACE (mode == Theme::ThemeMode::dark ? "dark" : "light");
        Theme::setMode (mode);
        // readFrame asks for a frame of its own, so the picture is drawn after the mode switch and
        // no separate wait is needed.
        const auto image = s.readFrame();
        ASSERT_TRUE (image.isValid());
        const auto background = Theme::background();
        // Two opposite corners, 3 pixels in from the edges of the 640 x 480 frame and well outside
        // the ring, have to match the background almost exactly.
        EXPECT_LE (colourDistance (image.getPixelAt (3, 3), background), 1);
        EXPECT_LE (colourDistance (image.getPixelAt (636, 476), background), 1);

        // The empty workspace is its rings: all within 0.44 x 480 px of the centre, and the silhouette
        // ring drawn at that radius in every direction.
        const auto radius = 0.44 * 480.0;
        const juce::Point<double> centre (320.0, 240.0);
        // Looks at every second pixel both ways. The radius is 211.2 pixels, and the margin of 2.5
        // leaves room for the antialiased edge of the ring, so counting starts beyond 213.7.
        int outside = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                if (centre.getDistanceFrom ({ (double) x, (double) y }) > radius + 2.5 &&
                    colourDistance (image.getPixelAt (x, y), background) > backgroundTolerance)
                    ++outside;
        EXPECT_EQ (outside, 0);
        // Eight directions are tried. In each, nine samples from 209.2 to 213.2 pixels are taken
        // and the strongest kept, because rounding to whole pixels can miss a thin line at any
        // single radius.
        for (int degrees = 0; degrees < 360; degrees += 45)
        {
            const auto angle = juce::degreesToRadians ((double) degrees);
            auto strongest = 0;
            for (auto r = radius - 2.0; r <= radius + 2.0; r += 0.5)
            {
                const auto p = centre + juce::Point<double> (std::cos (angle), std::sin (angle)) * r;
                strongest = std::max (
                    strongest,
                    colourDistance (image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y)), background));
            }
            // More than twice the background tolerance, so noise that the check above lets through
            // cannot pass for the ring.
            EXPECT_GT (strongest, 6) << degrees << " degrees";
        }
    }
}

TEST (WorkspaceView, OverlappingTranslucentChildrenBlendTheSameInEitherOrder)
{
    ShownView s;
    testing::TreeBuilder tree { s.document };
    // One behind the other along the view direction of a front view.
    const auto front = tree.addChild (tree.root(), { 0.5, 0.0, 4.0 }, 3.0);
    // The two are offset by one unit sideways and eight in depth, so from the front their discs
    // largely overlap.
    const auto back = tree.addChild (tree.root(), { -0.5, 0.0, -4.0 }, 3.0);
    s.document.state.nodes.edit (front)->properties.colour = juce::Colour (0xffff3030);
    s.document.state.nodes.edit (back)->properties.colour = juce::Colour (0xff3030ff);
    s.document.state.nodes.edit (back)->properties.style = 1;
    s.show();
    ASSERT_TRUE (s.waitUntilHealthy());
    lookFromTheFront (s);

    // 40 pixels above the centre of the 640 x 480 frame, inside both discs. The check on the first
    // frame fails if the pixel shows bare background, where any order would agree.
    const juce::Point<int> overlap (320, 240 - 40);
    const auto firstFrame = s.readFrame();
    ASSERT_TRUE (firstFrame.isValid());
    const auto first = firstFrame.getPixelAt (overlap.x, overlap.y);
    EXPECT_GT (colourDistance (first, Theme::background()), 10) << "both shells cover this pixel";

    // Swaps just the order in the parent's list; positions, colours and styles belong to the nodes
    // and stay as they were. A difference of one level is left for rounding.
    auto& children = s.document.state.nodes.edit (tree.root())->children;
    std::swap (children[0], children[1]);
    s.view.documentChanged();
    const auto secondFrame = s.readFrame();
    ASSERT_TRUE (secondFrame.isValid());
    const auto second = secondFrame.getPixelAt (overlap.x, overlap.y);
    EXPECT_LE (colourDistance (first, second), 1) << first.toString() << " against " << second.toString();
}

TEST (WorkspaceView, HidingAndShowingBringsThePictureBack)
{
    ShownView s;
    testing::TreeBuilder tree { s.document };
    tree.addChild (tree.root(), { 3.0, 1.0, 0.0 }, 2.0);
    s.show();
    ASSERT_TRUE (s.waitUntilHealthy());
    const auto before = s.readFrame();
    ASSERT_TRUE (before.isValid());

    s.view.setVisible (false);
    // Lets the message loop deal with the hiding before the view is shown again; two calls in a
    // row would give it no chance to.
    testing::pumpMessages (300);
    s.view.setVisible (true);
    ASSERT_TRUE (s.waitUntilHealthy());
    // The context was made anew: a frame now comes only from the rebuilt program and buffers.
    const auto after = s.readFrame();
    ASSERT_TRUE (after.isValid());
    // And the server shows it again.
    EXPECT_LE (colourDistance (s.captureShowing (Theme::background()).getPixelAt (3, 3), Theme::background()), 1);

    // The first count compares the two frames, the second compares the new one with the
    // background. Without the second, two blank frames would pass as equal.
    int changed = 0, content = 0;
    for (int y = 0; y < before.getHeight(); y += 2)
        for (int x = 0; x < before.getWidth(); x += 2)
        {
            changed += colourDistance (before.getPixelAt (x, y), after.getPixelAt (x, y)) > backgroundTolerance ? 1 : 0;
            content += colourDistance (after.getPixelAt (x, y), Theme::background()) > backgroundTolerance ? 1 : 0;
        }
    EXPECT_EQ (changed, 0);
    EXPECT_GT (content, 500) << "the rings and the child are back";
    EXPECT_EQ (s.impl().renderer.getOwnErrorCount(), 0);
}

TEST (WorkspaceView, ScreenshotOfANestedDocument)
{
    ThemeModeGuard restore;
    ShownView s (WorkspaceView::defaultPixelFormat(), 900, 640);
    testing::TreeBuilder tree { s.document };
    // The axis id is kept because a child is attached to this axis further down.
    const auto x = tree.addAxis (tree.root(), { 1.0, 0.0, 0.0 });
    tree.addAxis (tree.root(), { 0.0, 1.0, 0.0 });
    auto* root = s.document.state.nodes.edit (tree.root());
    root->axes[0].properties.name = "Warmth";
    root->axes[0].positiveLabel = "Warm";
    root->axes[0].negativeLabel = "Cold";
    root->axes[1].properties.name = "Pace";
    root->axes[1].properties.style = 1;
    root->axes[1].gamut = 0.7;
    // This child gets an axis and two children of its own below, which gives the picture its
    // second level.
    const auto big = tree.addChild (tree.root(), { -5.0, 2.0, 1.0 }, 4.0, "Studio");
    const auto onAxis = tree.addChild (tree.root(), {}, 1.2, "Kiln");
    // Placed by its axis at 0.6, so the position given when it was added is left empty.
    tree.attach (onAxis, x, 0.6);
    const auto glow = tree.addChild (tree.root(), { 3.0, -6.0, 2.0 }, 1.5, "Lamp");
    s.document.state.nodes.edit (big)->properties.colour = juce::Colour (0xffe0a040);
    s.document.state.nodes.edit (glow)->properties.style = 2;
    s.document.state.nodes.edit (glow)->properties.colour = juce::Colour (0xffb070ff);
    tree.addAxis (big, { 0.0, 0.0, 1.0 });
    tree.addChild (big, { 3.0, 3.0, 0.0 }, 3.0, "Desk");
    tree.addChild (big, { -4.0, -3.0, 2.0 }, 2.5, "Shelf");
    // Fetched again, since nodes have been added and edited after the first call and the earlier
    // pointer may no longer be the current one.
    root = s.document.state.nodes.edit (tree.root());
    root->edges.push_back ({ "e1", big, onAxis, { "Feeds", {}, juce::Colour (0xff40d090), 0 } });
    root->edges.push_back ({ "e2", onAxis, glow, { {}, {}, juce::Colour (0xffff6080), 2 } });
    s.view.setAxisLabelsVisible (true);
    s.view.setEdgeLabelsVisible (true);
    s.show();
    ASSERT_TRUE (s.waitUntilHealthy());

    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        ASSERT_TRUE (s.waitForNewFrame());
        // A drawn frame reaches the screen a little later, so this polls until the corner has the
        // background of the current mode; a capture still in the previous mode does not match.
        const auto image = s.captureShowing (Theme::background());
        ASSERT_TRUE (image.isValid());
        EXPECT_LE (colourDistance (image.getPixelAt (3, 3), Theme::background()), 1);
        saveScreenshot (image,
                        mode == Theme::ThemeMode::dark ? "workspace-nested-dark.png" : "workspace-nested-light.png");
    }
    EXPECT_EQ (s.impl().renderer.getOwnErrorCount(), 0);
}

// 20,000 children a few pixels wide, as a large stored document holds: opened, the enter hint goes to the
// child the rule names, and the crowd is drawn whole, each child a small lit disc with its outline.
TEST (WorkspaceView, ScreenshotOfACrowdWithItsEnterHint)
{
    ThemeModeGuard restore;
    ShownView s (WorkspaceView::defaultPixelFormat(), 900, 640);
    testing::TreeBuilder tree { s.document };
    tree.addAxis (tree.root(), { 1.0, 0.0, 0.0 });
    const juce::Colour colours[] = { juce::Colour (0xff75c8dd), juce::Colour (0xffe0a040), juce::Colour (0xffb070ff) };
    int count = 0;
    // Steps of 0.67 from -11 give 33 values per direction, 35,937 grid points. Those whose small
    // sphere would reach beyond 11.55 from the centre are passed over, and the count stops at
    // 20,000. As x is the outer loop, points cut off by that limit are those with the largest x.
    for (double x = -11.0; x <= 11.0 && count < 20000; x += 0.67)
        for (double y = -11.0; y <= 11.0 && count < 20000; y += 0.67)
            for (double z = -11.0; z <= 11.0 && count < 20000; z += 0.67)
                if (std::sqrt (x * x + y * y + z * z) + 0.11 <= 11.55)
                {
                    const auto id = tree.addChild (tree.root(), { x, y, z }, 0.11);
                    auto* node = s.document.state.nodes.edit (id);
                    // Style and colour cycle together, so style 0 always has the first colour,
                    // style 1 the second and style 2 the third.
                    node->properties.style = count % 3;
                    node->properties.colour = colours[count % 3];
                    ++count;
                }
    ASSERT_EQ (count, 20000);
    // The test's clock: the hint comes out when the test says, however slow the machine.
    auto now = 1000.0;
    // Installed before the window is shown, so that animation times come from this clock from the
    // first frame on. It holds a reference, so changing the variable moves the clock.
    s.impl().clock = [&now] { return now; };
    s.show();
    ASSERT_TRUE (s.waitUntilHealthy());
    // Counts as opening the document, which is what brings out the enter hint.
    s.view.documentReplaced();

    // A reference, not a copy: the state checked after the clock has moved is the live one.
    const auto& hints = s.impl().calloutAnimations;
    ASSERT_EQ (hints.size(), 1u);
    EXPECT_TRUE (hints.front().enterHint);
    // The expected child is worked out with the same rule and the view's current projection, not
    // written down as an id.
    EXPECT_EQ (hints.front().nodeId,
               chooseEnterHintChild (s.document, s.document.getWorkspaceNode(), s.impl().projection()));
    EXPECT_FALSE (s.impl().sceneBuilder.childrenLeftOut());
    // Moves the clock from 1000 to 2000 and steps the animation by hand, so the hint is fully out
    // without real waiting; refreshOverlays then brings the callouts up to date.
    now += 1000.0;
    s.impl().advanceAnimations (now);
    s.impl().refreshOverlays();
    ASSERT_EQ (hints.front().state, CalloutState::shown);

    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        ASSERT_TRUE (s.waitForNewFrame());
        // The hint's label box covers the crowd behind it: a frame from before it came out shows none.
        ASSERT_EQ (s.impl().callouts->size(), 1u);
        const auto box = s.impl().callouts->front().box.toNearestInt();
        // Tests a patch of 6 x 6 pixels just inside the box's top left corner: one pixel of the
        // crowd showing through is enough to fail. The corner of the window must also match, which
        // rules out a frame from the other mode.
        const auto boxShown = [&] (const juce::Image& shot) {
            for (int y = box.getY() + 2; y < box.getY() + 8; ++y)
                for (int x = box.getX() + 2; x < box.getX() + 8; ++x)
                    if (colourDistance (shot.getPixelAt (x, y), Theme::background()) > 16)
                        return false;
            return colourDistance (shot.getPixelAt (3, 3), Theme::background()) <= 1;
        };
        // Samples every fourth pixel both ways, 225 x 160 = 36,000 in all, so the 8000 asked for
        // below is a little over a fifth of the window.
        const auto content = [] (const juce::Image& shot) {
            int differing = 0;
            for (int y = 0; y < shot.getHeight(); y += 4)
                for (int x = 0; x < shot.getWidth(); x += 4)
                    differing +=
                        colourDistance (shot.getPixelAt (x, y), Theme::background()) > backgroundTolerance ? 1 : 0;
            return differing;
        };
        // Until the crowd's first frame is presented, which takes a while on a slow machine, the screen shows the
        // frame before it: the ring alone, with no box over the crowd either. The picture waited for shows both.
        juce::Image image;
        // The lambda writes to the image outside it, so after a timeout the last capture is still
        // there. With EXPECT the test goes on and saves it, which shows what was on screen.
        EXPECT_TRUE (testing::pumpUntil (
            [&] {
                image = s.capture();
                return image.isValid() && boxShown (image) && content (image) > 8000;
            },
            10000));
        ASSERT_TRUE (image.isValid());
        EXPECT_GT (content (image), 8000) << "the crowd fills much of the view";
        saveScreenshot (image,
                        mode == Theme::ThemeMode::dark ? "workspace-crowd-dark.png" : "workspace-crowd-light.png");
    }
    EXPECT_EQ (s.impl().renderer.getOwnErrorCount(), 0);
}

TEST (WorkspaceView, FallsBackToFewerSamples)
{
    auto format = WorkspaceView::defaultPixelFormat();
    // More samples than graphics drivers usually offer. The view must still reach a healthy
    // renderer, with whatever count it gets.
    format.multisamplingLevel = 64;
    ShownView s (format);
    s.show();
    EXPECT_TRUE (s.waitUntilHealthy()) << s.view.getRenderStatus().getErrorMessage();
}

TEST (WorkspaceView, UnmeetablePixelFormatIsReportedNotFatal)
{
    auto format = WorkspaceView::defaultPixelFormat();
    format.accumulationBufferRedBits = 64;
    ShownView s (format);
    s.show();
    // Waits for the failure text, then checks that the context is detached and the text is painted
    // in software, and saves the picture.
    testing::expectRendererFailureShown (s, rendererText::tooOld, "workspace-failure-pixel-format.png");
}

TEST (WorkspaceView, SilentRendererTimesOut)
{
    ShownView s;
    // Both settings go in before show, since that is when the renderer starts. The shortened
    // timeout of 1000 ms lies well within the 30 seconds that the helper waits for the text.
    s.impl().silentRendererForTesting = true;
    s.impl().watchdogTimeoutMs = 1000;
    s.show();
    testing::expectRendererFailureShown (s, rendererText::silent, "workspace-failure-silent.png");
}

// Glow-styled elements keep their colour in both appearances: additive light over the dark background, and in
// the light one, where added light turns white, a cover in their own hue. Read from the OpenGL frame itself.
TEST (WorkspaceView, GlowKeepsItsHueInBothAppearances)
{
    ThemeModeGuard restore;
    ShownView s (WorkspaceView::defaultPixelFormat(), 640, 480);
    testing::TreeBuilder tree { s.document };
    const juce::Colour lilac (209, 147, 243);
    const auto lamp = tree.addChild (tree.root(), { -4.0, 0.0, 0.0 }, 1.5, "Lamp");
    const auto post = tree.addChild (tree.root(), { 4.0, 0.0, 0.0 }, 0.45, "Post");
    tree.addAxis (tree.root(), { 0.0, 1.0, 0.0 });
    auto* root = s.document.state.nodes.edit (tree.root());
    root->axes[0].properties.style = 2;
    root->axes[0].properties.colour = lilac;
    root->edges.push_back ({ "e1", lamp, post, { {}, {}, lilac, 2 } });
    s.document.state.nodes.edit (lamp)->properties.style = 2;
    s.document.state.nodes.edit (lamp)->properties.colour = lilac;
    lookFromTheFront (s);
    s.show();
    ASSERT_TRUE (s.waitUntilHealthy());

    // Points chosen so that one element covers each. The first is the lamp's centre; the second is
    // on the edge between the lamp's side at x = -2.5 and the post's at 3.55; the third is up the
    // vertical axis, clear of the edge at y = 0.
    const struct
    {
        const char* name;
        Vec3 point;
    } samples[] = { { "inflexion", { -4.0, 0.0, 0.0 } }, { "edge", { 2.0, 0.0, 0.0 } }, { "axis", { 0.0, 4.0, 0.0 } } };
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        ASSERT_TRUE (s.waitForNewFrame());
        const auto frame = s.readFrame();
        ASSERT_TRUE (frame.isValid());
        const auto background = Theme::background();
        for (const auto& sample : samples)
        {
            SCOPED_TRACE (juce::String (mode == Theme::ThemeMode::dark ? "dark " : "light ") + sample.name);
            // Asks the view's own projection for the pixel, so the samples follow the camera and
            // need no fixed coordinates.
            const auto at = s.impl().projection().toScreen (sample.point).roundToInt();
            const auto pixel = frame.getPixelAt (at.x, at.y);
            // The pixel must stand out from the background and also from white, because added
            // light that washes out in the light mode would pass the first check alone.
            EXPECT_GT (colourDistance (pixel, background), 30) << pixel.toDisplayString (false);
            EXPECT_GT (colourDistance (pixel, juce::Colours::white), 30) << pixel.toDisplayString (false);
            // Hue runs from 0 to 1 and wraps, so the difference is turned into degrees and the
            // shorter way round is taken: 350 against 10 gives 340, then 20. The lilac itself lies
            // near 279 degrees.
            auto hueDifference = std::abs (pixel.getHue() - lilac.getHue()) * 360.0f;
            hueDifference = std::min (hueDifference, 360.0f - hueDifference);
            EXPECT_LE (hueDifference, 20.0f) << pixel.toDisplayString (false);
            // The hue of a nearly grey pixel means little, so some saturation is required as well;
            // the lilac itself has about 0.4.
            EXPECT_GT (pixel.getSaturation(), 0.15f) << pixel.toDisplayString (false);
        }
        saveScreenshot (frame, mode == Theme::ThemeMode::dark ? "workspace-glow-dark.png" : "workspace-glow-light.png");
    }
}
} // namespace
} // namespace kestrovane
