// Writes the annotations fuzzer's seed corpus into the folder given as the first argument: random
// models as the components make them, and hand-written texts at the edges of the format; and beside
// it, as "<folder>.dict", the format's tag and attribute names.

#include "tests/annotations/AnnotationSamples.h"

#include <cstdio>
#include <string>

// Exits with 2 when the argument count is wrong and 1 when the folder cannot be made. The seeds
// are written first and the dictionary last, and both depend on the folder resolved here.
int main (int argc, char** argv)
{
    // argc counts the program's own name, so 2 means exactly one folder was given.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // getChildFile takes an absolute path as it stands and resolves a relative one against the
    // working directory, so both forms work.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // An existing folder counts as success, so a second run overwrites seeds of the same name and
    // leaves other files in place.
    if (!folder.createDirectory())
        return 1;
    // One counter numbers every seed in call order: the random models take 0 to 29, the first
    // hand-written list 30 to 33, and the last stroke 59. A write added in between renames all
    // seeds after it.
    int index = 0;
    const auto write = [&] (const juce::String& text) {
        folder.getChildFile ("seed-" + juce::String (index++)).replaceWithText (text);
    };

    // Models small enough for the fuzzer's input limit (8 KiB) to hold them whole.
    std::mt19937_64 random (3);
    // The count rises only when a model is kept, so an oversized one is replaced by a further draw
    // and the corpus still gets its 30.
    for (int seeds = 0; seeds < 30;)
    {
        // A fresh model each turn, so nothing of a rejected one carries over into the next.
        AnnotationModel model;
        annotation_testing::fillRandomModel (model, random, 2);
        // Measured in bytes, not characters, since the fuzzer's limit counts bytes: 8192 is kept,
        // 8193 dropped.
        if (const auto text = annotation_testing::textOf (model); text.getNumBytesAsUTF8() <= 8192)
        {
            write (text);
            ++seeds;
        }
    }
    // Among the edges here: a modification whose bandId 2 matches no band, SS points in falling
    // frequency, a freq of nan, an empty visible, and CDATA and character references standing
    // beside elements.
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

    // Texts that once cost far more than their size to read, or read to something else, in small.
    const auto repeated = [] (const char* open, const char* piece, const char* close, int times) {
        // A std::string knows its length, so a thousand appends stay cheap; a juce::String would
        // search for its end at each one.
        std::string text (open);
        for (int i = 0; i < times; ++i)
            text += piece;
        // The result is open, then piece the given number of times, then close: 1000 times "<M/>x"
        // inside the Annotations tags makes 13 + 5000 + 14 = 5027 bytes.
        return juce::String (text + close);
    };
    std::string tagNames ("<Annotations>");
    // Counts from 9999 down to 9501, giving 499 tag names with no repeat, in falling order. At 8
    // bytes an element the text comes to 4019 bytes with its root tags.
    for (int name = 9999; name > 9500; --name)
        tagNames += "<t" + std::to_string (name) + "/>";
    write (juce::String (tagNames + "</Annotations>"));
    // Each piece decodes to three characters, the last being the highest Unicode code point, so
    // the note stands for 900 characters.
    write (repeated ("<Annotations><Measurement note=\"", "&#65;&lt;&#x10FFFF;", "\"/></Annotations>", 300));
    write (repeated ("<Annotations>", "&#65;&amp;", "</Annotations>", 500));
    // The x after each element puts a run of text between siblings; the next seed has the elements
    // alone, one level deeper.
    write (repeated ("<Annotations>", "<M/>x", "</Annotations>", 1000));
    write (repeated ("<Annotations><Snapshot>", "<M/>", "</Snapshot></Annotations>", 1000));
    write (repeated ("<Annotations>", "<Measurement/>", "</Annotations>", 400));
    write (repeated ("<Annotations>", "<![CDATA[]]>", "</Annotations>", 500));
    // Frequency jumps between 100 and 900 at each of the 200 points, so the stroke doubles back on
    // itself throughout.
    write (repeated ("<Annotations><Stroke pointScale=\"8\">", "<SP freq=\"100\"/><SP freq=\"900\" dB=\"-4\"/>",
                     "</Stroke></Annotations>", 100));
    // The starts are a three-byte and a two-byte character in UTF-8, the first surrogate, which is
    // no character alone, and the value just past the last code point.
    for (const auto first : { 0x4e2d, 0x0434, 0xd800, 0x110000 })
    {
        AnnotationModel model;
        // The note is filled through the returned reference, so it is in the model by the time
        // textOf writes it.
        auto& measurement = model.addMeasurement (std::make_unique<AnnotationModel::Measurement>());
        // i % 40 cycles through 40 neighbouring values 15 times, so the first start covers 0x4e2d
        // to 0x4e54.
        for (int i = 0; i < 600; ++i)
            measurement.note += juce::String::charToString ((juce::juce_wchar) (first + i % 40));
        write (annotation_testing::textOf (model));
    }
    // These literals may hold raw bytes above 0x7F, which need fromUTF8; the first list is plain
    // ASCII and converts directly.
    for (const auto* text : {
             "\xef\xbb\xbf<Annotations><Measurement freq=\"100\"/></Annotations>",
             "<NotAnnotations><Measurement freq=\"100\"/></NotAnnotations>",
             "<Annotations note=\"&foo;&nbsp;\"/>",
             "<Annotations><Band></Stroke></Annotations>",
             "<Annotations><Snapshot><S id=\"0123456789abcdef0123456789abcdef\" labelVisible=\"0\" pointScale=\"2\">"
             "<SP freq=\"100\" dB=\"-60\"/><SP freq=\"200\" dB=\"-50\"/><SS freq=\"100\" dB=\"-60\"/><SS "
             "freq=\"150\" dB=\"-40\"/><SS freq=\"200\" dB=\"-50\"/></S></Snapshot></Annotations>",
         })
        write (juce::String::fromUTF8 (text));

    // Texts that read to another model once written, or were refused though well-formed XML.
    for (const auto* text : {
             "<Annotations><Measurement timeline=\"-5\"/></Annotations>",
             "<Annotations><Band timeline=\"-0.5\"/><Stroke timeline=\"-1e300\"><SP freq=\"100\"/><SP "
             "freq=\"900\"/></Stroke></Annotations>",
             "<Annotations><Measurement freq=\"440\" \xc3\xa9t\xc3\xa9=\"1\"/></Annotations>",
             "<Annotations><\xc3\x89l\xc3\xa9ment cl\xc3\xa9=\"x\"><\xe6\x95\xb0/></\xc3\x89l\xc3\xa9ment>"
             "</Annotations>",
             "<Annotations note=\"&#0000000000065;\">&#x00000000041;</Annotations>",
             "<AnalyserAnnotations layersVisible=\"0\"><Measurement freq=\"100\"/></AnalyserAnnotations>",
             "<annotations/>",
             "<Annotations><Band/><Modification delta=\"2\"/><Band id=\"00000000000000000000000000000000\"/>"
             "<Modification bandId=\"\"/></Annotations>",
         })
        write (juce::String::fromUTF8 (text));
    // A stroke whose 600 raw points read to 9,600 display points at the largest scale.
    write (repeated ("<Annotations><Stroke pointScale=\"8\">", "<SP dB=\"1\"/><SP dB=\"7\"/>",
                     "</Stroke></Annotations>", 300));

    juce::String dictionary;
    // Each word becomes one quoted line. Only quotes are escaped below, so a doubled backslash
    // here reaches the file as a single one, and the fuzzer turns \xc3\xa9 back into two bytes. A
    // word holding a bare backslash would need it doubled again.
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
                              "&lt;",
                              "&amp;",
                              "&quot;",
                              "&apos;",
                              "\\xef\\xbb\\xbf", // written as the escape
                              "\\xc3\\xa9",
                              "&#0000",
                              "/>",
                              "</" })
        dictionary << "\"" << juce::String (word).replace ("\"", "\\\"") << "\"\n";
    // Placed next to the folder, not in it, so that the dictionary is not loaded as a seed:
    // "out/corpus" gets "out/corpus.dict".
    folder.getSiblingFile (folder.getFileName() + ".dict").replaceWithText (dictionary);
    return 0;
}
