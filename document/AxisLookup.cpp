/*
 * Finds an axis by walking a short list or, past eight axes, through a per-node table that turns
 * the id into a number and that number into a position in the node's axes.
 */
#include "document/AxisLookup.h"

#include <cstring>
#include <string_view>

namespace kestrovane
{
namespace
{
// Up to this many axes a walk costs less than hashing the id.
constexpr size_t axesWorthATable = 8;

std::string_view bytesOf (const juce::String& id)
{
    return { id.toRawUTF8(), std::strlen (id.toRawUTF8()) };
}
} // namespace

const Document::Axis* AxisLookup::find (const Document::Node& node, const juce::String& id)
{
    if (node.axes.size() <= axesWorthATable)
        return node.findAxis (id);

    auto [entry, isNew] = tables.try_emplace (&node);
    auto& table = entry->second;
    if (isNew)
    {
        table.ids.reserve (node.axes.size());
        // A repeated id gets no entry, keeping the table's numbers in step with axisOfNumber: ids
        // a, b, a store positions 0, 1.
        for (size_t i = 0; i < node.axes.size(); ++i)
            if (table.ids.insert (bytesOf (node.axes[i].id)))
                table.axisOfNumber.push_back ((std::uint32_t) i);
    }
    const auto number = table.ids.indexOf (bytesOf (id));
    return number == IdTable::none ? nullptr : &node.axes[table.axisOfNumber[number]];
}
} // namespace kestrovane
