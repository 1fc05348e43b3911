/*
 * Turns the kinds and bytes kept from the JSON text into typed values, answering nullopt where
 * they do not fit, and keeps the running charge for what is built from them.
 */
#include "document/DocumentNodeFields.h"

#include "document/JsonText.h"

#include <cmath>
#include <limits>

namespace kestrovane
{
namespace
{
// Eight hexadecimal digits AARRGGBB, in either case.
std::optional<juce::uint32> colourOf (std::string_view text)
{
    if (text.size() != 8)
        return std::nullopt;
    juce::uint32 argb = 0;
    for (const auto c : text)
    {
        const auto digit = jsonHexDigit (c);
        if (digit < 0)
            return std::nullopt;
        // Each digit moves the earlier ones up four bits: "80FF0000" passes through 0x8 and 0x80
        // and ends as 0x80FF0000.
        argb = (argb << 4) | (juce::uint32) digit;
    }
    return argb;
}
} // namespace

juce::String stringOf (std::string_view bytes)
{
    // An empty view may hold a null pointer, which must not reach CharPointer_UTF8.
    if (bytes.empty())
        return {};
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

std::optional<double> FieldValue::number() const
{
    if (kind == JsonKind::integer)
        return (double) integer;
    if (kind == JsonKind::real && std::isfinite (real))
        return real;
    return std::nullopt;
}

std::optional<int> FieldValue::int32() const
{
    // The range is tested before the cast, which would otherwise lose high bits. A real is refused
    // even when it is whole.
    if (kind == JsonKind::integer && integer >= std::numeric_limits<int>::min() &&
        integer <= std::numeric_limits<int>::max())
        return (int) integer;
    return std::nullopt;
}

juce::String FieldValue::string() const
{
    return stringOf (text);
}

std::optional<Vec3> VectorValue::vector() const
{
    // A fourth element is counted but not stored, so the count has to be tested.
    if (kind != JsonKind::array || count != 3 || !numbers)
        return std::nullopt;
    return Vec3 { xyz[0], xyz[1], xyz[2] };
}

std::optional<Document::Properties> PropertiesValue::properties() const
{
    if (kind != JsonKind::object || !name.isString() || !description.isString() || !colour.isString())
        return std::nullopt;
    const auto argb = colourOf (colour.text);
    const auto styleValue = style.int32();
    if (!argb || !styleValue || !isValidStyle (*styleValue))
        return std::nullopt;
    return Document::Properties { name.string(), description.string(), juce::Colour (*argb), *styleValue };
}

void BuildCost::charge (size_t bytes)
{
    charged += bytes;
    budget.charge (bytes);
}

void BuildCost::release (size_t& bytes)
{
    // `bytes` is zeroed last, so a second release gives back nothing.
    budget.release (bytes);
    charged -= bytes;
    bytes = 0;
}

} // namespace kestrovane
