#include "document/Json.h"

#include "document/JsonText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kestrovane
{
namespace
{
// Where the printable ASCII from `p` ends: at a quote, a backslash, a control character, DEL or a
// byte of a longer UTF-8 sequence. Eight bytes at a time.
const char* plainRunEnd (const char* p, const char* end)
{
    using namespace jsonbytes;
    for (; end - p >= 8; p += 8)
    {
        const auto word = load (p);
        const auto stops =
            below (word, 0x20) | (~below (word, 0x7f) & highs) | equalTo (word, '"') | equalTo (word, '\\');
        if (stops != 0)
            return p + first (stops);
    }
    while (p != end && *p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\')
        ++p;
    return p;
}

} // namespace

JsonWriter::JsonWriter (std::string& text, JsonLayout layout, std::vector<Level> levels)
    : out (text)
    , compact (layout == JsonLayout::compact)
    , open (std::move (levels))
{
    open.reserve (maxJsonDepth + 1);
}

void JsonWriter::flush()
{
    out.append (held.data(), heldSize);
    heldSize = 0;
}

void JsonWriter::put (const char* bytes, size_t size)
{
    if (held.size() - heldSize < size)
    {
        flush();
        if (size > held.size())
            return (void) out.append (bytes, size);
    }
    std::memcpy (held.data() + heldSize, bytes, size);
    heldSize += size;
}

char* JsonWriter::room (size_t size)
{
    if (held.size() - heldSize < size)
        flush();
    return held.data() + heldSize;
}

void JsonWriter::putString (const char* text, size_t size)
{
    static constexpr char hex[] = "0123456789abcdef";
    put ('"');
    const auto* end = text + size;
    for (const auto* p = text; p != end;)
    {
        // Plain ASCII goes over as it is, a run at a time.
        if (const auto* runEnd = plainRunEnd (p, end); runEnd != p)
        {
            put (p, (size_t) (runEnd - p));
            p = runEnd;
            continue;
        }

        auto c = juce::CharPointer_UTF8 (p);
        const auto ch = (juce::uint32) c.getAndAdvance();
        p = c.getAddress();
        switch (ch)
        {
            case '"':
                put ("\\\"");
                break;
            case '\\':
                put ("\\\\");
                break;
            case '\b':
                put ("\\b");
                break;
            case '\f':
                put ("\\f");
                break;
            case '\t':
                put ("\\t");
                break;
            case '\r':
                put ("\\r");
                break;
            case '\n':
                put ("\\n");
                break;
            default:
                if (ch < 0x20)
                {
                    const char escaped[] = { '\\', 'u', '0', '0', hex[ch >> 4], hex[ch & 15] };
                    put (escaped, sizeof (escaped));
                }
                else
                {
                    // Not a character: written as U+FFFD, so that the file stays valid UTF-8.
                    std::string bytes;
                    appendUtf8 (bytes, (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF ? 0xFFFD : ch);
                    put (bytes);
                }
        }
    }
    put ('"');
}

void JsonWriter::putDouble (double value)
{
    if (!std::isfinite (value))
        return put ("null");
    auto* first = room (32);
    auto* last = first;
    if (value == std::trunc (value) && std::abs (value) < 1e5)
    {
        // A whole number of up to five digits is written in full, as to_chars would, since its
        // exponent form is no shorter.
        if (std::signbit (value))
            *last++ = '-';
        last = std::to_chars (last, first + 32, (int) std::abs (value)).ptr;
    }
    else
    {
        last = std::to_chars (first, first + 32, value).ptr;
    }
    if (std::none_of (first, last, [] (char c) { return c == '.' || c == 'e'; }))
    {
        *last++ = '.';
        *last++ = '0';
    }
    heldSize += (size_t) (last - first);
}

void JsonWriter::startLine()
{
    // A line end and the indentation of every depth the writer reaches, in one piece.
    static constexpr char lineStart[] = "\r\n                  ";
    static_assert (sizeof (lineStart) == 2 + 2 * (maxJsonDepth + 1) + 1);
    if (compact)
        return;
    if (open.size() <= maxJsonDepth + 1)
        return put (lineStart, 2 + 2 * open.size());
    put ("\r\n");
    for (size_t i = 0; i < open.size(); ++i)
        put ("  ");
}

void JsonWriter::beforeValue()
{
    if (open.empty() || open.back().object)
        return;
    if (!open.back().empty)
        put (',');
    open.back().empty = false;
    startLine();
}

void JsonWriter::beginObject()
{
    beforeValue();
    put ('{');
    open.push_back ({ true, true });
}

// Like juce::JSON, an object closes on a line of its own even when empty, an array only when not.
void JsonWriter::endObject()
{
    open.pop_back();
    startLine();
    put ('}');
}

void JsonWriter::beginArray()
{
    beforeValue();
    put ('[');
    open.push_back ({ false, true });
}

void JsonWriter::endArray()
{
    const auto wasEmpty = open.back().empty;
    open.pop_back();
    if (!wasEmpty)
        startLine();
    put (']');
}

void JsonWriter::name (const juce::Identifier& key)
{
    if (!open.back().empty)
        put (',');
    open.back().empty = false;
    startLine();

    // A document names the same few dozen properties again and again: each one's text as
    // written, quoted and followed by its colon, is made once and kept.
    const auto* text = key.getCharPointer().getAddress();
    const auto size = std::strlen (text);
    const auto separator = compact ? std::string_view (":") : std::string_view (": ");
    auto& known = names[((std::uintptr_t) text / 16) % names.size()];
    if (!known.written.empty() && known.name.size() == size && std::memcmp (known.name.data(), text, size) == 0)
        return put (known.written);
    if (size > 64)
    {
        putString (text, size);
        return put (separator);
    }

    // Written alone in the block, so that it can be kept from there.
    flush();
    putString (text, size);
    put (separator);
    known.name.assign (text, size);
    known.written.assign (held.data(), heldSize);
}

void JsonWriter::string (const juce::String& text)
{
    beforeValue();
    putString (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
}

void JsonWriter::plainString (std::string_view text)
{
    beforeValue();
    put ('"');
    put (text);
    put ('"');
}

void JsonWriter::number (double value)
{
    beforeValue();
    putDouble (value);
}

void JsonWriter::integer (juce::int64 value)
{
    beforeValue();
    auto* first = room (24);
    heldSize += (size_t) (std::to_chars (first, first + 24, value).ptr - first);
}

void JsonWriter::boolean (bool value)
{
    beforeValue();
    put (value ? std::string_view ("true") : std::string_view ("false"));
}

void JsonWriter::null()
{
    beforeValue();
    put ("null");
}
} // namespace kestrovane
