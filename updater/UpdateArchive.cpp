#include "updater/UpdateArchive.h"

#include <set>
#include <zlib.h>

namespace kestrovane
{
const char* const updateExecutableName = "Kestrovane.exe";

namespace
{
constexpr juce::uint32 endSignature = 0x06054b50;
constexpr juce::uint32 centralSignature = 0x02014b50;
constexpr juce::uint32 localSignature = 0x04034b50;
constexpr juce::uint32 descriptorSignature = 0x08074b50;
constexpr juce::int64 endSize = 22;
constexpr juce::int64 centralSize = 46;
constexpr juce::int64 localSize = 30;
constexpr juce::int64 expansionLimit = 2147483648LL;
constexpr juce::uint16 descriptorFlag = 0x0008;
constexpr int copySize = 65536;

const char* const invalidDirectorySentence = "Invalid ZIP directory.";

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

bool isReservedStem (const juce::String& component)
{
    const auto stem = component.upToFirstOccurrenceOf (".", false, false).toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")) &&
           juce::CharacterFunctions::isDigit (stem.getLastCharacter());
}

bool isUnsafeComponent (const juce::String& component)
{
    return component.isEmpty() || component == "." || component == ".." || component != component.trim() ||
           component.endsWithChar ('.') || isReservedStem (component);
}
} // namespace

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
    return (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16) |
           ((juce::uint32) bytes[3] << 24);
}

juce::MemoryBlock readExactly (juce::FileInputStream& in, juce::int64 offset, juce::int64 count)
{
    const auto* truncated = "Truncated update ZIP.";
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

    const auto end = readExactly (in, length - endSize, endSize);
    const auto total = readUInt16LE (end, 10);
    failUnless (readUInt32LE (end, 0) == endSignature && readUInt16LE (end, 4) == 0 && readUInt16LE (end, 6) == 0 &&
                    readUInt16LE (end, 8) == total && readUInt16LE (end, 20) == 0,
                "Unsupported ZIP: comments, multiple disks and ZIP64 are not allowed.");

    const juce::int64 directorySize = readUInt32LE (end, 12);
    const juce::int64 directoryOffset = readUInt32LE (end, 16);
    // The directory's placement first, on the raw file: JUCE's reader loads everything from the directory
    // offset to the end of the file before it checks a thing.
    failUnless (total >= 1 && total <= 65534 && directoryOffset + directorySize + endSize == length,
                invalidDirectorySentence);

    UpdateArchive archive;
    archive.zip = std::make_unique<juce::ZipFile> (zipFile);
    auto& zip = *archive.zip;
    failUnless (zip.getNumEntries() == (int) total, invalidDirectorySentence);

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
        failUnless (readUInt32LE (header, 0) == centralSignature && versionNeeded <= 20 && (flags & ~0x080E) == 0 &&
                        (method & ~8) == 0 && readUInt16LE (header, 30) == 0 && readUInt16LE (header, 32) == 0 &&
                        readUInt16LE (header, 34) == 0 && nameLength >= 1 && nameLength <= 4095 &&
                        compressedSize != 0xFFFFFFFF && uncompressedSize != 0xFFFFFFFF &&
                        (juce::int64) readUInt32LE (header, 42) == expectedLocal,
                    "Unsupported or ambiguous update ZIP entry.");

        const auto nameBytes = readExactly (in, central + centralSize, nameLength);
        for (size_t b = 0; b < nameBytes.getSize(); ++b)
        {
            const auto byte = (juce::uint8) nameBytes[b];
            failUnless (byte >= 0x20 && byte <= 0x7E, "ZIP paths must use printable ASCII.");
        }
        const auto name = juce::String::fromUTF8 (static_cast<const char*> (nameBytes.getData()), (int) nameLength);
        const auto isDirectory = name.endsWithChar ('/');

        const auto* entry = zip.getEntry (i);
        const auto type = attributes & 0xF000;
        failUnless (entry != nullptr && entry->filename == name && !entry->isSymbolicLink &&
                        entry->uncompressedSize == (juce::int64) uncompressedSize && (attributes & 0x0E00) == 0 &&
                        (type == 0 || type == (isDirectory ? 0x4000u : 0x8000u)),
                    "ZIP links, special files or conflicting metadata are not allowed.");

        failUnless (!name.startsWithChar ('/') && !name.containsAnyOf ("\\:\"<>|?*"), "Unsafe ZIP path.");

        const auto path = isDirectory ? name.dropLastCharacters (1) : name;
        const auto components = splitComponents (path);
        failUnless (!components.isEmpty(), "Empty ZIP path.");
        for (const auto& component : components)
            failUnless (!isUnsafeComponent (component), "Unsafe ZIP path component.");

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
        failUnless (readExactly (in, expectedLocal + localSize, nameLength) == nameBytes, disagree);

        const auto localCrc = readUInt32LE (local, 14);
        const auto localCompressed = readUInt32LE (local, 18);
        const auto localUncompressed = readUInt32LE (local, 22);
        auto next = expectedLocal + localSize + nameLength + compressedSize;
        if ((flags & descriptorFlag) == 0)
        {
            failUnless (localCrc == crc && localCompressed == compressedSize && localUncompressed == uncompressedSize,
                        "ZIP local sizes disagree.");
        }
        else
        {
            const auto zeroOr = [] (juce::uint32 value, juce::uint32 wanted) { return value == 0 || value == wanted; };
            failUnless (zeroOr (localCrc, crc) && zeroOr (localCompressed, compressedSize) &&
                            zeroOr (localUncompressed, uncompressedSize),
                        "Ambiguous ZIP local sizes.");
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
        expectedLocal = next;
        central += centralSize + nameLength;
        archive.crc = crc;
    }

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

void extractUpdateExecutable (const UpdateArchive& archive, const juce::File& destination, Work& work)
{
    const auto* entry = archive.zip != nullptr ? archive.zip->getEntry (0) : nullptr;
    const std::unique_ptr<juce::InputStream> in (entry != nullptr ? archive.zip->createStreamForEntry (0) : nullptr);
    // JUCE's FileOutputStream appends to a file that exists; the destination must be new.
    const auto fresh = !destination.exists();
    juce::FileOutputStream out (destination, 16384);
    failUnless (in != nullptr && fresh && out.openedOk(), "Cannot extract Kestrovane.exe.");

    auto remaining = entry->uncompressedSize;
    failUnless (remaining > 0, "Empty executable in update ZIP.");

    juce::HeapBlock<char> buffer (copySize, true);
    auto crc = crc32 (0L, Z_NULL, 0);
    while (remaining > 0)
    {
        work.throwIfCancelled();
        const auto got = in->read (buffer.get(), (int) juce::jmin<juce::int64> (remaining, copySize));
        failUnless (got > 0 && out.write (buffer.get(), (size_t) got), "Incomplete executable in update ZIP.");
        crc = crc32 (crc, reinterpret_cast<const Bytef*> (buffer.get()), (uInt) got);
        remaining -= got;
    }
    failUnless (crc == archive.crc, "Corrupt executable in update ZIP.");

    out.flush();
    failUnless (out.getStatus().wasOk(), "Cannot flush the staged executable.");
}
} // namespace kestrovane
