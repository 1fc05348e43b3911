// Writes the seed corpora of the updater's two fuzzers into the folders given as the arguments: the
// tests' update archives (stored, deflated, with and without a data descriptor, and one refused
// variant per rule they break) into the first, and manifests like the tests' into the second; and
// beside each, as "<folder>.dict", the words of its format.

#include "tests/updater/ZipLayout.h"

#include <cstdio>

namespace
{
using kestrovane::testing::archiveOf;
using kestrovane::testing::Descriptor;
using kestrovane::testing::entryFor;
using kestrovane::testing::ZipLayout;

// The layouts stay editable descriptions here; main turns each into bytes. The first five are
// plain variations of one payload, and each later one starts again from a fresh archiveOf and
// changes a single aspect, so one seed shows one deviation. Their position in the vector becomes
// the number in the file name, archive-0 to archive-9.
std::vector<ZipLayout> archives()
{
    const std::string payload = "#!/bin/sh\necho 'Kestrovane 0.2.0'\n# padding of the new executable\n";
    std::vector<ZipLayout> all { archiveOf (payload), archiveOf (payload, true),
                                 archiveOf (payload, true, Descriptor::plain),
                                 archiveOf (payload, true, Descriptor::withSignature),
                                 archiveOf (payload, false, Descriptor::plain) };
    auto two = archiveOf (payload);
    two.entries.push_back (entryFor ("Kestrovane.exe", "copy"));
    all.push_back (two);
    // Inserted at the front, so the payload's entry is no longer the first one.
    auto folder = archiveOf (payload);
    folder.entries.insert (folder.entries.begin(), entryFor ("bin/", ""));
    all.push_back (folder);
    // In the ZIP format the comment follows the fixed 22 bytes of the end record, so even one byte
    // of it moves the record away from the end of the file.
    auto comment = archiveOf (payload);
    comment.end.comment = "c";
    all.push_back (comment);
    auto link = archiveOf (payload);
    // ZIP tools on Unix keep the file mode in the upper 16 bits of these attributes. Octal 0120777
    // is a symbolic link with all permissions, 0xA1FF, which shifted gives 0xA1FF0000; the value
    // exceeds a signed int, hence the unsigned literal.
    link.entries[0].central.externalAttributes = 0120777u << 16;
    all.push_back (link);
    auto junk = archiveOf (payload, true);
    junk.entries[0].data += "junk";
    // Both headers have to count the four extra bytes. Otherwise the entry would be odd for its
    // sizes, and not for having data left over behind the end of the compressed stream.
    junk.entries[0].local.compressedSize = junk.entries[0].central.compressedSize =
        (juce::uint32) junk.entries[0].data.size();
    all.push_back (junk);
    return all;
}

// Raw strings, so the \n in the third manifest reaches the file as a JSON escape of two
// characters. The order gives the file names: these twenty become manifest-0 to manifest-19.
const char* const manifests[] = {
    R"({ "product": "kestrovane", "kind": "app", "name": "Kestrovane", "notes_url": "https://example.com/notes",
 "platforms": { "windows": { "version": "0.2.0", "url": "https://example.com/k.zip", "sha256": "ab", "size": 12,
 "formats": ["zip"], "notes_url": "", "notes_markdown_url": "https://example.com/n.md" },
 "linux": { "version": "0.2.0-rc.1", "url": "https://example.com/k.zip", "size": "12" } },
 "installer": { "windows": "zip", "linux": "zip" } })",
    R"({ "platforms": { "linux": { "version": "1.99999999999999999999.3-beta" } } })",
    R"({ "platforms": { "windows": { "version": "9.0\n\nSECURITY NOTICE" } } })",
    R"({ "platforms": { "windows": { "version": "2147483648", "size": 1e30 } } })",
    R"({ "platforms": { "windows": "0.2.0" } })",
    R"({ "platforms": { "linux": { "version": "0.2.0", "size": null } } })",
    R"([[[[1]]]])",
    R"({ "product": "kestrovane" })",
    // JUCE's parser took what follows a minus sign for a digit and overflowed on the digits behind it.
    R"({"a":-"999999999999999999"})",
    R"({"a":-"99999999999999999999"})",
    R"({"a":- '99999999999999999999'})",
    // Numbers up to where JUCE's parser overflows, read: integer parts of 17 to 19 digits and more with
    // leading zeros, long fractions, exponents of 10 digits and more; then one past each, refused.
    R"({ "platforms": { "windows": { "version": "0.2.0", "size": 1734480000000000000 } },
 "formats": [12345678901234567, 123456789012345678, 9223372036854775807, -9223372036854775807,
 00000000000000000000009223372036854775807] })",
    R"({ "formats": [0.0000000000000000001, 3.141592653589793238462643383279, 9223372036854775807.5,
 -0.00000000000000000000000000000000000000000000000000000000000000000000000000000001] })",
    R"({ "formats": [1e0000000005, 1e2147483647, 1E+2147483647, 1e-2147483647, 999999999999999999e2147483647,
 1000000000000000000e2147483646, 9223372036854775807e-2147483647, 0.5e2147483647] })",
    R"({ "formats": [9223372036854775808] })",
    R"({ "formats": [-9223372036854775808] })",
    R"({ "formats": [123456789012345678901.5] })",
    R"({ "formats": [1e2147483648] })",
    R"({ "formats": [1E-21474836470] })",
    R"({ "formats": [1000000000000000000e2147483647] })",
};

// A release behind many members that nothing reads, as the check once took seconds over: distinct names
// in either order, or distinct platform objects.
std::vector<std::string> manyNames()
{
    std::vector<std::string> all;
    for (const auto* shape : { "ascending", "descending", "platforms" })
    {
        // The shape is a plain character pointer, so it goes through std::string to compare the
        // text and not the address.
        const auto platforms = std::string (shape) == "platforms";
        std::string padding;
        for (int i = 0; i < 400; ++i)
        {
            // Descending counts from 400 to 1, the other shapes from 0 to 399. The order is by
            // number: without leading zeros, n10 sorts before n2 as text.
            const auto n = std::string (shape) == "descending" ? 400 - i : i;
            padding +=
                ", \"" + std::string (platforms ? "p" : "n") + std::to_string (n) + (platforms ? "\": {}" : "\": 0");
        }
        // Each padding member brings its own leading comma, such as , "n0": 0 or , "p0": {}, so it
        // can follow an existing member directly. The platform shape goes inside the platforms
        // object behind linux, the other two go behind that object at the top level.
        all.push_back (R"({ "product": "kestrovane", "platforms": { "linux": { "version": "0.2.0" })" +
                       (platforms ? padding : "") + " }" + (platforms ? "" : padding) + " }");
    }
    return all;
}

// Replaces the whole file, so a second run into the same folder overwrites the seeds of the same
// name.
void write (const juce::File& file, const void* data, size_t size)
{
    file.replaceWithData (data, size);
}

// Puts each word in quotes on a line of its own, as libFuzzer reads dictionaries. The words must
// arrive already escaped for that format, since nothing is escaped here. The file lies beside the
// folder because libFuzzer would take a file inside it for another input.
void dictionary (const juce::File& folder, std::initializer_list<const char*> words)
{
    juce::String text;
    for (const auto* word : words)
        text << "\"" << word << "\"\n";
    folder.getSiblingFile (folder.getFileName() + ".dict").replaceWithText (text);
}
} // namespace

// Returns 2 for a wrong number of arguments and 1 when a folder cannot be made.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s ARCHIVE-FOLDER MANIFEST-FOLDER\n", argv[0]);
        return 2;
    }
    // A relative argument is resolved against the working directory, while getChildFile takes an
    // absolute path as it is.
    const auto archiveFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto manifestFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    if (!archiveFolder.createDirectory() || !manifestFolder.createDirectory())
        return 1;

    int index = 0;
    for (const auto& layout : archives())
    {
        const auto bytes = layout.bytes();
        write (archiveFolder.getChildFile ("archive-" + juce::String (index++)), bytes.getData(), bytes.getSize());
    }
    // The doubled backslash leaves \x03 as text for libFuzzer to decode, so the dictionary itself
    // stays plain ASCII.
    dictionary (archiveFolder, { "PK\\x03\\x04", "PK\\x01\\x02", "PK\\x05\\x06", "PK\\x07\\x08", "Kestrovane.exe",
                                 "\\xff\\xff\\xff\\xff", "\\x14\\x00", "\\x08\\x00" });

    // Starts again at 0 for the manifests and then runs on through both loops, so the generated
    // ones follow as manifest-20 to manifest-22 and overwrite none of the fixed ones.
    index = 0;
    for (const auto* manifest : manifests)
        write (manifestFolder.getChildFile ("manifest-" + juce::String (index++)), manifest, std::strlen (manifest));
    for (const auto& manifest : manyNames())
        write (manifestFolder.getChildFile ("manifest-" + juce::String (index++)), manifest.data(), manifest.size());
    // Escaped twice, once for C++ and once for the dictionary: the first word is written as
    // "\"product\"" and decoded to the name with its JSON quotes. Likewise the four backslashes
    // before u0000 end as the single one of a JSON escape.
    dictionary (manifestFolder, { "\\\"product\\\"",
                                  "\\\"kind\\\"",
                                  "\\\"platforms\\\"",
                                  "\\\"windows\\\"",
                                  "\\\"linux\\\"",
                                  "\\\"version\\\"",
                                  "\\\"url\\\"",
                                  "\\\"sha256\\\"",
                                  "\\\"size\\\"",
                                  "\\\"formats\\\"",
                                  "\\\"installer\\\"",
                                  "\\\"notes_url\\\"",
                                  "https://",
                                  "-rc",
                                  "\\\\u0000",
                                  "9223372036854775807",
                                  "9223372036854775808",
                                  "2147483647",
                                  "2147483648",
                                  "0000000000",
                                  "e+",
                                  "E-",
                                  ".0000000000" });
    return 0;
}
