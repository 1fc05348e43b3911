#pragma once

#include "document/DocumentNodeFields.h"

#include <string>

namespace kestrovane
{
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

    // The object at the position; `names` are the names it knows, in the writer's order.
    template <typename Names, typename OnName> void readObject (int depth, const Names& names, OnName onName);
    template <typename OnElement> void readArray (int depth, OnElement onElement);

    void readValue (FieldValue& value, int depth);
    void readVector (VectorValue& vector, int depth);
    void readProperties (PropertiesValue& properties, int depth);
    // The elements of an array of axes or edges: each object's fields read, then the record built
    // and checked while the budget lasts; the fields are left empty for the next.
    template <typename Item, typename ReadElement, typename Build>
    void readRecords (ListValue<Item>& list, int depth, ReadElement readElement, Build build);
    void readAxes (ListValue<Document::Axis>& axes, int depth);
    void readEdges (ListValue<Document::Edge>& edges, int depth);
    void readChildren (ListValue<juce::String>& children, int depth);
    // A list's value when it is no array: the elements read before stay, as the checks refuse it.
    template <typename Item> bool readNonArray (ListValue<Item>& list, int depth);
    template <typename Item> void restart (ListValue<Item>& list);

    RecordCheck axisOf (const AxisFields& fields, Document::Axis& axis) const;
    RecordCheck edgeOf (const EdgeFields& fields, Document::Edge& edge) const;

    BuildCost& cost;
    const char* p = nullptr;
    const char* end = nullptr;
    std::string nameScratch, childScratch;
    FieldValue ignored;
    AxisFields axisFields;
    EdgeFields edgeFields;
};
} // namespace kestrovane
