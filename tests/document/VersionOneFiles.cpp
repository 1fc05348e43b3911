/*
 * Makes random version 1 documents as text for tests, with children placed at or near the limits
 * of touching, of the position tolerance and of the ball. `makeVersionOneFile` starts each attempt
 * with an empty `Builder`, lets `build` fill it for the chosen family, and throws the attempt away
 * if the spheres do not fit, if a known copy would not reopen, or if the reader refuses the text.
 * Positions are settled before radii, since a radius is worked out from the distance to a
 * neighbour. Attempts share one random engine, so the file depends on the engine's state on entry.
 */
#include "tests/document/VersionOneFiles.h"

#include "document/DocumentKeys.h"
#include "document/DocumentValidation.h"
#include "document/DocumentWriter.h"
#include "document/Placement.h"
#include "tests/document/DocumentSamples.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <stdexcept>

namespace kestrovane::testing
{
namespace
{
const DocumentKeys& k = documentKeys();

// The reader's bound on the distance from a version 1 position to its step's point.
constexpr double tolerance = 1e-5;

// How far a child's stored position is moved from the point of its step.
enum class Offset
{
    none,
    rounding, // a few units in the last place, as an older writer's arithmetic left them
    anyWithinTolerance,
};

// Axis positions of children, by id, that a copy would be written with.
using AxisPositions = std::map<juce::String, double>;

// Holds a growing tree with the root at index 0 and new nodes at the end. Parents and children
// refer to each other by id, while the methods here take indices. The random engine is borrowed
// and has to outlive the builder.
class Builder
{
public:
    explicit Builder (std::mt19937_64& r)
        : random (r)
    {
        Document::Node root;
        root.id = "root";
        root.radius = workspaceRadius;
        root.properties.name = "n";
        nodes.push_back (root);
        nodes.back().axes.reserve (maxAxes);
    }

    double uniform (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); }
    int integer (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }
    bool chance (double p) { return uniform (0.0, 1.0) < p; }
    // Uniform in the logarithm, so each power of ten is equally likely. Between 1e-16 and 2e-5 a
    // plain uniform draw would almost always land near the top and hardly test the small gaps.
    // `low` must be above zero.
    double logUniform (double low, double high) { return std::exp (uniform (std::log (low), std::log (high))); }
    int sign() { return chance (0.5) ? 1 : -1; }

    // Three independent normal samples favour no direction, unlike a point drawn from a cube. A
    // sample that does not normalize to a vector of real length is drawn again.
    Vec3 unitVector()
    {
        std::normal_distribution<double> normal;
        for (;;)
            if (const auto v = normalizedVector ({ normal (random), normal (random), normal (random) });
                vectorLength (v) > 0.5)
                return v;
    }

    // The cross product with a random vector is at right angles to `direction`, and the random
    // part turns it around that direction. A draw nearly parallel to `direction` can fail to
    // normalize and is repeated. `direction` must not be zero.
    Vec3 perpendicular (const Vec3& direction)
    {
        for (;;)
            if (const auto v = normalizedVector (cross (direction, unitVector())); vectorLength (v) > 0.5)
                return v;
    }

    // The second chance is drawn only when the first fails, so the shares are 10%, 45% and 45%.
    Offset anyOffset()
    {
        return chance (0.1) ? Offset::none : chance (0.5) ? Offset::rounding : Offset::anyWithinTolerance;
    }

    // Gives the position to store for a child whose step lies at `point`. The result differs from
    // the point by less than the reader's tolerance, so the child still counts as standing on its
    // step.
    Vec3 held (const Vec3& point, Offset offset)
    {
        switch (offset)
        {
            case Offset::none:
                return point;
            case Offset::rounding:
            {
                auto p = point;
                // Each coordinate moves on its own by up to two neighbouring doubles. The huge
                // targets only tell `nextafter` which way to go: with `steps` at -2 it runs twice,
                // downwards, as the count goes -2, -1, 0.
                for (auto* c : { &p.x, &p.y, &p.z })
                    for (int steps = integer (-2, 2); steps != 0; steps -= steps > 0 ? 1 : -1)
                        *c = std::nextafter (*c, steps > 0 ? 1e300 : -1e300);
                return p;
            }
            case Offset::anyWithinTolerance:
                // Stops at 0.999 of the tolerance, 9.99e-6, so that rounding in the addition
                // cannot carry the position over the bound.
                return point + unitVector() * (tolerance * uniform (0.0, 0.999));
        }
        return point;
    }

    // Returns the stored axis itself, so a caller can go on setting its warp, bias and gamut. That
    // has to happen before children are placed, since their positions are computed from the axis.
    Document::Axis& addAxis (size_t parent, const Vec3& direction)
    {
        Document::Axis axis;
        axis.id = "a" + juce::String (++count);
        axis.direction = direction;
        axis.properties.name = "n";
        auto& axes = nodes[parent].axes;
        // Growing past the reserved room would move the axes and leave earlier references
        // dangling, so a ninth axis throws instead.
        if (axes.size() == axes.capacity())
            throw std::logic_error ("a generated node has more axes than its reserved room");
        return axes.emplace_back (axis);
    }

    // A random direction not parallel to any axis of the node yet.
    Vec3 freeDirection (size_t parent)
    {
        for (;;)
        {
            // For unit vectors the length of the cross product is the sine of the angle between
            // them, so 1e-3 keeps axes about 0.06 degrees apart. Opposite directions are refused
            // too. A node without axes takes the first draw.
            const auto d = unitVector();
            bool clear = true;
            for (const auto& axis : nodes[parent].axes)
                clear = clear && vectorLength (cross (d, axis.direction)) > 1e-3;
            if (clear)
                return d;
        }
    }

    // Plain settings are the most frequent. The nested chances give a warp of zero in 60% of
    // draws, exactly -1 or 1 in 8%, and a value between -0.6 and 0.6 in the other 32%.
    Document::Axis& addRandomAxis (size_t parent)
    {
        auto& axis = addAxis (parent, freeDirection (parent));
        const double extremes[] = { -1.0, 1.0 };
        axis.gamut = chance (0.7) ? 1.0 : uniform (0.2, 1.0);
        axis.warp = chance (0.6) ? 0.0 : chance (0.2) ? extremes[integer (0, 1)] : uniform (-0.6, 0.6);
        axis.bias = chance (0.6) ? 0.0 : uniform (-0.5, 0.5);
        return axis;
    }

    // `text` turns the position back into a step by multiplying with the same length and rounding,
    // so the two must stay inverses.
    static double axisPositionOf (int step) { return step / axisHalfLength; }

    // Links both ways: the child stores the parent's id and the parent lists the child's. Without
    // an axis the child is free and `step` is ignored. The returned index stays valid while nodes
    // are added, since only the last node is ever removed.
    size_t addChild (size_t parent, const Vec3& position, double radius, const Document::Axis* axis = nullptr,
                     int step = 0)
    {
        Document::Node node;
        node.id = "n" + juce::String (++count);
        node.parent = nodes[parent].id;
        node.position = position;
        node.radius = radius;
        node.properties.name = "n";
        if (axis != nullptr)
        {
            node.axisId = axis->id;
            node.axisPosition = axisPositionOf (step);
        }
        nodes[parent].children.push_back (node.id);
        nodes.push_back (node);
        // Reserved here, on the held node, since a copied vector keeps none of its room.
        nodes.back().axes.reserve (maxAxes);
        return nodes.size() - 1;
    }

    // The axis position is that of the exact step while the stored position carries the offset, so
    // the two disagree slightly, as they may in a version 1 file.
    size_t addAttached (size_t parent, const Document::Axis& axis, int step, double radius, Offset offset)
    {
        return addChild (parent, held (axis.pointAt (axisPositionOf (step)), offset), radius, &axis, step);
    }

    // The radius at which a sphere at `centre` stands `gap` from the sphere (other, otherRadius), and
    // does not overlap it however the subtraction rounds.
    static double radiusTouching (const Vec3& other, double otherRadius, const Vec3& centre, double gap = 0.0)
    {
        // With centres 3 apart, another radius of 1 and a gap of 0.5, this gives 1.5. If rounding
        // leaves an overlap, the radius goes down one double at a time until the overlap test
        // passes. A centre within the other sphere gives a negative radius, which skips the loop
        // and is returned as it is.
        auto radius = vectorLength (centre - other) - otherRadius - gap;
        while (radius > 0.0 && spheresOverlap (other, otherRadius, centre, radius))
            radius = std::nextafter (radius, 0.0);
        return radius;
    }

    // The radius at which a sphere at `centre` touches the inside of the ball.
    static double radiusTouchingTheBall (const Vec3& centre)
    {
        // Steps down as `radiusTouching` does, but against `fitsInWorkspace`, so that the sphere
        // passes the same test later in `childrenFit`. A centre outside the ball gives a negative
        // radius.
        auto radius = workspaceRadius - vectorLength (centre);
        while (radius > 0.0 && !fitsInWorkspace (centre, radius))
            radius = std::nextafter (radius, 0.0);
        return radius;
    }

    Document::Node& node (size_t index) { return nodes[index]; }

    // A linear search, cheap enough for small trees. An unknown id asserts in debug builds and
    // otherwise falls back to the root.
    size_t indexOf (const juce::String& id) const
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].id == id)
                return i;
        jassertfalse;
        return 0;
    }

    // Takes back the child added last.
    void removeLastChild (size_t parent)
    {
        // Right only while the newest node is a child of `parent` and has no children of its own,
        // so it has to be called before anything is added below that child. The id counter is not
        // wound back, so the id is not used again.
        nodes[parent].children.pop_back();
        nodes.pop_back();
    }

    // Whether the children stand inside the ball, clear of each other, with radii in range.
    bool childrenFit() const
    {
        // Compares siblings only. Spheres are gathered afresh for each parent, so children of
        // different parents are not tested against each other.
        for (const auto& parent : nodes)
        {
            std::vector<ChildSphere> spheres;
            for (const auto& id : parent.children)
            {
                const auto& child = byId (id);
                if (!fitsInWorkspace (child.position, child.radius))
                    return false;
                spheres.push_back ({ {}, child.position, child.radius });
            }
            if (anySpheresOverlap (spheres))
                return false;
        }
        return true;
    }

    // Whether a copy written with these axis positions (the others their own) reopens: each point
    // readable with its child's position, and the spheres on them clear of each other.
    bool reopensWith (const AxisPositions& positions) const
    {
        for (const auto& parent : nodes)
        {
            std::vector<ChildSphere> spheres;
            for (const auto& id : parent.children)
            {
                const auto& child = byId (id);
                auto centre = child.position;
                // A free child has no axis position and keeps its own. An attached one is judged
                // at the point `resolvePlacement` gives for it, not at its stored position, since
                // the copy's spheres would stand there.
                if (child.axisId.isNotEmpty())
                {
                    const auto found = positions.find (id);
                    const auto t = found != positions.end() ? found->second : child.axisPosition;
                    Vec3 point;
                    if (!parent.resolvePlacement (child.position, child.axisId, t, child.radius, point))
                        return false;
                    centre = point;
                }
                spheres.push_back ({ {}, centre, child.radius });
            }
            if (anySpheresOverlap (spheres))
                return false;
        }
        return true;
    }

    std::string text() const
    {
        juce::Array<juce::var> list;
        for (const auto& node : nodes)
        {
            // Handed to a `var` before it is filled, so the reference count owns it from the
            // start. The raw pointer stays usable because the list holds a reference.
            auto* object = new juce::DynamicObject();
            list.add (juce::var (object));
            object->setProperty (k.id, node.id);
            object->setProperty (k.parent, node.parent);
            object->setProperty (k.position, vector3ToVar (node.position));
            object->setProperty (k.radius, node.radius);
            object->setProperty (k.axisId, node.axisId);
            // Version 1 stores a whole step, not a position along the axis. The division and
            // multiplication can leave step 7 at 6.999..., which rounding brings back to 7 where a
            // plain cast would give 6.
            object->setProperty (k.axisStep, (int) std::lround (node.axisPosition * axisHalfLength));
            object->setProperty (k.properties, propertiesToVar (node.properties));
            juce::Array<juce::var> axes, children;
            for (const auto& axis : node.axes)
            {
                auto* a = new juce::DynamicObject();
                axes.add (juce::var (a));
                a->setProperty (k.id, axis.id);
                a->setProperty (k.direction, vector3ToVar (axis.direction));
                a->setProperty (k.gamut, axis.gamut);
                a->setProperty (k.warp, axis.warp);
                a->setProperty (k.bias, axis.bias);
                a->setProperty (k.properties, propertiesToVar (axis.properties));
            }
            for (const auto& child : node.children)
                children.add (child);
            object->setProperty (k.axes, axes);
            // Generated nodes have no edges, but the list is still written, as an empty array.
            object->setProperty (k.edges, juce::Array<juce::var>());
            object->setProperty (k.children, children);
        }
        auto* document = new juce::DynamicObject();
        juce::var result (document);
        document->setProperty (k.format, "Kestrovane.Inflexion");
        document->setProperty (k.version, 1);
        document->setProperty (k.root, "root");
        document->setProperty (k.nodes, list);
        return textOf (result);
    }

private:
    const Document::Node& byId (const juce::String& id) const { return nodes[indexOf (id)]; }

    // References to nodes and axes stay valid while more are added.
    static constexpr size_t maxAxes = 8;
    std::mt19937_64& random;
    // A deque leaves its other elements in place when one is added or removed at the end. A vector
    // would move the nodes and break references held across `addChild`.
    std::deque<Document::Node> nodes;
    // Shared by axes and children, so a number appears in only one id, such as a1, n2, n3.
    int count = 0;
};

// Children placed at random in a node, attached or free, some touching a sibling; a few with children of their own.
void fillAtRandom (Builder& b, size_t parent, int depth)
{
    const auto axisCount = b.integer (1, 3);
    for (int i = 0; i < axisCount; ++i)
        b.addRandomAxis (parent);
    const auto wanted = b.integer (2, 8);
    // Attempts are capped at 40, so a crowded node may end with fewer children than wanted instead
    // of looping on.
    for (int placed = 0, attempts = 0; placed < wanted && attempts < 40; ++attempts)
    {
        const auto& axes = b.node (parent).axes;
        const auto& axis = axes[(size_t) b.integer (0, (int) axes.size() - 1)];
        const auto attached = b.chance (0.75);
        const auto step = b.integer (-11, 11);
        // A free child gets a random direction and a distance uniform up to 10, which puts more of
        // them near the centre than an even spread through the volume would.
        const auto position = attached ? b.held (axis.pointAt (Builder::axisPositionOf (step)), b.anyOffset())
                                       : b.unitVector() * b.uniform (0.0, 10.0);
        auto radius = b.uniform (0.05, 1.5);
        // Touching the nearest sibling.
        if (const auto& siblings = b.node (parent).children; b.chance (0.5) && !siblings.empty())
        {
            // Nearest means by surface, not by centre: a large sphere further off can be closer
            // than a small one. Touching that surface leaves the other siblings clear, apart from
            // rounding, which `childrenFit` checks below.
            size_t nearest = 0;
            auto distance = 1e300;
            for (const auto& id : siblings)
            {
                const auto n = b.indexOf (id);
                if (const auto d = vectorLength (b.node (n).position - position) - b.node (n).radius; d < distance)
                    distance = d, nearest = n;
            }
            radius = Builder::radiusTouching (b.node (nearest).position, b.node (nearest).radius, position);
        }
        if (!isValidRadius (radius) || !fitsInWorkspace (position, radius))
            continue;
        const auto child =
            attached ? b.addChild (parent, position, radius, &axis, step) : b.addChild (parent, position, radius);
        // The child is added first and then judged with the rest of the tree. It is taken back
        // before any recursion, while it is still the last node.
        if (!b.childrenFit())
        {
            b.removeLastChild (parent);
            continue;
        }
        ++placed;
        // Calls run at depths 0, 1 and 2, so nodes reach at most three levels below the root.
        if (depth < 2 && b.chance (0.25))
            fillAtRandom (b, child, depth + 1);
    }
}

// The chain's spheres, each touching the one before; the first of the given radius.
bool chainRadii (Builder& b, const std::vector<size_t>& chain, double firstRadius)
{
    // Uses the positions already set and overwrites the radii the nodes were added with. On
    // centres 2 apart with a first radius of 0.6, the radii go 0.6, 1.4, 0.6, 1.4, so the first
    // radius has to be smaller than the spacing.
    b.node (chain[0]).radius = firstRadius;
    for (size_t i = 1; i < chain.size(); ++i)
    {
        const auto& before = b.node (chain[i - 1]);
        b.node (chain[i]).radius = Builder::radiusTouching (before.position, before.radius, b.node (chain[i]).position);
        if (!isValidRadius (b.node (chain[i]).radius))
            return false;
    }
    return isValidRadius (firstRadius);
}

// A free sphere touching the child from outside along `away`.
void holdWithFree (Builder& b, size_t child, const Vec3& away)
{
    // `away` must be a unit vector and the child's radius final, since a later change would break
    // the contact. The centre lies 0.1 to 1.0 beyond the child's surface, which is then also the
    // free sphere's radius. Whether it hits another child or leaves the ball is left to
    // `childrenFit`.
    const auto& held = b.node (child);
    const auto centre = held.position + away * (held.radius + b.uniform (0.1, 1.0));
    const auto radius = Builder::radiusTouching (held.position, held.radius, centre);
    b.addChild (0, centre, radius);
}

// Returns false when the draw cannot be used. The builder may then be half filled, so the caller
// has to drop it. Attached children mostly go in with a radius of 0.5 that is replaced once their
// distances are known. `known` is filled only by the families that set `hasCopy`.
bool build (VersionOneFamily family, Builder& b, VersionOneFile& file, AxisPositions& known)
{
    switch (family)
    {
        case VersionOneFamily::randomTree:
        {
            fillAtRandom (b, 0, 0);
            if (b.chance (0.3) && !b.node (0).children.empty())
                file.mirrored = b.node (0).children.front();
            return true;
        }
        case VersionOneFamily::nearTouchingPair:
        {
            const auto& a0 = b.addRandomAxis (0);
            const auto stepA = b.integer (-11, 11);
            const auto a = b.addAttached (0, a0, stepA, 0.5, b.anyOffset());
            size_t other;
            // The second child stands on the same axis, on another axis, or free.
            const auto kind = b.integer (0, 2);
            if (kind == 0)
            {
                // The clamp can undo the shift: from step 11 a move of +2 gives 13 and then 11
                // again. The centres then nearly coincide, and the tiny or negative radii are left
                // to the check at the end.
                const auto stepB = std::clamp (stepA + b.sign() * b.integer (1, 3), -11, 11);
                other = b.addAttached (0, a0, stepB, 0.5, b.anyOffset());
            }
            else if (kind == 1)
            {
                const auto& a1 = b.addRandomAxis (0);
                other = b.addAttached (0, a1, b.integer (-11, 11), 0.5, b.anyOffset());
            }
            else
            {
                other = b.addChild (0, b.node (a).position + b.unitVector() * b.uniform (0.1, 3.0), 0.5);
            }
            const auto distance = vectorLength (b.node (a).position - b.node (other).position);
            // The first child takes 20% to 80% of the distance between centres, and the other gets
            // what is left after the gap. The gap reaches 2e-5, twice the tolerance, because two
            // attached children can each stand up to 1e-5 from their steps' points and so close
            // that much between them.
            b.node (a).radius = distance * b.uniform (0.2, 0.8);
            const auto gap = b.chance (0.4) ? 0.0 : b.logUniform (1e-16, 2e-5);
            b.node (other).radius =
                Builder::radiusTouching (b.node (a).position, b.node (a).radius, b.node (other).position, gap);
            if (b.chance (0.3))
                file.mirrored = b.node (a).id;
            return isValidRadius (b.node (a).radius) && isValidRadius (b.node (other).radius);
        }
        case VersionOneFamily::touchingChain:
        {
            const auto& axis = b.addRandomAxis (0);
            const auto length = b.integer (2, 6), stride = b.integer (1, 2);
            // The upper bound keeps the last step within 11. Six children at stride 2 span 10
            // steps, so the first is at most 1.
            const auto first = b.integer (-11, 11 - stride * (length - 1));
            std::vector<size_t> chain;
            for (int i = 0; i < length; ++i)
                chain.push_back (b.addAttached (0, axis, first + i * stride, 0.5, b.anyOffset()));
            // There are at least two children, so the second exists. The first radius is a share
            // of this spacing, which leaves room for its neighbour.
            const auto spacing = vectorLength (b.node (chain[1]).position - b.node (chain[0]).position);
            if (!chainRadii (b, chain, spacing * b.uniform (0.3, 0.7)))
                return false;
            // Steps rise along the chain, so the outer side of the first child is against the axis
            // direction and that of the last is along it.
            if (b.chance (0.4))
                holdWithFree (b, chain.front(), axis.direction * -1.0);
            if (b.chance (0.4))
                holdWithFree (b, chain.back(), axis.direction);
            if (b.chance (0.3))
                file.mirrored = b.node (chain.front()).id;
            return true;
        }
        case VersionOneFamily::oppositeSteps:
        {
            auto& axis = b.addRandomAxis (0);
            if (b.chance (0.7))
                axis.bias = 0.0;
            const auto step = b.integer (1, 6);
            const auto a = b.addAttached (0, axis, step, 0.5, b.anyOffset());
            const auto mirror = b.addAttached (0, axis, -step, 0.5, b.anyOffset());
            const auto distance = vectorLength (b.node (a).position - b.node (mirror).position);
            if (!chainRadii (b, { a, mirror }, distance * b.uniform (0.3, 0.7)))
                return false;
            if (b.chance (0.4) && step + 2 <= 11)
            {
                const auto third = b.addAttached (0, axis, step + 2, 0.5, b.anyOffset());
                // Has to follow `chainRadii`, since it measures from the final radius of `a`. The
                // third child touches `a` on the side away from the mirror.
                b.node (third).radius =
                    Builder::radiusTouching (b.node (a).position, b.node (a).radius, b.node (third).position);
                if (!isValidRadius (b.node (third).radius))
                    return false;
            }
            if (b.chance (0.7))
            {
                // Names both children of the pair, so a test can mirror one and know which child
                // stands at the opposite step.
                file.mirrored = b.node (a).id;
                file.partner = b.node (mirror).id;
            }
            return true;
        }
        case VersionOneFamily::axisEndsAndBall:
        {
            auto& axis = b.addAxis (0, b.unitVector());
            if (b.chance (0.3))
            {
                // One side of the axis collapsed into its centre: a child there cannot move along it.
                axis.warp = b.sign();
                const auto collapsed = axis.warp > 0 ? -b.integer (1, 11) : b.integer (1, 11);
                const auto stuck = b.addAttached (0, axis, collapsed, 0.5, b.anyOffset());
                // The quotient is only the opposite sign: with `collapsed` at -4 it is 4 / 4 = 1,
                // and a draw of 3 gives step 3, on the half that still has length.
                const auto other =
                    b.addAttached (0, axis, -collapsed / std::abs (collapsed) * b.integer (1, 6), 0.5, b.anyOffset());
                const auto distance = vectorLength (b.node (stuck).position - b.node (other).position);
                return chainRadii (b, { stuck, other }, distance * b.uniform (0.3, 0.7));
            }
            // A chain inwards from the outermost step, its first sphere touching the ball.
            const auto end = 11 * b.sign();
            std::vector<size_t> chain;
            // Goes two steps inwards each time, so from 11 a chain of four stands at 11, 9, 7 and
            // 5, and from -11 at the negatives of these.
            for (int i = 0, length = b.integer (1, 4); i < length; ++i)
                chain.push_back (b.addAttached (0, axis, end - i * 2 * (end > 0 ? 1 : -1), 0.5, b.anyOffset()));
            const auto radius = Builder::radiusTouchingTheBall (b.node (chain[0]).position);
            // The first radius comes from the room left to the ball and not from the spacing, so
            // it can be too large for the next child. The attempt then fails here.
            if (!chainRadii (b, chain, radius))
                return false;
            if (b.chance (0.3))
                file.mirrored = b.node (chain.front()).id;
            return true;
        }
        case VersionOneFamily::smallAngleAxes:
        {
            // Both directions are set directly, because `freeDirection` refuses angles below about
            // 1e-3 and this family starts at 2e-5.
            const auto& a0 = b.addAxis (0, b.unitVector());
            const auto angle = b.logUniform (2e-5, 0.1);
            const auto sideways = b.perpendicular (a0.direction);
            // The two vectors are perpendicular units, so the cosine and sine mix turns the first
            // axis by exactly `angle`.
            auto& a1 = b.addAxis (0, normalizedVector (a0.direction * std::cos (angle) + sideways * std::sin (angle)));
            // The smallest angles may count as parallel, and such a pair of axes is not used.
            if (areParallel (a0.direction, a1.direction))
                return false;
            a1.gamut = b.node (0).axes[0].gamut;
            if (b.chance (0.5))
            {
                b.node (0).axes[0].warp = a1.warp = b.uniform (-0.5, 0.5);
                b.node (0).axes[0].bias = a1.bias = b.uniform (-0.3, 0.3);
            }
            const auto step = b.sign() * b.integer (2, 11);
            const auto& first = b.node (0).axes[0];
            const auto& second = b.node (0).axes[1];
            const auto a = b.addAttached (0, first, step, 0.5, b.anyOffset());
            auto otherStep = step;
            // At a small angle the same step on both axes gives nearly the same point: 4 from the
            // centre at an angle of 0.01 they are about 0.04 apart. The second child then moves
            // one step inwards, -5 to -4 for instance. As the step is at least 2 away from zero,
            // it does not reach the centre.
            if (vectorLength (first.pointAt (Builder::axisPositionOf (step)) -
                              second.pointAt (Builder::axisPositionOf (step))) < 0.05)
                otherStep = step - (step > 0 ? 1 : -1);
            const auto other = b.addAttached (0, second, otherStep, 0.5, b.anyOffset());
            const auto distance = vectorLength (b.node (a).position - b.node (other).position);
            if (b.chance (0.3))
                file.mirrored = b.node (a).id;
            return chainRadii (b, { a, other }, distance * b.uniform (0.3, 0.7));
        }
        case VersionOneFamily::offLineBesideFree:
        {
            const auto& axis = b.addRandomAxis (0);
            const auto step = b.integer (-11, 11);
            const auto sideways = b.perpendicular (axis.direction);
            // Straight off the line and inside the tolerance, so the position still belongs to its
            // step but is visibly not on the axis.
            const auto offset = tolerance * b.uniform (0.1, 0.999);
            const auto position = axis.pointAt (Builder::axisPositionOf (step)) + sideways * offset;
            const auto a = b.addChild (0, position, b.uniform (0.1, 1.0), &axis, step);
            // The sibling on the side of the axis line: the child's point lies nearer it than its position.
            const auto tilt = b.chance (0.5) ? 0.0 : b.uniform (-0.5, 0.5);
            // Points back across the axis line, leaning up to about 27 degrees along it. Moving
            // the child from its position to its step's point brings it towards the free sphere,
            // so contact turns into overlap.
            holdWithFree (b, a, normalizedVector (axis.direction * tilt - sideways));
            return true;
        }
        case VersionOneFamily::solvableChain:
        {
            auto& axis = b.addRandomAxis (0);
            // A warp of -1 or 1 would collapse one half of the axis, and the distances below are
            // divided by that half's span.
            axis.warp = std::clamp (axis.warp, -0.6, 0.6);
            const auto length = b.integer (2, 6), stride = b.integer (1, 2);
            const auto first = b.integer (-11, 11 - stride * (length - 1));
            // Pushed apart along the axis from the middle: the copy's points by `spread` per
            // pair, the positions by twice that; the steps' own points stand closest.
            const auto spread = b.logUniform (1e-13, 8e-6 / (length - 1));
            std::vector<size_t> chain;
            std::vector<Vec3> points;
            for (int i = 0; i < length; ++i)
            {
                const auto step = first + i * stride;
                const auto t = Builder::axisPositionOf (step);
                // Centred on the middle of the chain: four children get -1.5, -0.5, 0.5 and 1.5
                // times `spread`. An end child's position moves by twice its share, `spread` *
                // (length - 1), which is at most 8e-6 and so within the tolerance.
                const auto along = spread * (i - (length - 1) / 2.0);
                // Turns a distance into an axis position, using the half the child ends up on. At
                // step 0 the sign of `along` alone decides.
                const auto span = t + along >= 0.0 ? axis.getPositiveSpan() : axis.getNegativeSpan();
                const auto copied = t + along / span;
                chain.push_back (b.addChild (0, axis.pointAt (t + 2 * along / span), 0.5, &axis, step));
                known[b.node (chain.back()).id] = copied;
                points.push_back (axis.pointAt (copied));
            }
            // Measured between the copy's points, not the stored positions, which is why
            // `chainRadii` is not used. The copy's spheres touch, and the positions, standing
            // further apart, leave them clear.
            b.node (chain[0]).radius = vectorLength (points[1] - points[0]) * b.uniform (0.3, 0.7);
            for (size_t i = 1; i < chain.size(); ++i)
                b.node (chain[i]).radius =
                    Builder::radiusTouching (points[i - 1], b.node (chain[i - 1]).radius, points[i]);
            for (const auto i : chain)
                if (!isValidRadius (b.node (i).radius))
                    return false;
            // The end positions lie further out than the copy's points, so in the copy the ends
            // move inwards, away from these spheres.
            if (b.chance (0.7))
                holdWithFree (b, chain.front(), axis.direction * -1.0);
            if (b.chance (0.7))
                holdWithFree (b, chain.back(), axis.direction);
            // Makes `makeVersionOneFile` check the positions in `known` with `reopensWith`.
            file.hasCopy = true;
            return true;
        }
        case VersionOneFamily::solvableCloseAxes:
        {
            const auto& a0 = b.addAxis (0, b.unitVector());
            const auto angle = b.logUniform (1e-3, 0.1);
            const auto sideways = b.perpendicular (a0.direction);
            b.addAxis (0, normalizedVector (a0.direction * std::cos (angle) + sideways * std::sin (angle)));
            // Taken after both axes exist and used for both steps and points, so the two children
            // are computed from the stored axes.
            const auto& first = b.node (0).axes[0];
            const auto& second = b.node (0).axes[1];
            const auto step = b.sign() * b.integer (2, 11);
            auto otherStep = step;
            if (vectorLength (first.pointAt (Builder::axisPositionOf (step)) -
                              second.pointAt (Builder::axisPositionOf (step))) < 0.05)
                otherStep = step - (step > 0 ? 1 : -1);
            const auto copiedA = Builder::axisPositionOf (step) + b.uniform (-1.0, 1.0) * 4e-6 / axisHalfLength;
            const auto copiedB = Builder::axisPositionOf (otherStep) + b.uniform (-1.0, 1.0) * 4e-6 / axisHalfLength;
            const auto pointA = first.pointAt (copiedA), pointB = second.pointAt (copiedB);
            const auto radiusA = vectorLength (pointA - pointB) * b.uniform (0.3, 0.7);
            const auto radiusB = Builder::radiusTouching (pointA, radiusA, pointB);
            // The positions further apart than the copy's points, along the line between them.
            const auto apart = normalizedVector (pointA - pointB) * b.uniform (0.0, 4e-6);
            // The children move opposite ways, so their centres are twice `apart` further from
            // each other than the copy's points. Radii that touch at those points therefore leave
            // the stored positions clear.
            const auto a = b.addChild (0, pointA + apart, radiusA, &first, step);
            const auto other = b.addChild (0, pointB - apart, radiusB, &second, otherStep);
            known[b.node (a).id] = copiedA;
            known[b.node (other).id] = copiedB;
            file.hasCopy = true;
            return isValidRadius (radiusB);
        }
        case VersionOneFamily::solvableMirrorPair:
        {
            auto& axis = b.addAxis (0, b.unitVector());
            axis.warp = b.chance (0.5) ? 0.0 : b.uniform (-0.5, 0.5);
            const auto step = b.integer (1, 8);
            const auto t = Builder::axisPositionOf (step);
            const auto positive = axis.getPositiveSpan(), negative = axis.getNegativeSpan();
            // Both copied further out than their steps; the first's position further still, the
            // mirror on its point, as linking puts it.
            const auto out = b.uniform (0.05, 1.0) * 0.9 * tolerance / (positive + 2 * negative);
            // The copy stays symmetric, at `copied` and -`copied`. The first position lies `out` *
            // (positive + 2 * negative) from its step's point in distance, which is the divisor
            // used for `out`, so it keeps within 0.9 of the tolerance.
            const auto copied = t + out;
            const auto pointA = axis.pointAt (copied), pointB = axis.pointAt (-copied);
            const auto radiusA = vectorLength (pointA - pointB) * b.uniform (0.3, 0.7);
            const auto radiusB = Builder::radiusTouching (pointA, radiusA, pointB);
            const auto a = b.addChild (0, axis.pointAt (copied + 2 * out * negative / positive), radiusA, &axis, step);
            // Left on its step's point, which is nearer the centre than the copy's point by `out`
            // * negative. The first child's extra of twice that makes up for it, so the stored
            // pair still stands further apart than the copied one.
            const auto mirror = b.addChild (0, axis.pointAt (-t), radiusB, &axis, -step);
            known[b.node (a).id] = copied;
            known[b.node (mirror).id] = -copied;
            if (b.chance (0.4))
                holdWithFree (b, a, axis.direction);
            file.mirrored = b.node (a).id;
            file.partner = b.node (mirror).id;
            file.hasCopy = true;
            return isValidRadius (radiusB);
        }
    }
    // Reached only by a value that matches no case, and it counts as a failed attempt.
    return false;
}
} // namespace

// The names are string literals, so the pointer stays valid for the whole run. A value outside the
// list gives an empty string.
const char* familyName (VersionOneFamily family)
{
    switch (family)
    {
        case VersionOneFamily::randomTree:
            return "random trees";
        case VersionOneFamily::nearTouchingPair:
            return "near-touching pairs";
        case VersionOneFamily::touchingChain:
            return "chains of 2-6 touching children";
        case VersionOneFamily::oppositeSteps:
            return "pairs at opposite steps";
        case VersionOneFamily::axisEndsAndBall:
            return "children at the axis ends and the ball's surface";
        case VersionOneFamily::smallAngleAxes:
            return "axes at small angles";
        case VersionOneFamily::offLineBesideFree:
            return "children off their axis line beside a free sibling";
        case VersionOneFamily::solvableChain:
            return "chains held at both ends with a copy";
        case VersionOneFamily::solvableCloseAxes:
            return "pairs on close axes with a copy";
        case VersionOneFamily::solvableMirrorPair:
            return "mirror pairs with a copy";
    }
    return "";
}

// Retries without a limit, so a family has to be able to succeed or this does not return. Failed
// attempts use up random numbers too, which means a repeated run needs the same engine state, not
// just the same family.
VersionOneFile makeVersionOneFile (VersionOneFamily family, std::mt19937_64& random)
{
    for (;;)
    {
        Builder builder (random);
        VersionOneFile file;
        AxisPositions known;
        // `build` has to run first, since `childrenFit` judges the tree it made.
        if (!build (family, builder, file, known) || !builder.childrenFit())
            continue;
        if (file.hasCopy && !builder.reopensWith (known))
            continue;
        file.text = builder.text();
        // The reader has the last word, so a returned file is one that `readText` accepts.
        if (readText (file.text).result.wasOk())
            return file;
    }
}
} // namespace kestrovane::testing
