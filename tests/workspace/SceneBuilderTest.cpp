/*
 * Builds scenes from small documents and checks their triangles, labels, projection and reused
 * mesh blocks. A Building joins a document, a tree helper that fills it and one builder; a test
 * changes the document or its copy of the default inputs, then builds. The builder carries blocks
 * over from frame to frame, so the tests of reuse build repeatedly with one Building, while the
 * tests of size limits take a fresh one per case. Distinct colours let the counting helpers find
 * one item's triangles in a finished scene.
 */
#include "workspace/SceneBuilder.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>

namespace kestrovane
{
namespace
{
constexpr int size = 600;
const double scale = viewScale (size, size, 1.0); // 22 px per unit

const juce::Colour red (0xffff0000), green (0xff00ff00), accent (0xff0091b3);

// A document, a builder, and inputs for a 600 x 600 view looking straight down -z.
struct Building
{
    // Must stay ahead of tree, which is initialised from it: members are constructed in the order
    // they are declared.
    Document document;
    testing::TreeBuilder tree { document };
    SceneBuilder builder;

    SceneInputs inputs() const
    {
        SceneInputs in;
        in.width = in.height = size;
        in.frame.camera.yaw = 0.0;
        in.frame.camera.pitch = 0.0;
        // Read when inputs() is called, so a test that changes workspaceId has to do it before
        // asking for inputs if the frame is to use the new id.
        in.frame.outerId = document.workspaceId;
        // This is a copy, so a later change to in.frame.camera does not reach liveCamera. A test
        // that needs the two to agree sets both, as the crowd's zoom does.
        in.liveCamera = in.frame.camera;
        in.activeSlice = makeSlice ({ 0.0, 0.0, 1.0 }, { 1.0, 0.0, 0.0 });
        in.text = juce::Colour (0xff0f172b);
        in.accent = accent;
        in.background = juce::Colour (0xffeeeeee);
        return in;
    }

    std::shared_ptr<Scene> build() { return builder.build (document, inputs()); }
    // Both overloads use the same builder, so a second build on one Building can take over blocks
    // from the first.
    std::shared_ptr<Scene> build (const SceneInputs& in) { return builder.build (document, in); }

    // The result of edit is dereferenced without a check, so the id must name a node that is in
    // the document.
    Document::Node& node (const juce::String& id) { return *document.state.nodes.edit (id); }

    // Children of the root at random places in a box, `across` wide and high and `deep` deep.
    template <typename Radius>
    std::vector<juce::String> scatter (int count, int seed, double across, double deep, Radius radius)
    {
        // The fixed seed gives the same places on every run. The coordinates are drawn inside
        // braces, which are evaluated left to right, so x, y and z also take their numbers in a
        // fixed order.
        juce::Random random (seed);
        std::vector<juce::String> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back (
                tree.addChild (tree.root(),
                               { random.nextDouble() * across - across / 2.0,
                                 random.nextDouble() * across - across / 2.0, random.nextDouble() * deep - deep / 2.0 },
                               radius (i)));
        return ids;
    }

    juce::String addAxis (const juce::String& nodeId, juce::Colour colour)
    {
        const auto id = tree.addAxis (nodeId);
        // Relies on the new axis being the last in the node's list, so it has to run straight
        // after the axis is added.
        node (nodeId).axes.back().properties.colour = colour;
        return id;
    }
};

bool sameRgb (const Vertex& v, juce::Colour c)
{
    // Compares floats exactly and ignores alpha. This matches colours converted from the same
    // 8-bit channels; a blended or lightened version of the colour does not count.
    return v.colour[0] == c.getFloatRed() && v.colour[1] == c.getFloatGreen() && v.colour[2] == c.getFloatBlue();
}

struct Tally
{
    size_t triangles = 0;
    float maxAlpha = 0.0f;
};

// Judges each triangle by its first vertex alone, so it suits triangles with one colour and
// material throughout. Without a material it counts that colour in any material. When nothing
// matches, both results stay zero.
Tally tally (const Scene& scene, juce::Colour rgb, std::optional<float> material = {})
{
    Tally t;
    const auto vertices = scene.verticesInDrawingOrder();
    for (size_t i = 0; i < vertices.size(); i += 3)
        if (sameRgb (vertices[i], rgb) && (!material || vertices[i].material == *material))
            ++t.triangles, t.maxAlpha = std::max (t.maxAlpha, vertices[i].colour[3]);
    return t;
}

TEST (SceneBuilder, EmptyWorkspaceShowsOnlyItsRings)
{
    Building b;
    auto in = b.inputs();
    in.axisLabels = in.edgeLabels = true;
    const auto scene = b.build (in);

    // The same four rings, emitted alone.
    MeshEmitter rings;
    // Set up with the same camera and view size as the scene, so that the two triangle counts can
    // be compared for equality.
    rings.begin (in.frame.camera, size, size);
    const auto ring = in.text.interpolatedWith (b.document.getWorkspaceNode().properties.colour, 0.55f);
    const auto& basis = rings.getBasis();
    for (const auto& [u, v] : { std::pair<Vec3, Vec3> { { 1, 0, 0 }, { 0, 1, 0 } },
                                { { 1, 0, 0 }, { 0, 0, 1 } },
                                { { 0, 1, 0 }, { 0, 0, 1 } } })
        rings.addRing ({}, u, v, 12.0, ring.withAlpha (0.13f), 0.65);
    // The fourth ring lies in the plane of the screen. With yaw and pitch at zero that is the same
    // plane as the first ring, yet both are emitted and both count.
    rings.addRing ({}, basis.right, basis.up, 12.0, ring.withAlpha (0.28f), 0.65);
    EXPECT_EQ (scene->getTriangleCount(), rings.getTriangleCount()) << "no shell and no pivot cross";
    EXPECT_TRUE (scene->labels.empty());
    EXPECT_EQ (scene->width, size);
    EXPECT_FLOAT_EQ (scene->projection[0], (float) (2.0 * scale / size));
    // A z of 48, four times the workspace radius of 12, maps to -1. The scale is negative, so
    // larger z is nearer to the viewer.
    EXPECT_FLOAT_EQ (scene->projection[10], (float) (-1.0 / 48.0));
    EXPECT_EQ (scene->projection[15], 1.0f);
}

TEST (SceneBuilder, ChildrenAreWalkedFromSixTenthsOfAPixel)
{
    // The child's radius is given in pixels and divided by the scale, so 0.6 px is about 0.027
    // units. The upper case sits a hair above the limit, which keeps rounding in that division
    // from deciding the result.
    for (const auto& [pixels, walked] : { std::pair { 0.6000001, true }, { 0.59, false } })
    {
        Building b;
        b.tree.addChild (b.tree.root(), { 1.0, 0.0, 0.0 }, pixels / scale);
        b.build();
        EXPECT_EQ (b.builder.getDeepestLevel(), walked ? 1 : 0) << pixels;
    }

    // The node being entered is walked however small it is.
    Building b;
    // At 0.3 px this is half the limit, so only its being the inner node of a running transition
    // gets it walked.
    const auto tiny = b.tree.addChild (b.tree.root(), { 1.0, 0.0, 0.0 }, 0.3 / scale);
    auto in = b.inputs();
    in.frame.innerId = tiny;
    in.transitionRunning = true;
    b.build (in);
    EXPECT_EQ (b.builder.getDeepestLevel(), 1);
}

TEST (SceneBuilder, ShellAndContentsFadeInWithSize)
{
    struct Case
    {
        double pixels;
        int shellAlpha; // of 255: glass at 0.24 of the node colour, times the fade
        bool axisShown;
    };
    // The shell's fade runs from 0.6 to 1.2 px: at 0.9 px it is half, giving 255 * 0.24 * 0.5 =
    // 30.6, rounded to 31, and from 1.2 px on it is full, giving 61. The axis is still absent at 7
    // px, half faded at 8.5 and full at 10.
    const Case cases[] = {
        { 0.9, juce::roundToInt (255 * 0.24 * 0.5), false }, { 1.2, juce::roundToInt (255 * 0.24), false },
        { 7.0, juce::roundToInt (255 * 0.24), false },       { 8.5, juce::roundToInt (255 * 0.24), true },
        { 10.0, juce::roundToInt (255 * 0.24), true },
    };
    float axisAlphaAtHalf = 0.0f, axisAlphaAtFull = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pixels);
        Building b;
        const auto child = b.tree.addChild (b.tree.root(), { 2.0, 0.0, 0.0 }, c.pixels / scale);
        b.node (child).properties.colour = green;
        b.addAxis (child, red);
        const auto scene = b.build();
        // The material keeps the count to the shell, so other things drawn in the node's colour
        // cannot raise the alpha.
        const auto shell = tally (*scene, green, Material::soapFilm);
        ASSERT_GT (shell.triangles, 0u);
        // Allows one step of an 8-bit channel, plus a little for float rounding.
        EXPECT_NEAR (shell.maxAlpha * 255.0f, (float) c.shellAlpha, 1.01f);
        const auto axis = tally (*scene, red);
        EXPECT_EQ (axis.triangles > 0, c.axisShown);
        if (c.pixels == 8.5)
            axisAlphaAtHalf = axis.maxAlpha;
        if (c.pixels == 10.0)
            axisAlphaAtFull = axis.maxAlpha;
    }
    EXPECT_NEAR (axisAlphaAtHalf, axisAlphaAtFull * 0.5f, 2.0f / 255.0f) << "contents half faded at 8.5 px";
}

TEST (SceneBuilder, ChildrenOffScreenAreNotWalked)
{
    // A child of radius 0.5 at x = 11 sits at 542 px with an 11 px disc; panning right pushes it out.
    for (const auto& [pan, walked] : { std::pair { 70.5, true }, { 71.5, false } })
    {
        Building b;
        b.tree.addChild (b.tree.root(), { 11.0, 0.0, 0.0 }, 0.5);
        auto in = b.inputs();
        in.frame.camera.panX = pan;
        b.build (in);
        EXPECT_EQ (b.builder.getDeepestLevel(), walked ? 1 : 0) << pan;
    }
}

TEST (SceneBuilder, FullyEnteredTransitionHidesTheOuterContents)
{
    Building b;
    b.addAxis (b.tree.root(), red);
    const auto child = b.tree.addChild (b.tree.root(), { 3.0, 0.0, 0.0 }, 4.0);
    b.addAxis (child, green);
    auto in = b.inputs();
    in.transitionRunning = true;
    in.frame.innerId = child;
    // At 1 the inner node has been entered completely: the root's red axis must be gone while the
    // child's green one remains.
    in.frame.blend = 1.0;
    // The child's radius over the workspace's, 4 / 12. The depth range shrinks by the same factor,
    // from 48 to 16, which the projection check below relies on.
    in.frame.levelScale = 4.0 / 12.0;
    const auto scene = b.build (in);
    EXPECT_EQ (tally (*scene, red).triangles, 0u);
    EXPECT_GT (tally (*scene, green).triangles, 0u);
    EXPECT_EQ (tally (*scene, b.node (child).properties.colour, Material::soapFilm).triangles, 0u)
        << "seen from inside: no shell";
    EXPECT_FLOAT_EQ (scene->projection[10], (float) (-1.0 / (48.0 * 4.0 / 12.0)));
}

TEST (SceneBuilder, OverlaysOnlyOutsideTransitions)
{
    Building b;
    b.tree.addAxis (b.tree.root());
    struct Case
    {
        const char* name;
        std::function<void (SceneInputs&)> set;
        bool withTransition;
    };
    const Case cases[] = {
        { "grid while moving in the slice",
          [] (SceneInputs& in) {
              in.gesture = Gesture::moveInSlice;
              in.dragged = in.movedDuringDrag = true;
          },
          false },
        { "slice ring of the Axis tool", [] (SceneInputs& in) { in.tool = Tool::axis; }, false },
        { "ghost of the Inflexion tool",
          [] (SceneInputs& in) {
              in.tool = Tool::inflexion;
              in.mouseInside = true;
              in.hoverGhost = { { 2.0, 2.0, 0.0 }, {}, 0.0, true };
          },
          false },
    };
    // The count with no overlay, taken from the same document and builder. Each case must exceed
    // it outside a transition and equal it exactly during one.
    const auto plain = b.build()->getTriangleCount();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto in = b.inputs();
        c.set (in);
        EXPECT_GT (b.build (in)->getTriangleCount(), plain);
        // The inputs set by the case stay as they were, so this flag alone has to suppress the
        // overlay. No inner node is set, which leaves the rest of the scene as in the plain build.
        in.transitionRunning = true;
        EXPECT_EQ (b.build (in)->getTriangleCount(), plain);
    }
}

TEST (SceneBuilder, LabelsSitBeyondTheGlyphs)
{
    Building b;
    b.tree.addAxis (b.tree.root());
    // Clearing the name makes the label fall back to the word Axis, which labels[0] checks.
    b.node (b.tree.root()).axes.back().properties.name = {};
    const auto flat = b.tree.addAxis (b.tree.root(), { 0.0, 1.0, 0.0 });
    // Taken after the second axis is added, so that back() is that one and not the axis whose name
    // was cleared above.
    auto& named = b.node (b.tree.root()).axes.back();
    named.gamut = 0.0;
    named.positiveLabel = "more";
    named.negativeLabel = "less";
    const auto left = b.tree.addChild (b.tree.root(), { -4.0, 0.0, 0.0 });
    const auto right = b.tree.addChild (b.tree.root(), { 4.0, 0.0, 0.0 });
    b.node (b.tree.root()).edges.push_back ({ "edge", left, right, {} });
    juce::ignoreUnused (flat);

    auto in = b.inputs();
    in.axisLabels = in.edgeLabels = true;
    const auto scene = b.build (in);
    // Three labels for each of the two axes, in the order name, positive end, negative end, and
    // then one for the edge: 2 * 3 + 1 = 7.
    ASSERT_EQ (scene->labels.size(), 7u);
    const auto& labels = scene->labels;
    const auto centre = size / 2.0f;
    // The arrow head is 12 * 22 = 264 px from the centre at 300, so the positive label belongs at
    // 300 + 264 + 12 = 576 and the negative one at 300 - 264 - 12 = 24.
    const auto tip = (float) (12.0 * scale);
    EXPECT_EQ (labels[0].text, juce::String ("Axis"));
    EXPECT_EQ (labels[1].text, juce::String ("+"));
    EXPECT_TRUE (labels[1].isTip);
    EXPECT_NEAR (labels[1].x, centre + tip + 12.0f, 1e-3f) << "12 px beyond the arrow head, not on the shaft";
    // These bytes are the UTF-8 form of the minus sign U+2212, which is not equal to an ASCII
    // hyphen.
    EXPECT_EQ (labels[2].text, juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")));
    EXPECT_NEAR (labels[2].x, centre - tip - 12.0f, 1e-3f);
    // Zero gamut: no span on screen, so the labels go along (1, 0).
    EXPECT_EQ (labels[4].text, juce::String ("more"));
    EXPECT_NEAR (labels[4].x, centre + 12.0f, 1e-3f);
    EXPECT_NEAR (labels[4].y, centre, 1e-3f);
    EXPECT_EQ (labels[5].text, juce::String ("less"));
    EXPECT_EQ (labels[6].text, juce::String ("Edge")) << "edge labels come after axis labels";
    // The edge joins x = -4 and x = 4, so its middle falls on the centre of the view and the label
    // is 10 px from it in y.
    EXPECT_NEAR (labels[6].y, centre + 10.0f, 1e-3f);
    EXPECT_FALSE (labels[6].isTip);

    in.transitionRunning = true;
    EXPECT_TRUE (b.build (in)->labels.empty());
}

TEST (SceneBuilder, CopesWithAStaleWorkspaceAndBadNumbers)
{
    Building b;
    b.tree.addChild (b.tree.root(), { 2.0, 0.0, 0.0 });
    // Changed before inputs() is called, so the document and the frame both name a node that does
    // not exist. The result must be an empty scene, not a null one.
    b.document.workspaceId = "gone";
    auto in = b.inputs();
    in.axisLabels = true;
    const auto stale = b.build (in);
    EXPECT_EQ (stale->getTriangleCount(), 0u);
    EXPECT_TRUE (stale->labels.empty());

    Building nan;
    const auto bad = nan.tree.addChild (nan.tree.root(), { 2.0, 0.0, 0.0 });
    nan.node (bad).position.x = std::numeric_limits<double>::quiet_NaN();
    // A sound sibling beside the bad child, so the scene still has a child that can be drawn
    // normally.
    nan.tree.addChild (nan.tree.root(), { -2.0, 0.0, 0.0 });
    const auto scene = nan.build();
    // Makes sure there is something to check: with no vertices the loop below would pass without
    // testing anything.
    EXPECT_GT (scene->getTriangleCount(), 0u);
    for (const auto& v : scene->verticesInDrawingOrder())
        for (const auto value : { v.position[0], v.position[1], v.position[2], v.normal[0], v.normal[1], v.normal[2] })
            ASSERT_TRUE (std::isfinite (value));
}

TEST (SceneBuilder, NestingAsLargeAsTheParentStaysWithinTheBudget)
{
    // Children of radius 12 at the origin, each as large on screen as its parent, to any depth.
    size_t previous = 0;
    // Both chains are deeper than the walk may go, since each must end at exactly maxWalkDepth.
    // The 170 extra levels of the second must therefore add no triangles.
    for (const auto depth : { 30, 200 })
    {
        SCOPED_TRACE (depth);
        Building b;
        auto parent = b.tree.root();
        for (int i = 0; i < depth; ++i)
            parent = b.tree.addChild (parent, {}, 12.0);
        const auto scene = b.build();
        EXPECT_LE (scene->getTriangleCount(), sceneTriangleBudget);
        EXPECT_EQ (b.builder.getDeepestLevel(), maxWalkDepth);
        // Zero marks the first round, which has no earlier count to compare with.
        if (previous != 0)
        {
            EXPECT_EQ (scene->getTriangleCount(), previous) << "does not grow with depth";
        }
        previous = scene->getTriangleCount();
    }
}

std::set<const MeshBlock*> blocksOf (const Scene& scene)
{
    // A block used by several parts is entered once. The set holds bare addresses and keeps
    // nothing alive, so the scenes must outlive any comparison; otherwise a new block could reuse
    // an old address and look shared.
    std::set<const MeshBlock*> blocks;
    for (const auto& part : scene.parts)
        blocks.insert (part.block.get());
    return blocks;
}

size_t sharedBlocks (const Scene& a, const Scene& b)
{
    // Sharing means the same block object, not equal contents. The sets are already sorted, which
    // set_intersection requires.
    const auto first = blocksOf (a), second = blocksOf (b);
    std::vector<const MeshBlock*> shared;
    std::set_intersection (first.begin(), first.end(), second.begin(), second.end(), std::back_inserter (shared));
    return shared.size();
}

void expectBackToFront (const Scene& scene)
{
    // Larger z is nearer, so back to front means that the mean z of the triangles never falls;
    // equal values are allowed. A failed ASSERT here leaves this helper only, and the calling test
    // goes on.
    const auto v = scene.verticesInDrawingOrder();
    ASSERT_EQ (v.size(), 3 * scene.getTriangleCount());
    double previous = -std::numeric_limits<double>::max();
    for (size_t i = 0; i < v.size(); i += 3)
    {
        const auto depth = ((double) v[i].position[2] + v[i + 1].position[2] + v[i + 2].position[2]) / 3.0;
        ASSERT_GE (depth, previous);
        previous = depth;
    }
}

// A scene built by a builder that kept blocks of earlier frames, against a new builder's whole build.
void expectWhatAWholeBuildDraws (const Building& b, const SceneInputs& in, const Scene& kept)
{
    // Has its own builder with no earlier frame, so nothing can be carried over. It takes a copy
    // of the document's state and the same inputs, which leaves the kept blocks as the only
    // difference.
    Building whole;
    whole.document.state = b.document.state;
    const auto fresh = whole.builder.build (whole.document, in);
    const auto keptVertices = kept.verticesInDrawingOrder(), freshVertices = fresh->verticesInDrawingOrder();
    ASSERT_EQ (keptVertices.size(), freshVertices.size());
    // Compares bytes, which is stricter than comparing values: 0.0 and -0.0 differ, and triangles
    // of equal depth must come in the same order. The size check above has to stop first on a
    // mismatch, or this could read past the shorter list.
    EXPECT_EQ (std::memcmp (keptVertices.data(), freshVertices.data(), freshVertices.size() * sizeof (Vertex)), 0);
}

TEST (SceneBuilder, TrianglesAreBackToFrontAndBuffersAreReused)
{
    Building b;
    for (int i = 0; i < 5; ++i)
        b.tree.addChild (b.tree.root(), { -8.0 + 4.0 * i, 0.5 * i, 2.0 - i }, 1.5);
    b.addAxis (b.tree.root(), red);
    auto first = b.build();
    expectBackToFront (*first);
    const auto v = first->verticesInDrawingOrder();

    // Built again unchanged while the first is still shown: the shells are shared, not drawn again.
    const auto second = b.build();
    EXPECT_EQ (sharedBlocks (*first, *second), 6u) << "the workspace's shell and one per child";
    const auto firstBlocks = blocksOf (*first), secondBlocks = blocksOf (*second);
    std::vector<const MeshBlock*> firstOnly;
    std::set_difference (firstBlocks.begin(), firstBlocks.end(), secondBlocks.begin(), secondBlocks.end(),
                         std::back_inserter (firstOnly));
    const auto again = second->verticesInDrawingOrder();
    ASSERT_EQ (again.size(), v.size());
    EXPECT_EQ (std::memcmp (again.data(), v.data(), v.size() * sizeof (Vertex)), 0) << "the same frame";

    // The rest of the first (what is drawn afresh each time) is written again once that scene is released.
    ASSERT_EQ (firstOnly.size(), 1u);
    // Noted before the scene is handed back, and later only compared, never read through.
    const auto* storage = firstOnly[0]->vertices.data();
    // Moved, so that this test gives up its own hold on the scene. The second scene stays alive
    // and keeps its blocks, so the storage found in the third can only be the first scene's.
    b.builder.recycle (std::move (first));
    const auto third = b.build();
    EXPECT_TRUE (std::any_of (third->parts.begin(), third->parts.end(), [&] (const MeshPart& part) {
        return part.block->vertices.data() == storage;
    })) << "the released scene's storage was taken over";
}

TEST (SceneBuilder, AFrameThatKeepsMostShellsDrawsWhatAWholeBuildDraws)
{
    Building b;
    // Radii run from 0.3 to 0.6, which is 6.6 to 13.2 px.
    const auto children = b.scatter (40, 7, 16.0, 16.0, [] (int i) { return 0.3 + 0.05 * (i % 7); });
    b.node (children[3]).properties.style = 1;
    b.node (children[4]).properties.style = 2;
    // Only primes the builder with blocks to keep; the scene itself is not needed.
    b.build();

    // A child moved, another recoloured, one hovered, one gone: the rest are kept.
    b.node (children[5]).position = { 1.0, 1.0, 1.0 };
    b.node (children[6]).properties.colour = juce::Colour (0xff336699);
    // Takes the child out of the root's list but leaves its node in the document, so the list
    // alone has to decide what is drawn. The id must be in the list, because erasing at end() is
    // undefined.
    auto& rootChildren = b.node (b.tree.root()).children;
    rootChildren.erase (std::find (rootChildren.begin(), rootChildren.end(), children[7]));
    auto in = b.inputs();
    in.hoveredInflexionId = children[8];
    expectWhatAWholeBuildDraws (b, in, *b.build (in));
}

// Children a few pixels wide share blocks with their neighbours; a frame that changes a few of them
// draws those blocks again and keeps the rest, and shows what a whole new build shows.
TEST (SceneBuilder, SmallChildrenShareBlocksAndAFrameKeepsWhatDidNotChange)
{
    Building b;
    // Radii run from 0.08 to 0.12, which is about 1.8 to 2.6 px. Fewer than 40 parts for 600
    // children means more than 15 children to a part on average.
    const auto children = b.scatter (600, 11, 20.0, 8.0, [] (int i) { return 0.08 + 0.01 * (i % 5); });
    for (size_t i = 0; i < children.size(); ++i)
        b.node (children[i]).properties.style = (int) (i % 3);
    auto in = b.inputs();
    auto previous = b.build (in);
    EXPECT_LT (previous->parts.size(), 40u) << "600 children in blocks of their neighbours";

    struct Step
    {
        const char* what;
        std::function<void()> change;
        size_t redrawn; // blocks the step may draw anew
    };
    // The steps build on one another through the same inputs and document: child 420 is still
    // hovered while 421 is selected, and the selection lasts to the end. Changing their order
    // changes what each one redraws.
    const Step steps[] = {
        { "hover", [&] { in.hoveredInflexionId = children[100]; }, 4 },
        { "hover another", [&] { in.hoveredInflexionId = children[420]; }, 6 },
        { "select",
          [&] {
              in.selection = { Selection::Kind::inflexion, children[421] };
          },
          6 },
        { "hover nothing", [&] { in.hoveredInflexionId = {}; }, 6 },
        { "recolour", [&] { b.node (children[7]).properties.colour = juce::Colour (0xff336699); }, 4 },
        { "move",
          [&] {
              b.node (children[300]).position = { 0.5, 0.5, 0.5 };
          },
          4 },
        { "remove",
          [&] {
              auto& list = b.node (b.tree.root()).children;
              list.erase (std::find (list.begin(), list.end(), children[200]));
          },
          std::numeric_limits<size_t>::max() },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        const auto kept = b.build (in);
        // The largest size_t marks a step whose redrawing is not limited. It has to be skipped,
        // since adding it to a count of shared blocks would wrap round.
        if (step.redrawn != std::numeric_limits<size_t>::max())
        {
            // With 30 blocks in the new frame and an allowance of 4, at least 26 must come from
            // the frame before.
            EXPECT_GE (sharedBlocks (*previous, *kept) + step.redrawn, blocksOf (*kept).size());
        }
        expectWhatAWholeBuildDraws (b, in, *kept);
        // Each step is measured against the frame just before it. Holding that scene until then
        // also keeps its block addresses from being reused.
        previous = kept;
    }
}

TEST (SceneBuilder, APivotMovedKeepingThePictureKeepsTheShells)
{
    Building b;
    const auto a = b.tree.addChild (b.tree.root(), { 3.0, 1.0, -2.0 }, 1.0);
    b.tree.addChild (b.tree.root(), { -4.0, 0.0, 1.0 }, 1.0);
    auto in = b.inputs();
    in.frame.camera.yaw = 0.55;
    in.frame.camera.pitch = 0.35;
    const auto before = b.build (in);

    // Makes the first child the pivot while the picture stays put, so the builder can keep the
    // blocks made around the old pivot.
    movePivot (in.frame.camera, size, size, b.node (a).position, a, true);
    const auto after = b.build (in);
    EXPECT_TRUE (b.builder.getEmitter().blocksKept());
    EXPECT_EQ (sharedBlocks (*before, *after), 3u) << "the same shells, their z still from the old anchor";
    expectBackToFront (*after);
    // The depth range follows the pivot: the projection takes the anchor's offset into account.
    const auto shift = b.builder.getEmitter().getDepthShift();
    // The old pivot was the origin, so the shift is the way from the new pivot back to it,
    // measured along the view direction.
    const auto expected = dot (cameraBasis (0.55, 0.35).view, Vec3 {} - b.node (a).position);
    EXPECT_NEAR (shift, expected, 1e-12);
    // The projection turns z into p10 * z + p14. With p14 = p10 * shift this is p10 * (z + shift),
    // which corrects the depth of the kept vertices without rewriting them.
    EXPECT_NEAR (after->projection[14], after->projection[10] * shift, 1e-6);

    // Even a turn this small changes the direction depth is measured in, so the kept z values no
    // longer hold. The blocks are rebuilt around the current pivot and the shift returns to zero.
    in.frame.camera.yaw += 0.01;
    b.build (in);
    EXPECT_FALSE (b.builder.getEmitter().blocksKept()) << "a turned camera draws everything again";
    EXPECT_EQ (b.builder.getEmitter().getDepthShift(), 0.0);
}
// 20,000 children of radius 0.3 on a lattice filling the workspace: about 13 px in radius zoomed in
// twice, far past the budget at the detail they would be drawn at alone.
struct Crowd : Building
{
    Crowd()
    {
        // The cap is repeated in all three conditions because reaching it in the innermost loop
        // must end the outer ones too. Centres stay within 11.55 - 0.3 = 11.25 of the origin.
        for (double x = -11.3; x <= 11.3 && children.size() < 20000; x += 0.665)
            for (double y = -11.3; y <= 11.3 && children.size() < 20000; y += 0.665)
                for (double z = -11.3; z <= 11.3 && children.size() < 20000; z += 0.665)
                    if (std::sqrt (x * x + y * y + z * z) + 0.3 <= 11.55)
                    {
                        children.push_back (tree.addChild (tree.root(), { x, y, z }, 0.3));
                        node (children.back()).properties.style = (int) children.size() % 3;
                        // Near the middle of the view, early in the list: walked among the last.
                        if (std::abs (x) < 4.0 && std::abs (y) < 4.0 && inView.size() < 2)
                            inView.push_back (children.back());
                    }
    }

    // Zoomed in twice, the Inflexion tool's ghost in front, a child walked among the last selected.
    SceneInputs acting() const
    {
        auto in = inputs();
        // Zoom 2 doubles the scale to 44 px per unit, so the view reaches about 6.8 units either
        // side of the centre and the children picked within 4 units are on screen.
        in.frame.camera.zoom = in.liveCamera.zoom = 2.0;
        in.tool = Tool::inflexion;
        in.mouseInside = true;
        in.hoverGhost = { { 0.0, 0.0, 11.5 }, {}, 0.0, true };
        in.selection = { Selection::Kind::inflexion, inView[0] };
        return in;
    }

    // The constructor puts at most two ids in inView. Both are needed: acting() selects the first,
    // and the budget test hovers the second.
    std::vector<juce::String> children, inView;
};

// Triangles drawn in the accent colour, by alpha.
std::map<float, size_t> accentTriangles (const Scene& scene)
{
    // The keys are exact floats, so a lookup must use an alpha that went through the same colour
    // conversion as the vertices.
    std::map<float, size_t> count;
    const auto vertices = scene.verticesInDrawingOrder();
    for (size_t i = 0; i < vertices.size(); i += 3)
        if (sameRgb (vertices[i], accent))
            ++count[vertices[i].colour[3]];
    return count;
}

TEST (SceneBuilder, AtTheBudgetWhatTheUserActsOnIsDrawnAndChildrenDegradeFirst)
{
    Crowd b;
    ASSERT_EQ (b.children.size(), 20000u);
    // Passed through a colour so that it is rounded to 8 bits as the drawn one is: 0.18 becomes 46
    // / 255, about 0.1804, and a plain 0.18f would find nothing in the map.
    const auto ghostSphere = accent.withAlpha (0.18f).getFloatAlpha(),
               ghostRing = accent.withAlpha (0.8f).getFloatAlpha();
    const auto pivotCross = accent.withAlpha (0.55f).getFloatAlpha();
    const auto selected = accent.withAlpha (0.95f).getFloatAlpha(), hovered = accent.withAlpha (0.6f).getFloatAlpha();

    const auto expectActedOnDrawn = [&] (const Scene& scene) {
        // Not const, because the lookups below use operator[], which adds a zero for an alpha that
        // was not drawn.
        auto accentAt = accentTriangles (scene);
        EXPECT_GT (accentAt[ghostSphere], 0u) << "ghost";
        EXPECT_GT (accentAt[ghostRing], 0u) << "ghost outline";
        EXPECT_EQ (accentAt[pivotCross], 4u) << "pivot cross";
        EXPECT_GT (accentAt[selected], 0u) << "selection";
    };

    // The whole budget: every child is drawn, only more coarsely.
    {
        const auto scene = b.build (b.acting());
        EXPECT_LE (scene->getTriangleCount(), sceneTriangleBudget);
        EXPECT_EQ (b.builder.getChildDetail(), Detail::coarse);
        EXPECT_FALSE (b.builder.childrenLeftOut());
        expectActedOnDrawn (*scene);
    }

    // A budget even the coarsest children pass: some are left out, nothing the user acts on is.
    for (const auto budget : { (size_t) 400'000, sceneReservedTriangles + 1 })
    {
        SCOPED_TRACE (budget);
        // The builder keeps this for later builds, so it also holds for the hovered frame at the
        // end of the round. The second budget leaves a single triangle beyond the reserve.
        b.builder.setTriangleBudget (budget);
        auto in = b.acting();
        const auto scene = b.build (in);
        EXPECT_LE (scene->getTriangleCount(), budget);
        EXPECT_TRUE (b.builder.childrenLeftOut());
        expectActedOnDrawn (*scene);

        // The hovered child of the Interact tool likewise.
        in.tool = Tool::interact;
        // The second child in view, not the selected one, so its triangles have the weaker hover
        // alpha and can be counted apart from the selection.
        in.hoveredInflexionId = b.inView[1];
        EXPECT_GT (accentTriangles (*b.build (in))[hovered], 0u) << "hovered";
    }
}

// A child a few pixels wide is drawn with few triangles; what it shows stays: its colour and strength.
TEST (SceneBuilder, SmallChildrenTakeFewTriangles)
{
    for (const auto pixels : { 1.2, 3.0, 6.0, 11.0 })
    {
        SCOPED_TRACE (pixels);
        Building b;
        const auto child = b.tree.addChild (b.tree.root(), { 2.0, 0.0, 0.0 }, pixels / scale);
        b.node (child).properties.colour = green;
        const auto shell = tally (*b.build(), green, Material::soapFilm);
        // A whole sphere of that many segments and bands has segments * (2 * bands - 2) triangles;
        // 8 segments and 4 bands would make 48. The shell must take less than half, here fewer
        // than 24.
        const auto [segments, bands] = sphereDivisions (pixels);
        EXPECT_LT (shell.triangles, (size_t) segments * (size_t) (2 * bands - 2) / 2);
        EXPECT_NEAR (shell.maxAlpha * 255.0f, 255.0f * 0.24f * (float) std::clamp ((pixels - 0.6) / 0.6, 0.0, 1.0),
                     1.01f);
    }
}

} // namespace
} // namespace kestrovane
