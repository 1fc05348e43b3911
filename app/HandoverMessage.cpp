/*
 * Collects one command line from pieces of a stream, keeping the text so far and a state between
 * calls. Refusal is final.
 */
#include "app/HandoverMessage.h"

#include <cstring>

namespace kestrovane
{
HandoverReader::State HandoverReader::take (const char* data, size_t size)
{
    if (size == 0 || current == State::refused)
        return current;
    // A launch sends nothing more until it is answered.
    if (current == State::complete)
        return current = State::refused;

    const auto* end = static_cast<const char*> (std::memchr (data, Handover::terminator, size));
    const auto length = end != nullptr ? (size_t) (end - data) : size;
    // The kept text never exceeds the limit, so this subtraction cannot wrap.
    if (length > Handover::maxCommandLineBytes - text.size())
        return current = State::refused;
    text.append (data, length);
    if (end == nullptr)
        return current;
    // The terminator must be the last byte of its piece. UTF-8 is checked on the whole line, since
    // a piece may end inside a character.
    if (length + 1 != size || !juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
        return current = State::refused;
    return current = State::complete;
}

juce::String HandoverReader::commandLine() const
{
    return current == State::complete ? juce::String::fromUTF8 (text.data(), (int) text.size()) : juce::String();
}
} // namespace kestrovane
