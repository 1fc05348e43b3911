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
/*  What the node reader keeps of each name of a node object and of the objects within it, until
    the node's checks run: each value's kind and the bytes it needs, read as the var readers of
    DocumentReader.h read a parsed var, and the records of its axes, edges and children.
*/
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

// A string of UTF-8 bytes.
juce::String stringOf (std::string_view bytes);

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

// The outcome of an axis's or an edge's field checks, but the one that its id is new, which needs
// every id before it in reading order.
struct RecordCheck
{
    bool holds = false; // a non-empty id, and the fields that make its identity as they must be
    size_t idBytes = 0;
    const char* failure = nullptr; // an axis's first optional field that fails, with its sentence
};

/*  The elements of the last array given to a name, built as records the node takes as they are,
    beside the outcome of each one's checks; the bytes charged for them; and, for children,
    whether every one so far is a non-empty string.
*/
template <typename Record> struct ListValue
{
    JsonKind kind = JsonKind::missing;
    std::vector<Record> items;
    std::vector<RecordCheck> checks;
    size_t bytes = 0;
    bool hold = true;
};

struct NodeFields
{
    FieldValue id, parent, axisId, chiralMirrorId, radius, axisPosition, axisStep;
    VectorValue position;
    PropertiesValue properties;
    ListValue<Document::Axis> axes;
    ListValue<Document::Edge> edges;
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

} // namespace kestrovane
