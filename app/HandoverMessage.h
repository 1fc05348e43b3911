#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace kestrovane
{
/*  How a later launch and the running instance talk over the instance's socket. The launch sends its
    command line as UTF-8 ended by one NUL byte and waits; the instance answers `acknowledgement` when it
    will take the line; the launch, still waiting, confirms with `confirmation` and ends well. The instance
    acts only on a confirmed line, so a launch that gave up has never had its document opened.
*/
namespace Handover
{
constexpr char acknowledgement = 'k';
constexpr char confirmation = 'y';
constexpr char terminator = '\0';
// The longest command line taken; a longer one is refused.
constexpr size_t maxCommandLineBytes = 1 << 20;
} // namespace Handover

// Reads a launch's message as its bytes arrive, in pieces of any size.
class HandoverReader
{
public:
    enum class State
    {
        reading,
        complete, // commandLine() holds the line
        refused // too long, not UTF-8, or more bytes after the end: the sender is not a launch
    };

    State take (const char* data, size_t size);
    State state() const noexcept { return current; }
    juce::String commandLine() const;

private:
    std::string text;
    State current = State::reading;
};
} // namespace kestrovane
