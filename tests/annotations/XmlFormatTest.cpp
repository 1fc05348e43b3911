#include "annotations/AnnotationModel.h"
#include "tests/annotations/AnnotationSamples.h"

#include <gtest/gtest.h>

namespace
{
using namespace annotation_testing;
using Stroke = AnnotationModel::Stroke;
using Points = std::vector<juce::Point<float>>;

std::unique_ptr<juce::XmlElement> parsed (const juce::String& text)
{
    auto xml = AnnotationModel::parseXml (text);
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}

int childrenNamed (const juce::XmlElement& element, const char* tag)
{
    int count = 0;
    for (const auto* child : element.getChildIterator())
        count += child->getTagName() == tag ? 1 : 0;
    return count;
}

// Write, read, write again: the trees and texts are identical and the records equal; and the same
// through the text a host would store.
TEST (XmlRoundTrip, GeneratedModelsComeBackAsWritten)
{
    std::mt19937_64 random (11);
    for (int i = 0; i < 150; ++i)
    {
        SCOPED_TRACE (i);
        AnnotationModel model;
        fillRandomModel (model, random, 6);
        const auto written = model.createXml();

        AnnotationModel read;
        read.restoreFromXml (*written);
        ASSERT_TRUE (sameRecords (model, read));
        const auto again = read.createXml();
        ASSERT_TRUE (written->isEquivalentTo (again.get(), false));
        ASSERT_EQ (written->toString(), again->toString());

        const auto text = written->toString();
        const auto xml = AnnotationModel::parseXml (text);
        ASSERT_NE (xml, nullptr);
        AnnotationModel fromText;
        fromText.restoreFromXml (*xml);
        ASSERT_TRUE (sameRecords (model, fromText));
        ASSERT_EQ (textOf (fromText), text);
    }
}

TEST (XmlFormat, ADefaultModelWritesOnlyTheVersion)
{
    AnnotationModel model;
    const auto xml = model.createXml();
    EXPECT_EQ (xml->getTagName(), "Annotations");
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("version"), "6");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    model.layersVisible = false;
    EXPECT_EQ (model.createXml()->getStringAttribute ("layersVisible"), "0");
}

TEST (XmlFormat, RawPointsAreWrittenOnlyWhenTheyDiffer)
{
    AnnotationModel model;
    auto& plain = *model.strokes.add (std::make_unique<Stroke>());
    plain.rawPoints = { { 100.0f, -20.0f }, { 200.0f, -30.0f }, { 300.0f, -25.0f } };
    plain.rawCaps = { -10.0f, -12.0f, -11.0f };
    plain.recompute (0);

    auto& thinned = *model.strokes.add (std::make_unique<Stroke>());
    for (int i = 0; i < 40; ++i)
        thinned.rawPoints.push_back ({ 50.0f + 100.0f * (float) i, -60.0f + (float) (i % 5) });
    thinned.pointScale = 0;
    thinned.recompute (0);

    const auto xml = model.createXml();
    const auto* first = xml->getChildElement (0);
    EXPECT_EQ (childrenNamed (*first, "SP"), 3);
    EXPECT_EQ (childrenNamed (*first, "SS"), 0);
    const auto* second = xml->getChildElement (1);
    EXPECT_EQ (second->getStringAttribute ("pointScale"), "0");
    EXPECT_EQ (childrenNamed (*second, "SP"), 3);
    EXPECT_EQ (childrenNamed (*second, "SS"), 40);

    AnnotationModel read;
    read.restoreFromXml (*xml);
    ASSERT_EQ (read.strokes.size(), 2);
    EXPECT_EQ (read.strokes[0]->rawPoints, read.strokes[0]->displayPoints);
    EXPECT_EQ (read.strokes[1]->rawPoints.size(), 40u);
    EXPECT_EQ (read.strokes[1]->displayPoints, thinned.displayPoints);
}

// Reading recomputes with no analyser bands, which leaves a band-locked stroke's points alone.
TEST (XmlFormat, ABandLockedStrokeKeepsItsDisplayPoints)
{
    AnnotationModel model;
    auto& stroke = *model.strokes.add (std::make_unique<Stroke>());
    stroke.rawPoints = { { 100.0f, -60.0f }, { 1000.0f, -20.0f } };
    stroke.pointScale = 9;
    stroke.recompute (31);
    ASSERT_EQ (stroke.displayPoints.size(), 13u);

    AnnotationModel read;
    read.restoreFromXml (*model.createXml());
    ASSERT_EQ (read.strokes.size(), 1);
    EXPECT_EQ (read.strokes[0]->displayPoints, stroke.displayPoints);
    EXPECT_EQ (read.strokes[0]->rawPoints, stroke.rawPoints);
}

// A point without a cap has its own level as cap, so a stroke with fewer caps than points reads back
// with every cap filled; written again it needs no "SS" copy and comes back the same.
TEST (XmlFormat, AStrokeWithFewerCapsThanPointsReadsTheMissingCapsAsItsLevels)
{
    AnnotationModel model;
    auto& stroke = *model.strokes.add (std::make_unique<Stroke>());
    stroke.rawPoints = stroke.displayPoints = { { 100.0f, -60.0f }, { 200.0f, -50.0f }, { 400.0f, -40.0f } };
    stroke.rawCaps = stroke.displayCaps = { -30.0f };
    stroke.pointScale = 9; // never recomputed without bands, so the caps stay short

    const auto xml = model.createXml();
    EXPECT_EQ (childrenNamed (*xml->getChildElement (0), "SS"), 0);
    AnnotationModel read;
    read.restoreFromXml (*xml);
    ASSERT_EQ (read.strokes.size(), 1);
    EXPECT_EQ (read.strokes[0]->displayCaps, std::vector<float> ({ -30.0f, -50.0f, -40.0f }));
    EXPECT_EQ (read.strokes[0]->rawCaps, std::vector<float> ({ -30.0f, -50.0f, -40.0f }));
    EXPECT_TRUE (sameRecords (model, read));

    // At row 4 the display caps are filled and the raw caps stay short: still no copy of the points.
    stroke.pointScale = 4;
    stroke.recompute (0);
    ASSERT_EQ (stroke.displayCaps.size(), 3u);
    EXPECT_EQ (childrenNamed (*model.createXml()->getChildElement (0), "SS"), 0);
    read.restoreFromXml (*model.createXml());
    EXPECT_TRUE (sameRecords (model, read));
    EXPECT_EQ (textOf (read), textOf (model));
}

// A file whose points carry caps only here and there is written back once and then stays as it is.
TEST (XmlFormat, PointsWithoutCapsTakeTheirOwnLevels)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<float> caps;
    };
    const Case cases[] = {
        { "a cap after a gap",
          R"(<Annotations><Stroke pointScale="9"><SP freq="100" dB="-10"/><SP freq="200" dB="-20"/>
             <SP freq="300" dB="-30" cap="5"/><SP freq="400" dB="-40"/></Stroke></Annotations>)",
          { -10.0f, -20.0f, 5.0f, -40.0f } },
        { "the first cap only at row 4",
          R"(<Annotations><Stroke><SP freq="100" dB="-10" cap="3"/><SP freq="200" dB="-20"/>
             <SP freq="300" dB="-30"/></Stroke></Annotations>)",
          { 3.0f, -20.0f, -30.0f } },
        { "no caps at all",
          R"(<Annotations><Stroke><SP freq="100" dB="-10"/><SP freq="200" dB="-20"/></Stroke></Annotations>)",
          { -10.0f, -20.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnnotationModel model;
        model.restoreFromXml (*parsed (c.text));
        ASSERT_EQ (model.strokes.size(), 1);
        EXPECT_EQ (model.strokes[0]->displayCaps, c.caps);
        EXPECT_EQ (model.strokes[0]->rawCaps, c.caps);
        const auto written = model.createXml();
        EXPECT_EQ (childrenNamed (*written->getChildElement (0), "SS"), 0) << "no copy of the points";
        AnnotationModel again;
        again.restoreFromXml (*written);
        EXPECT_EQ (textOf (again), written->toString());
    }
}

TEST (XmlFormat, FrozenCurvesAreKeptEachOnItsOwn)
{
    AnnotationModel model;
    auto& snapshot = *model.snapshots.add (std::make_unique<AnnotationModel::Snapshot>());
    Stroke frozen;
    frozen.displayPoints = frozen.rawPoints = { { 100.0f, -60.0f }, { 200.0f, -50.0f } };
    frozen.completed = true;
    frozen.frozenDrLower = { -70.0f, -65.0f };
    frozen.frozenLevelEdge = { -55.0f, -52.0f };
    snapshot.frozenStrokes.push_back (frozen);

    const auto xml = model.createXml();
    const auto* s = xml->getChildElement (0)->getChildByName ("S");
    ASSERT_NE (s, nullptr);
    EXPECT_FALSE (s->hasAttribute ("frozenDrUpper"));
    EXPECT_TRUE (s->hasAttribute ("frozenDrLower"));

    AnnotationModel read;
    read.restoreFromXml (*xml);
    ASSERT_EQ (read.snapshots.size(), 1);
    ASSERT_EQ (read.snapshots[0]->frozenStrokes.size(), 1u);
    const auto& back = read.snapshots[0]->frozenStrokes[0];
    EXPECT_TRUE (back.frozenDrUpper.empty());
    EXPECT_EQ (back.frozenDrLower, frozen.frozenDrLower);
    EXPECT_EQ (back.frozenLevelEdge, frozen.frozenLevelEdge);
    EXPECT_TRUE (back.completed);
    EXPECT_EQ (back.rawPoints, back.displayPoints);
}

TEST (XmlFormat, ModificationsNeedABandReadBeforeThem)
{
    const auto id = juce::Uuid().toString();
    const auto xml =
        parsed ("<Annotations><Modification id=\"" + juce::Uuid().toString() + "\" bandId=\"" + id + "\"/><Band id=\"" +
                id + "\"/><Modification bandId=\"" + id + "\" delta=\"2.5\"/><Modification/></Annotations>");
    AnnotationModel model;
    model.restoreFromXml (*xml);
    ASSERT_EQ (model.bands.size(), 1);
    ASSERT_EQ (model.modifications.size(), 1);
    EXPECT_EQ (model.modifications[0]->bandId, model.bands[0]->id);
    EXPECT_EQ (model.modifications[0]->delta, 2.5f);
}

TEST (XmlFormat, EmptySnapshotsAreDropped)
{
    struct Case
    {
        const char* children;
        const char* attributes;
        bool kept;
    };
    const Case cases[] = {
        { "", "note=\"only a note\"", false },
        { "<M/>", "note=\"a meter\"", true },
        { "", "fftMagnitudes=\"4.AAAAAA\"", true },
        { "", "bandMagnitudes=\"4.AAAAAA\"", true },
        { "", "bandDrMin=\"4.AAAAAA\"", false },
        { "<S><SP freq=\"100\" dB=\"0\"/><SP freq=\"200\" dB=\"0\"/></S>", "", true },
        // Nothing that is read: written again it would be an empty snapshot.
        { "<S><SP freq=\"100\" dB=\"0\"/></S>", "", false },
        { "<Other/>", "", false },
        { "text", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attributes) + c.children);
        AnnotationModel model;
        model.restoreFromXml (*parsed (juce::String ("<Annotations><Snapshot ") + c.attributes + ">" + c.children +
                                       "</Snapshot></Annotations>"));
        EXPECT_EQ (model.snapshots.size(), c.kept ? 1 : 0);
    }
}

TEST (XmlFormat, SnapshotOpacityDefaultsToTheRootsAndIsClamped)
{
    struct Case
    {
        const char* root;
        const char* snapshot;
        int opacity;
    };
    const Case cases[] = {
        { "snapshotsOpacity=\"7\"", "", 5 },
        { "snapshotsOpacity=\"3\"", "", 3 },
        { "snapshotsOpacity=\"3\"", "opacity=\"1\"", 1 },
        { "", "opacity=\"9\"", 5 },
        { "", "opacity=\"-2\"", 0 },
        { "snapshotsOpacity=\"2\"", "opacity=\"x\"", 2 },
        { "snapshotsOpacity=\"x\"", "", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.root) + " " + c.snapshot);
        AnnotationModel model;
        model.restoreFromXml (*parsed (juce::String ("<Annotations ") + c.root + "><Snapshot " + c.snapshot +
                                       "><M/></Snapshot></Annotations>"));
        ASSERT_EQ (model.snapshots.size(), 1);
        EXPECT_EQ (model.snapshots[0]->opacity, c.opacity);
    }
}

// A source the reader would take as mid is left out like mid: writing, reading and writing again agree.
TEST (XmlFormat, ASourceOutsideTheChannelsIsWrittenAsMid)
{
    AnnotationModel model;
    auto& snapshot = *model.snapshots.add (std::make_unique<AnnotationModel::Snapshot>());
    snapshot.meters.emplace_back();
    for (const auto source : { 0, 1, 2, 3, 4, 7, -1 })
    {
        SCOPED_TRACE (source);
        snapshot.source = source;
        const auto xml = model.createXml();
        const char* names[] = { "left", "right", "", "side", "stereo" };
        EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("source"),
                   source >= 0 && source <= 4 ? names[source] : "");
        AnnotationModel read;
        read.restoreFromXml (*xml);
        EXPECT_EQ (read.snapshots[0]->source, source >= 0 && source <= 4 ? source : 2);
        EXPECT_EQ (textOf (read), xml->toString());
    }
}

TEST (XmlFormat, ColoursAreEightZeroPaddedDigits)
{
    AnnotationModel model;
    auto& measurement = *model.measurements.add (std::make_unique<AnnotationModel::Measurement>());
    measurement.colour = juce::Colour (0x0000ff00);
    auto& band = *model.bands.add (std::make_unique<AnnotationModel::Band>());
    band.colour = juce::Colour (0x00000000);
    const auto xml = model.createXml();
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("colour"), "0000ff00");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("colour"), "00000000");

    AnnotationModel read;
    read.restoreFromXml (*xml);
    EXPECT_EQ (read.measurements[0]->colour, juce::Colour (0x0000ff00));
    EXPECT_EQ (read.bands[0]->colour, juce::Colour (0x00000000));
}

// Values the reader would not keep are written as its defaults (NaN would also be undefined
// behaviour in JUCE's number formatting).
TEST (XmlFormat, ValuesTheReaderWouldReplaceAreWrittenAsTheirDefaults)
{
    const auto nan = std::nanf ("");
    const auto inf = std::numeric_limits<float>::infinity();
    AnnotationModel model;
    auto& measurement = *model.measurements.add (std::make_unique<AnnotationModel::Measurement>());
    measurement.freq = nan;
    measurement.timeline = std::numeric_limits<double>::infinity();
    auto& band = *model.bands.add (std::make_unique<AnnotationModel::Band>());
    band.value1 = -5.0f;
    band.value2 = inf;
    auto& snapshot = *model.snapshots.add (std::make_unique<AnnotationModel::Snapshot>());
    snapshot.fftMagnitudes = { nan, -20.0f, inf };
    snapshot.bandMagnitudes = { -30.0f };
    snapshot.bandCount = 4;
    snapshot.sampleRate = 0.0;
    snapshot.fftSize = -1;
    snapshot.opacity = 8;

    const auto xml = model.createXml();
    const auto* m = xml->getChildElement (0);
    EXPECT_EQ (m->getStringAttribute ("freq"), "1000.0");
    EXPECT_FALSE (m->hasAttribute ("timeline"));
    const auto* b = xml->getChildElement (1);
    EXPECT_EQ (b->getStringAttribute ("value1"), "100.0");
    EXPECT_EQ (b->getStringAttribute ("value2"), "200.0");
    const auto* s = xml->getChildElement (2);
    EXPECT_EQ (s->getStringAttribute ("bandCount"), "0");
    EXPECT_EQ (s->getStringAttribute ("sampleRate"), "44100.0");
    EXPECT_EQ (s->getStringAttribute ("fftSize"), "32768");
    EXPECT_EQ (s->getStringAttribute ("opacity"), "5");

    AnnotationModel read;
    read.restoreFromXml (*xml);
    EXPECT_EQ (read.snapshots[0]->fftMagnitudes,
               std::vector<float> ({ AnnotationModel::silenceDecibels, -20.0f, AnnotationModel::silenceDecibels }));
    EXPECT_EQ (textOf (read), xml->toString());
}

TEST (FloatArrays, ThreeFloatsAreTwelveBytesInSixteenCharacters)
{
    const std::vector<float> values { 1.5f, -140.0f, 3.0e-20f };
    const auto text = AnnotationModel::floatsToBase64 (values);
    EXPECT_TRUE (text.startsWith ("12."));
    EXPECT_EQ (text.length(), 3 + 16);
    EXPECT_EQ (AnnotationModel::floatsFromBase64 (text), values);

    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (text));
    ASSERT_EQ (block.getSize(), 12u);
    EXPECT_EQ (std::memcmp (block.getData(), values.data(), 12), 0);
}

// Where the byte count is one the text can hold, the reading is JUCE's, byte for byte.
TEST (FloatArrays, DecodeAsJuceDoes)
{
    std::mt19937_64 random (5);
    const juce::String characters ("+,-./0123456789:;<=>?@ABCXYZ[\\]^_`abcxyz{~");
    for (int i = 0; i < 500; ++i)
    {
        juce::String tail;
        for (int n = std::uniform_int_distribution<int> (0, 40) (random); --n >= 0;)
            tail << characters[std::uniform_int_distribution<int> (0, characters.length() - 1) (random)];
        int sixBitCharacters = 0;
        for (const auto c : tail)
            sixBitCharacters += c >= '+' && c <= 'z' ? 1 : 0;
        const auto holds = sixBitCharacters * 6 / 8;
        const auto count = std::uniform_int_distribution<int> (0, holds) (random);
        const auto text = juce::String (count) + "." + tail;
        SCOPED_TRACE (text);

        juce::MemoryBlock block;
        block.fromBase64Encoding (text);
        std::vector<float> expected (block.getSize() / 4);
        if (!expected.empty())
            std::memcpy (expected.data(), block.getData(), expected.size() * 4);
        for (auto& value : expected)
            if (!std::isfinite (value))
                value = AnnotationModel::silenceDecibels;
        const auto actual = AnnotationModel::floatsFromBase64 (text);
        ASSERT_EQ (actual.size(), expected.size());
        if (!actual.empty())
        {
            EXPECT_EQ (std::memcmp (actual.data(), expected.data(), actual.size() * 4), 0);
        }
    }
}
} // namespace
