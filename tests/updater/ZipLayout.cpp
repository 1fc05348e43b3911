/*
 * Writes zip archives byte by byte from plain structs, so a test can give nearly any header field
 * a value that contradicts the rest. entryFor fills in a consistent entry and archiveOf wraps it
 * in a layout; fields may then be changed before bytes or writeTo turns the layout into an
 * archive. The output runs from the local entries through the central directory to the end record,
 * and fields left unset are derived from the positions and counts met on the way.
 */
#include "tests/updater/ZipLayout.h"

#include <zlib.h>

namespace kestrovane::testing
{
namespace
{
// Zip numbers are little-endian, which is how writeShort and writeInt store them. The cast to a
// signed type keeps the bit pattern.
void put16 (juce::MemoryOutputStream& out, juce::uint16 value)
{
    out.writeShort ((short) value);
}

void put32 (juce::MemoryOutputStream& out, juce::uint32 value)
{
    out.writeInt ((int) value);
}

void put (juce::MemoryOutputStream& out, const std::string& text)
{
    out.write (text.data(), text.size());
}
} // namespace

juce::MemoryBlock ZipLayout::bytes() const
{
    juce::MemoryOutputStream out;
    std::vector<juce::uint32> offsets;
    for (const auto& entry : entries)
    {
        const auto& l = entry.local;
        // Taken before the header is written, because the central directory has to point at the
        // entry's signature.
        offsets.push_back ((juce::uint32) out.getPosition());
        put32 (out, l.signature);
        put16 (out, l.versionNeeded);
        put16 (out, l.flags);
        put16 (out, l.method);
        put16 (out, 0); // time
        put16 (out, 0x21); // date: 1980-01-01
        put32 (out, l.crc);
        put32 (out, l.compressedSize);
        put32 (out, l.uncompressedSize);
        // An override changes the stated length alone; the name below is still written in full, so
        // the two can disagree.
        put16 (out, l.nameLength.value_or ((juce::uint16) l.name.size()));
        put16 (out, (juce::uint16) l.extra.size());
        put (out, l.name);
        put (out, l.extra);
        put (out, entry.data);
        put (out, entry.descriptor);
    }
    // Written before the directory's start is taken, so these bytes move the directory without
    // counting towards its size.
    put (out, beforeDirectory);

    const auto directoryStart = (juce::uint32) out.getPosition();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& c = entries[i].central;
        put32 (out, c.signature);
        put16 (out, c.versionMadeBy);
        put16 (out, c.versionNeeded);
        put16 (out, c.flags);
        put16 (out, c.method);
        put16 (out, 0);
        put16 (out, 0x21);
        put32 (out, c.crc);
        put32 (out, c.compressedSize);
        put32 (out, c.uncompressedSize);
        put16 (out, (juce::uint16) c.name.size());
        put16 (out, (juce::uint16) c.extra.size());
        put16 (out, (juce::uint16) c.comment.size());
        put16 (out, c.diskStart);
        put16 (out, 0); // internal attributes
        put32 (out, c.externalAttributes);
        // Falls back to the offset recorded for the entry with the same index, which is why both
        // loops must run in the same order.
        put32 (out, c.localOffset.value_or (offsets[i]));
        put (out, c.name);
        put (out, c.extra);
        put (out, c.comment);
    }
    // Comes before the size is taken, so these bytes count as part of the directory although no
    // entry describes them.
    put (out, insideDirectory);
    const auto directorySize = (juce::uint32) out.getPosition() - directoryStart;

    const auto count = (juce::uint16) entries.size();
    put32 (out, end.signature);
    put16 (out, end.disk);
    put16 (out, end.directoryDisk);
    // An override of the total also applies here unless this field has its own: one entry with a
    // total of 5 writes 5 in both fields.
    put16 (out, end.entriesOnDisk.value_or (end.totalEntries.value_or (count)));
    put16 (out, end.totalEntries.value_or (count));
    put32 (out, end.directorySize.value_or (directorySize));
    put32 (out, end.directoryOffset.value_or (directoryStart));
    put16 (out, (juce::uint16) end.comment.size());
    put (out, end.comment);
    // Lies behind the end record's comment and is not included in the comment length written
    // above.
    put (out, trailing);
    return out.getMemoryBlock();
}

bool ZipLayout::writeTo (const juce::File& file) const
{
    // Each call builds the archive again with the same result. The first block is a temporary that
    // lives until the whole statement ends, so its pointer stays valid during the write.
    return file.replaceWithData (bytes().getData(), bytes().getSize());
}

juce::uint32 crcOf (const std::string& data)
{
    return (juce::uint32) crc32 (crc32 (0L, Z_NULL, 0), reinterpret_cast<const Bytef*> (data.data()),
                                 (uInt) data.size());
}

std::string deflated (const std::string& data)
{
    z_stream stream {};
    // Negative window bits give raw deflate data without zlib's header and checksum, the form that
    // zip entries hold.
    deflateInit2 (&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so a single deflate call with Z_FINISH can take all the input.
    std::string out (deflateBound (&stream, (uLong) data.size()), '\0');
    // zlib declares its input pointer as non-const by default, but deflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (data.data()));
    stream.avail_in = (uInt) data.size();
    stream.next_out = reinterpret_cast<Bytef*> (out.data());
    stream.avail_out = (uInt) out.size();
    deflate (&stream, Z_FINISH);
    // Cuts the buffer from the upper bound to the bytes actually produced.
    out.resize (stream.total_out);
    deflateEnd (&stream);
    return out;
}

// With a descriptor, the local header keeps its default checksum and sizes, flag 0x0008 announces
// the descriptor, and the real values follow the data. The central header carries the real values
// in either case.
ZipLayout::Entry entryFor (const std::string& name, const std::string& payload, bool deflate, Descriptor descriptor)
{
    ZipLayout::Entry entry;
    entry.data = deflate ? deflated (payload) : payload;
    const auto method = (juce::uint16) (deflate ? 8 : 0);
    const auto flags = (juce::uint16) (descriptor == Descriptor::none ? 0 : 0x0008);
    const auto crc = crcOf (payload);
    const auto compressed = (juce::uint32) entry.data.size();
    const auto uncompressed = (juce::uint32) payload.size();

    entry.local.name = name;
    entry.local.method = method;
    entry.local.flags = flags;
    if (descriptor == Descriptor::none)
    {
        entry.local.crc = crc;
        entry.local.compressedSize = compressed;
        entry.local.uncompressedSize = uncompressed;
    }
    else
    {
        juce::MemoryOutputStream out;
        // The format allows a descriptor with or without this signature, so a reader has to cope
        // with 12 bytes as well as 16.
        if (descriptor == Descriptor::withSignature)
            put32 (out, 0x08074b50);
        put32 (out, crc);
        put32 (out, compressed);
        put32 (out, uncompressed);
        entry.descriptor.assign (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    entry.central.name = name;
    entry.central.method = method;
    entry.central.flags = flags;
    entry.central.crc = crc;
    entry.central.compressedSize = compressed;
    entry.central.uncompressedSize = uncompressed;
    return entry;
}

ZipLayout archiveOf (const std::string& payload, bool deflate, Descriptor descriptor)
{
    ZipLayout layout;
    layout.entries.push_back (entryFor ("Kestrovane.exe", payload, deflate, descriptor));
    return layout;
}

std::string samplePayload()
{
    std::string payload = "#!/bin/sh\necho 'Kestrovane 0.2.0'\n";
    // Long enough to take several extraction pieces, repetitive enough to deflate well.
    while (payload.size() < 200000)
        payload += "# padding line of the new executable\n";
    return payload;
}
} // namespace kestrovane::testing
