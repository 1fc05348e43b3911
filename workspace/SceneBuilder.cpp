/*
 * Turns a document and the state of the view into one Scene of triangles and labels. A build
 * starts the emitter, sets the projection, looks up the nodes that are drawn apart, then adds
 * grid, nodes, previews, pivot cross and labels. Nodes are first collected into a list by a stack
 * walk and emitted afterwards, because detail and batching depend on the list as a whole. Shell
 * triangles are cached between builds under two counters: one advances with each build and decides
 * what is evicted, the other advances when the emitter does not keep its blocks and makes the
 * cached ones stale.
 */
#include "workspace/SceneBuilder.h"

#include "workspace/TextFit.h"

#include <algorithm>
#include <cmath>

namespace kestrovane
{
namespace
{
constexpr double thin = 0.65; // pixels: the width of every hairline

// NaN and both infinities give 0, so an infinite input does not saturate to 1. std::clamp alone
// would let NaN through, because its comparisons with NaN are false.
double unit (double f)
{
    return std::isfinite (f) ? std::clamp (f, 0.0, 1.0) : 0.0;
}

juce::Colour at (juce::Colour colour, double alpha)
{
    return colour.withAlpha ((float) unit (alpha));
}

// Scales the alpha the colour already has, where at() replaces it, so a transparent colour stays
// transparent. Only the lower end is limited here; a factor above 1 is passed on.
juce::Colour times (juce::Colour colour, double f)
{
    return colour.withMultipliedAlpha ((float) (std::isfinite (f) ? std::max (0.0, f) : 0.0));
}

juce::Colour toward (juce::Colour colour, juce::Colour target, double proportion)
{
    return colour.interpolatedWith (target, (float) unit (proportion));
}

bool isSelected (const Selection& selection, Selection::Kind kind, const juce::String& id)
{
    return selection.kind == kind && selection.id == id;
}

bool hasContent (const Document::Node* node)
{
    return node != nullptr && !isEmptyWorkspace (*node);
}

// How strongly a node's contents (axes, edges, children) show: they fade in from 7 to 10 px in radius.
template <typename Entry> double contentStrength (const Entry& entry, double s)
{
    const auto e = entry.entered;
    // The workspace is at full strength whatever its size. For other nodes the size fade is
    // blended toward 1 as they are entered: at 8.5 px the fade is 0.5, which gives 0.5 with
    // entered at 0 and 0.75 with entered at 0.5.
    return entry.isWorkspace ? 1.0 : (1.0 - e) * unit ((entry.radius * s - 7.0) / 3.0) + e;
}

// About how many triangles a child's shell takes: its sphere and its one or three rings, before clipping.
template <typename Entry> size_t shellTriangles (const Entry& entry, double s, Detail detail)
{
    const auto pixels = entry.radius * s;
    // Has to follow emitShell, which draws one outline ring and two more for style 1. The four
    // rings of an entered node are not counted.
    const auto rings = entry.node->properties.style == 1 ? 3 : 1;
    return sphereTriangles (pixels, detail) + (size_t) rings * ringTriangles (pixels, detail);
}

const Vec3 xAxis { 1.0, 0.0, 0.0 }, yAxis { 0.0, 1.0, 0.0 }, zAxis { 0.0, 0.0, 1.0 };
} // namespace

std::shared_ptr<Scene> SceneBuilder::build (const Document& document, const SceneInputs& inputs)
{
    auto scene = std::make_shared<Scene>();
    scene->width = inputs.width;
    scene->height = inputs.height;
    scene->backgroundColour = inputs.background;
    scene->accentColour = inputs.accent;
    scene->rendererStatus = inputs.rendererStatus;

    const auto& frame = inputs.frame;
    // Comes before everything else that uses the emitter: the scale, basis, depth shift and the
    // answer whether old blocks are kept are all read after this call.
    emitter.begin (frame.camera, inputs.width, inputs.height, triangleBudget, true);
    // A new picture draws every shell again; the old ones still tell how much storage each takes.
    if (!emitter.blocksKept())
        ++pictureNumber;
    // Advanced before the walk, so that each shell and batch used in this build is stamped with
    // the new number. The loops at the end erase whatever still carries an older one.
    ++buildNumber;
    const auto s = emitter.getScale();
    // Interpolates geometrically between the two levels: 1 at blend 0 and levelScale at blend 1.
    // With levelScale 4 and blend 0.5, k is 2.
    const auto k = std::pow (frame.levelScale, frame.blend);
    // The scale is in pixels per unit, so this maps half the view's width to 1. With a width of
    // 800 and a scale of 40, x = 10 lies 400 px from the middle and gives 10 * 0.1 = 1, the edge.
    scene->projection[0] = (float) (2.0 * s / inputs.width);
    scene->projection[5] = (float) (2.0 * s / inputs.height);
    // With element 14 the depth becomes -(z + depth shift) / (rayOriginDistance * k). Both
    // elements need the same divisor, or the point where z cancels the shift would no longer land
    // on depth 0.
    scene->projection[10] = (float) (-1.0 / (rayOriginDistance * k));
    // Stored z is measured from the emitter's depth anchor; the depth range is about the pivot.
    scene->projection[14] = (float) (-emitter.getDepthShift() / (rayOriginDistance * k));
    scene->projection[15] = 1.0f;

    deepestLevel = 0;
    const auto find = [&] (const juce::String& id) { return id.isNotEmpty() ? document.findNode (id) : nullptr; };
    // Resolved to addresses once per build and before the walk, which compares them with each node
    // it meets. An id that is empty or not found leaves null, which matches no walked node; so
    // does a selection that is not an inflexion.
    marked.selected = inputs.selection.kind == Selection::Kind::inflexion ? find (inputs.selection.id) : nullptr;
    marked.hovered = find (inputs.hoveredInflexionId);
    marked.inner = find (frame.innerId);
    addGrid (inputs);
    walk (document, inputs);
    addToolPreviews (document, inputs);
    addPivotCross (document, inputs);
    addLabels (document, inputs, *scene);

    emitter.finish (*scene);

    // Shells of nodes this build did not walk are not kept for later ones.
    for (auto i = shells.begin(); i != shells.end();)
        i = i->second.build == buildNumber ? std::next (i) : shells.erase (i);
    for (auto i = batches.begin(); i != batches.end();)
        i = i->second.build == buildNumber ? std::next (i) : batches.erase (i);
    return scene;
}

void SceneBuilder::recycle (std::shared_ptr<Scene>&& scene)
{
    emitter.recycle (std::move (scene));
}

void SceneBuilder::addGrid (const SceneInputs& inputs)
{
    if (inputs.transitionRunning || inputs.linkMode != LinkMode::none)
        return;
    const auto& [u, v, n] = inputs.activeSlice;
    const auto moving = inputs.gesture == Gesture::moveAlongAxis || inputs.gesture == Gesture::moveInSlice;
    // The full grid shows only once a move drag has really moved and the view is not being
    // resized. When this fails, the branch below can still draw the plain ring.
    if (!inputs.resizing && inputs.dragged && inputs.movedDuringDrag && moving)
    {
        emitter.addRing ({}, u, v, workspaceRadius, at (inputs.text, 0.13), thin);
        for (int i = -11; i <= 11; ++i)
        {
            // Half the length of the chord at distance i from the centre, so that each grid line
            // ends on the ring. It needs workspaceRadius to be at least 11, the largest distance
            // used, or the root would be taken of a negative number.
            const auto c = std::sqrt (workspaceRadius * workspaceRadius - i * i);
            const auto colour = at (inputs.text, i == 0 ? 0.16 : 0.065);
            emitter.addLine (u * i + v * c, u * i - v * c, colour, thin);
            emitter.addLine (v * i + u * c, v * i - u * c, colour, thin);
        }
    }
    else if (inputs.gesture == Gesture::turnAxis || inputs.tool == Tool::axis)
    {
        emitter.addRing ({}, u, v, workspaceRadius, at (inputs.accent, 0.22), thin);
    }
}

void SceneBuilder::walk (const Document& document, const SceneInputs& inputs)
{
    // Reset ahead of the early return, so that the getters do not report the previous build when
    // there is nothing to walk.
    childDetail = Detail::reduced;
    leftOut = false;
    // The walked workspace may be gone (a stale id during a document swap): then there is nothing to walk.
    const auto* outer = document.findNode (inputs.frame.outerId);
    if (outer == nullptr)
        return;

    // First what is to be drawn, in drawing order, so that the detail can be chosen for all of it.
    walked.clear();
    stack.clear();
    // The outer workspace counts as fully entered and fades out as the blend rises: at blend 0.25
    // its opacity is 0.75, and its ordinary children inherit that. pushChildren gives the inner
    // node opacity 1 and lets its entered value rise instead.
    stack.push_back ({ outer, {}, workspaceRadius, 1.0 - inputs.frame.blend, 1.0, true, 0 });
    while (!stack.empty())
    {
        // A copy, not a reference: pop_back destroys the element, and pushChildren appends to this
        // same vector while it still reads the entry.
        const auto entry = stack.back();
        stack.pop_back();
        deepestLevel = std::max (deepestLevel, entry.level);
        walked.push_back (entry);
        pushChildren (document, inputs, entry);
    }

    // Children never take the reserve; the priority ones may.
    const auto full = emitter.getBudget();
    // The test keeps the unsigned subtraction from wrapping. A budget of 250,000 leaves children
    // 150,000; one of 80,000 leaves them 0.
    const auto childBudget = full > sceneReservedTriangles ? full - sceneReservedTriangles : 0;
    auto planned = false;
    for (size_t i = 0; i < walked.size();)
    {
        const auto& entry = walked[i];
        const auto priority = isPriority (entry);
        if (!planned && !priority)
        {
            // Planned once, at the first child that has no priority, when the workspace and any
            // other priority entries ahead of it have already been counted. With a child budget of
            // 150,000 and 30,000 triangles emitted, the room is 120,000.
            childDetail = planChildDetail (
                childBudget > emitter.getTriangleCount() ? childBudget - emitter.getTriangleCount() : 0);
            planned = true;
        }
        // Set anew for each entry, because priority nodes and ordinary children can alternate in
        // the list. emitBatch and shellKey rely on the detail set here.
        emitter.setDetail (priority ? Detail::full : childDetail);
        emitter.setBudget (priority ? full : childBudget);
        if (!priority && showsOnlyItsShell (entry))
        {
            // Siblings walked one after the other, in one slot of their parent's list: one block.
            auto end = i + 1;
            // Slots are fixed ranges of child indices: 0 to 63, 64 to 127 and so on. The index
            // counts children that were culled too, so one going off screen does not shift the
            // members of other slots. Nodes that show only a shell push no children, so such
            // siblings can stand next to each other in the list.
            const auto slot = entry.index / shellBatchSize;
            while (end < walked.size() && walked[end].parent == entry.parent &&
                   walked[end].index / shellBatchSize == slot && !isPriority (walked[end]) &&
                   showsOnlyItsShell (walked[end]))
                ++end;
            emitBatch (inputs, i, end);
            leftOut = leftOut || emitter.reachedBudget();
            i = end;
            continue;
        }
        walkEntry (document, inputs, entry);
        leftOut = leftOut || (!priority && emitter.reachedBudget());
        ++i;
    }
    // Restored for what is drawn after the walk: the tool previews and the pivot cross may use
    // triangles that children had to leave.
    emitter.setDetail (Detail::full);
    emitter.setBudget (full);
}

// Priority entries get full detail, may use the reserve and never join a batch. The inner node is
// also compared by address because its entered value is still 0 at blend 0.
bool SceneBuilder::isPriority (const WalkFrame& entry) const
{
    const auto* node = entry.node;
    return entry.isWorkspace || entry.entered > 0.0 || node == marked.inner || node == marked.selected ||
           node == marked.hovered;
}

// Uses the same strength test as walkEntry and pushChildren. When it holds, which with entered at
// 0 means a radius of 7 px or less, the node draws no axes or edges and has no children walked, so
// a batch of shells shows it completely.
bool SceneBuilder::showsOnlyItsShell (const WalkFrame& entry) const
{
    return !entry.isWorkspace && entry.entered <= 0.0 && !(contentStrength (entry, emitter.getScale()) > 0.0);
}

Detail SceneBuilder::planChildDetail (size_t room) const
{
    // Upper bounds of the shells alone; axes and edges inside children are few beside them.
    const auto s = emitter.getScale();
    for (const auto detail : { Detail::reduced, Detail::coarse })
    {
        size_t estimate = 0;
        for (const auto& entry : walked)
            if (!isPriority (entry))
                estimate += shellTriangles (entry, s, detail);
        if (estimate <= room)
            return detail;
    }
    // Returned even when the coarse estimate does not fit either. The budget set in walk then cuts
    // the children short, and leftOut records it.
    return Detail::coarse;
}

SceneBuilder::ShellKey SceneBuilder::shellKey (const SceneInputs& inputs, const WalkFrame& entry) const
{
    const auto& node = *entry.node;
    // Decided here and stored in the key, so that a change of tool or link mode that turns the
    // hover highlight on or off also changes the key and has the shell drawn again.
    const auto hoverHighlights =
        inputs.linkMode == LinkMode::linkChiralMirror ||
        (inputs.linkMode == LinkMode::none && (inputs.tool == Tool::interact || inputs.tool == Tool::stylePainter));
    // A value that emitShell reads but that is absent here would leave an outdated block in use
    // after it changed. The initializers must keep the order of ShellKey's fields. The highlight
    // is included for every node, so a change of it also redraws shells that are not selected.
    return { entry.centre,
             entry.radius,
             entry.opacity,
             entry.entered,
             inputs.frame.highlight,
             node.properties.colour,
             inputs.text,
             inputs.accent,
             node.properties.style,
             emitter.getDetail(),
             entry.isWorkspace,
             &node == marked.selected,
             &node == marked.hovered && hoverHighlights };
}

void SceneBuilder::emitBatch (const SceneInputs& inputs, size_t first, size_t end)
{
    batchKeys.clear();
    for (auto i = first; i < end; ++i)
        batchKeys.emplace_back (walked[i].node, shellKey (inputs, walked[i]));
    // The walk takes children from the end of the stack, so the first member is the one with the
    // highest index in the run. If that member drops out, the batch gets a new id and the old
    // record is erased at the end of the build.
    auto& cached = batches[{ walked[first].parent, walked[first].index }];
    cached.build = buildNumber;
    // The members must match in number, order and key. When addBlock refuses the block, control
    // falls through and the batch is drawn again.
    if (cached.block != nullptr && cached.picture == pictureNumber && cached.members == batchKeys &&
        emitter.addBlock (cached.block))
        return;

    const auto s = emitter.getScale();
    size_t expected = 0;
    for (auto i = first; i < end; ++i)
        expected += shellTriangles (walked[i], s, emitter.getDetail());
    // The old block is handed over, which leaves cached.block null until endBlock supplies the new
    // one.
    emitter.beginBlock (std::move (cached.block), expected);
    for (auto i = first; i < end; ++i)
        emitShell (inputs, walked[i], batchKeys[i - first].second);
    cached.block = emitter.endBlock();
    // Only after the loop that reads batchKeys. Swapping lets both vectors keep their storage; the
    // old members left in batchKeys are cleared by the next call.
    cached.members.swap (batchKeys);
    cached.picture = pictureNumber;
    if (emitter.reachedBudget())
        cached.block.reset(); // cut short: not what the children look like
}

// Draws two looks that cross over as a node is entered: three plane rings and a silhouette
// weighted by e, and the closed shell weighted by 1 - e. At a value in between both are drawn; the
// workspace never gets the closed shell.
void SceneBuilder::emitShell (const SceneInputs& inputs, const WalkFrame& entry, const ShellKey& key)
{
    const auto& basis = emitter.getBasis();
    const auto s = emitter.getScale();
    const auto R = entry.radius, a = entry.opacity, e = entry.entered;
    const auto& C = entry.centre;
    const auto highlight = key.highlight;
    const auto nodeColour = key.colour;

    if (e > 0.0 && a > 0.0)
    {
        const auto ring = toward (inputs.text, nodeColour, 0.55);
        const auto planeColour = at (ring, a * e * 0.13);
        emitter.addRing (C, xAxis, yAxis, R, planeColour, thin);
        emitter.addRing (C, xAxis, zAxis, R, planeColour, thin);
        emitter.addRing (C, yAxis, zAxis, R, planeColour, thin);
        auto silhouette = at (ring, 0.28);
        if (key.selected)
            silhouette = toward (silhouette, at (inputs.accent, 0.65), highlight);
        emitter.addRing (C, basis.right, basis.up, R, times (silhouette, a * e), thin);
    }

    if (!entry.isWorkspace && e < 1.0 && a > 0.0 && R * s > 0.6)
    {
        // Fades tiny shells in between 0.6 and 1.2 px instead of letting them pop up. At 0.9 px t
        // is 0.5, so with e = 0.25 and a = 0.8 the factor f is 0.75 * 0.8 * 0.5 = 0.3.
        const auto t = unit ((R * s - 0.6) / 0.6);
        const auto f = (1.0 - e) * a * t;
        // The style indexes the two three-element tables below, so a value such as 7 is taken as
        // 2. Clamping never turns another value into 1, so the ring count in shellTriangles still
        // agrees.
        const auto style = std::clamp (key.style, 0, 2);
        static constexpr double strength[] = { 0.24, 0.12, 0.3 };
        static constexpr float material[] = { Material::soapFilm, Material::solid, Material::glowShell };
        emitter.addSphere (C, R, times (nodeColour, f * strength[style]), material[style]);

        // Selection wins over hover. Only a selected ring also grows wider, from 0.65 to 1.2 px at
        // full highlight.
        auto shellRing = times (nodeColour, 0.32);
        if (key.selected)
            shellRing = toward (shellRing, at (inputs.accent, 0.95), highlight);
        else if (key.hovered)
            shellRing = toward (shellRing, at (inputs.accent, 0.6), highlight);
        emitter.addRing (C, basis.right, basis.up, R, times (shellRing, f),
                         key.selected ? highlight * 0.55 + thin : thin);
        if (style == 1)
        {
            emitter.addRing (C, xAxis, yAxis, R, times (nodeColour, f * 0.2), thin);
            emitter.addRing (C, xAxis, zAxis, R, times (nodeColour, f * 0.2), thin);
        }
    }
}

void SceneBuilder::walkEntry (const Document& document, const SceneInputs& inputs, const WalkFrame& entry)
{
    const auto& node = *entry.node;
    const auto s = emitter.getScale();
    const auto R = entry.radius, a = entry.opacity, e = entry.entered;
    const auto& C = entry.centre;
    const auto highlight = inputs.frame.highlight;
    const auto key = shellKey (inputs, entry);
    // While the picture stays, a shell that shows the same as before is added again as it was drawn.
    auto& cached = shells[&node];
    // Stamped even when the cached block is reused, or the record would be erased at the end of
    // the build. Only the shell is cached: axes and edges are emitted each time, as their own
    // selection and hover are not part of the key.
    cached.build = buildNumber;
    if (cached.block == nullptr || cached.picture != pictureNumber || !(cached.key == key) ||
        !emitter.addBlock (cached.block))
    {
        emitter.beginBlock (std::move (cached.block),
                            entry.isWorkspace ? 0 : shellTriangles (entry, s, emitter.getDetail()));
        emitShell (inputs, entry, key);
        cached.block = emitter.endBlock();
        cached.key = key;
        cached.picture = pictureNumber;
        if (emitter.reachedBudget())
            cached.block.reset(); // cut short: not what the node looks like
    }

    const auto content = contentStrength (entry, s);
    if (!(content > 0.0))
        return;
    // Limits hover effects to the walked workspace outside a transition. Selected axes and edges
    // are highlighted in nested nodes as well.
    const auto interactive = entry.isWorkspace && !inputs.transitionRunning;

    if (a > 0.0)
    {
        for (const auto& axis : node.axes)
        {
            auto colour = times (axis.properties.colour, 0.28 + 0.27 * e);
            const auto selected = isSelected (inputs.selection, Selection::Kind::axis, axis.id);
            const auto hovered = (inputs.linkMode == LinkMode::linkAxis || inputs.tool == Tool::stylePainter) &&
                                 inputs.hoveredAxisId == axis.id;
            const auto ghostOnAxis = inputs.linkMode == LinkMode::none && inputs.tool == Tool::inflexion &&
                                     inputs.hoverGhost.valid && inputs.hoverGhost.axisId == axis.id;
            if (selected || (interactive && (hovered || ghostOnAxis)))
                colour = toward (colour, at (inputs.accent, 0.9), highlight);
            emitter.addAxis (C, axis.direction, R, times (colour, content * a), selected ? highlight : 0.0,
                             axis.properties.style, axis.gamut, axis.warp, axis.bias);
        }

        for (const auto& edge : node.edges)
        {
            const auto* from = document.findNode (edge.from);
            const auto* to = document.findNode (edge.to);
            if (from == nullptr || to == nullptr)
                continue;
            // Positions inside a node are stated for a radius of workspaceRadius and are scaled to
            // the radius it has here. In a node of half that radius, an end at (4, 0, 0) lies 2
            // units from its centre. pushChildren places children by the same rule, so edges meet
            // them.
            const auto start = C + from->position * (R / workspaceRadius);
            const auto end = C + to->position * (R / workspaceRadius);
            auto colour = times (edge.properties.colour, 0.28 + 0.27 * e);
            const auto selected = isSelected (inputs.selection, Selection::Kind::edge, edge.id);
            if (selected || (interactive && inputs.linkMode == LinkMode::none && inputs.hoveredEdgeId == edge.id))
                colour = toward (colour, at (inputs.accent, 0.9), highlight);
            const auto c2 = times (colour, content * a);
            const auto width = thin + 0.55 * (selected ? highlight : 0.0);
            switch (edge.properties.style)
            {
                case 2:
                    emitter.addGlowLine (start, end, times (c2, 0.5), 6.0);
                    emitter.addGlowLine (start, end, c2, width);
                    break;
                case 1:
                    // Each of the 24 steps draws the first 60 percent of its length and leaves the
                    // rest open. The last dash stops at 23.6 / 24 of the way, just short of the
                    // end.
                    for (int i = 0; i < 24; ++i)
                        emitter.addLine (start + (end - start) * (i / 24.0), start + (end - start) * ((i + 0.6) / 24.0),
                                         c2, width);
                    break;
                default:
                    emitter.addLine (start, end, c2, width);
                    break;
            }
        }
    }
}

void SceneBuilder::pushChildren (const Document& document, const SceneInputs& inputs, const WalkFrame& entry)
{
    const auto s = emitter.getScale();
    const auto content = contentStrength (entry, s);
    if (!(content > 0.0))
        return;

    const auto& frame = inputs.frame;
    const auto R = entry.radius;
    const auto& C = entry.centre;
    const Projection projection (frame.camera, inputs.width, inputs.height);
    // Fades multiply down the levels: a parent at 8.5 px with opacity 0.8 and entered at 0 gives
    // its children 0.4.
    const auto childOpacity = content * entry.opacity;
    const auto& children = childNodes->of (document, *entry.node);
    for (std::uint32_t index = 0; index < children.size(); ++index)
    {
        const auto* child = children[index];
        const auto centre = C + child->position * (R / workspaceRadius);
        const auto radius = child->radius * R / workspaceRadius;
        if (!isFiniteVector (centre) || !std::isfinite (radius))
            continue;

        // Taken ahead of the size, opacity and screen tests, so the inner node stays in the list
        // throughout the blend, even when the outer workspace has faded to 0. This applies only to
        // a direct child of the walked workspace.
        if (entry.isWorkspace && child == marked.inner)
        {
            stack.push_back ({ child, centre, radius, 1.0, frame.blend, false, entry.level + 1, entry.node, index });
            continue;
        }
        const auto d = radius * s;
        // Written as a negated comparison so that a NaN size is rejected too. A child skipped here
        // takes everything below it out of the walk.
        if (entry.level >= maxWalkDepth || childOpacity < invisibleOpacity || !(d >= 0.6))
            continue;
        const auto p = projection.toScreen (centre);
        // Tests the square around the child's circle with a margin of 2 px. A centre at x = -10 is
        // kept with a radius of 9 px, since -1 >= -2, and dropped with one of 7 px.
        if (p.x + d >= -2.0 && p.y + d >= -2.0 && p.x - d <= inputs.width + 2.0 && p.y - d <= inputs.height + 2.0)
            stack.push_back ({ child, centre, radius, childOpacity, 0.0, false, entry.level + 1, entry.node, index });
    }
}

void SceneBuilder::addToolPreviews (const Document& document, const SceneInputs& inputs)
{
    const auto navigating =
        inputs.gesture == Gesture::orbit || inputs.gesture == Gesture::pan || inputs.gesture == Gesture::zoom;
    if (inputs.transitionRunning || !inputs.mouseInside || inputs.linkMode != LinkMode::none || navigating)
        return;

    const auto live = cameraBasis (inputs.liveCamera.yaw, inputs.liveCamera.pitch);
    if (inputs.tool == Tool::inflexion && inputs.hoverGhost.valid)
    {
        emitter.addSphere (inputs.hoverGhost.point, defaultInflexionRadius, at (inputs.accent, 0.18), Material::solid);
        emitter.addRing (inputs.hoverGhost.point, live.right, live.up, defaultInflexionRadius, at (inputs.accent, 0.8),
                         1.0);
    }
    else if (inputs.tool == Tool::axis && inputs.axisAimValid)
    {
        emitter.addAxis ({}, inputs.axisAim, workspaceRadius, at (inputs.accent, 0.85), 1.0, 0, 1.0, 0.0, 0.0);
    }
    else if (inputs.tool == Tool::edge && inputs.edgeStartId.isNotEmpty())
    {
        const auto* start = document.findNode (inputs.edgeStartId);
        if (start == nullptr)
            return;
        const auto* hovered =
            inputs.hoveredInflexionId.isNotEmpty() ? document.findNode (inputs.hoveredInflexionId) : nullptr;
        // The end snaps to a hovered node first, then follows the ghost point. With neither, it is
        // the start itself, and the line has no length.
        const auto target = hovered != nullptr        ? hovered->position
                            : inputs.hoverGhost.valid ? inputs.hoverGhost.point
                                                      : start->position;
        emitter.addLine (start->position, target, at (inputs.accent, 0.85), 1.0);
        emitter.addRing (start->position, live.right, live.up, 0.225, at (inputs.accent, 0.9), 1.0);
        if (hovered != nullptr)
            emitter.addRing (hovered->position, live.right, live.up, hovered->radius, at (inputs.accent, 0.7), 1.0);
    }
}

void SceneBuilder::addPivotCross (const Document& document, const SceneInputs& inputs)
{
    const auto& frame = inputs.frame;
    const auto full = [&] (const juce::String& id) {
        return id.isNotEmpty() && hasContent (document.findNode (id)) ? 1.0 : 0.0;
    };
    // Weights each level by its share of the blend. If only the inner node has content, blend 0.25
    // gives a strength of 0.25 and an alpha of about 0.14. A missing node counts as empty.
    const auto strength = (1.0 - frame.blend) * full (frame.outerId) + frame.blend * full (frame.innerId);
    if (!(strength > 0.0))
        return;
    const auto& basis = emitter.getBasis();
    // Dividing by the scale keeps each arm 3 px long at any zoom.
    const auto reach = 3.0 / emitter.getScale();
    const auto& pivot = frame.camera.pivot;
    const auto colour = at (inputs.accent, strength * 0.55);
    emitter.addLine (pivot - basis.right * reach, pivot + basis.right * reach, colour, thin);
    emitter.addLine (pivot - basis.up * reach, pivot + basis.up * reach, colour, thin);
}

void SceneBuilder::addLabels (const Document& document, const SceneInputs& inputs, Scene& scene) const
{
    if (inputs.transitionRunning || !(inputs.edgeLabels || inputs.axisLabels))
        return;
    const auto* workspace = document.findNode (document.workspaceId);
    if (workspace == nullptr)
        return;

    const Projection projection (inputs.liveCamera, inputs.width, inputs.height);
    const auto along = [] (juce::Point<double> from, juce::Point<double> to) {
        const auto d = to - from;
        const auto length = std::hypot (d.x, d.y);
        // Points that nearly coincide on screen, such as the ends of an axis seen head-on, get a
        // fixed direction instead of a division by a length near zero.
        return length <= 1e-6 ? juce::Point<double> (1.0, 0.0) : d / length;
    };
    const auto label = [&] (const juce::String& text, juce::Point<double> point, juce::Colour colour, bool tip) {
        // Painted every frame: a name of any length costs only its shown part.
        scene.labels.push_back ({ displayText (text), (float) point.x, (float) point.y, colour, tip });
    };

    if (inputs.axisLabels)
        for (const auto& axis : workspace->axes)
        {
            // The ends as the glyph draws them (reach of the node's radius), so that the tip labels sit
            // beyond the arrow heads at every zoom.
            const auto g = unit (axis.gamut) * workspaceRadius;
            // A negative warp shortens the positive half, and a positive warp the negative half.
            // With gamut 0.5 and warp -0.4 the positive end lies at 0.3 of the radius and the
            // negative end at 0.5.
            const auto positiveEnd = axis.direction * ((1.0 + std::min (0.0, axis.warp)) * g);
            const auto negativeEnd = axis.direction * (-(1.0 - std::max (0.0, axis.warp)) * g);
            const auto n = projection.toScreen (negativeEnd), p = projection.toScreen (positiveEnd);
            const auto d = p - n;
            const auto u = along (n, p);
            const auto colour = toward (axis.properties.colour, inputs.text, 0.35);
            const auto& name = axis.properties.name;
            // Placed 62 percent of the way to the positive end, away from the middle of the axis,
            // and moved 12 px sideways along the normal (-u.y, u.x) to clear the line.
            label (name.isEmpty() ? juce::String ("Axis") : name, n + d * 0.62 + juce::Point<double> (-u.y, u.x) * 12.0,
                   colour, false);
            label (axis.positiveLabel.isEmpty() ? juce::String ("+") : axis.positiveLabel, p + u * 12.0, colour, true);
            label (axis.negativeLabel.isEmpty() ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"))
                                                : axis.negativeLabel,
                   n - u * 12.0, colour, true);
        }

    if (inputs.edgeLabels)
        for (const auto& edge : workspace->edges)
        {
            const auto* from = document.findNode (edge.from);
            const auto* to = document.findNode (edge.to);
            if (from == nullptr || to == nullptr)
                continue;
            const auto a = projection.toScreen (from->position), b = projection.toScreen (to->position);
            const auto u = along (a, b);
            const auto& name = edge.properties.name;
            // Sits at the middle of the edge, 10 px to its side: ends at (100, 50) and (300, 50)
            // put the label at (200, 60).
            label (name.isEmpty() ? juce::String ("Edge") : name,
                   a + (b - a) * 0.5 + juce::Point<double> (-u.y, u.x) * 10.0,
                   toward (edge.properties.colour, inputs.text, 0.35), false);
        }
}
} // namespace kestrovane
