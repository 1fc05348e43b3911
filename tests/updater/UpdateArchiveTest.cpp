/*
 * Builds small ZIP archives field by field, spoils one detail at a time and checks the exact
 * sentence with which the update code refuses them. An archive begins as a valid ZipLayout with
 * one entry, is written to the running test's temporary folder and goes through validateUpdateZip;
 * failureOf turns the outcome into text, empty for success. Extraction takes the archive that
 * validation returns, so its tests run both steps in that order with the same Work object, then
 * compare the written executable with the payload.
 */
#include "updater/UpdateArchive.h"

#include "tests/updater/FailureText.h"
#include "tests/updater/ZipLayout.h"

#include <gtest/gtest.h>

#include <functional>

using kestrovane::testing::archiveOf;
using kestrovane::testing::crcOf;
using kestrovane::testing::Descriptor;
using kestrovane::testing::entryFor;
using kestrovane::testing::failureOf;
using kestrovane::testing::samplePayload;
using kestrovane::testing::ZipLayout;

namespace
{
// Must stay longer than 1000 bytes: the corrupt archive flips the byte at index 1000, and the
// overlong one leaves out the last 10.
const std::string payload = samplePayload();

// The test framework makes a new fixture for each test, so no test sees another's files, and a
// cancelled Work cannot leak into the next test.
class ArchiveFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("update-archive");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // The sentence validation throws for the archive, or "" when it accepts it.
    juce::String validate (const ZipLayout& layout)
    {
        const auto file = folder.getChildFile ("update.zip");
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would
        // not compile in a function that returns a String.
        EXPECT_TRUE (layout.writeTo (file));
        return failureOf ([&] { kestrovane::validateUpdateZip (file, work); });
    }

    // Validates the archive file and extracts its executable.
    void extract (const juce::File& zipFile, const juce::File& executable)
    {
        // A refusal here throws past the extraction, so the executable is not touched and the
        // caller's failureOf sees the validation sentence.
        const auto archive = kestrovane::validateUpdateZip (zipFile, work);
        kestrovane::extractUpdateExecutable (archive, executable, work);
    }

    juce::File folder;
    kestrovane::Work work;
};

using Change = std::function<void (ZipLayout&)>;

struct Case
{
    const char* rule;
    Change change;
    const char* message; // "" when the archive is accepted
};

// Refers into the entries vector, so fetch it again after assigning a new layout or inserting an
// entry. It means whichever entry is first.
ZipLayout::Local& local (ZipLayout& z)
{
    return z.entries[0].local;
}

// A row that breaks a rule about the entry, such as its method, sets this and the local header
// alike; otherwise the two would also disagree.
ZipLayout::Central& central (ZipLayout& z)
{
    return z.entries[0].central;
}

// Several rules answer with the same sentence, so a match proves the group and not the single
// rule. A new row should therefore change one thing and leave the rest valid.
const char* const unsupported = "Unsupported ZIP: comments, multiple disks and ZIP64 are not allowed.";
const char* const directory = "Invalid ZIP directory.";
const char* const entryRule = "Unsupported or ambiguous update ZIP entry.";
const char* const links = "ZIP links, special files or conflicting metadata are not allowed.";
const char* const unsafePath = "Unsafe ZIP path.";
const char* const unsafeComponent = "Unsafe ZIP path component.";
const char* const notExactly = "The Windows ZIP must contain exactly Kestrovane.exe.";
const char* const disagree = "ZIP local and central paths disagree.";

// Renames the entry in both headers.
Change named (const char* name)
{
    // The lambda keeps the pointer and not the characters, so the name has to outlive the table;
    // the string literals used here do.
    return [name] (ZipLayout& z) {
        local (z).name = name;
        central (z).name = name;
    };
}
} // namespace

TEST_F (ArchiveFolder, EveryRuleRefusesItsArchiveWithItsSentence)
{
    // In the attribute rows the Unix mode sits in the upper 16 bits: 0120777 is a link, 040755 a
    // directory, 010644 a fifo, 0104755 a regular file with setuid. A value of 0 carries no type
    // and is accepted. Among the names, COMX passes the device name rule and is refused for not
    // being Kestrovane.exe.
    const Case cases[] = {
        // Accepted layouts.
        { "stored", [] (ZipLayout&) {}, "" },
        { "deflated", [] (ZipLayout& z) { z = archiveOf (payload, true); }, "" },
        { "deflated with a signed descriptor",
          [] (ZipLayout& z) { z = archiveOf (payload, true, Descriptor::withSignature); }, "" },
        { "stored with a plain descriptor", [] (ZipLayout& z) { z = archiveOf (payload, false, Descriptor::plain); },
          "" },
        { "descriptor with the local sizes given",
          [] (ZipLayout& z) {
              z = archiveOf (payload, true, Descriptor::plain);
              local (z).crc = central (z).crc;
          },
          "" },
        // Deflated: a stored entry's two sizes are equal.
        { "exactly 2 GiB declared",
          [] (ZipLayout& z) {
              z = archiveOf (payload, true);
              // 0x80000000 is 2147483648 bytes, the largest size accepted; a later row adds one
              // and is refused. The entry really inflates to the payload, so validation judges the
              // declared number and leaves the real length to extraction.
              local (z).uncompressedSize = central (z).uncompressedSize = 0x80000000u;
          },
          "" },

        // End record.
        { "end signature", [] (ZipLayout& z) { z.end.signature = 0x06054b51; }, unsupported },
        { "disk number", [] (ZipLayout& z) { z.end.disk = 1; }, unsupported },
        { "directory disk", [] (ZipLayout& z) { z.end.directoryDisk = 1; }, unsupported },
        { "entries on this disk", [] (ZipLayout& z) { z.end.entriesOnDisk = 2; }, unsupported },
        { "one-byte comment", [] (ZipLayout& z) { z.end.comment = std::string ("c"); }, unsupported },
        // The last 22 bytes then no longer begin with the end signature.
        { "one byte after the end record", [] (ZipLayout& z) { z.trailing = std::string ("x"); }, unsupported },

        // Directory.
        { "no entries", [] (ZipLayout& z) { z.end.totalEntries = 0; }, directory },
        { "65535 entries", [] (ZipLayout& z) { z.end.totalEntries = 65535; }, directory },
        { "more entries than the reader finds", [] (ZipLayout& z) { z.end.totalEntries = 2; }, directory },
        { "directory offset", [] (ZipLayout& z) { z.end.directoryOffset = 0; }, directory },
        { "directory size", [] (ZipLayout& z) { z.end.directorySize = 10; }, directory },
        // JUCE's reader would load it all: the directory of one entry is one header and its name.
        { "directory claiming the whole file",
          [] (ZipLayout& z) {
              // The end record takes 22 bytes, so a directory from offset 0 with the file size
              // less 22 ends exactly where that record starts. The bounds fit, and the refusal has
              // to come from the size.
              z.end.directoryOffset = 0;
              z.end.directorySize = (juce::uint32) z.bytes().getSize() - 22;
          },
          directory },
        { "directory larger than one header with the longest name",
          [] (ZipLayout& z) { z.insideDirectory = std::string (4096, 'x'); }, directory },

        // Central header.
        { "central signature", [] (ZipLayout& z) { central (z).signature = 0x02014b51; }, entryRule },
        { "ZIP64 version needed", [] (ZipLayout& z) { local (z).versionNeeded = central (z).versionNeeded = 45; },
          entryRule },
        { "encrypted", [] (ZipLayout& z) { local (z).flags = central (z).flags = 0x0001; }, entryRule },
        { "flag bit 6", [] (ZipLayout& z) { local (z).flags = central (z).flags = 0x0040; }, entryRule },
        { "method 12", [] (ZipLayout& z) { local (z).method = central (z).method = 12; }, entryRule },
        { "method 14", [] (ZipLayout& z) { local (z).method = central (z).method = 14; }, entryRule },
        { "timestamp extra field",
          [] (ZipLayout& z) { central (z).extra = std::string ("UT\x05\x00\x01\x00\x00\x00\x00", 9); }, entryRule },
        { "entry comment", [] (ZipLayout& z) { central (z).comment = std::string ("c"); }, entryRule },
        { "disk number start", [] (ZipLayout& z) { central (z).diskStart = 1; }, entryRule },
        { "empty name", named (""), entryRule },
        { "ZIP64 compressed size",
          [] (ZipLayout& z) { local (z).compressedSize = central (z).compressedSize = 0xFFFFFFFF; }, entryRule },
        { "ZIP64 uncompressed size",
          [] (ZipLayout& z) { local (z).uncompressedSize = central (z).uncompressedSize = 0xFFFFFFFF; }, entryRule },
        { "local header offset", [] (ZipLayout& z) { central (z).localOffset = 1; }, entryRule },
        { "stored with a smaller uncompressed size",
          [] (ZipLayout& z) {
              // A stored entry of n bytes now claims n compressed and n - 1 uncompressed. Both
              // headers say so, which leaves the unequal pair as the only thing wrong.
              local (z).uncompressedSize -= 1;
              central (z).uncompressedSize -= 1;
          },
          entryRule },

        { "control character in the name", named ("Kestrovane\x01.exe"), "ZIP paths must use printable ASCII." },
        { "byte above 0x7E in the name", named ("Kestrovan\xc3\xa9.exe"), "ZIP paths must use printable ASCII." },

        // Attributes and agreement with JUCE's reader.
        { "symbolic link", [] (ZipLayout& z) { central (z).externalAttributes = 0120777u << 16; }, links },
        { "directory type on a file", [] (ZipLayout& z) { central (z).externalAttributes = 040755u << 16; }, links },
        { "fifo", [] (ZipLayout& z) { central (z).externalAttributes = 010644u << 16; }, links },
        { "setuid", [] (ZipLayout& z) { central (z).externalAttributes = 0104755u << 16; }, links },
        { "sticky", [] (ZipLayout& z) { central (z).externalAttributes = 0101755u << 16; }, links },
        { "no type bits", [] (ZipLayout& z) { central (z).externalAttributes = 0; }, "" },

        // Paths.
        { "absolute", named ("/Kestrovane.exe"), unsafePath },
        { "backslash", named ("bin\\Kestrovane.exe"), unsafePath },
        { "drive letter", named ("C:Kestrovane.exe"), unsafePath },
        { "wildcard", named ("Kestrovane*.exe"), unsafePath },
        { "empty component", named ("bin//Kestrovane.exe"), unsafeComponent },
        { "dot component", named ("./Kestrovane.exe"), unsafeComponent },
        { "parent component", named ("../Kestrovane.exe"), unsafeComponent },
        { "leading blank", named (" Kestrovane.exe"), unsafeComponent },
        { "trailing dot", named ("Kestrovane.exe."), unsafeComponent },
        { "device name", named ("NUL.exe"), unsafeComponent },
        { "numbered device name", named ("lpt1"), unsafeComponent },
        { "COM with a letter is a name", named ("COMX"), notExactly },

        // The one payload.
        { "lower case", named ("kestrovane.exe"), notExactly },
        { "inside a folder", named ("bin/Kestrovane.exe"), notExactly },
        { "as a directory",
          [] (ZipLayout& z) {
              // The trailing slash and the directory mode set below agree with each other, so the
              // refusal is about the payload and not about conflicting metadata.
              named ("Kestrovane.exe/") (z);
              central (z).externalAttributes = 040755u << 16;
          },
          notExactly },
        { "two copies", [] (ZipLayout& z) { z.entries.push_back (entryFor ("Kestrovane.exe", "copy")); }, notExactly },
        { "a folder and the file",
          [] (ZipLayout& z) {
              auto folderEntry = entryFor ("bin/", "");
              folderEntry.central.externalAttributes = 040755u << 16;
              z.entries.insert (z.entries.begin(), folderEntry);
          },
          notExactly },

        { "above 2 GiB declared",
          [] (ZipLayout& z) {
              z = archiveOf (payload, true);
              local (z).uncompressedSize = central (z).uncompressedSize = 0x80000001u;
          },
          "ZIP expansion limit exceeded." },

        // Local header.
        { "local signature", [] (ZipLayout& z) { local (z).signature = 0x04034b51; }, disagree },
        { "local version", [] (ZipLayout& z) { local (z).versionNeeded = 10; }, disagree },
        { "local flags", [] (ZipLayout& z) { local (z).flags = 0x0800; }, disagree },
        { "local method", [] (ZipLayout& z) { local (z).method = 8; }, disagree },
        { "local name length", [] (ZipLayout& z) { local (z).nameLength = 13; }, disagree },
        { "local extra field",
          [] (ZipLayout& z) { local (z).extra = std::string ("UT\x05\x00\x01\x00\x00\x00\x00", 9); }, disagree },
        { "local name", [] (ZipLayout& z) { local (z).name = "Kestrovane.exf"; }, disagree },

        { "local CRC", [] (ZipLayout& z) { local (z).crc ^= 1; }, "ZIP local sizes disagree." },
        { "local compressed size", [] (ZipLayout& z) { local (z).compressedSize += 1; }, "ZIP local sizes disagree." },
        { "local uncompressed size", [] (ZipLayout& z) { local (z).uncompressedSize += 1; },
          "ZIP local sizes disagree." },

        { "descriptor beside other local sizes",
          [] (ZipLayout& z) {
              z = archiveOf (payload, true, Descriptor::plain);
              local (z).compressedSize = 1;
          },
          "Ambiguous ZIP local sizes." },
        { "descriptor CRC",
          [] (ZipLayout& z) {
              z = archiveOf (payload, true, Descriptor::withSignature);
              // The signature fills bytes 0 to 3, so byte 4 is the lowest byte of the CRC.
              z.entries[0].descriptor[4] ^= 1;
          },
          "Invalid ZIP data descriptor." },
        { "descriptor missing",
          [] (ZipLayout& z) {
              z = archiveOf (payload, true, Descriptor::plain);
              z.entries[0].descriptor.clear();
          },
          "Invalid ZIP data descriptor." },
        { "descriptor beyond the end",
          [] (ZipLayout& z) {
              z = archiveOf (payload, true, Descriptor::plain);
              // Puts the expected descriptor almost 2 GiB into a far shorter file, so there is
              // nothing to read at that position.
              central (z).compressedSize = 0x7FFFFFF0;
          },
          "Truncated update ZIP." },

        { "data running into the directory",
          [] (ZipLayout& z) {
              // All four sizes grow by the same 10 bytes, so the stored sizes stay equal and the
              // headers agree. What is left is data whose last 10 bytes lie in the central
              // directory.
              local (z).compressedSize = central (z).compressedSize = (juce::uint32) payload.size() + 10;
              local (z).uncompressedSize = central (z).uncompressedSize = (juce::uint32) payload.size() + 10;
          },
          "Overlapping ZIP entries." },

        { "gap before the directory", [] (ZipLayout& z) { z.beforeDirectory = std::string ("gap"); },
          "Missing or ambiguous application payload." },
        { "slack inside the directory", [] (ZipLayout& z) { z.insideDirectory = std::string ("slack"); },
          "Missing or ambiguous application payload." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rule);
        // A fresh layout for each row; changes would otherwise pile up and later rows would be
        // refused for an earlier fault.
        auto layout = archiveOf (payload);
        c.change (layout);
        EXPECT_EQ (validate (layout), juce::String (c.message));
    }
}

TEST_F (ArchiveFolder, FilesThatAreNoArchiveAtAll)
{
    EXPECT_EQ (failureOf ([&] { kestrovane::validateUpdateZip (folder.getChildFile ("missing.zip"), work); }),
               "Cannot open the update ZIP.");

    const auto file = folder.getChildFile ("short.zip");
    // Kept in a variable so the pointer from getData stays valid during the write. An end record
    // takes at least 22 bytes, so the 21 copied here lack its first signature byte.
    const auto end = archiveOf (payload).bytes();
    // The last 21 bytes of a valid archive.
    ASSERT_TRUE (file.replaceWithData (static_cast<const char*> (end.getData()) + end.getSize() - 21, 21));
    EXPECT_EQ (failureOf ([&] { kestrovane::validateUpdateZip (file, work); }), "Invalid update ZIP.");
}

TEST_F (ArchiveFolder, CancelStopsValidationBeforeTheEntry)
{
    work.cancel();
    EXPECT_EQ (validate (archiveOf (payload)), "Update cancelled.");
}

TEST_F (ArchiveFolder, ExtractionChecksTheWholeExecutable)
{
    // The headers of the damaged layouts agree with each other, so the damage is left for
    // extraction to find. "Incomplete" stands for a stream that yields too few bytes, "Corrupt"
    // for bytes that are wrong or too many.
    struct Extraction
    {
        const char* what;
        ZipLayout layout;
        const char* message;
    };

    auto corrupt = archiveOf (payload);
    // Same length, same headers: only the bytes differ from what the CRC-32 describes.
    corrupt.entries[0].data[1000] ^= 0x20;

    auto truncated = archiveOf (payload, true);
    auto& data = truncated.entries[0].data;
    // Cutting only the data would leave the headers describing bytes that are gone. Both
    // compressed sizes follow the cut, so the archive is consistent and only the inflating comes
    // up short.
    data.resize (data.size() / 2);
    truncated.entries[0].local.compressedSize = truncated.entries[0].central.compressedSize =
        (juce::uint32) data.size();

    // A deflate stream followed by junk that the compressed size covers.
    auto junk = archiveOf (payload, true);
    // The stream still inflates to the right bytes with the right CRC. Only checking that it ends
    // where the compressed size ends, here 4 bytes earlier, reveals the junk.
    junk.entries[0].data += "junk";
    junk.entries[0].local.compressedSize = junk.entries[0].central.compressedSize =
        (juce::uint32) junk.entries[0].data.size();

    // A stream that inflates past the declared size, whose first declared bytes match the declared CRC.
    const auto shorter = payload.substr (0, payload.size() - 10);
    auto overlong = archiveOf (payload, true);
    overlong.entries[0].local.uncompressedSize = overlong.entries[0].central.uncompressedSize =
        (juce::uint32) shorter.size();
    // For a payload of n bytes the headers now declare n - 10 and the CRC of just those bytes.
    // Both match after n - 10 bytes of output, so extraction has to notice that the stream holds
    // more.
    overlong.entries[0].local.crc = overlong.entries[0].central.crc = crcOf (shorter);

    // One that ends short of it.
    auto underlong = archiveOf (payload, true);
    underlong.entries[0].local.uncompressedSize = underlong.entries[0].central.uncompressedSize =
        (juce::uint32) payload.size() + 10;

    const Extraction cases[] = {
        { "stored", archiveOf (payload), "" },
        { "junk after the deflate stream", junk, "Corrupt executable in update ZIP." },
        { "inflating past the declared size", overlong, "Corrupt executable in update ZIP." },
        { "inflating short of the declared size", underlong, "Incomplete executable in update ZIP." },
        { "deflated", archiveOf (payload, true), "" },
        { "deflated with a descriptor", archiveOf (payload, true, Descriptor::withSignature), "" },
        { "empty", archiveOf (""), "Empty executable in update ZIP." },
        { "corrupt", corrupt, "Corrupt executable in update ZIP." },
        { "deflate stream cut short", truncated, "Incomplete executable in update ZIP." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto zipFile = folder.getChildFile ("update.zip");
        const auto executable = folder.getChildFile ("Kestrovane.exe");
        // Extraction refuses a file that already exists, so the output of an accepted row would
        // otherwise spoil the rows after it.
        executable.deleteFile();
        ASSERT_TRUE (c.layout.writeTo (zipFile));
        const auto message = failureOf ([&] { extract (zipFile, executable); });
        EXPECT_EQ (message, juce::String (c.message));
        // The accepted rows all hold the payload, so one comparison serves them; a new accepted
        // row must hold it too.
        if (message.isEmpty())
        {
            juce::MemoryBlock written;
            ASSERT_TRUE (executable.loadFileAsData (written));
            EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), written.getSize()), payload);
        }
    }
}

TEST_F (ArchiveFolder, ExtractionNeverAppendsToAFileThatExists)
{
    const auto zipFile = folder.getChildFile ("update.zip");
    const auto executable = folder.getChildFile ("Kestrovane.exe");
    ASSERT_TRUE (archiveOf (payload).writeTo (zipFile));
    ASSERT_TRUE (executable.replaceWithText ("old"));
    EXPECT_EQ (failureOf ([&] { extract (zipFile, executable); }), "Cannot extract Kestrovane.exe.");
    // The old text must survive whole: a refused extraction may neither append to the file,
    // overwrite it nor delete it.
    EXPECT_EQ (executable.loadFileAsString(), "old");
}
