/*
 * Compares chooseEnterHintChild with ruleChoice, a slow reference that states the rule child by
 * child and settles the question of cover with a real pick. HintScene builds a small document and
 * runs both on the same projection, through choice and rule. The first test uses hand-made layouts
 * in which one detail decides the answer; the second uses random crowds seen by random cameras. A
 * change to the rule therefore has to go into ruleChoice and the expected indices as well as into
 * the function under test.
 */
#include "workspace/EnterHint.h"
#include "tests/support/TreeBuilder.h"
#include "workspace/Picking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace kestrovane
{
namespace
{
constexpr int width = 1200, height = 800;

// At yaw and pitch 0 the X axis runs to the right on screen and a larger z is nearer the viewer,
// which the case table relies on.
ViewState frontCamera()
{
    ViewState camera;
    camera.yaw = 0.0;
    camera.pitch = 0.0;
    return camera;
}

// The rule as it reads, one pick of the whole workspace per child: the reference the fast choice must meet.
juce::String ruleChoice (const Document& document, const Projection& projection)
{
    const auto& workspace = document.getWorkspaceNode();
    const Picker picker (document, workspace, projection);
    const auto w = projection.getWidth(), h = projection.getHeight();
    const juce::Point<double> viewCentre (w * 0.5, h * 0.5);
    juce::String chosen;
    auto nearest = std::numeric_limits<double>::infinity();
    for (const auto& id : workspace.children)
    {
        const auto* child = document.findNode (id);
        if (child == nullptr)
            continue;
        const auto radius = projection.getScale() * child->radius;
        // Written as a negated comparison so that a NaN radius is refused too; a plain < would let
        // it through.
        if (!(radius >= 0.6))
            continue;
        const auto centre = projection.toScreen (child->position);
        // The point asked about is the disc's centre brought to the nearest pixel of the viewport.
        // A centre at x = 1240 in the 1200 px view becomes 1199, so the disc needs a radius of 41
        // px to count as reaching in.
        const juce::Point<double> clamped (std::clamp (centre.x, 0.0, w - 1.0), std::clamp (centre.y, 0.0, h - 1.0));
        if (!(centre.getDistanceFrom (clamped) <= radius))
            continue;
        if (picker.pickInflexion (clamped.toFloat().toDouble()) != child->id)
            continue;
        // The distance is measured from the true centre, not the clamped point, and the strict
        // comparison leaves a tie with the child that comes first.
        if (const auto distance = centre.getDistanceSquaredFrom (viewCentre); distance < nearest)
        {
            nearest = distance;
            chosen = child->id;
        }
    }
    return chosen;
}

// document stands before tree because tree is built from it, and members are initialised in the
// order of declaration.
struct HintScene
{
    Document document;
    testing::TreeBuilder tree { document };

    juce::String add (Vec3 position, double radius) { return tree.addChild (tree.root(), position, radius); }
    void reverse()
    {
        auto& children = document.state.nodes.edit (document.state.rootId)->children;
        std::reverse (children.begin(), children.end());
    }
    juce::String choice (const ViewState& camera = frontCamera()) const
    {
        return chooseEnterHintChild (document, document.getWorkspaceNode(), Projection (camera, width, height));
    }
    juce::String rule (const ViewState& camera = frontCamera()) const
    {
        return ruleChoice (document, Projection (camera, width, height));
    }
};

// Cases where the choice turns on a detail: who covers whom, ties, what cannot be chosen but still covers,
// and discs that only reach the viewport from outside. Each in both orders of the children.
TEST (EnterHint, MakesTheRulesChoiceWhereItIsSubtle)
{
    // Pixels per unit for the front camera; it turns the pixel distances below into positions.
    const auto scale = viewScale (width, height, 1.0);
    const auto offScreenX = (width * 0.5 + 40.0) / scale; // 40 px beyond the right edge
    struct Case
    {
        const char* name;
        std::vector<std::pair<Vec3, double>> children;
        int expected; // index into children, or -1 for none
    };
    // In the last case the front sphere's centre is 0.5 to the side and its radius is 0.5, so the
    // line through the rear centre merely touches it; the expected index 1 makes a touch count as
    // covered.
    const Case cases[] = {
        { "the nearest is covered by a larger sphere in front, the next one is taken",
          { { { 0.0, 0.0, -2.0 }, 0.5 }, { { 3.0, 0.0, 0.0 }, 0.5 }, { { 0.3, 0.0, 2.0 }, 1.0 } },
          2 },
        { "a sphere behind a larger one's centre is covered; the larger one is nearer the centre anyway",
          { { { 0.2, 0.0, -3.0 }, 0.4 }, { { 0.5, 0.0, 3.0 }, 1.2 } },
          1 },
        { "a covered nearest one gives way to a farther one",
          { { { 0.0, 0.0, -3.0 }, 0.4 }, { { 0.9, 0.0, 3.0 }, 1.2 } },
          1 },
        { "two at the same distance: the earlier one", { { { -2.0, 0.0, 0.0 }, 0.5 }, { { 2.0, 0.0, 0.0 }, 0.5 } }, 0 },
        { "two coincident spheres: the earlier one, the later is covered by the tie",
          { { { 1.0, 1.0, 0.0 }, 0.5 }, { { 1.0, 1.0, 0.0 }, 0.5 } },
          0 },
        { "too small to be chosen, yet it covers the centre of the one behind it",
          { { { 0.0, 0.0, -2.0 }, 0.5 }, { { 0.0, 0.0, 2.0 }, 0.01 }, { { 4.0, 0.0, 0.0 }, 0.5 } },
          2 },
        { "nothing but children under 0.6 px", { { { 0.0, 0.0, 0.0 }, 0.01 }, { { 1.0, 0.0, 0.0 }, 0.015 } }, -1 },
        { "off screen, its disc reaches in and is clear at the edge",
          { { { offScreenX, 0.0, 0.0 }, 2.0 }, { { -20.0, 13.6, 0.0 }, 0.3 } },
          0 },
        { "off screen, its disc reaches in, and a smaller sphere in front covers the edge point",
          { { { offScreenX, 0.0, 0.0 }, 2.0 }, { { (width * 0.5 - 1.0) / scale, 0.0, 3.0 }, 0.2 } },
          1 },
        { "wholly off screen", { { { offScreenX + 10.0, 0.0, 0.0 }, 2.0 } }, -1 },
        { "in front of the ray's start: never picked, so never chosen, and it covers nothing",
          { { { 0.0, 0.0, 60.0 }, 1.0 }, { { 0.0, 0.0, 0.0 }, 0.5 } },
          1 },
        { "just touching the point of the one behind it",
          { { { 0.0, 0.0, -2.0 }, 0.3 }, { { 0.5, 0.0, 2.0 }, 0.5 } },
          1 },
    };
    for (const auto& c : cases)
        for (const auto reversed : { false, true })
        {
            HintScene s;
            std::vector<juce::String> ids;
            for (const auto& [position, radius] : c.children)
                ids.push_back (s.add (position, radius));
            if (reversed)
                s.reverse();
            const auto rule = s.rule();
            EXPECT_EQ (s.choice(), rule) << c.name << (reversed ? " (reversed)" : "");
            // The expected index is for the order as written. Reversed, a tie goes to the other
            // child, so there the check is the agreement of the two functions.
            if (!reversed)
            {
                EXPECT_EQ (rule, c.expected < 0 ? juce::String() : ids[(size_t) c.expected]) << c.name;
            }
        }
}

// Crowds of overlapping spheres of every size under turned, zoomed and panned cameras: the same choice.
TEST (EnterHint, MakesTheRulesChoiceInCrowds)
{
    // The fixed seed gives the same scenes on each run, so the trial number in a failure message
    // can be found again.
    juce::Random random (4242);
    int chosen = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        HintScene s;
        const auto count = 1 + random.nextInt (120);
        const auto spread = 0.5 + random.nextDouble() * 11.0;
        for (int i = 0; i < count; ++i)
        {
            const Vec3 p { (random.nextDouble() * 2.0 - 1.0) * spread, (random.nextDouble() * 2.0 - 1.0) * spread,
                           (random.nextDouble() * 2.0 - 1.0) * spread };
            // A few share a place, so that exact ties of entry happen too.
            const auto position = i > 0 && random.nextInt (8) == 0
                                      ? s.document.findNode (s.document.getWorkspaceNode().children.back())->position
                                      : p;
            // Radii run from 10^-2.3, about 0.005, to 10^0.7, about 5, spread evenly over the
            // exponent, so specks and giants are equally common.
            s.add (position, std::pow (10.0, random.nextDouble() * 3.0 - 2.3));
        }
        ViewState camera;
        camera.yaw = random.nextDouble() * 6.28 - 3.14;
        camera.pitch = random.nextDouble() * 3.0 - 1.5;
        camera.zoom = std::exp (random.nextDouble() * 4.0 - 1.0);
        camera.panX = random.nextDouble() * 800.0 - 400.0;
        camera.panY = random.nextDouble() * 600.0 - 300.0;
        const auto rule = s.rule (camera);
        ASSERT_EQ (s.choice (camera), rule) << "trial " << trial;
        chosen += rule.isNotEmpty() ? 1 : 0;
    }
    EXPECT_GT (chosen, 200) << "most crowds have a choice, or the comparison says little";
}
} // namespace
} // namespace kestrovane
