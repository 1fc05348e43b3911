/*
 * Parses an update ZIP field by field and then unpacks its single executable. validateUpdateZip
 * starts from the end record, walks the central and local headers in step, and records where the
 * entry's data lies, its sizes and its CRC in an UpdateArchive. extractUpdateExecutable relies on
 * those values without checking the headers again, so it must run second, on the same unchanged
 * file. There EntryData supplies the compressed bytes, which go straight or through an Inflater to
 * ExecutableOutput, which counts and checksums them. A rule that does not hold ends the work
 * through failUnless.
 */
#include "updater/UpdateArchive.h"

#include <set>
#include <zlib.h>

namespace kestrovane
{
// The header's extern declaration gives this constant external linkage; without that include a
// const at namespace scope would be private to this source file.
const char* const updateExecutableName = "Kestrovane.exe";

namespace
{
// Signatures are written as readUInt32LE returns them: the file bytes 50 4B 05 06 become
// 0x06054b50.
constexpr juce::uint32 endSignature = 0x06054b50;
constexpr juce::uint32 centralSignature = 0x02014b50;
constexpr juce::uint32 localSignature = 0x04034b50;
constexpr juce::uint32 descriptorSignature = 0x08074b50;
// The three sizes cover only the fixed part of each record; an entry's name follows its central
// and its local header and is added separately.
constexpr juce::int64 endSize = 22;
constexpr juce::int64 centralSize = 46;
constexpr juce::int64 localSize = 30;
// Bounds the sum of the declared uncompressed sizes, 2 GiB inclusive.
constexpr juce::int64 expansionLimit = 2147483648LL;
constexpr juce::uint16 descriptorFlag = 0x0008;
constexpr juce::int64 maxNameLength = 4095;
// One entry's central header with the longest name allowed: the most directory an accepted archive has.
constexpr juce::int64 maxDirectorySize = centralSize + maxNameLength;
// EntryData::read may fill this many bytes, so a buffer handed to it must be at least this large.
constexpr int copySize = 65536;

const char* const invalidDirectorySentence = "Invalid ZIP directory.";

// Keeps empty pieces so that isUnsafeComponent can refuse them: "a//b" gives "a", "" and "b", and
// "a/" gives "a" and "". The piece after the last slash ends the loop.
juce::StringArray splitComponents (const juce::String& path)
{
    juce::StringArray components;
    if (path.isEmpty())
        return components;
    // Every piece between two slashes counts, empty ones included.
    for (int start = 0;;)
    {
        const auto slash = path.indexOfChar (start, '/');
        if (slash < 0)
        {
            components.add (path.substring (start));
            return components;
        }
        components.add (path.substring (start, slash));
        start = slash + 1;
    }
}

// Windows reserves device names whatever their case or extension, so only the part before the
// first dot counts: "aux.txt" gives AUX and "com1.log" gives COM1, both reserved. "COM10" has five
// characters and passes.
bool isReservedStem (const juce::String& component)
{
    const auto stem = component.upToFirstOccurrenceOf (".", false, false).toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")) &&
           juce::CharacterFunctions::isDigit (stem.getLastCharacter());
}

// Windows drops trailing dots and spaces from a name, so "a." and "a" would reach the same file;
// both forms are refused, along with the empty, "." and ".." pieces that would change the path's
// meaning.
bool isUnsafeComponent (const juce::String& component)
{
    return component.isEmpty() || component == "." || component == ".." || component != component.trim() ||
           component.endsWithChar ('.') || isReservedStem (component);
}
} // namespace

// The bounds check exists in debug builds only, so the caller must pass a block that reaches
// offset + 2. Bytes 50 4B give 0x4B50.
juce::uint16 readUInt16LE (const juce::MemoryBlock& data, size_t offset)
{
    jassert (offset + 2 <= data.getSize());
    const auto* bytes = static_cast<const juce::uint8*> (data.getData()) + offset;
    return (juce::uint16) (bytes[0] | (bytes[1] << 8));
}

juce::uint32 readUInt32LE (const juce::MemoryBlock& data, size_t offset)
{
    jassert (offset + 4 <= data.getSize());
    const auto* bytes = static_cast<const juce::uint8*> (data.getData()) + offset;
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16) |
           ((juce::uint32) bytes[3] << 24);
}

juce::MemoryBlock readExactly (juce::FileInputStream& in, juce::int64 offset, juce::int64 count)
{
    const auto* truncated = "Truncated update ZIP.";
    // Comparing with the file's length first means that no block is allocated for bytes the file
    // does not have. The int comparison below also needs count to fit an int; the largest request
    // here is a name of 4095 bytes.
    failUnless (offset >= 0 && count >= 0 && in.getTotalLength() >= offset + count, truncated);
    failUnless (in.setPosition (offset), truncated);
    juce::MemoryBlock data ((size_t) count, true);
    failUnless (count == 0 || in.read (data.getData(), (size_t) count) == (int) count, truncated);
    return data;
}

UpdateArchive validateUpdateZip (const juce::File& zipFile, Work& work)
{
    juce::FileInputStream in (zipFile);
    failUnless (in.openedOk(), "Cannot open the update ZIP.");

    const auto length = in.getTotalLength();
    failUnless (length >= endSize, "Invalid update ZIP.");

    // The end record is looked for only in the last 22 bytes. That suffices because its comment
    // length, at offset 20, must be zero; an archive with a comment fails the signature or the
    // length check.
    const auto end = readExactly (in, length - endSize, endSize);
    const auto total = readUInt16LE (end, 10);
    failUnless (readUInt32LE (end, 0) == endSignature && readUInt16LE (end, 4) == 0 && readUInt16LE (end, 6) == 0 &&
                    readUInt16LE (end, 8) == total && readUInt16LE (end, 20) == 0,
                "Unsupported ZIP: comments, multiple disks and ZIP64 are not allowed.");

    // Held as 64-bit values so that adding the offset, the size and 22 cannot wrap, as a 32-bit
    // sum could.
    const juce::int64 directorySize = readUInt32LE (end, 12);
    const juce::int64 directoryOffset = readUInt32LE (end, 16);
    // The directory's placement and size first, on the raw file: JUCE's reader loads everything from the
    // directory offset to the end of the file before it checks a thing.
    failUnless (total >= 1 && total <= 65534 && directoryOffset + directorySize + endSize == length &&
                    directorySize <= maxDirectorySize,
                invalidDirectorySentence);

    UpdateArchive archive;
    archive.file = zipFile;
    archive.zip = std::make_unique<juce::ZipFile> (zipFile);
    auto& zip = *archive.zip;
    // JUCE parses the directory on its own, and its count must match the end record's, so that
    // both readings describe the same archive.
    failUnless (zip.getNumEntries() == (int) total, invalidDirectorySentence);

    // central is where the next central header starts, and expectedLocal where the next local
    // header must start. Both advance by exactly what was read, which lets the check after the
    // loop prove that no byte lies outside a known record.
    juce::int64 central = directoryOffset;
    juce::int64 expectedLocal = 0;
    juce::int64 expanded = 0;
    std::set<juce::String> allKeys;
    std::set<juce::String> fileKeys;
    bool payloadSeen = false;

    for (int i = 0; i < (int) total; ++i)
    {
        work.throwIfCancelled();

        const auto header = readExactly (in, central, centralSize);
        const auto versionNeeded = readUInt16LE (header, 6);
        const auto flags = readUInt16LE (header, 8);
        const auto method = readUInt16LE (header, 10);
        const auto crc = readUInt32LE (header, 16);
        const auto compressedSize = readUInt32LE (header, 20);
        const auto uncompressedSize = readUInt32LE (header, 24);
        const auto nameLength = readUInt16LE (header, 28);
        const auto attributes = readUInt32LE (header, 38) >> 16;
        // The flag mask admits bits 1 to 3 and 11, so an encrypted entry (bit 0) is refused, and
        // the method mask admits only 0 (stored) and 8 (deflated). Extra field, comment and disk
        // number must be zero, and sizes of 0xFFFFFFFF, the ZIP64 marker, are refused. The local
        // offset must equal expectedLocal: the first entry starts at byte 0, with nothing in front
        // of it.
        failUnless (readUInt32LE (header, 0) == centralSignature && versionNeeded <= 20 && (flags & ~0x080E) == 0 &&
                        (method & ~8) == 0 && readUInt16LE (header, 30) == 0 && readUInt16LE (header, 32) == 0 &&
                        readUInt16LE (header, 34) == 0 && nameLength >= 1 && nameLength <= maxNameLength &&
                        compressedSize != 0xFFFFFFFF && uncompressedSize != 0xFFFFFFFF &&
                        (method != 0 || compressedSize == uncompressedSize) &&
                        (juce::int64) readUInt32LE (header, 42) == expectedLocal,
                    "Unsupported or ambiguous update ZIP entry.");

        const auto nameBytes = readExactly (in, central + centralSize, nameLength);
        // Runs before the bytes become a String: a zero byte could cut the name short there, and
        // with plain ASCII each byte is exactly one character.
        for (size_t b = 0; b < nameBytes.getSize(); ++b)
        {
            const auto byte = (juce::uint8) nameBytes[b];
            failUnless (byte >= 0x20 && byte <= 0x7E, "ZIP paths must use printable ASCII.");
        }
        const auto name = juce::String::fromUTF8 (static_cast<const char*> (nameBytes.getData()), (int) nameLength);
        const auto isDirectory = name.endsWithChar ('/');

        const auto* entry = zip.getEntry (i);
        const auto type = attributes & 0xF000;
        // The upper half of the external attributes holds a Unix mode. 0x0E00 covers the set-id
        // and sticky bits; the type must be a folder for a name ending in a slash, a regular file
        // otherwise, or zero when the archiver stored no mode.
        failUnless (entry != nullptr && entry->filename == name && !entry->isSymbolicLink &&
                        entry->uncompressedSize == (juce::int64) uncompressedSize && (attributes & 0x0E00) == 0 &&
                        (type == 0 || type == (isDirectory ? 0x4000u : 0x8000u)),
                    "ZIP links, special files or conflicting metadata are not allowed.");

        // Backslash and colon have a path meaning on Windows that splitting at '/' alone would
        // miss.
        failUnless (!name.startsWithChar ('/') && !name.containsAnyOf ("\\:\"<>|?*"), "Unsafe ZIP path.");

        const auto path = isDirectory ? name.dropLastCharacters (1) : name;
        const auto components = splitComponents (path);
        failUnless (!components.isEmpty(), "Empty ZIP path.");
        for (const auto& component : components)
            failUnless (!isUnsafeComponent (component), "Unsafe ZIP path component.");

        // Lower case makes names that differ only in case collide, as they would on a
        // case-insensitive file system.
        const auto key = path.toLowerCase();
        failUnless (allKeys.insert (key).second, "Duplicate or case-colliding ZIP paths.");
        if (!isDirectory)
            fileKeys.insert (key);

        failUnless (name == updateExecutableName && !isDirectory && total == 1,
                    "The Windows ZIP must contain exactly Kestrovane.exe.");
        payloadSeen = true;

        expanded += uncompressedSize;
        failUnless (expanded <= expansionLimit, "ZIP expansion limit exceeded.");

        const auto local = readExactly (in, expectedLocal, localSize);
        const auto* disagree = "ZIP local and central paths disagree.";
        failUnless (readUInt32LE (local, 0) == localSignature && readUInt16LE (local, 4) == versionNeeded &&
                        readUInt16LE (local, 6) == flags && readUInt16LE (local, 8) == method &&
                        readUInt16LE (local, 26) == nameLength && readUInt16LE (local, 28) == 0,
                    disagree);
        // Compares the raw bytes, so the local name must be identical to the central one, case
        // included.
        failUnless (readExactly (in, expectedLocal + localSize, nameLength) == nameBytes, disagree);

        const auto localCrc = readUInt32LE (local, 14);
        const auto localCompressed = readUInt32LE (local, 18);
        const auto localUncompressed = readUInt32LE (local, 22);
        // With the 14-character name and 1000 compressed bytes, the data starts at 30 + 14 = 44
        // and next is 1044. A descriptor with a signature moves it to 1044 + 4 + 12 = 1060, where
        // the directory must then begin.
        auto next = expectedLocal + localSize + nameLength + compressedSize;
        if ((flags & descriptorFlag) == 0)
        {
            failUnless (localCrc == crc && localCompressed == compressedSize && localUncompressed == uncompressedSize,
                        "ZIP local sizes disagree.");
        }
        else
        {
            // An archiver that streams its output does not know these values when it writes the
            // local header, so each may be zero; one that is filled in must still match the
            // central header.
            const auto zeroOr = [] (juce::uint32 value, juce::uint32 wanted) { return value == 0 || value == wanted; };
            failUnless (zeroOr (localCrc, crc) && zeroOr (localCompressed, compressedSize) &&
                            zeroOr (localUncompressed, uncompressedSize),
                        "Ambiguous ZIP local sizes.");
            // The descriptor's signature is optional. When the first four bytes are the signature,
            // the twelve bytes after it are read instead, and next moves past it.
            auto descriptor = readExactly (in, next, 12);
            if (readUInt32LE (descriptor, 0) == descriptorSignature)
            {
                descriptor = readExactly (in, next + 4, 12);
                next += 4;
            }
            failUnless (readUInt32LE (descriptor, 0) == crc && readUInt32LE (descriptor, 4) == compressedSize &&
                            readUInt32LE (descriptor, 8) == uncompressedSize,
                        "Invalid ZIP data descriptor.");
            next += 12;
        }

        failUnless (next <= directoryOffset, "Overlapping ZIP entries.");
        archive.crc = crc;
        archive.deflated = method == 8;
        archive.dataOffset = expectedLocal + localSize + nameLength;
        archive.compressedSize = compressedSize;
        archive.uncompressedSize = uncompressedSize;
        expectedLocal = next;
        central += centralSize + nameLength;
    }

    // Equality on both sides rules out gaps: the central headers must end where the end record
    // starts, and the local records where the directory starts.
    failUnless (central == length - endSize && expectedLocal == directoryOffset && payloadSeen,
                "Missing or ambiguous application payload.");

    for (const auto& key : allKeys)
        for (auto parent = key; parent.containsChar ('/');)
        {
            parent = parent.upToLastOccurrenceOf ("/", false, false);
            failUnless (fileKeys.count (parent) == 0, "ZIP file/directory collision.");
        }

    return archive;
}

namespace
{
const char* const incompleteSentence = "Incomplete executable in update ZIP.";
const char* const corruptSentence = "Corrupt executable in update ZIP.";

// Hands out the entry's bytes as they lie in the archive, in pieces, and no byte past its end.
class EntryData
{
public:
    EntryData (const juce::File& file, const UpdateArchive& archive)
        : in (file)
        , remaining (archive.compressedSize)
    {
        failUnless (in.openedOk() && in.setPosition (archive.dataOffset), "Cannot extract Kestrovane.exe.");
    }

    // Returns at most 65536 bytes, and 0 once the data is used up: 150000 bytes arrive as 65536,
    // 65536 and 18928. A short read throws, so a loop on isFinished cannot spin without progress.
    int read (char* buffer)
    {
        const auto wanted = (int) juce::jmin<juce::int64> (remaining, copySize);
        const auto got = wanted > 0 ? in.read (buffer, wanted) : 0;
        failUnless (got == wanted, incompleteSentence);
        remaining -= got;
        return got;
    }

    bool isFinished() const { return remaining == 0; }

private:
    juce::FileInputStream in;
    juce::int64 remaining;
};

// Writes each piece and keeps the CRC-32 and the count of what was written.
struct ExecutableOutput
{
    juce::FileOutputStream& out;
    juce::int64 remaining;
    uLong crc = crc32 (0L, Z_NULL, 0);

    // The size is checked before anything is written, so the file never grows past the declared
    // size, however much the deflate stream yields.
    void write (const char* bytes, size_t count)
    {
        failUnless ((juce::int64) count <= remaining, corruptSentence);
        failUnless (out.write (bytes, count), incompleteSentence);
        crc = crc32 (crc, reinterpret_cast<const Bytef*> (bytes), (uInt) count);
        remaining -= (juce::int64) count;
    }
};

// Owns zlib's state and frees it when a Failure unwinds. It must not be copied, as both copies
// would end the same state.
struct Inflater
{
    z_stream stream {};
    // A negative window size selects raw deflate, which is how ZIP stores it, without zlib's
    // header and checksum. stream is declared first because this initialiser uses it.
    bool ready = inflateInit2 (&stream, -MAX_WBITS) == Z_OK;
    ~Inflater()
    {
        if (ready)
            inflateEnd (&stream);
    }
};

// The deflate stream must end exactly where the compressed data ends, and give exactly the declared size:
// JUCE's reader would stop at the declared size and take whatever followed, or fell short, as fine.
void inflateEntry (EntryData& data, ExecutableOutput& output, Work& work)
{
    Inflater inflater;
    failUnless (inflater.ready, "Cannot extract Kestrovane.exe.");
    auto& stream = inflater.stream;
    juce::HeapBlock<char> input (copySize), inflated (copySize);
    for (auto ended = false; !ended;)
    {
        work.throwIfCancelled();
        if (stream.avail_in == 0)
        {
            failUnless (!data.isFinished(), incompleteSentence);
            stream.avail_in = (uInt) data.read (input.get());
            stream.next_in = reinterpret_cast<Bytef*> (input.get());
        }
        stream.next_out = reinterpret_cast<Bytef*> (inflated.get());
        stream.avail_out = (uInt) copySize;
        const auto result = ::inflate (&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this call could make no progress, so it is not treated as
        // corruption.
        failUnless (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR, corruptSentence);
        // The buffer is offered whole on each round, so what was produced is its size less what is
        // left: with 60000 bytes left, 5536 are written.
        output.write (inflated.get(), (size_t) copySize - stream.avail_out);
        ended = result == Z_STREAM_END;
    }
    failUnless (stream.avail_in == 0 && data.isFinished(), corruptSentence);
}
} // namespace

void extractUpdateExecutable (const UpdateArchive& archive, const juce::File& destination, Work& work)
{
    EntryData data (archive.file, archive);
    // JUCE's FileOutputStream appends to a file that exists; the destination must be new.
    const auto fresh = !destination.exists();
    // Opening creates the file, so fresh has to be determined before this line.
    juce::FileOutputStream out (destination, 16384);
    failUnless (fresh && out.openedOk(), "Cannot extract Kestrovane.exe.");
    failUnless (archive.uncompressedSize > 0, "Empty executable in update ZIP.");

    ExecutableOutput output { out, archive.uncompressedSize };
    if (archive.deflated)
    {
        inflateEntry (data, output, work);
    }
    else
    {
        juce::HeapBlock<char> buffer (copySize);
        while (!data.isFinished())
        {
            work.throwIfCancelled();
            const auto got = data.read (buffer.get());
            output.write (buffer.get(), (size_t) got);
        }
    }
    // Catches output that fell short, as write already refuses any excess.
    failUnless (output.remaining == 0, incompleteSentence);
    failUnless (output.crc == archive.crc, corruptSentence);

    // Up to 16384 bytes may still sit in the stream's buffer, so a full disk may show only here;
    // the status is meaningful only after the flush.
    out.flush();
    failUnless (out.getStatus().wasOk(), "Cannot flush the staged executable.");
}
} // namespace kestrovane
