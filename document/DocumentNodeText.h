#pragma once

#include "document/Document.h"
#include "document/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane
{
enum class JsonKind : std::uint8_t
{
    missing,
    string,
    integer,
    real,
    boolean,
    null,
    array,
    object
};

// The last value given to one name, as far as the checks look at it.
struct FieldValue
{
    JsonKind kind = JsonKind::missing;
    bool flag = false;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string_view text; // a string's decoded bytes, in the file's text or in `decoded`
    std::string decoded;

    bool present() const { return kind != JsonKind::missing; }
    bool isString() const { return kind == JsonKind::string; }
    // As readNumber and readInt take a parsed var: any finite number; an integer in the int32 range.
    std::optional<double> number() const;
    std::optional<int> int32() const;
    juce::String string() const;
};

// An array of numbers: the first three, and whether every element is one.
struct VectorValue
{
    JsonKind kind = JsonKind::missing;
    size_t count = 0;
    bool numbers = true;
    double xyz[3] {};

    // As readVector3: exactly three numbers.
    std::optional<Vec3> vector() const;
};

struct PropertiesValue
{
    JsonKind kind = JsonKind::missing;
    FieldValue name, description, colour, style;

    // As readProperties.
    std::optional<Document::Properties> properties() const;
};

// An axis or an edge as read where it stands in the text: its record, and the outcome of its
// field checks but the one that its id is new, which needs every id before it in reading order.
struct ReadAxis
{
    bool holds = false; // a non-empty id, direction and properties as they must be
    size_t idBytes = 0;
    const char* failure = nullptr; // the first optional field that fails, with its sentence
    Document::Axis axis;
};

struct ReadEdge
{
    bool holds = false; // a non-empty id, endpoints and properties as they must be
    size_t idBytes = 0;
    Document::Edge edge;
};

// The elements of the last array given to a name, the bytes charged for them, and for children
// whether every one so far is a non-empty string.
template <typename Item> struct ListValue
{
    JsonKind kind = JsonKind::missing;
    std::vector<Item> items;
    size_t bytes = 0;
    bool hold = true;
};

struct NodeFields
{
    FieldValue id, parent, axisId, chiralMirrorId, radius, axisPosition, axisStep;
    VectorValue position;
    PropertiesValue properties;
    ListValue<ReadAxis> axes;
    ListValue<ReadEdge> edges;
    ListValue<juce::String> children;
};

// What the reader builds, charged to the budget as it is built.
struct BuildCost
{
    JsonBudget& budget;
    size_t charged = 0;

    bool spent() const { return budget.exceeded; }
    void charge (size_t bytes);
    // Gives back what a list read before cost, when the name is given again.
    void release (size_t& bytes);
};

/*  Walks the text of one element of "nodes", filling the fields of a node object. The axes,
    edges and children are built as they are met (while the budget lasts: past it, nothing more
    is), every other value is held as its kind and its bytes until the node's checks run. Names
    the reader does not know are checked and passed over. Throws JsonFault where the text is no
    JSON; which fault it names is the parser's to say.
*/
class NodeText
{
public:
    explicit NodeText (BuildCost& cost);

    void start (const char* element, const char* end);
    const char* position() const { return p; }
    bool atObject() const { return p != end && *p == '{'; }

    // The node object at the position; `depth` is that of the array holding it.
    void readNode (NodeFields& fields, int depth);
    // Checks the value at the position and passes over it.
    void skip (int depth);

private:
    struct AxisFields
    {
        FieldValue id, gamut, warp, bias, radiusLabel, positiveLabel, negativeLabel, usePercentage;
        VectorValue direction;
        PropertiesValue properties;
    };
    struct EdgeFields
    {
        FieldValue id, from, to;
        PropertiesValue properties;
    };

    template <typename Classify, typename OnName> void readObject (int depth, Classify classify, OnName onName);
    template <typename OnElement> void readArray (int depth, OnElement onElement);

    void readValue (FieldValue& value, int depth);
    void readVector (VectorValue& vector, int depth);
    void readProperties (PropertiesValue& properties, int depth);
    // The elements of an array of axes or edges: each object's fields read, then the record built
    // while the budget lasts; the fields are left empty for the next.
    template <typename Item, typename ReadElement, typename Build>
    void readRecords (ListValue<Item>& list, int depth, ReadElement readElement, Build build);
    void readAxes (ListValue<ReadAxis>& axes, int depth);
    void readEdges (ListValue<ReadEdge>& edges, int depth);
    void readChildren (ListValue<juce::String>& children, int depth);
    // A list's value when it is no array: the elements read before stay, as the checks refuse it.
    template <typename Item> bool readNonArray (ListValue<Item>& list, int depth);
    template <typename Item> void restart (ListValue<Item>& list);

    ReadAxis axisOf (const AxisFields& fields) const;
    ReadEdge edgeOf (const EdgeFields& fields) const;

    BuildCost& cost;
    const char* p = nullptr;
    const char* end = nullptr;
    std::string nameScratch, childScratch;
    FieldValue ignored;
    AxisFields axisFields;
    EdgeFields edgeFields;
};
} // namespace kestrovane
