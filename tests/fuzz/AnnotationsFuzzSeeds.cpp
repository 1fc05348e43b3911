// Writes the annotations fuzzer's seed corpus into the folder given as the first argument: random
// models as the components make them, and hand-written texts at the edges of the format; and beside
// it, as "<folder>.dict", the format's tag and attribute names.

#include "tests/annotations/AnnotationSamples.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (!folder.createDirectory())
        return 1;
    int index = 0;
    const auto write = [&] (const juce::String& text) {
        folder.getChildFile ("seed-" + juce::String (index++)).replaceWithText (text);
    };

    // Models small enough for the fuzzer's input limit (8 KiB) to hold them whole.
    std::mt19937_64 random (3);
    for (int seeds = 0; seeds < 30;)
    {
        AnnotationModel model;
        annotation_testing::fillRandomModel (model, random, 2);
        if (const auto text = annotation_testing::textOf (model); text.getNumBytesAsUTF8() <= 8192)
        {
            write (text);
            ++seeds;
        }
    }
    for (const auto* text : {
             "<Annotations snapshotsOpacity=\"7\" layersVisible=\"0\"><Snapshot bandCount=\"3\" "
             "bandMagnitudes=\"12.AAAAAAAAAAAAAAAA\" fftMagnitudes=\"1000000.AAAA\"><M/></Snapshot></Annotations>",
             "<Annotations><Band id=\"1\"/><Modification bandId=\"1\"/><Modification bandId=\"2\"/></Annotations>",
             "<Annotations><Stroke pointScale=\"9\"><SP freq=\"100\" dB=\"-60\" cap=\"-50\"/><SP freq=\"1000\" "
             "dB=\"-20\"/><SS freq=\"1000\" dB=\"-20\"/><SS freq=\"100\" dB=\"-60\"/></Stroke></Annotations>",
             "<?xml version=\"1.0\"?><!-- c --><Annotations><![CDATA[x]]>&amp;&#233;<Measurement freq=\"nan\" "
             "visible=\"\"/></Annotations>",
         })
        write (text);

    juce::String dictionary;
    for (const auto* word : { "Annotations",
                              "Measurement",
                              "Band",
                              "Modification",
                              "Stroke",
                              "Snapshot",
                              "SP",
                              "SS",
                              "M",
                              "S",
                              "version",
                              "snapshotsVisible",
                              "layersVisible",
                              "snapshotsOpacity",
                              "id",
                              "freq",
                              "note",
                              "colour",
                              "timeline",
                              "visible",
                              "labelVisible",
                              "type",
                              "volume",
                              "value1",
                              "value2",
                              "bandId",
                              "delta",
                              "nearIsValue1",
                              "nearText",
                              "farText",
                              "completed",
                              "pointScale",
                              "drawingMode",
                              "dB",
                              "cap",
                              "bandCount",
                              "sampleRate",
                              "fftSize",
                              "source",
                              "left",
                              "right",
                              "mid",
                              "side",
                              "stereo",
                              "fftLayerVisible",
                              "rtaLayerVisible",
                              "opacity",
                              "fftMagnitudes",
                              "bandMagnitudes",
                              "bandDrMin",
                              "level",
                              "drMin",
                              "drMax",
                              "frozenDrUpper",
                              "frozenDrLower",
                              "frozenLevelEdge",
                              "<!--",
                              "-->",
                              "<![CDATA[",
                              "]]>",
                              "<?",
                              "?>",
                              "&#x",
                              "/>",
                              "</" })
        dictionary << "\"" << juce::String (word).replace ("\"", "\\\"") << "\"\n";
    folder.getSiblingFile (folder.getFileName() + ".dict").replaceWithText (dictionary);
    return 0;
}
