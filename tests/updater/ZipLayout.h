#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrovane::testing
{
/*  An update archive spelled out field by field, so a test can break exactly one rule: every field that
    a writer would compute (name and extra lengths, offsets, the directory's size and place, the entry
    count) is computed unless the test sets it.
*/
struct ZipLayout
{
    struct Local
    {
        juce::uint32 signature = 0x04034b50;
        juce::uint16 versionNeeded = 20;
        juce::uint16 flags = 0;
        juce::uint16 method = 0;
        juce::uint32 crc = 0;
        juce::uint32 compressedSize = 0;
        juce::uint32 uncompressedSize = 0;
        std::string name;
        std::optional<juce::uint16> nameLength;
        std::string extra;
    };

    struct Central
    {
        juce::uint32 signature = 0x02014b50;
        juce::uint16 versionMadeBy = 0x031E; // Unix, 3.0
        juce::uint16 versionNeeded = 20;
        juce::uint16 flags = 0;
        juce::uint16 method = 0;
        juce::uint32 crc = 0;
        juce::uint32 compressedSize = 0;
        juce::uint32 uncompressedSize = 0;
        std::string name;
        std::string extra;
        std::string comment;
        juce::uint16 diskStart = 0;
        juce::uint32 externalAttributes = 0100755u << 16; // a regular file, rwxr-xr-x
        std::optional<juce::uint32> localOffset;
    };

    struct Entry
    {
        Local local;
        std::string data; // as it lies in the archive
        std::string descriptor; // whatever follows the data
        Central central;
    };

    struct End
    {
        juce::uint32 signature = 0x06054b50;
        juce::uint16 disk = 0;
        juce::uint16 directoryDisk = 0;
        std::optional<juce::uint16> entriesOnDisk;
        std::optional<juce::uint16> totalEntries;
        std::optional<juce::uint32> directorySize;
        std::optional<juce::uint32> directoryOffset;
        std::string comment;
    };

    std::vector<Entry> entries;
    std::string beforeDirectory; // between the last entry's data and the directory
    std::string insideDirectory; // after the last central header, counted in the directory's size
    End end;
    std::string trailing; // after the end record

    juce::MemoryBlock bytes() const;
    bool writeTo (const juce::File& file) const;
};

juce::uint32 crcOf (const std::string& data);

// Raw deflate (no zlib header), as ZIP's method 8 stores it.
std::string deflated (const std::string& data);

// One entry holding payload, stored or deflated; with a data descriptor (flag bit 3, local sizes 0),
// optionally behind its signature.
enum class Descriptor
{
    none,
    plain,
    withSignature
};
ZipLayout::Entry entryFor (const std::string& name, const std::string& payload, bool deflate = false,
                           Descriptor descriptor = Descriptor::none);
ZipLayout archiveOf (const std::string& payload, bool deflate = false, Descriptor descriptor = Descriptor::none);

// What the tests use as the new executable.
std::string samplePayload();
} // namespace kestrovane::testing
