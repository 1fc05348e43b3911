// Writes the fuzzer's seed corpus into the folder given as the first argument: the sample
// document in each format version, one refused mutation of it per reader message, version 1
// files of touching spheres, and random valid documents; and beside it, as "<folder>.dict", the
// file's property names.

#include "document/DocumentKeys.h"
#include "document/DocumentWriter.h"
#include "tests/document/DocumentSamples.h"
#include "tests/document/VersionOneFiles.h"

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

    // What other tools write: a long integer and names the reader does not use, which read, and a
    // byte-order mark, which makes the text no flat document.
    const auto replaced = [] (std::string text, const std::string& from, const std::string& to) {
        for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
            text.replace (at, from.size(), to);
        return text;
    };
    write ("foreign-bom", "\xef\xbb\xbf" + testing::textOf (testing::sampleDocumentVar()));
    {
        auto document = testing::sampleDocumentVar();
        testing::setField (document["view"], "pan", juce::Array<juce::var> { juce::var ("@X@"), juce::var (-20.0) });
        testing::setField (document, "@E@", "@N@");
        write ("foreign-values",
               replaced (replaced (replaced (testing::textOf (document), "\"@X@\"", "80000000000000000000"), "\"@E@\"",
                                   "\"\""),
                         "@N@", "\\u0000"));
    }

    // A copy cut inside a character of a name: no UTF-8 text.
    {
        const auto named = replaced (testing::textOf (testing::sampleDocumentVar()), "\"Workspace\"",
                                     "\"Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\"");
        write ("cut-in-a-character", named.substr (0, named.find ("\xe6\x97\xa5") + 2));
    }

    // A version 1 file of spheres touching along an axis through x at the steps 5, 7 and 9, where
    // the point of step 7 lies a unit in the last place beyond 7: its copy moves them apart.
    {
        Document::State state;
        state.rootId = "root";
        Document::Node root;
        root.id = "root";
        root.axes.push_back ({});
        root.axes[0].id = "axis";
        for (const auto step : { 5, 7, 9 })
        {
            Document::Node child;
            child.id = "step-" + juce::String (step);
            child.parent = "root";
            child.position = { (double) step, 0.0, 0.0 };
            child.radius = 1.0;
            child.axisId = "axis";
            child.axisPosition = step / axisHalfLength;
            root.children.push_back (child.id);
            state.nodes.insert (child.id, std::move (child));
        }
        state.nodes.insert ("root", std::move (root));
        write ("v1-touching", testing::textOf (testing::inVersion (writeDocumentJson (state, "root", {}), 1)));
    }

    // Version 1 files of every kind whose children touch or nearly touch, three of each.
    {
        std::mt19937_64 random (49);
        for (const auto family : testing::versionOneFamilies)
            for (int i = 0; i < 3; ++i)
                write ("v1-" + juce::String ((int) family) + "-" + juce::String (i),
                       testing::makeVersionOneFile (family, random).text);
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
    for (const auto* token : { "\"\\xef\\xbb\\xbf\"", "\"\\\\u0000\"", "\"\\\"\\\"\"", "\"80000000000000000000\"" })
        dictionary << token << "\n";
    folder.getSiblingFile (folder.getFileName() + ".dict").replaceWithText (dictionary);
    return 0;
}
