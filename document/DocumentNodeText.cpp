/*
 * Reads one node's JSON text through a cursor, p, into fields that the caller checks afterwards.
 * After start(), either readNode() or skip() moves the cursor past the element; each reader begins
 * at a value's first character and ends just behind it. A value of the wrong kind is noted by its
 * kind and left for the checks, while broken syntax throws. Axes and edges become records as soon
 * as their text ends, each with the outcome of its checks beside it, so the caller can report
 * faults in its own order. Lists are charged to the shared cost as they grow.
 */
#include "document/DocumentNodeText.h"

#include "document/DocumentNodeReader.h"
#include "document/JsonText.h"
#include "document/Placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestrovane
{
namespace
{
// The switches below work on these instead of the text. `other` is a name that the object at hand
// does not look at; its value is checked as JSON and dropped.
enum class Name
{
    other,
    id,
    parent,
    position,
    radius,
    axisId,
    axisPosition,
    axisStep,
    chiralMirrorId,
    properties,
    axes,
    edges,
    children,
    direction,
    gamut,
    warp,
    bias,
    radiusLabel,
    positiveLabel,
    negativeLabel,
    usePercentage,
    from,
    to,
    name,
    description,
    colour,
    style
};

// The names each kind of object looks at, in the order the writer writes them.
using KnownName = std::pair<std::string_view, Name>;
// The order affects speed alone, since a name out of turn is searched for. axisStep stands last,
// so after it the guess has run out and the next name is searched for as well.
constexpr KnownName nodeNames[] { { "id", Name::id },
                                  { "parent", Name::parent },
                                  { "position", Name::position },
                                  { "radius", Name::radius },
                                  { "axisId", Name::axisId },
                                  { "axisPosition", Name::axisPosition },
                                  { "chiralMirrorId", Name::chiralMirrorId },
                                  { "properties", Name::properties },
                                  { "axes", Name::axes },
                                  { "edges", Name::edges },
                                  { "children", Name::children },
                                  { "axisStep", Name::axisStep } };
// A name added here also needs its case in readAxis, or its value is skipped, and a reset in
// build, or the next axis inherits it.
constexpr KnownName axisNames[] { { "id", Name::id },
                                  { "direction", Name::direction },
                                  { "gamut", Name::gamut },
                                  { "warp", Name::warp },
                                  { "bias", Name::bias },
                                  { "radiusLabel", Name::radiusLabel },
                                  { "positiveLabel", Name::positiveLabel },
                                  { "negativeLabel", Name::negativeLabel },
                                  { "usePercentage", Name::usePercentage },
                                  { "properties", Name::properties } };
constexpr KnownName edgeNames[] {
    { "id", Name::id }, { "from", Name::from }, { "to", Name::to }, { "properties", Name::properties }
};
// Used for the properties of nodes, axes and edges alike.
constexpr KnownName propertiesNames[] {
    { "name", Name::name }, { "description", Name::description }, { "colour", Name::colour }, { "style", Name::style }
};

// An optional number of an axis: absent, or a number that `isValid` takes.
bool rangedHolds (const FieldValue& value, bool (*isValid) (double), double& out)
{
    // An absent field leaves `out` as it was, so the record keeps its default.
    if (!value.present())
        return true;
    const auto number = value.number();
    if (!number || !isValid (*number))
        return false;
    // Written only after both tests, so a refused number never reaches the record.
    out = *number;
    return true;
}

bool labelHolds (const FieldValue& value, juce::String& out)
{
    if (!value.present())
        return true;
    // A string holding a NUL fails here too, because readValue gives it the kind null. An empty
    // string passes and empties the label.
    if (!value.isString())
        return false;
    out = value.string();
    return true;
}
} // namespace

NodeText::NodeText (BuildCost& buildCost)
    : cost (buildCost)
{}

void NodeText::start (const char* element, const char* textEnd)
{
    // Values read from here on may be views into this text, so it has to stay in place until the
    // node's checks have run.
    p = element;
    end = textEnd;
}

void NodeText::skip (int depth)
{
    skipJsonValue (p, end, depth);
}

// Most files are the writer's, so each name is first taken to be the one the writer puts next: a
// name matched whole and unescaped, closing quote included, is that name.
template <typename Names, typename OnName> void NodeText::readObject (int depth, const Names& names, OnName onName)
{
    // The guess belongs to this one object; an object nested in a value runs its own.
    auto next = std::begin (names);
    const auto readName = [&] {
        if (next != std::end (names))
        {
            const auto& [text, name] = *next;
            // The closing quote of a guessed name stands at text.size() + 1. For "id" that is
            // p[3], so four characters must remain; this is tested before p is indexed. Testing
            // the quote also keeps a longer name with the same beginning from matching.
            if ((size_t) (end - p) > text.size() + 1 && p[text.size() + 1] == '"' &&
                std::equal (text.begin(), text.end(), p + 1))
            {
                // Past the name and both its quotes: four characters for "id".
                p += text.size() + 2;
                ++next;
                return name;
            }
        }
        // Escapes are decoded on this path, so a name spelt with them is still recognised. The
        // search also sets the guess right: in a node without a radius, "axisId" misses the guess
        // `radius`, is found here, and the next guess is axisPosition.
        const auto name = scanJsonName (p, end, nameScratch, [&] (std::string_view text) {
            next = std::find_if (std::begin (names), std::end (names),
                                 [&] (const auto& known) { return known.first == text; });
            // An unknown name leaves `next` at the end, so the name after it is searched for
            // instead of guessed.
            return next == std::end (names) ? Name::other : (next++)->second;
        });
        return name;
    };
    // onName has to move p past the value, even one it does not want, or the walk would go on from
    // the wrong place.
    walkJsonObject (p, end, depth, readName, onName);
}

template <typename OnElement> void NodeText::readArray (int depth, OnElement onElement)
{
    // onElement has to move p past exactly one element, whatever its kind.
    walkJsonArray (p, end, depth, onElement);
}

// Sets only the members that belong to the kind found; the others keep what an earlier value left
// there. Look at `kind` before any of them.
void NodeText::readValue (FieldValue& value, int depth)
{
    switch (*p)
    {
        case '"':
            // The text may be a view of value.decoded, so reading into the same field again ends
            // the life of the earlier view.
            value.text = scanJsonString (p, end, value.decoded);
            // As the parser's vars: a string with a NUL counts as none, where a string is wanted.
            value.kind = holdsJsonNul (value.text, value.decoded) ? JsonKind::null : JsonKind::string;
            return;
        case '{':
        case '[':
            // The kind is taken from *p before the skip moves p. The contents are not kept, as no
            // field read here wants an object or array.
            value.kind = *p == '{' ? JsonKind::object : JsonKind::array;
            skipJsonValue (p, end, depth);
            return;
        case 't':
        case 'f':
            value.kind = JsonKind::boolean;
            // The first letter decides the flag; the scan after it then requires the whole word.
            value.flag = *p == 't';
            scanJsonLiteral (p, end, value.flag ? "true" : "false");
            return;
        case 'n':
            value.kind = JsonKind::null;
            scanJsonLiteral (p, end, "null");
            return;
        default:
        {
            if (*p != '-' && !isJsonDigit (*p))
                throwJsonFault ("Syntax error", p);
            const auto number = scanJsonNumber (p, end);
            // number() and int32() choose between the two members by this kind, so 2 passes as an
            // int32 and a real does not.
            value.kind = number.isDouble ? JsonKind::real : JsonKind::integer;
            value.real = number.real;
            value.integer = number.integer;
        }
    }
}

void NodeText::readVector (VectorValue& vector, int depth)
{
    // The vector is reused from one object to the next, so the count and the flag start afresh.
    vector.count = 0;
    vector.numbers = true;
    if (*p != '[')
    {
        // `ignored` is scratch: the kind alone is wanted, and any kind but array makes vector()
        // refuse.
        readValue (ignored, depth);
        vector.kind = ignored.kind;
        return;
    }
    vector.kind = JsonKind::array;
    readArray (depth, [&] (int own) {
        if (*p == '-' || isJsonDigit (*p))
        {
            const auto number = scanJsonNumber (p, end);
            // Elements past the third are still scanned and counted: [1,2,3,4] ends with a count
            // of 4, which vector() refuses.
            if (vector.count < 3)
                vector.xyz[vector.count] = number.isDouble ? number.real : (double) number.integer;
        }
        else
        {
            // [1,"a",3] has the right count, so this flag is what makes vector() refuse it.
            vector.numbers = false;
            skipJsonValue (p, end, own);
        }
        ++vector.count;
    });
}

void NodeText::readProperties (PropertiesValue& properties, int depth)
{
    // When the name is given twice, the second object replaces the first whole: a colour in the
    // first must not fill a gap in the second.
    for (auto* field : { &properties.name, &properties.description, &properties.colour, &properties.style })
        field->kind = JsonKind::missing;
    if (*p != '{')
    {
        readValue (ignored, depth);
        properties.kind = ignored.kind;
        return;
    }
    properties.kind = JsonKind::object;
    // Any kind of value is accepted here; PropertiesValue::properties() decides later whether the
    // four fit.
    readObject (depth, propertiesNames, [&] (Name name, int own) {
        switch (name)
        {
            case Name::name:
                return readValue (properties.name, own);
            case Name::description:
                return readValue (properties.description, own);
            case Name::colour:
                return readValue (properties.colour, own);
            case Name::style:
                return readValue (properties.style, own);
            default:
                return skip (own);
        }
    });
}

// True means that the value was no array and has been read past. Items of an earlier array stay in
// the list, so its kind must be looked at before its items.
template <typename Item> bool NodeText::readNonArray (ListValue<Item>& list, int depth)
{
    if (*p == '[')
        return false;
    readValue (ignored, depth);
    list.kind = ignored.kind;
    return true;
}

template <typename Item> void NodeText::restart (ListValue<Item>& list)
{
    // Of two arrays under one name the last counts, so the charge for the first is given back
    // before its items go.
    cost.release (list.bytes);
    list.items.clear();
    list.checks.clear();
    list.kind = JsonKind::array;
    list.hold = true;
}

template <typename Item, typename ReadElement, typename Build>
void NodeText::readRecords (ListValue<Item>& list, int depth, ReadElement readElement, Build build)
{
    if (readNonArray (list, depth))
        return;
    restart (list);
    readArray (depth, [&] (int own) {
        // An element that is no object leaves the fields missing. It still gets a record, whose
        // check does not hold, so that items and checks keep the same length and the fault is
        // found at its place in the order.
        if (*p == '{')
            readElement (own);
        else
            skip (own);
        // Past the budget no more records are made, but the walk goes on so that the remaining
        // text is still checked as JSON.
        if (cost.spent())
            return;
        auto& record = list.items.emplace_back();
        list.checks.push_back (build (record));
        // Estimated after the build, since the size depends on the strings it filled in.
        const auto bytes = estimatedBytes (record);
        list.bytes += bytes;
        cost.charge (bytes);
    });
}

void NodeText::readAxes (ListValue<Document::Axis>& axes, int depth)
{
    // One set of fields serves all axes in turn, so build must leave it ready for the next.
    auto& f = axisFields;
    const auto readAxis = [&] (int own) {
        readObject (own, axisNames, [&] (Name name, int inAxis) {
            switch (name)
            {
                case Name::id:
                    return readValue (f.id, inAxis);
                case Name::direction:
                    return readVector (f.direction, inAxis);
                case Name::gamut:
                    return readValue (f.gamut, inAxis);
                case Name::warp:
                    return readValue (f.warp, inAxis);
                case Name::bias:
                    return readValue (f.bias, inAxis);
                case Name::radiusLabel:
                    return readValue (f.radiusLabel, inAxis);
                case Name::positiveLabel:
                    return readValue (f.positiveLabel, inAxis);
                case Name::negativeLabel:
                    return readValue (f.negativeLabel, inAxis);
                case Name::usePercentage:
                    return readValue (f.usePercentage, inAxis);
                case Name::properties:
                    return readProperties (f.properties, inAxis);
                default:
                    return skip (inAxis);
            }
        });
    };
    const auto build = [&] (Document::Axis& axis) {
        // The record is made before the kinds are reset, because axisOf goes by them.
        const auto check = axisOf (f, axis);
        for (auto* field : { &f.id, &f.gamut, &f.warp, &f.bias, &f.radiusLabel, &f.positiveLabel, &f.negativeLabel,
                             &f.usePercentage })
            field->kind = JsonKind::missing;
        // The members inside properties need no reset here: readProperties clears them, and
        // properties() looks at its own kind first.
        f.direction.kind = f.properties.kind = JsonKind::missing;
        return check;
    };
    readRecords (axes, depth, readAxis, build);
}

RecordCheck NodeText::axisOf (const AxisFields& f, Document::Axis& axis) const
{
    RecordCheck read;
    const auto direction = f.direction.vector();
    auto properties = f.properties.properties();
    // The length may be off by 1e-5. (0.6, 0.8, 0) has length 1 and passes; (0.6, 0.8, 0.01) has
    // about 1.00005 and is refused. A missing direction is ruled out before it is dereferenced.
    if (!f.id.isString() || f.id.text.empty() || !direction || std::abs (vectorLength (*direction) - 1.0) > 1e-5 ||
        !properties)
        return read;

    // Set before the optional fields are looked at: the caller claims the id first, so an axis
    // with both a repeated id and a bad gamut is refused for its id.
    read.holds = true;
    read.idBytes = f.id.text.size();
    axis.id = f.id.string();
    // A direction the editor normalized is kept bit for bit: normalizing it again moves a third
    // of them by a unit in the last place, and their attached children with them.
    axis.direction = std::abs (vectorLength (*direction) - 1.0) <= 1e-15 ? *direction : normalizedVector (*direction);
    axis.properties = std::move (*properties);

    // The first failure ends the chain, so the sentence reported follows this order and not the
    // order in the file. Each call that holds has already stored its value in the axis.
    if (!rangedHolds (f.gamut, isValidGamut, axis.gamut))
        read.failure = "Invalid axis gamut.";
    else if (!rangedHolds (f.warp, isValidWarp, axis.warp))
        read.failure = "Invalid axis warp.";
    else if (!rangedHolds (f.bias, isValidBias, axis.bias))
        read.failure = "Invalid axis bias.";
    else if (!labelHolds (f.radiusLabel, axis.radiusLabel))
        read.failure = "Invalid axis radius label.";
    else if (!labelHolds (f.positiveLabel, axis.positiveLabel))
        read.failure = "Invalid axis positive polarity label.";
    else if (!labelHolds (f.negativeLabel, axis.negativeLabel))
        read.failure = "Invalid axis negative polarity label.";
    else if (f.usePercentage.present())
    {
        // Only true and false will do; 1 or "true" is a failure.
        if (f.usePercentage.kind != JsonKind::boolean)
            read.failure = "Invalid axis percentage flag.";
        else
            axis.usePercentage = f.usePercentage.flag;
    }
    return read;
}

void NodeText::readEdges (ListValue<Document::Edge>& edges, int depth)
{
    auto& f = edgeFields;
    const auto readEdge = [&] (int own) {
        readObject (own, edgeNames, [&] (Name name, int inEdge) {
            switch (name)
            {
                case Name::id:
                    return readValue (f.id, inEdge);
                case Name::from:
                    return readValue (f.from, inEdge);
                case Name::to:
                    return readValue (f.to, inEdge);
                case Name::properties:
                    return readProperties (f.properties, inEdge);
                default:
                    return skip (inEdge);
            }
        });
    };
    const auto build = [&] (Document::Edge& edge) {
        const auto check = edgeOf (f, edge);
        // Without this an edge that lacks an end would take the one of the edge before it.
        f.id.kind = f.from.kind = f.to.kind = f.properties.kind = JsonKind::missing;
        return check;
    };
    readRecords (edges, depth, readEdge, build);
}

RecordCheck NodeText::edgeOf (const EdgeFields& f, Document::Edge& edge) const
{
    RecordCheck read;
    auto properties = f.properties.properties();
    // An edge from a node to itself is refused. Whether the ends name nodes at all is not looked
    // at here.
    if (!f.id.isString() || f.id.text.empty() || !f.from.isString() || !f.to.isString() || f.from.text.empty() ||
        f.to.text.empty() || f.from.text == f.to.text || !properties)
        return read;
    read.holds = true;
    read.idBytes = f.id.text.size();
    // The values go in by position, so they must follow the order in which Edge takes them. A
    // refused edge is left as it was made.
    edge = { f.id.string(), f.from.string(), f.to.string(), std::move (*properties) };
    return read;
}

void NodeText::readChildren (ListValue<juce::String>& children, int depth)
{
    if (readNonArray (children, depth))
        return;
    restart (children);
    readArray (depth, [&] (int own) {
        if (*p != '"')
        {
            // Stays false for the rest of this array; only a restart or the next node sets it
            // again.
            children.hold = false;
            return skip (own);
        }
        // The view may lie in childScratch, which the next child overwrites, so the text is used
        // or copied within this call.
        const auto text = scanJsonString (p, end, childScratch);
        if (text.empty() || holdsJsonNul (text, childScratch))
            children.hold = false;
        // Once one fails the node is refused: the rest are only checked.
        if (!children.hold || cost.spent())
            return;
        // A child named like the one before it shares that one's text: a list that names one
        // child over and over, to be refused as a repeated reference, costs one text.
        if (!children.items.empty() &&
            std::strncmp (children.items.back().toRawUTF8(), text.data(), text.size()) == 0 &&
            children.items.back().toRawUTF8()[text.size()] == 0)
            children.items.push_back (children.items.back());
        else
            children.items.push_back (stringOf (text));
        // Charged in full even when the text is shared: a three-byte name costs its slots and 51
        // bytes each time it appears.
        const auto bytes = estimatedChildBytes (text.size());
        children.bytes += bytes;
        cost.charge (bytes);
    });
}

void NodeText::readNode (NodeFields& fields, int depth)
{
    auto& f = fields;
    // The fields are reused for each node. Resetting the kind is enough, since the checks go by
    // it, and the strings keep their room.
    for (auto* field : { &f.id, &f.parent, &f.axisId, &f.chiralMirrorId, &f.radius, &f.axisPosition, &f.axisStep })
        field->kind = JsonKind::missing;
    f.position.kind = f.properties.kind = JsonKind::missing;
    // The caller zeroes these counts when a node takes over the lists, so what that node holds is
    // not given back here.
    for (auto* list : { &f.axes.bytes, &f.edges.bytes, &f.children.bytes })
        cost.release (*list);
    // The last node moved its records out, which leaves a vector in no particular state; clearing
    // makes it empty for certain.
    f.axes.items.clear();
    // The checks are not moved out with the records. Left in place, they would pair the last
    // node's outcomes with this node's items by index.
    f.axes.checks.clear();
    f.edges.items.clear();
    f.edges.checks.clear();
    f.children.items.clear();
    f.axes.kind = f.edges.kind = f.children.kind = JsonKind::missing;
    f.children.hold = true;

    // Names of all format versions are read here, in any order; the caller decides by version
    // which it needs, so an axisStep in a version 3 file is read and then ignored.
    readObject (depth, nodeNames, [&] (Name name, int own) {
        switch (name)
        {
            case Name::id:
                return readValue (f.id, own);
            case Name::parent:
                return readValue (f.parent, own);
            case Name::position:
                return readVector (f.position, own);
            case Name::radius:
                return readValue (f.radius, own);
            case Name::axisId:
                return readValue (f.axisId, own);
            case Name::axisPosition:
                return readValue (f.axisPosition, own);
            case Name::axisStep:
                return readValue (f.axisStep, own);
            case Name::chiralMirrorId:
                return readValue (f.chiralMirrorId, own);
            case Name::properties:
                return readProperties (f.properties, own);
            case Name::axes:
                return readAxes (f.axes, own);
            case Name::edges:
                return readEdges (f.edges, own);
            case Name::children:
                return readChildren (f.children, own);
            default:
                return skip (own);
        }
    });
}
} // namespace kestrovane
