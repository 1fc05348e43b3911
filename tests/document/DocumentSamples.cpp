/*
 * Builds the documents, views and file texts that document tests work on. A small hand-made sample
 * is written to JSON and can be taken back to format version 1 or 2, and a table of cases pairs a
 * message with an edit that spoils such a JSON tree. A random builder grows varied documents
 * within the placement rules, and the last functions fill a text of a given size with content that
 * is costly to read. The JSON helpers work through objects that juce::var shares between copies,
 * so an edit made through a const reference or a returned copy changes the caller's document, and
 * a second independent edit needs a fresh tree.
 */
#include "tests/document/DocumentSamples.h"

#include "document/DocumentKeys.h"
#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"
#include "document/Placement.h"

#include <array>
#include <charconv>
#include <cmath>
#include <random>
#include <set>

namespace kestrovane::testing
{
namespace
{
// Bound by a call during static initialization, so the helpers here must not be used from another
// file's static initializers, which may run earlier.
const DocumentKeys& k = documentKeys();

Document::Node makeNode (const char* id, const char* parent, double radius, const char* name)
{
    Document::Node node;
    node.id = id;
    node.parent = parent;
    node.radius = radius;
    node.properties.name = name;
    return node;
}

// The direction is stored as given, without normalizing, so callers must pass a unit vector. The
// message cases expect a length of 1.00002 to be refused.
Document::Axis makeAxis (const char* id, Vec3 direction)
{
    Document::Axis axis;
    axis.id = id;
    axis.direction = direction;
    axis.properties.name = "Axis";
    return axis;
}

// The result shares its object with the document, so setField on it edits the axis in place. The
// node must have at least one axis.
juce::var firstAxis (const juce::var& node)
{
    return node[k.axes][0];
}

juce::var node (const juce::var& document, const char* id)
{
    return nodeWithId (document, id);
}

// Makes a node with one parent and one child named by id, neither of which has to exist yet. This
// lets two nodes name each other and form a loop.
juce::var freeNode (const char* id, const char* parent, const char* child)
{
    auto* object = new juce::DynamicObject();
    // The var takes a counted reference at once, so the object is owned while the fields are
    // filled in and is released when the last var goes.
    juce::var result (object);
    object->setProperty (k.id, id);
    object->setProperty (k.parent, parent);
    object->setProperty (k.position, vector3ToVar ({ 0.0, -5.0, 0.0 }));
    object->setProperty (k.axisId, "");
    object->setProperty (k.axisPosition, 0.0);
    object->setProperty (k.chiralMirrorId, "");
    object->setProperty (k.properties, propertiesToVar ({}));
    object->setProperty (k.axes, juce::Array<juce::var>());
    object->setProperty (k.children, juce::Array<juce::var> { child });
    return result;
}
} // namespace

// Gives each id a letter prefix in the order root, attached, mirror, free, inner, and covers a
// mirrored pair, a free child with its own axis, a grandchild and an edge. The message cases look
// nodes up by these ids and rely on their radii and positions, so a change here can make a case
// fail for another reason.
Document::State sampleState()
{
    Document::State state;
    state.rootId = "a-root";

    auto root = makeNode ("a-root", "", defaultInflexionRadius, "Workspace");
    root.axes.push_back (makeAxis ("x-axis", { 1.0, 0.0, 0.0 }));
    // Refers into the root's vector, so no further axis may be added to the root while it is in
    // use, and the root is moved away only after the last use.
    const auto& axis = root.axes.back();

    auto attached = makeNode ("b-attached", "a-root", 0.5, "Attached");
    attached.axisId = "x-axis";
    // The position is divided by the half length so that version 1, which stores whole steps, gets
    // exactly 6 back after multiplying and rounding. The mirror uses -6 on the same axis.
    attached.axisPosition = 6 / axisHalfLength;
    attached.position = axis.pointAt (attached.axisPosition);
    attached.chiralMirrorId = "c-mirror";

    auto mirror = makeNode ("c-mirror", "a-root", 0.5, "Mirror");
    mirror.axisId = "x-axis";
    mirror.axisPosition = -6 / axisHalfLength;
    mirror.position = axis.pointAt (mirror.axisPosition);
    mirror.chiralMirrorId = "b-attached";

    auto free = makeNode ("d-free", "a-root", 1.0, "Free");
    free.position = { 0.0, 5.0, 0.0 };
    free.axes.push_back (makeAxis ("y-axis", { 0.0, 0.0, 1.0 }));
    free.children = { "e-inner" };

    auto inner = makeNode ("e-inner", "d-free", 2.0, "Inner");
    inner.position = { 0.0, 0.0, 3.0 };

    root.children = { "b-attached", "c-mirror", "d-free" };
    root.edges.push_back ({ "z-edge", "b-attached", "d-free", {} });

    for (auto* n : { &root, &attached, &mirror, &free, &inner })
    {
        // Copied first, because the node it belongs to is moved from in the same call that needs
        // the id.
        const auto id = n->id;
        state.nodes.insert (id, std::move (*n));
    }
    return state;
}

// The selection and the anchor both name e-inner, a child of the chosen workspace d-free, so the
// references are local to that workspace.
DocumentView sampleView()
{
    DocumentView view;
    view.workspace = "d-free";
    view.selection = { Selection::Kind::inflexion, "e-inner" };
    view.yaw = 0.2;
    view.pitch = 1.5687963267948966; // at its limit: must come back exactly
    view.zoom = 2.5;
    view.pivot = { 1.0, 2.0, 3.0 };
    view.pan = { 10.0, -20.0 };
    view.anchor = "e-inner";
    return view;
}

juce::var sampleDocumentVar (int version)
{
    return inVersion (writeDocumentJson (sampleState(), "a-root", sampleView()), version);
}

// Edits the tree it is given and returns it, as the var parameter shares its object with the
// caller's. It expects the current layout, with an array of nodes, and only removes or converts
// fields, so it cannot bring an older tree forward.
juce::var inVersion (juce::var document, int version)
{
    setField (document, k.version, version);
    for (const auto& n : *document[k.nodes].getArray())
    {
        if (version < 3)
            eraseField (n, k.chiralMirrorId);
        if (version == 1)
        {
            // Turns the fraction of the half length into a whole step: the sample's 6 /
            // axisHalfLength becomes 6. A position between two steps would be rounded and not
            // survive the round trip. The old field is read before it is erased below.
            setField (n, k.axisStep, (int) std::lround ((double) n[k.axisPosition] * axisHalfLength));
            eraseField (n, k.axisPosition);
        }
    }
    return document;
}

// Overwrites the value where the key exists and adds it otherwise. The var must hold an object: a
// void var, such as a failed node lookup returns, has no dynamic object to dereference.
void setField (const juce::var& object, const juce::Identifier& key, const juce::var& value)
{
    auto& properties = object.getDynamicObject()->getProperties();
    if (auto* existing = properties.getVarPointer (key))
        *existing = value;
    else
        properties.set (key, value);
}

void eraseField (const juce::var& object, const juce::Identifier& key)
{
    object.getDynamicObject()->removeProperty (key);
}

// Returns the first match, sharing its object with the document, or a void var when there is no
// node array or no such id. Callers that go on to edit the result must therefore name an existing
// node.
juce::var nodeWithId (const juce::var& document, const juce::String& id)
{
    if (const auto* nodes = document[k.nodes].getArray())
        for (const auto& n : *nodes)
            if (n[k.id].toString() == id)
                return n;
    return {};
}

std::string textOf (const juce::var& document)
{
    return formatDocumentJson (document);
}

// Keeps the reader's result beside the root id, nodes and view it was given to fill, so a test can
// inspect a refusal as well as a successful read.
Read readText (const std::string& text)
{
    Read read;
    read.result = readDocumentBytes (text.data(), text.size(), read.rootId, read.nodes, &read.view);
    return read;
}

const std::vector<MessageCase>& messageCases()
{
    using V = juce::var;
    // Built once, on the first call. The edits capture nothing and change the tree passed to them,
    // so cases must not share one tree. Each edit is meant to leave the rest of the sample in
    // order, so that the paired message is the one that applies.
    static const std::vector<MessageCase> cases {
        { "Unsupported Inflexion format or version.", [] (V& d) { setField (d, k.version, 4); } },
        { "The document must contain a root node.", [] (V& d) { setField (d, k.nodes, juce::Array<V>()); } },
        { "Invalid node identity, geometry or properties.", [] (V& d) { setField (node (d, "d-free"), k.id, ""); } },
        { "Invalid inflexion radius.", [] (V& d) { setField (node (d, "d-free"), k.radius, 0.009); } },
        { "Invalid legacy integer axis step.", [] (V& d) { setField (d, k.version, 1); } },
        { "Invalid normalized axis position.", [] (V& d) { setField (node (d, "d-free"), k.axisPosition, "0"); } },
        { "Node axes and children must be arrays.", [] (V& d) { setField (node (d, "d-free"), k.axes, "x"); } },
        { "Invalid axis identity, direction or properties.",
          [] (V& d) {
              // The length differs from 1 by 2e-5, small enough to look like rounding but expected
              // to be refused.
              setField (firstAxis (node (d, "a-root")), k.direction, vector3ToVar ({ 0.0, 0.0, 1.00002 }));
          } },
        { "Invalid axis gamut.", [] (V& d) { setField (firstAxis (node (d, "a-root")), k.gamut, 1.5); } },
        { "Invalid axis warp.", [] (V& d) { setField (firstAxis (node (d, "a-root")), k.warp, -1.1); } },
        { "Invalid axis bias.", [] (V& d) { setField (firstAxis (node (d, "a-root")), k.bias, "0"); } },
        { "Invalid axis radius label.", [] (V& d) { setField (firstAxis (node (d, "a-root")), k.radiusLabel, 1); } },
        { "Invalid axis positive polarity label.",
          [] (V& d) { setField (firstAxis (node (d, "a-root")), k.positiveLabel, true); } },
        { "Invalid axis negative polarity label.",
          [] (V& d) { setField (firstAxis (node (d, "a-root")), k.negativeLabel, V()); } },
        { "Invalid axis percentage flag.",
          [] (V& d) { setField (firstAxis (node (d, "a-root")), k.usePercentage, 1); } },
        { "Parallel axes describe the same diameter.",
          [] (V& d) {
              // A clone is a deep copy. A plain copy would share the object, and the edits below
              // would then change the first axis too. The new id keeps this from being an identity
              // error, and the reversed direction shows that opposite vectors count as one
              // diameter.
              auto second = firstAxis (node (d, "a-root")).clone();
              setField (second, k.id, "x-opposite");
              setField (second, k.direction, vector3ToVar ({ -1.0, 0.0, 0.0 }));
              node (d, "a-root")[k.axes].getArray()->add (second);
          } },
        { "Child references must be nonempty strings.",
          [] (V& d) { node (d, "a-root")[k.children].getArray()->add (""); } },
        { "Node edges must be an array.", [] (V& d) { setField (node (d, "a-root"), k.edges, "x"); } },
        { "Invalid edge identity, endpoints or properties.",
          [] (V& d) { setField (node (d, "a-root")[k.edges][0], k.id, "a-root"); } },
        { "The root must be unparented and centred with no axis attachment or chiral mirror.",
          [] (V& d) {
              setField (node (d, "a-root"), k.position, vector3ToVar ({ 0.0, 0.0, 2e-6 }));
          } },
        { "A node has an invalid parent, position or axis attachment.",
          [] (V& d) {
              // The node has radius 1, so its far side lies at 11.5 + 1 = 12.5, beyond the limit
              // of 12 that the random builder also keeps to.
              setField (node (d, "d-free"), k.position, vector3ToVar ({ 0.0, 11.5, 0.0 }));
          } },
        { "Dangling, duplicate or inconsistent child reference.",
          [] (V& d) { node (d, "a-root")[k.children].getArray()->add ("nobody"); } },
        { "Every non-root node must have exactly one parent.",
          [] (V& d) { node (d, "a-root")[k.children].getArray()->removeFirstMatchingValue ("c-mirror"); } },
        { "Edge endpoints must be children of the owning inflexion.",
          [] (V& d) { setField (node (d, "a-root")[k.edges][0], k.to, "e-inner"); } },
        { "Duplicate edge between the same inflexions.",
          [] (V& d) {
              // Same two endpoints swapped, under a new id, so the pair itself is the duplicate.
              // The clone keeps the first edge unchanged.
              auto reversed = node (d, "a-root")[k.edges][0].clone();
              setField (reversed, k.id, "z-reversed");
              setField (reversed, k.from, "d-free");
              setField (reversed, k.to, "b-attached");
              node (d, "a-root")[k.edges].getArray()->add (reversed);
          } },
        { "Chiral mirrors must be reciprocal siblings on the same axis with inverse positions.",
          [] (V& d) { setField (node (d, "c-mirror"), k.chiralMirrorId, "d-free"); } },
        { "The document contains unreachable nodes or a cycle.",
          [] (V& d) {
              // The two nodes are each other's parent and child, so the parent and child links
              // agree and each has one parent. Only a walk from the root shows that they cannot be
              // reached.
              d[k.nodes].getArray()->add (freeNode ("p-loop", "q-loop", "q-loop"));
              d[k.nodes].getArray()->add (freeNode ("q-loop", "p-loop", "p-loop"));
          } },
        { "Child spheres overlap.",
          [] (V& d) {
              // This node has radius 1 and b-attached 0.5, so their centres must be 1.5 apart.
              // With b-attached at x = 6 the distance is 1.4, while the node itself stays well
              // inside the limit of 12.
              setField (node (d, "d-free"), k.position, vector3ToVar ({ 6.0, 1.4, 0.0 }));
          } },
        { "Invalid workspace view, camera or local references.", [] (V& d) { setField (d[k.view], k.zoom, 0.0); } },
    };
    return cases;
}

namespace
{
// Grows one document from the root outward. A node goes into the state only after its placement
// has been checked, and its parent is there before it. The builder keeps its state between steps,
// so one instance serves one build.
class RandomBuilder
{
public:
    explicit RandomBuilder (std::mt19937_64& r)
        : random (r)
    {}

    // Needs maxNodes of at least 1. Edges come after the nodes because they join siblings, and the
    // view comes last because it refers to nodes, axes and edges.
    RandomDocument build (int maxNodes)
    {
        auto root = makeRandomNode ({}, defaultInflexionRadius);
        state.rootId = root.id;
        addAxes (root);
        ids.push_back (root.id);
        state.nodes.insert (root.id, root);

        // A try may add no node, one or a mirrored or touching pair, so the number of tries is
        // capped at four times the target to make sure the loop ends. The count can stay below the
        // target, or pass it by one when a pair is added at target - 1.
        const auto target = pick (1, maxNodes);
        for (int attempt = 0; attempt < 4 * target && (int) ids.size() < target; ++attempt)
            addChildren (ids[(size_t) pick (0, (int) ids.size() - 1)]);
        for (const auto& id : ids)
            addEdges (id);
        // The state is copied rather than moved, as makeView still reads it afterwards. Braces
        // evaluate their elements from left to right.
        return { state, makeView() };
    }

private:
    int pick (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }
    bool chance (double p) { return std::uniform_real_distribution<double> (0.0, 1.0) (random) < p; }
    double uniform (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); }

    // Often a value at the end of its range, else a random one with all its bits in use.
    double ranged (double low, double high)
    {
        // Two outcomes in six give an exact end of the range. A uniform draw alone would hardly
        // ever hit either end.
        switch (pick (0, 5))
        {
            case 0:
                return low;
            case 1:
                return high;
            default:
                return uniform (low, high);
        }
    }

    juce::String randomText()
    {
        // Mixes multi-byte characters, quotes, backslashes and control characters, so that
        // escaping and encoding are exercised. A text joins zero to four pieces, so it may be
        // empty.
        static const char* const pieces[] = { "Inflexion",
                                              "na\xc3\xafve",
                                              "\xe6\x97\xa5\xe6\x9c\xac",
                                              "\xf0\x9f\x98\x80",
                                              "\"quoted\"",
                                              "back\\slash",
                                              "line\nbreak",
                                              "tab\t",
                                              "\x01",
                                              "\x7f",
                                              "/",
                                              "\xe2\x80\xa8",
                                              " " };
        juce::String text;
        for (auto n = pick (0, 4); n > 0; --n)
            text += juce::String::fromUTF8 (pieces[pick (0, (int) std::size (pieces) - 1)]);
        return text;
    }

    Document::Properties randomProperties()
    {
        // Braces fix the order of the draws from left to right, which plain function arguments
        // would not. The colour takes 32 random bits, so its alpha varies too.
        return { randomText(), randomText(), juce::Colour ((juce::uint32) random()), pick (0, 2) };
    }

    Document::Node makeRandomNode (const juce::String& parent, double radius)
    {
        Document::Node node;
        node.id = makeUniqueId (used);
        node.parent = parent;
        node.radius = radius;
        node.properties = randomProperties();
        return node;
    }

    void addAxes (Document::Node& node)
    {
        // Up to three tries. A direction that cannot be normalized or that is parallel to an
        // earlier axis uses up its try, and the node gets fewer axes. The id is drawn only once
        // the axis is accepted.
        for (auto n = pick (0, 3); n > 0; --n)
        {
            Document::Axis axis;
            if (!normalizeDirection ({ uniform (-1, 1), uniform (-1, 1), uniform (-1, 1) }, axis.direction))
                continue;
            if (std::any_of (node.axes.begin(), node.axes.end(),
                             [&] (const Document::Axis& a) { return areParallel (a.direction, axis.direction); }))
                continue;
            axis.id = makeUniqueId (used);
            axis.gamut = ranged (0.0, 1.0);
            axis.warp = ranged (-1.0, 1.0);
            axis.bias = ranged (-1.0, 1.0);
            axis.radiusLabel = randomText();
            axis.positiveLabel = randomText();
            axis.negativeLabel = randomText();
            axis.usePercentage = chance (0.5);
            axis.properties = randomProperties();
            node.axes.push_back (axis);
        }
    }

    double randomRadius()
    {
        if (chance (0.1))
            return 0.01;
        // Uniform in the logarithm, so equal ratios are equally likely: 0.01 to 0.1 comes up as
        // often as 0.1 to 1. A plain uniform draw would give few small spheres.
        return std::exp (uniform (std::log (0.01), std::log (6.0)));
    }

    Vec3 randomFreePoint (double radius)
    {
        const auto reach = 12.0 - radius;
        switch (pick (0, 4))
        {
            case 0: // touching the inner ball
                return { reach, 0.0, 0.0 };
            case 1: // subnormal coordinates
                return { 1e-310, -4e-320, 0.0 };
            default:
            {
                // Draws from the enclosing cube until the sphere fits in the ball. The ball fills
                // about 52 percent of the cube, so two draws are enough on average.
                Vec3 p;
                do
                    p = { uniform (-reach, reach), uniform (-reach, reach), uniform (-reach, reach) };
                while (vectorLength (p) + radius > 12.0);
                return p;
            }
        }
    }

    // Checks the new spheres against the workspace limit, then together with the parent's present
    // children. Spheres planned as a pair must be passed in one call, because neither is in the
    // state yet.
    bool fits (const Document::Node& parent, const std::vector<ChildSphere>& spheres) const
    {
        for (const auto& sphere : spheres)
            if (!fitsInWorkspace (sphere.centre, sphere.radius))
                return false;
        return childrenFitTogether (parent, state.nodes, spheres);
    }

    void addChildren (juce::String parentId) // a copy: inserting grows `ids`
    {
        // A copy, since insert edits the stored parent. The axis reference taken below points into
        // this copy and stays valid.
        const auto parent = state.nodes.at (parentId);
        const auto radius = randomRadius();

        // Two free spheres touching exactly at the centre.
        if (parent.children.empty() && chance (0.2))
        {
            // The centres are two radii apart, equal to the sum of both radii: with radius 0.5
            // they lie at 0.5 and -0.5, a distance of 1. Touching without overlap is the boundary
            // being tried.
            const auto a = Vec3 { radius, 0.0, 0.0 }, b = Vec3 { -radius, 0.0, 0.0 };
            if (fits (parent, { { {}, a, radius }, { {}, b, radius } }))
            {
                insert (freeChild (parentId, a, radius));
                insert (freeChild (parentId, b, radius));
            }
            return;
        }

        if (!parent.axes.empty() && chance (0.5))
        {
            const auto& axis = parent.axes[(size_t) pick (0, (int) parent.axes.size() - 1)];
            const auto t = ranged (-1.0, 1.0);
            auto child = makeRandomNode (parentId, radius);
            child.axisId = axis.id;
            child.axisPosition = t;
            child.position = axis.pointAt (t);
            if (!fits (parent, { { {}, child.position, radius } }))
                return;

            auto mirror = makeRandomNode (parentId, radius);
            mirror.axisId = axis.id;
            mirror.axisPosition = -t;
            mirror.position = axis.pointAt (-t);
            // At t = 0 both spheres would share one centre, so no mirror is possible. If the
            // mirror does not fit or is not chosen, the child is still inserted below, without a
            // mirror id.
            if (t != 0.0 && chance (0.5) &&
                fits (parent, { { {}, child.position, radius }, { {}, mirror.position, radius } }))
            {
                // Both ids must be linked before the moves, which may leave the nodes' strings
                // empty.
                child.chiralMirrorId = mirror.id;
                mirror.chiralMirrorId = child.id;
                insert (std::move (child));
                insert (std::move (mirror));
                return;
            }
            insert (std::move (child));
            return;
        }

        const auto point = randomFreePoint (radius);
        if (fits (parent, { { {}, point, radius } }))
            insert (freeChild (parentId, point, radius));
    }

    Document::Node freeChild (const juce::String& parentId, Vec3 position, double radius)
    {
        auto child = makeRandomNode (parentId, radius);
        child.position = position;
        return child;
    }

    // The parent must already be in the state. Adding the id to the parent's children and storing
    // the node belong together, or the two sides of the link would disagree.
    void insert (Document::Node node)
    {
        addAxes (node);
        state.nodes.edit (node.parent)->children.push_back (node.id);
        ids.push_back (node.id);
        const auto id = node.id;
        state.nodes.insert (id, std::move (node));
    }

    void addEdges (const juce::String& id)
    {
        const auto children = state.nodes.at (id).children;
        if (children.size() < 2)
            return;
        // Holds pairs with the smaller id first, so a to b and b to a count as the same edge. A
        // repeated pair or an edge from a child to itself uses up its try.
        std::set<std::pair<juce::String, juce::String>> pairs;
        for (auto n = pick (0, 3); n > 0; --n)
        {
            auto from = children[(size_t) pick (0, (int) children.size() - 1)];
            auto to = children[(size_t) pick (0, (int) children.size() - 1)];
            if (from == to || !pairs.insert (std::minmax (from, to)).second)
                continue;
            state.nodes.edit (id)->edges.push_back ({ makeUniqueId (used), from, to, randomProperties() });
        }
    }

    // The selection and anchor are taken from the chosen workspace itself, its axes, edges or
    // children, so they remain local references. A workspace without axes or edges leaves the
    // default selection in those cases.
    DocumentView makeView()
    {
        DocumentView view;
        const auto& workspace = state.nodes.at (ids[(size_t) pick (0, (int) ids.size() - 1)]);
        view.workspace = workspace.id;
        switch (pick (0, 3))
        {
            case 1:
                view.selection = { Selection::Kind::inflexion, workspace.id };
                break;
            case 2:
                if (!workspace.axes.empty())
                    view.selection = { Selection::Kind::axis, workspace.axes.front().id };
                break;
            case 3:
                if (!workspace.edges.empty())
                    view.selection = { Selection::Kind::edge, workspace.edges.back().id };
                break;
            default:
                break;
        }
        if (!workspace.children.empty() && chance (0.5))
            view.anchor = workspace.children.front();
        view.yaw = ranged (-3.141592653589793, 3.141592653589793);
        view.pitch = ranged (-1.5687963267948966, 1.5687963267948966);
        view.zoom = ranged (0.01831563888873418, 26489122129.84347);
        view.pivot = { uniform (-6.0, 6.0), uniform (-6.0, 6.0), uniform (-6.0, 6.0) };
        view.pan = { ranged (-8.157189695429091e19, 8.157189695429091e19), ranged (-1e3, 1e3) };
        return view;
    }

    std::mt19937_64& random;
    // Passed to makeUniqueId for nodes, axes and edges alike, so the three kinds draw on one pool
    // of ids.
    std::set<juce::String> used;
    Document::State state;
    std::vector<juce::String> ids;
};
} // namespace

// A new builder starts with no nodes or ids, while the generator runs on from the caller's, so
// successive calls give different documents and a seed repeats the whole series.
RandomDocument makeRandomDocument (std::mt19937_64& random, int maxNodes)
{
    return RandomBuilder (random).build (maxNodes);
}

namespace
{
// `head` + `count` copies of `element` joined by commas + `tail`, padded with blanks to `size`,
// with as many copies as fit.
std::string repeated (const std::string& head, const std::string& element, const std::string& tail, size_t size)
{
    // n elements of length e take n * (e + 1) - 1 characters with their commas, hence the + 1 on
    // top. With a head of 6, a tail of 2, elements of 2 and a size of 20, this is 13 / 3 = 4
    // copies, 19 characters in all and one blank. The size must be at least head plus tail, or the
    // unsigned subtraction wraps.
    const auto count = (size - head.size() - tail.size() + 1) / (element.size() + 1);
    std::string text;
    text.reserve (size);
    text += head;
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ',';
        text += element;
    }
    text += tail;
    text.append (size - text.size(), ' ');
    return text;
}

const std::string header = "{\"format\":\"Kestrovane.Inflexion\",\"version\":3,\"root\":\"r\",";
// Left without its closing brace, so that users can add edges and children. It must end in the
// empty axes array, because manyAxes cuts off those last two characters.
const std::string rootNode = "{\"id\":\"r\",\"parent\":\"\",\"position\":[0,0,0],\"axisId\":\"\",\"axisPosition\":0,"
                             "\"chiralMirrorId\":\"\",\"properties\":{\"name\":\"\",\"description\":\"\","
                             "\"colour\":\"ffffffff\",\"style\":0},\"axes\":[]";

const std::string plainProperties =
    "\"properties\":{\"name\":\"\",\"description\":\"\",\"colour\":\"ff75c8dd\",\"style\":0}";

// Gives the shortest text that reads back as the same double, at most 24 characters. The end
// pointer sets the length, since to_chars writes no terminator.
std::string number (double value)
{
    char buffer[32];
    return { buffer, std::to_chars (buffer, buffer + sizeof (buffer), value).ptr };
}

// Valid, and costly for their size: one node with as many axes as fit, each with no more than it
// needs, in the compact layout.
std::string manyAxes (size_t size)
{
    // A fixed seed, so a given size yields the same text on repeated runs.
    std::mt19937_64 random (1);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::string axes;
    std::set<std::array<long long, 3>> used;
    for (int i = 0;; ++i)
    {
        Vec3 d;
        if (!normalizeDirection ({ uniform (random), uniform (random), uniform (random) }, d))
            continue;
        // Far from parallel: no two in neighbouring cells of 2e-4, the opposite direction included.
        const std::array<long long, 3> cell { (long long) std::floor (std::abs (d.x) / 2e-4),
                                              (long long) std::floor (std::abs (d.y) / 2e-4),
                                              (long long) std::floor (std::abs (d.z) / 2e-4) };
        // Looks up the cell and its 26 neighbours instead of comparing with each earlier axis.
        // Axes that pass differ by at least two cells, so by more than 2e-4, in some component.
        // Taking absolute values also rejects some directions that are not parallel, which costs
        // just another draw.
        auto near = false;
        for (auto dx = -1; dx <= 1 && !near; ++dx)
            for (auto dy = -1; dy <= 1 && !near; ++dy)
                for (auto dz = -1; dz <= 1 && !near; ++dz)
                    near = used.count ({ cell[0] + dx, cell[1] + dy, cell[2] + dz }) != 0;
        if (near)
            continue;
        used.insert (cell);
        auto axis = "{\"id\":\"a" + std::to_string (i) + "\",\"direction\":[" + number (d.x) + "," + number (d.y) +
                    "," + number (d.z) + "]," + plainProperties + "}";
        // The 200 covers the text around the axes apart from the header: the node frame takes 197
        // characters and a joining comma one more. Changing rootNode or the closing text means
        // checking this margin, because the padding length would wrap if the text outgrew the
        // size.
        if (header.size() + axes.size() + axis.size() + 200 > size)
            break;
        axes += (axes.empty() ? "" : ",") + axis;
    }
    auto text = header + "\"nodes\":[" + rootNode.substr (0, rootNode.size() - 2) + "[" + axes + "],\"children\":[]}]}";
    text.append (size - text.size(), ' ');
    return text;
}

// Valid: a root with a thousand children and, between as many of their pairs as fit, edges.
std::string manyEdges (size_t size)
{
    constexpr int children = 1100;
    std::string nodes, childIds;
    for (int i = 0; i < children; ++i)
    {
        const auto id = "\"c" + std::to_string (i) + "\"";
        childIds += (i == 0 ? "" : ",") + id;
        // Places the children on a grid 30 wide and 30 deep with a step of 0.03. Radii of 0.01
        // leave a gap of 0.01 between neighbours. For i = 931 the indices are 1, 1 and 1, so the
        // centre is -0.42 on each axis. The leading comma is right because the root comes first in
        // the array.
        nodes += ",{\"id\":" + id + ",\"parent\":\"r\",\"position\":[" + number (0.03 * (i % 30) - 0.45) + "," +
                 number (0.03 * (i / 30 % 30) - 0.45) + "," + number (0.03 * (i / 900) - 0.45) +
                 "],\"radius\":0.01,\"axisId\":\"\",\"axisPosition\":0,\"chiralMirrorId\":\"\"," + plainProperties +
                 ",\"axes\":[],\"children\":[]}";
    }
    std::string edges;
    auto count = 0;
    for (int i = 0; i < children; ++i)
        for (int j = i + 1; j < children; ++j)
        {
            auto edge = "{\"id\":\"e" + std::to_string (count) + "\",\"from\":\"c" + std::to_string (i) +
                        "\",\"to\":\"c" + std::to_string (j) + "\"," + plainProperties + "}";
            // The 100 leaves room for the brackets, field names and comma that join the parts, 38
            // characters in all. The nodes are counted in full, so the size must hold them even
            // before the first edge.
            if (header.size() + rootNode.size() + nodes.size() + childIds.size() + edges.size() + edge.size() + 100 >
                size)
            {
                // Ends the outer loop too, as break leaves only the inner one.
                i = children;
                break;
            }
            edges += (edges.empty() ? "" : ",") + edge;
            ++count;
        }
    auto text = header + "\"nodes\":[" + rootNode + ",\"edges\":[" + edges + "],\"children\":[" + childIds + "]}" +
                nodes + "]}";
    text.append (size - text.size(), ' ');
    return text;
}

} // namespace

// Returns exactly size characters for each listed kind, provided the size can hold the fixed
// parts. Just the last two kinds are valid documents. The others hold mistakes, such as unknown
// fields, a view that is an array or one child id repeated, with as many elements as fit.
std::string costlyFileText (CostlyFile kind, size_t size)
{
    switch (kind)
    {
        case CostlyFile::emptyNodesBeforeHeader:
            // The nodes come before the format and version, so a reader that takes fields in order
            // meets them before it can tell what the file is.
            return repeated ("{\"nodes\":[", "{}",
                             "],\"format\":\"Kestrovane.Inflexion\",\"version\":3,\"root\":\"x\"}", size);
        case CostlyFile::unknownArrays:
            return repeated ("{\"x\":[", "[]", "]}", size);
        case CostlyFile::oneLetterChildren:
            return repeated (header + "\"nodes\":[" + rootNode + ",\"children\":[", "\"a\"", "]}]}", size);
        case CostlyFile::viewOfArrays:
            return repeated (header + "\"nodes\":[" + rootNode + ",\"children\":[]}],\"view\":[", "[]", "]}", size);
        case CostlyFile::manyAxes:
            return manyAxes (size);
        case CostlyFile::manyEdges:
            return manyEdges (size);
    }
    return {};
}
} // namespace kestrovane::testing
