/*
 * Holds the low-level checks and conversions that the document reader builds on. One group scans
 * raw bytes before or beside parsing: UTF-8 well-formedness, and the bracket structure that tells
 * a flat object from other text. The other group turns parsed vars into typed values, with an
 * empty optional, null or false as the answer to a missing or mistyped one. The composite readers
 * rest on the single-value ones and gather all their fields before testing them, so nothing
 * partial comes out. No state is shared between calls.
 */
#include "document/DocumentReader.h"

#include "document/DocumentKeys.h"
#include "document/DocumentWriter.h"

#include <algorithm>
#include <cstring>

namespace kestrovane
{
namespace
{
bool isColourText (const juce::String& text)
{
    // Counting bytes rather than characters also guarantees that the loop below finds exactly
    // eight to look at.
    if (text.getNumBytesAsUTF8() != 8)
        return false;
    const auto* bytes = text.toRawUTF8();
    return std::all_of (bytes, bytes + 8, [] (char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

std::optional<Selection::Kind> selectionKindFromName (const juce::String& name)
{
    // Comparing with the names from selectionKindName keeps the spelling in one place; a new kind
    // must be added to this list to be readable.
    for (const auto kind :
         { Selection::Kind::none, Selection::Kind::inflexion, Selection::Kind::axis, Selection::Kind::edge })
        if (name == selectionKindName (kind))
            return kind;
    return std::nullopt;
}
} // namespace

const juce::var* findProperty (const juce::var& object, const juce::Identifier& key)
{
    const auto* dynamicObject = object.getDynamicObject();
    return dynamicObject == nullptr ? nullptr : dynamicObject->getProperties().getVarPointer (key);
}

bool isWellFormedUtf8 (const char* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;
    constexpr auto highBits = 0x8080808080808080ull, lowBits = 0x0101010101010101ull;
    // Nonzero exactly when some byte of the word is zero: 0x00 minus 1 borrows and sets the top
    // bit, while ~word keeps only bytes whose own top bit was clear. A borrow may also mark a 0x01
    // above a zero byte, which doesn't change the yes-or-no answer.
    const auto hasZero = [] (std::uint64_t word) { return (word - lowBits) & ~word & highBits; };
    while (i < size)
    {
        // Thirty-two ASCII bytes at a time, none of them zero, or else eight.
        if (size - i >= 32)
        {
            std::uint64_t words[4];
            // Copying avoids an unaligned or wrongly typed read, as i can stand at any offset
            // after a multibyte sequence.
            std::memcpy (words, bytes + i, 32);
            if (((words[0] | words[1] | words[2] | words[3]) & highBits) == 0 &&
                (hasZero (words[0]) | hasZero (words[1]) | hasZero (words[2]) | hasZero (words[3])) == 0)
            {
                i += 32;
                continue;
            }
        }
        if (size - i >= 8)
        {
            std::uint64_t word;
            std::memcpy (&word, bytes + i, 8);
            if ((word & highBits) == 0 && hasZero (word) == 0)
            {
                i += 8;
                continue;
            }
        }

        // Reached for the last few bytes, or when the next eight hold a zero or non-ASCII byte;
        // the loop then moves by one character and tries the wide steps again.
        const auto lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The allowed range of the second byte excludes overlong forms, surrogates and code
        // points above U+10FFFF.
        size_t length;
        unsigned char low = 0x80, high = 0xBF;
        // Leads 0x80 to 0xC1 match no branch and are refused: they are continuation bytes, or
        // could only begin an overlong pair.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 would be the
            // surrogate U+D800.
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            // F0 8F BF BF would spell U+FFFF, which fits in three bytes, and F4 90 80 80 would be
            // U+110000.
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        }
        else
            return false;

        // The length test must come first, since it keeps this and the following reads inside the
        // buffer when a sequence is cut off.
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t j = 2; j < length; ++j)
            if (bytes[i + j] < 0x80 || bytes[i + j] > 0xBF)
                return false;
        i += length;
    }
    return true;
}

bool isFlatJsonObject (const juce::String& text)
{
    return isFlatJsonObject (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool isFlatJsonObject (const char* text, size_t size)
{
    // Bytes stand for code points here: every character that matters is ASCII, and the bytes of
    // a longer UTF-8 sequence are never ASCII.
    auto opened = false, closed = false;
    // The open brackets, innermost last; the depth test before each push keeps the writes within
    // the eight places.
    char stack[8];
    int depth = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (closed || (!opened && c != '{'))
            return false;

        if (c == '"')
        {
            // To the closing quote; an escape takes the next character with it.
            for (++i; i < size && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            // A backslash as the last byte carries i to size + 1, hence the test is not for
            // equality.
            if (i >= size)
                return false;
        }
        else if (c == '{' || c == '[')
        {
            if (depth == 8)
                return false;
            stack[depth++] = c;
            opened = true;
        }
        else if (c == '}' || c == ']')
        {
            // In "{[}" the brace meets '[' on top of the stack, so the text is refused.
            if (depth == 0 || stack[depth - 1] != (c == '}' ? '{' : '['))
                return false;
            if (--depth == 0)
                closed = true;
        }
    }
    // Still false for empty, blank or unclosed text. Commas, colons and literals pass unexamined,
    // so true does not mean that the text parses.
    return closed;
}

std::optional<int> readInt (const juce::var& value)
{
    if (value.isInt())
        return (int) value;
    if (value.isInt64())
    {
        // Tested at full width before narrowing: 2147483648 is refused instead of wrapping to a
        // negative int.
        const auto wide = (juce::int64) value;
        if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max())
            return (int) wide;
    }
    return std::nullopt;
}

std::optional<double> readNumber (const juce::var& value)
{
    if (value.isInt())
        return (double) (int) value;
    // Beyond 2^53 the conversion may round to a neighbouring double.
    if (value.isInt64())
        return (double) (juce::int64) value;
    if (value.isDouble() && std::isfinite ((double) value))
        return (double) value;
    return std::nullopt;
}

std::optional<Vec3> readVector3 (const juce::var& value)
{
    const auto* array = value.getArray();
    if (array == nullptr || array->size() != 3)
        return std::nullopt;
    const auto x = readNumber (array->getReference (0));
    const auto y = readNumber (array->getReference (1));
    const auto z = readNumber (array->getReference (2));
    if (!x || !y || !z)
        return std::nullopt;
    return Vec3 { *x, *y, *z };
}

std::optional<juce::String> readString (const juce::var& object, const juce::Identifier& key)
{
    const auto* value = findProperty (object, key);
    if (value == nullptr || !value->isString())
        return std::nullopt;
    return value->toString();
}

std::optional<Document::Properties> readProperties (const juce::var& value)
{
    const auto& k = documentKeys();
    const auto name = readString (value, k.name);
    const auto description = readString (value, k.description);
    const auto colour = readString (value, k.colour);
    const auto style = readInt (value[k.style]);
    // The order matters: colour is dereferenced only once it is known to hold a value, and
    // likewise style.
    if (!name || !description || !colour || !isColourText (*colour) || !style || !isValidStyle (*style))
        return std::nullopt;
    // Eight digits fill the 32 bits exactly, so the cast loses nothing: "80FF0000" gives alpha
    // 0x80 and full red.
    return Document::Properties { *name, *description, juce::Colour ((juce::uint32) colour->getHexValue64()), *style };
}

bool readView (const juce::var& value, DocumentView& view)
{
    const auto& k = documentKeys();
    // A missing selection gives a void var here, on which both readString calls below come back
    // empty.
    const auto& selection = value[k.selection];
    const auto workspace = readString (value, k.workspace);
    const auto anchor = readString (value, k.anchor);
    const auto kindName = readString (selection, k.kind);
    const auto selectedId = readString (selection, k.id);
    const auto yaw = readNumber (value[k.yaw]);
    const auto pitch = readNumber (value[k.pitch]);
    const auto zoom = readNumber (value[k.zoom]);
    const auto pivot = readVector3 (value[k.pivot]);
    const auto* pan = value[k.pan].getArray();
    if (!workspace || !anchor || !kindName || !selectedId || !yaw || !pitch || !zoom || !pivot || pan == nullptr ||
        pan->size() != 2)
        return false;
    // These wait for the test above, which proves that the name exists and that pan has two
    // elements.
    const auto kind = selectionKindFromName (*kindName);
    const auto panX = readNumber (pan->getReference (0));
    const auto panY = readNumber (pan->getReference (1));
    if (!kind || !panX || !panY)
        return false;

    // Written only after every field has passed, so a refused view leaves the caller's object
    // untouched. Ranges and references to nodes are not checked here; readBytes calls isValidView
    // for that.
    view.workspace = *workspace;
    view.selection = { *kind, *selectedId };
    view.yaw = *yaw;
    view.pitch = *pitch;
    view.zoom = *zoom;
    view.pivot = *pivot;
    view.pan = { *panX, *panY };
    view.anchor = *anchor;
    return true;
}
} // namespace kestrovane
