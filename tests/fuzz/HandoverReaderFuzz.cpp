#include "app/HandoverMessage.h"

#include <cstdint>
#include <cstring>

// What a later launch, or anything else that reaches the editor's socket, may send. The first byte sets the
// size of the pieces the rest arrives in: read in pieces, the message must come out as read whole, and a
// line taken must be exactly the bytes before the terminator.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using kestrovane::HandoverReader;
    if (size == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const char*> (data + 1);
    const auto length = size - 1;
    const size_t piece = 1 + data[0];

    HandoverReader pieces;
    for (size_t offset = 0; offset < length; offset += piece)
        pieces.take (bytes + offset, length - offset < piece ? length - offset : piece);
    HandoverReader whole;
    whole.take (bytes, length);
    if (pieces.state() != whole.state() || pieces.commandLine() != whole.commandLine())
        __builtin_trap();

    if (whole.state() == HandoverReader::State::complete)
    {
        const auto line = whole.commandLine().toStdString();
        if (line.size() + 1 != length || std::memcmp (line.data(), bytes, line.size()) != 0 || bytes[line.size()] != 0)
            __builtin_trap();
    }
    return 0;
}
