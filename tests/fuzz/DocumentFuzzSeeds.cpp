// Writes the fuzzer's seed corpus into the folder given as the first argument: the sample
// document in each format version, one refused mutation of it per reader message, and random
// valid documents; and beside it, as "<folder>.dict", the file's property names.

#include "document/DocumentKeys.h"
#include "document/DocumentWriter.h"
#include "tests/document/DocumentSamples.h"

#include <cstdio>

int main (int argc, char** argv)
{
    using namespace kestrovane;
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (!folder.createDirectory())
        return 1;
    const auto write = [&] (const juce::String& name, const std::string& text) {
        folder.getChildFile (name).replaceWithData (text.data(), text.size());
    };

    for (const auto version : { 1, 2, 3 })
        write ("sample-v" + juce::String (version), testing::textOf (testing::sampleDocumentVar (version)));

    int index = 0;
    for (const auto& c : testing::messageCases())
    {
        auto document = testing::sampleDocumentVar();
        c.mutate (document);
        write ("refused-" + juce::String (index++), testing::textOf (document));
    }

    std::mt19937_64 random (1);
    for (int i = 0; i < 20; ++i)
    {
        const auto generated = testing::makeRandomDocument (random, 8);
        write ("random-" + juce::String (i),
               formatDocumentJson (writeDocumentJson (generated.state, generated.state.rootId, generated.view)));
    }

    juce::String dictionary;
    for (const auto& key : documentKeys().all)
        dictionary << "\"\\\"" << key.toString() << "\\\"\"\n";
    for (const auto* word : { "Kestrovane.Inflexion", "inflexion", "axis", "edge", "none" })
        dictionary << "\"\\\"" << word << "\\\"\"\n";
    folder.getSiblingFile (folder.getFileName() + ".dict").replaceWithText (dictionary);
    return 0;
}
