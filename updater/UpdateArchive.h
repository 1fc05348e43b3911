#pragma once

#include "updater/UpdateWork.h"

namespace kestrovane
{
// The one entry an update archive may hold.
extern const char* const updateExecutableName;

// Little-endian fields of the archive's headers; the block must hold the bytes at offset.
juce::uint16 readUInt16LE (const juce::MemoryBlock& data, size_t offset);
juce::uint32 readUInt32LE (const juce::MemoryBlock& data, size_t offset);

// count bytes of the file at offset. Throws Failure ("Truncated update ZIP.") when offset is negative, the
// file is shorter than offset + count, seeking fails or fewer than count bytes arrive.
juce::MemoryBlock readExactly (juce::FileInputStream& in, juce::int64 offset, juce::int64 count);

// An archive that passed validateUpdateZip, opened by JUCE's reader.
struct UpdateArchive
{
    juce::File file;
    std::unique_ptr<juce::ZipFile> zip;
    // The executable's entry, as the central directory gives it.
    juce::uint32 crc = 0;
    bool deflated = false;
    juce::int64 dataOffset = 0; // where its data begins in the archive
    juce::int64 compressedSize = 0;
    juce::int64 uncompressedSize = 0;
};

/*  Accepts only a ZIP that is exactly one local header, the data of the entry Kestrovane.exe (stored or
    deflated), an optional data descriptor, one central header and the end record without a comment,
    every field agreeing with every other and every byte of the file accounted for. Throws Failure with
    the sentence of the first rule that fails.

    The end record and the directory's placement are checked on the raw file before JUCE's reader is
    opened: that reader loads everything from the directory offset to the end of the file into memory
    before it looks at anything. Worker thread; checks work's cancel flag before each central header.
*/
UpdateArchive validateUpdateZip (const juce::File& zipFile, Work& work);

/*  Extracts the validated archive's executable into destination, a file that does not exist yet, in
    65536-byte pieces: stored data directly, deflated data through raw inflate. Throws Failure when the
    entry is empty, short, does not match its CRC-32, or is a deflate stream that does not end exactly at
    the entry's compressed size or does not inflate to exactly its declared size (JUCE's reader checks none
    of this), or when writing fails.
*/
void extractUpdateExecutable (const UpdateArchive& archive, const juce::File& destination, Work& work);
} // namespace kestrovane
