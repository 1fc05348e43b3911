/*
 * Turns a document's nodes, from a chosen root down, into JSON, either as a tree of juce::var
 * values or as text written straight through a JsonWriter. Both routes take their nodes from one
 * pre-order walk, which also settles the axis position to write for each node, and both put the
 * same fields in the same order, so a change to a field has to be made in both. The text route can
 * share the nodes between a few threads and gives back pieces that make a document only when
 * joined in order. The walked records point into the document state, which must stay alive and
 * unchanged until the writing ends. A saved view is written as given; checking it against the
 * nodes is a separate call.
 */
#include "document/DocumentWriter.h"

#include "document/AxisLookup.h"
#include "document/DocumentFileAccess.h"
#include "document/DocumentKeys.h"
#include "document/IdTable.h"
#include "document/Json.h"
#include "document/ReopeningAxisPositions.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kestrovane
{
namespace
{
// The camera bounds of a saved view. The pan bound keeps pan times the largest view scale
// (e^24 zoom on a 2147483647-pixel view) within the float range.
constexpr double maxYaw = 3.141592653589793;
// This is 0.002 radians short of a quarter turn, so a view looking straight along the vertical is
// out of bounds.
constexpr double maxPitch = 1.5687963267948966;
// The zoom bounds are e^-4 here and e^24 below.
constexpr double minZoom = 0.01831563888873418;
constexpr double maxZoom = 26489122129.84347;
constexpr double maxPan = 8.157189695429091e19;

// Fills exactly eight digits with no terminator, so callers must pass the length along with the
// array. Alpha comes first: the ARGB value 0xff102030 gives "ff102030".
void writeColourDigits (juce::Colour colour, char (&digits)[8])
{
    static constexpr char hex[] = "0123456789abcdef";
    auto argb = colour.getARGB();
    // Works from the last digit back, because the lowest four bits are taken first and then
    // shifted out. Small values keep their leading zeros this way.
    for (int i = 7; i >= 0; --i, argb >>= 4)
        digits[i] = hex[argb & 15];
}

juce::String colourText (juce::Colour colour)
{
    char digits[8];
    writeColourDigits (colour, digits);
    return juce::String (digits, 8);
}

juce::var axisToVar (const Document::Axis& axis)
{
    const auto& k = documentKeys();
    auto* object = new juce::DynamicObject();
    // The var takes a counted reference to the new object before any property is set, so the
    // object has an owner from here on and is freed with the last var that refers to it. The other
    // functions that build objects do the same.
    juce::var result (object);
    object->setProperty (k.id, axis.id);
    object->setProperty (k.direction, vector3ToVar (axis.direction));
    object->setProperty (k.gamut, axis.gamut);
    object->setProperty (k.warp, axis.warp);
    object->setProperty (k.bias, axis.bias);
    object->setProperty (k.radiusLabel, axis.radiusLabel);
    object->setProperty (k.positiveLabel, axis.positiveLabel);
    object->setProperty (k.negativeLabel, axis.negativeLabel);
    object->setProperty (k.usePercentage, axis.usePercentage);
    object->setProperty (k.properties, propertiesToVar (axis.properties));
    return result;
}

juce::var edgeToVar (const Document::Edge& edge)
{
    const auto& k = documentKeys();
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.id, edge.id);
    object->setProperty (k.from, edge.from);
    object->setProperty (k.to, edge.to);
    object->setProperty (k.properties, propertiesToVar (edge.properties));
    return result;
}

// The saved root is written as a root whatever its place in the document.
juce::var nodeToVar (const Document::Node& node, bool asRoot, double axisPosition)
{
    const auto& k = documentKeys();
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.id, node.id);
    // With asRoot set, the parent, position, axis id, axis position and mirror id are all cleared,
    // since they relate the node to something outside the saved subtree. The radius, properties,
    // axes, edges and children are kept.
    object->setProperty (k.parent, asRoot ? juce::String() : node.parent);
    object->setProperty (k.position, vector3ToVar (asRoot ? Vec3 {} : node.position));
    object->setProperty (k.radius, node.radius);
    object->setProperty (k.axisId, asRoot ? juce::String() : node.axisId);
    object->setProperty (k.axisPosition, asRoot ? 0.0 : axisPosition);
    object->setProperty (k.chiralMirrorId, asRoot ? juce::String() : node.chiralMirrorId);
    object->setProperty (k.properties, propertiesToVar (node.properties));

    juce::Array<juce::var> axes, edges, children;
    for (const auto& axis : node.axes)
        axes.add (axisToVar (axis));
    for (const auto& edge : node.edges)
        edges.add (edgeToVar (edge));
    for (const auto& child : node.children)
        children.add (child);
    // The arrays are moved because they are not used again; passing them as they are would copy
    // the elements.
    object->setProperty (k.axes, std::move (axes));
    object->setProperty (k.edges, std::move (edges));
    object->setProperty (k.children, std::move (children));
    return result;
}

void writeProperties (JsonWriter& writer, const Document::Properties& properties)
{
    const auto& k = documentKeys();
    writer.beginObject();
    writer.string (k.name, properties.name);
    writer.string (k.description, properties.description);
    writer.name (k.colour);
    char colour[8];
    writeColourDigits (properties.colour, colour);
    // The digits have no terminator, so their length goes with them.
    writer.plainString ({ colour, sizeof (colour) });
    writer.integer (k.style, properties.style);
    writer.endObject();
}

// The list form serves both the three numbers of a Vec3 and the two of a pan, so the array's
// length is that of the list.
void writeVector (JsonWriter& writer, std::initializer_list<double> values)
{
    writer.beginArray();
    for (const auto value : values)
        writer.number (value);
    writer.endArray();
}

void writeVector (JsonWriter& writer, const Vec3& vector)
{
    writeVector (writer, { vector.x, vector.y, vector.z });
}

void writeAxis (JsonWriter& writer, const Document::Axis& axis)
{
    const auto& k = documentKeys();
    writer.beginObject();
    writer.string (k.id, axis.id);
    writer.name (k.direction);
    writeVector (writer, axis.direction);
    writer.number (k.gamut, axis.gamut);
    writer.number (k.warp, axis.warp);
    writer.number (k.bias, axis.bias);
    writer.string (k.radiusLabel, axis.radiusLabel);
    writer.string (k.positiveLabel, axis.positiveLabel);
    writer.string (k.negativeLabel, axis.negativeLabel);
    writer.boolean (k.usePercentage, axis.usePercentage);
    writer.name (k.properties);
    writeProperties (writer, axis.properties);
    writer.endObject();
}

void writeEdge (JsonWriter& writer, const Document::Edge& edge)
{
    const auto& k = documentKeys();
    writer.beginObject();
    writer.string (k.id, edge.id);
    writer.string (k.from, edge.from);
    writer.string (k.to, edge.to);
    writer.name (k.properties);
    writeProperties (writer, edge.properties);
    writer.endObject();
}

// In the order and with the values of nodeToVar.
void writeNode (JsonWriter& writer, const Document::Node& node, bool asRoot, double axisPosition)
{
    const auto& k = documentKeys();
    // A named string lets the conditionals below yield a reference to either operand. With a
    // temporary in its place, each would make a new juce::String for every node.
    const juce::String none;
    writer.beginObject();
    writer.string (k.id, node.id);
    writer.string (k.parent, asRoot ? none : node.parent);
    writer.name (k.position);
    writeVector (writer, asRoot ? Vec3 {} : node.position);
    writer.number (k.radius, node.radius);
    writer.string (k.axisId, asRoot ? none : node.axisId);
    writer.number (k.axisPosition, asRoot ? 0.0 : axisPosition);
    writer.string (k.chiralMirrorId, asRoot ? none : node.chiralMirrorId);
    writer.name (k.properties);
    writeProperties (writer, node.properties);
    writer.name (k.axes);
    writer.beginArray();
    for (const auto& axis : node.axes)
        writeAxis (writer, axis);
    writer.endArray();
    writer.name (k.edges);
    writer.beginArray();
    for (const auto& edge : node.edges)
        writeEdge (writer, edge);
    writer.endArray();
    writer.name (k.children);
    writer.beginArray();
    for (const auto& child : node.children)
        writer.string (child);
    writer.endArray();
    writer.endObject();
}

void writeView (JsonWriter& writer, const DocumentView& view)
{
    const auto& k = documentKeys();
    writer.beginObject();
    writer.name (k.selection);
    writer.beginObject();
    writer.string (k.kind, selectionKindName (view.selection.kind));
    writer.string (k.id, view.selection.id);
    writer.endObject();
    writer.string (k.workspace, view.workspace);
    writer.number (k.yaw, view.yaw);
    writer.number (k.pitch, view.pitch);
    writer.number (k.zoom, view.zoom);
    writer.name (k.pivot);
    writeVector (writer, view.pivot);
    writer.name (k.pan);
    writeVector (writer, { view.pan.x, view.pan.y });
    writer.string (k.anchor, view.anchor);
    writer.endObject();
}

// Visits the node `rootId` and its subtree depth first in pre-order, children in list order, each
// with its parent (null for `rootId`). The children are found by hashing their ids' bytes: a
// search of the map, or of any sorted array of the ids, misses the cache at every step, which for
// a large document costs more than writing it.
template <typename Visit> void walkSubtree (const Document::State& state, const juce::String& rootId, Visit&& visit)
{
    const auto bytesOf = [] (const juce::String& id) {
        return std::string_view (id.toRawUTF8(), std::strlen (id.toRawUTF8()));
    };
    // The table's keys are views of the bytes inside the nodes' own id strings, and byNumber holds
    // the nodes' addresses, so the state must not change during the walk.
    IdTable ids (state.nodes.size());
    std::vector<const Document::Node*> byNumber;
    byNumber.reserve (state.nodes.size());
    // A node is added to byNumber only when its id is newly inserted, which keeps the two in step:
    // the number the table gives for an id is the index of its node here.
    for (const auto& node : state.nodes)
        if (ids.insert (bytesOf (node.id)))
            byNumber.push_back (&node);
    const auto find = [&] (const juce::String& id) -> const Document::Node* {
        const auto index = ids.indexOf (bytesOf (id));
        return index == IdTable::none ? nullptr : byNumber[index];
    };

    // An explicit stack keeps the depth of the document from using up the call stack. An unknown
    // rootId starts it with a null node, and then nothing is visited.
    std::vector<std::pair<const Document::Node*, const Document::Node*>> stack { { find (rootId), nullptr } };
    while (!stack.empty())
    {
        // The pair is copied, not referred to, because the pop ends the life of the stack's own
        // element.
        const auto [node, parent] = stack.back();
        stack.pop_back();
        jassert (node != nullptr); // every child id names a node in a valid document
        if (node == nullptr)
            continue;
        // Nodes already visited are not remembered, so the walk relies on the child lists forming
        // a tree.
        visit (*node, parent);
        // Children are pushed last to first so that they come off in list order. For children a
        // and b, b is pushed before a; then a and everything below it are visited before b.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back ({ find (*child), node });
    }
}

// Whether the child is free, or exactly on the point of its axis position on an axis of the parent.
bool isOnItsAxisPoint (const Document::Node& parent, const Document::Node& child, AxisLookup& axes)
{
    if (child.axisId.isEmpty())
        return true;
    // An axis id that the parent does not have counts as on its point, since there is no axis to
    // measure against.
    const auto* axis = axes.find (parent, child.axisId);
    // The comparison is exact, with no tolerance: a difference in the last bit of one coordinate
    // makes the child off its point.
    return axis == nullptr || axis->pointAt (child.axisPosition) == child.position;
}

// The subtree in the order of walkSubtree with the nodes' own axis positions, and the parents of
// children off their axis points (read from a version 1 file), in the order met.
WrittenNodes nodesAsHeld (const Document::State& state, const juce::String& rootId, AxisLookup& axes,
                          std::vector<const Document::Node*>& offPointParents)
{
    WrittenNodes written;
    std::unordered_set<const Document::Node*> met;
    walkSubtree (state, rootId, [&] (const Document::Node& node, const Document::Node* parent) {
        written.nodes.push_back ({ &node, node.axisPosition });
        // The insert stands last in the condition, so a parent is recorded only once a child is
        // found off its point, and only the first such child adds it to the list.
        if (parent != nullptr && !isOnItsAxisPoint (*parent, node, axes) && met.insert (parent).second)
            offPointParents.push_back (parent);
    });
    // This tells how the document holds its children. It stays true after nodesToWrite has put
    // other axis positions in the records.
    written.offPoint = !offPointParents.empty();
    return written;
}

// What the text writers that have no way to fail write: where no axis positions make the copy
// reopen, the children's own.
WrittenNodes nodesOrAsHeld (const Document::State& state, const juce::String& rootId)
{
    // An empty result means that some parent got no usable axis positions. The walk is then
    // repeated below, because the records of the failed attempt are gone.
    if (auto nodes = nodesToWrite (state, rootId))
        return std::move (*nodes);
    AxisLookup axes;
    std::vector<const Document::Node*> offPointParents;
    return nodesAsHeld (state, rootId, axes, offPointParents);
}

bool isChildOf (const Document::NodeMap& nodes, const juce::String& id, const juce::String& parentId)
{
    const auto* node = nodes.find (id);
    return node != nullptr && node->parent == parentId;
}

bool selectionResolves (const Selection& selection, const Document::Node& workspace, const Document::NodeMap& nodes)
{
    switch (selection.kind)
    {
        case Selection::Kind::none:
            return selection.id.isEmpty();
        case Selection::Kind::inflexion:
            // Only the workspace itself or a direct child of it can be selected; a node further
            // down does not resolve.
            return selection.id == workspace.id || isChildOf (nodes, selection.id, workspace.id);
        case Selection::Kind::axis:
            return workspace.findAxis (selection.id) != nullptr;
        case Selection::Kind::edge:
            return workspace.findEdge (selection.id) != nullptr;
    }
    // Reached only by a kind outside the enumeration, such as one cast from a number.
    return false;
}

// Walking up from the node reaches the root; bounded by the node count, so a cycle cannot hang it.
bool isAtOrBelow (const Document::NodeMap& nodes, const juce::String& id, const juce::String& rootId)
{
    size_t steps = 0;
    // A path without a repeated node has at most nodes.size() nodes, and the loop allows one more
    // than that, so the bound never cuts a real path short. With 3 nodes it looks at up to 4
    // before giving up. A starting id that is not in the map gives false at once.
    for (const auto* node = nodes.find (id); node != nullptr && steps <= nodes.size();
         node = nodes.find (node->parent), ++steps)
        if (node->id == rootId)
            return true;
    return false;
}
} // namespace

// Gives the records to write, with new axis positions for the children of parents that have a
// child off its axis point. If one parent cannot be solved the whole result is empty, never a
// partly changed list. When all children are on their points the records go back as the walk made
// them.
std::optional<WrittenNodes> nodesToWrite (const Document::State& state, const juce::String& rootId)
{
    AxisLookup axes;
    std::vector<const Document::Node*> offPointParents;
    auto written = nodesAsHeld (state, rootId, axes, offPointParents);
    if (offPointParents.empty())
        return written;

    // Maps each node to its index in the records, so that a new position for a child can be stored
    // without searching the list for it.
    std::unordered_map<const Document::Node*, size_t> place;
    for (size_t i = 0; i < written.nodes.size(); ++i)
        place.emplace (written.nodes[i].node, i);
    // Set once for the save and not again for each parent.
    auto tries = reopeningTriesPerSave;
    std::vector<const Document::Node*> children;
    for (const auto* parent : offPointParents)
    {
        // The list is rebuilt for each parent in the order of its child ids, because the indexes
        // in the result below refer to this order.
        children.clear();
        for (const auto& id : parent->children)
            children.push_back (state.nodes.find (id));
        // A parent with a child id that names no node is passed over, and its children keep the
        // axis positions they hold. This does not fail the save.
        if (std::find (children.begin(), children.end(), nullptr) != children.end())
            continue;
        const auto changed = reopeningAxisPositions (*parent, children, axes, tries);
        if (!changed.has_value())
            return std::nullopt;
        // Only the listed children change. The lookup finds each of them, because the walk that
        // visited the parent went on to its children.
        for (const auto& [index, axisPosition] : *changed)
            written.nodes[place.at (children[index])].axisPosition = axisPosition;
    }
    return written;
}

// The names go into the saved document, so changing one changes the format. The pointers are to
// string literals and need no freeing.
const char* selectionKindName (Selection::Kind kind)
{
    switch (kind)
    {
        case Selection::Kind::none:
            return "none";
        case Selection::Kind::inflexion:
            return "inflexion";
        case Selection::Kind::axis:
            return "axis";
        case Selection::Kind::edge:
            return "edge";
    }
    return "";
}

juce::var propertiesToVar (const Document::Properties& properties)
{
    const auto& k = documentKeys();
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.name, properties.name);
    object->setProperty (k.description, properties.description);
    // The colour is stored as a string of eight hex digits, not as a number, to match the text
    // writer.
    object->setProperty (k.colour, colourText (properties.colour));
    object->setProperty (k.style, properties.style);
    return result;
}

juce::var vector3ToVar (const Vec3& vector)
{
    // A vector is an array of three numbers in the order x, y, z, with no names.
    return juce::Array<juce::var> { vector.x, vector.y, vector.z };
}

juce::var viewToVar (const DocumentView& view)
{
    const auto& k = documentKeys();
    auto* selection = new juce::DynamicObject();
    juce::var selectionVar (selection);
    selection->setProperty (k.kind, juce::String (selectionKindName (view.selection.kind)));
    selection->setProperty (k.id, view.selection.id);

    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.selection, selectionVar);
    object->setProperty (k.workspace, view.workspace);
    object->setProperty (k.yaw, view.yaw);
    object->setProperty (k.pitch, view.pitch);
    object->setProperty (k.zoom, view.zoom);
    object->setProperty (k.pivot, vector3ToVar (view.pivot));
    object->setProperty (k.pan, juce::Array<juce::var> { view.pan.x, view.pan.y });
    object->setProperty (k.anchor, view.anchor);
    return result;
}

// Checks the numbers first and then the ids, all of which must resolve in the given nodes. The
// workspace must also be the saved root or lie below it; otherwise the view would name a node that
// is not in the file.
bool isValidView (const DocumentView& view, const Document::NodeMap& nodes, const juce::String& rootId)
{
    const auto within = [] (double value, double bound) { return std::isfinite (value) && std::abs (value) <= bound; };
    if (!within (view.yaw, maxYaw) || !within (view.pitch, maxPitch))
        return false;
    // The finite test is needed as well as the bounds: both comparisons are false for a NaN, which
    // would pass without it.
    if (!std::isfinite (view.zoom) || view.zoom < minZoom || view.zoom > maxZoom)
        return false;
    // The length of a vector with a NaN in it is not greater than any radius, so here too the
    // finite test has to come first.
    if (!isFiniteVector (view.pivot) || vectorLength (view.pivot) > workspaceRadius)
        return false;
    if (!within (view.pan.x, maxPan) || !within (view.pan.y, maxPan))
        return false;

    // The selection and the anchor are looked up relative to this node, so it must be found before
    // either is checked.
    const auto* workspace = nodes.find (view.workspace);
    if (workspace == nullptr || !selectionResolves (view.selection, *workspace, nodes))
        return false;
    // An empty anchor is allowed; one that is given must be a direct child of the workspace.
    if (view.anchor.isNotEmpty() && !isChildOf (nodes, view.anchor, workspace->id))
        return false;
    return isAtOrBelow (nodes, workspace->id, rootId);
}

juce::var writeDocumentJson (const Document::State& state, const juce::String& rootId,
                             const std::optional<DocumentView>& view)
{
    const auto& k = documentKeys();
    juce::Array<juce::var> nodes;
    // The root is recognised by its id, so a node from deep in the document is written as a root
    // when it is the one being saved.
    for (const auto& [node, axisPosition] : nodesOrAsHeld (state, rootId).nodes)
        nodes.add (nodeToVar (*node, node->id == rootId, axisPosition));

    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.format, "Kestrovane.Inflexion");
    object->setProperty (k.version, 3);
    object->setProperty (k.root, rootId);
    object->setProperty (k.nodes, std::move (nodes));
    // Without a view the key is left out altogether, not written as null.
    if (view.has_value())
        object->setProperty (k.view, viewToVar (*view));
    return result;
}

std::vector<std::string> writeDocumentPieces (const WrittenNodes& written, const juce::String& rootId,
                                              const std::optional<DocumentView>& view, JsonLayout layout,
                                              size_t nodesPerPiece)
{
    const auto& inOrder = written.nodes;

    // One piece per part of the nodes, each written by a writer that goes on where the one before
    // it stops: inside the document object and its array of nodes.
    const auto cores = std::max (1u, std::thread::hardware_concurrency());
    // With 10 nodes, 3 per piece and at least three cores this gives 3 parts. Zero nodes per piece
    // counts as one, and no nodes still give one part, which writes the document around an empty
    // array. More than one part is made only when there are at least as many nodes as parts, so
    // each has a node and the array is not empty when a later piece begins.
    const auto parts =
        std::clamp<size_t> (inOrder.size() / std::max<size_t> (nodesPerPiece, 1), 1, std::min (4u, cores));
    const auto write = [&] (size_t part) {
        // The end of a part is computed just as the start of the next, so no node is lost or
        // written twice. For 10 nodes in 3 parts the ranges are 0 to 3, 3 to 6 and 6 to 10, the
        // end not included.
        const auto first = inOrder.size() * part / parts, last = inOrder.size() * (part + 1) / parts;
        const auto& k = documentKeys();
        std::string text;
        // More than the editor's nodes take on average, so that the text is seldom moved as it
        // grows; pages reserved and never written cost nothing.
        text.reserve (std::min<size_t> ((last - first) * 1024 + 4096, maxDocumentBytes + 1));
        // This comes after the reserve, when the buffer exists, and before the first write to it.
        adviseLargeBuffer (text.data(), text.capacity());
        // The first writer starts outside everything. A later one is told that two levels are
        // already open, the document object and inside it the array of nodes, although its own
        // text never opened them.
        JsonWriter writer (text, layout,
                           part == 0 ? std::vector<JsonWriter::Level>()
                                     : std::vector<JsonWriter::Level> { { true, false }, { false, false } });
        if (part == 0)
        {
            writer.beginObject();
            writer.string (k.format, "Kestrovane.Inflexion");
            writer.integer (k.version, 3);
            writer.string (k.root, rootId);
            writer.name (k.nodes);
            writer.beginArray();
        }
        for (auto i = first; i < last; ++i)
            writeNode (writer, *inOrder[i].node, inOrder[i].node->id == rootId, inOrder[i].axisPosition);
        // With a single part this is also the first, so one piece both opens and closes the
        // document.
        if (part == parts - 1)
        {
            writer.endArray();
            if (view.has_value())
            {
                writer.name (k.view);
                writeView (writer, *view);
            }
            writer.endObject();
        }
        // The writer has to hand over what it still holds before the text is returned.
        writer.flush();
        return text;
    };

    // The writers only read the records, and each writes its own piece. Where no thread can be
    // had, a part is written when its piece is asked for.
    std::vector<std::future<std::string>> others;
    // The tasks refer to this function's locals and arguments, so they must end before it returns.
    // If an exception leaves early, the futures of running threads wait in their destructors, and
    // as they are declared last they do so before those locals go.
    for (size_t part = 1; part < parts; ++part)
        others.push_back (std::async (std::launch::async | std::launch::deferred, write, part));
    // The first part is written on the calling thread, after the others have been started, so that
    // this thread works instead of only waiting.
    std::vector<std::string> pieces { write (0) };
    // Pieces are taken in the order of the parts, whichever finishes first, because joining them
    // depends on it. An exception thrown while writing a part comes out of get here.
    for (auto& other : others)
        pieces.push_back (other.get());
    return pieces;
}

std::string writeDocumentText (const Document::State& state, const juce::String& rootId,
                               const std::optional<DocumentView>& view, JsonLayout layout, size_t nodesPerPiece)
{
    // The temporary records last until this call returns, and by then all parts have been written.
    const auto pieces = writeDocumentPieces (nodesOrAsHeld (state, rootId), rootId, view, layout, nodesPerPiece);
    size_t size = 0;
    for (const auto& piece : pieces)
        size += piece.size();
    std::string text;
    // The sizes are added up first so that the joined text is allocated once.
    text.reserve (size);
    for (const auto& piece : pieces)
        text += piece;
    return text;
}

// Formats a tree already built, such as one from writeDocumentJson, and works on one thread.
// Unlike writeDocumentText it needs the whole tree in memory beside the text.
std::string formatDocumentJson (const juce::var& document, JsonLayout layout)
{
    std::string text;
    writeJson (text, document, layout);
    return text;
}
} // namespace kestrovane
