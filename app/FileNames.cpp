/*
 * Turns free text into safe file names and stored recent-document text into a tidy list. Neither
 * function keeps state. In exportFileName the order counts: the name is filtered, made legal and
 * stripped before it is tested for being empty or a device, since each step can uncover what the
 * next one looks for.
 */
#include "app/FileNames.h"

namespace kestrovane
{
namespace
{
bool isDeviceName (const juce::String& name)
{
    // Windows keeps these whatever the extension and the case.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    // "com7.txt" has the stem "COM7" and matches; "COM0" and "COM10" do not.
    return (stem.startsWith ("COM") || stem.startsWith ("LPT")) && stem.length() == 4 && stem[3] >= '1' &&
           stem[3] <= '9';
}
} // namespace

juce::String exportFileName (const juce::String& inflexionName)
{
    juce::String name;
    for (const auto c : inflexionName)
        if (c >= 0x20 && c != 0x7f)
            name += juce::String::charToString (c);

    // Leading dots hide the file, trailing dots and spaces vanish on Windows.
    name = juce::File::createLegalFileName (name).trim();
    // Trimming inside the loop uncovers further dots: ". .a" becomes ".a", then "a".
    while (name.startsWithChar ('.'))
        name = name.substring (1).trimStart();
    while (name.endsWithChar ('.') || name.endsWithChar (' '))
        name = name.dropLastCharacters (1);

    if (name.isEmpty() || isDeviceName (name))
        name = "Inflexion";
    return juce::File::createLegalFileName (name + ".inflexion");
}

juce::String cleanRecentDocuments (const juce::String& stored)
{
    juce::StringArray kept;
    juce::Array<juce::File> files;
    for (auto line : juce::StringArray::fromLines (stored))
    {
        line = line.trimCharactersAtEnd ("\r");
        if (line.trim().isEmpty() || !juce::File::isAbsolutePath (line) || line.startsWithChar ('~'))
            continue;
        const juce::File file (line);
        // Compared as files, not as text, so "/a/b" and "/a/b/" count as one and the earlier line
        // stays.
        if (files.contains (file))
            continue;
        files.add (file);
        kept.add (line);
    }
    return kept.joinIntoString ("\n");
}
} // namespace kestrovane
