/*
 * Gives tests a reference reading of JSON and a strict way to compare it with another. juceReading
 * parses with JUCE and passes the tree to keptOf, which rebuilds it with only the named members,
 * and sameValue compares two trees. Both tree walks recurse once per level of nesting.
 */
#include "tests/updater/JuceJsonReading.h"

#include <cmath>

namespace kestrovane::testing
{
namespace
{
juce::var keptOf (const juce::var& value, const juce::StringArray& names)
{
    if (const auto* array = value.getArray())
    {
        juce::Array<juce::var> kept;
        for (const auto& element : *array)
            kept.add (keptOf (element, names));
        return kept;
    }
    if (auto* object = value.getDynamicObject())
    {
        // Reference counted: the var made on return takes hold of it.
        auto* kept = new juce::DynamicObject();
        // A member that is not named goes with all it contains: {"a":{"b":1}} with only b named
        // becomes an empty object.
        for (const auto& [name, member] : object->getProperties())
            if (names.contains (name.toString()))
                kept->setProperty (name, keptOf (member, names));
        return kept;
    }
    return value;
}
} // namespace

std::optional<juce::var> juceReading (const juce::String& text, const juce::StringArray& names)
{
    juce::var value;
    if (juce::JSON::parse (text, value).failed())
        return std::nullopt;
    return keptOf (value, names);
}

bool sameValue (const juce::var& a, const juce::var& b)
{
    // Each test settles the answer once either side has its type, so int 1 against double 1.0 is
    // false, with no conversion.
    if (a.isVoid() || b.isVoid())
        return a.isVoid() && b.isVoid();
    if (a.isBool() || b.isBool())
        return a.isBool() && b.isBool() && (bool) a == (bool) b;
    if (a.isInt() || b.isInt())
        return a.isInt() && b.isInt() && (int) a == (int) b;
    if (a.isInt64() || b.isInt64())
        return a.isInt64() && b.isInt64() && (juce::int64) a == (juce::int64) b;
    if (a.isDouble() || b.isDouble())
    {
        const auto x = (double) a, y = (double) b;
        // 0.0 == -0.0 is true, so the signs are compared separately; two NaNs must agree in sign
        // too.
        return a.isDouble() && b.isDouble() && std::signbit (x) == std::signbit (y) &&
               (x == y || (std::isnan (x) && std::isnan (y)));
    }
    if (a.isString() || b.isString())
        return a.isString() && b.isString() && a.toString() == b.toString();
    if (a.isArray() || b.isArray())
    {
        const auto* x = a.getArray();
        const auto* y = b.getArray();
        if (x == nullptr || y == nullptr || x->size() != y->size())
            return false;
        for (int i = 0; i < x->size(); ++i)
            if (!sameValue ((*x)[i], (*y)[i]))
                return false;
        return true;
    }
    auto* x = a.getDynamicObject();
    auto* y = b.getDynamicObject();
    // With equal counts, finding each member of x in y is enough.
    if (x == nullptr || y == nullptr || x->getProperties().size() != y->getProperties().size())
        return false;
    for (const auto& [name, member] : x->getProperties())
        if (!y->hasProperty (name) || !sameValue (member, y->getProperty (name)))
            return false;
    return true;
}
} // namespace kestrovane::testing
