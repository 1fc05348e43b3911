/*
 * Saves annotation models as XML, reads them back and checks that nothing a user would miss has
 * changed. The usual path is to build a model in code or from a literal text, call createXml, hand
 * the tree or its text to restoreFromXml on a fresh model, then compare records, texts or single
 * fields. Many tests also write the second model, since a text that changes on a second save means
 * the reader and writer disagree on a default. The float array tests compare the packed number
 * format with JUCE's own decoder. Each test makes its own models, so no state passes between them.
 */
#include "annotations/AnnotationModel.h"
#include "tests/annotations/AnnotationSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
using namespace annotation_testing;
using Stroke = AnnotationModel::Stroke;
using Points = std::vector<juce::Point<float>>;

// The check inside is not fatal: a refused text is reported together with its content and the null
// pointer is still returned. Callers dereference the result at once, so pass only texts that
// parseXml is expected to accept.
std::unique_ptr<juce::XmlElement> parsed (const juce::String& text)
{
    auto xml = AnnotationModel::parseXml (text);
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}

// Counts direct children only, so elements nested deeper, such as the points of a stroke inside a
// snapshot, have to be counted from their own parent.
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
    // The fixed seed gives the same engine sequence on every run, and the traced index tells which
    // of the 150 models failed.
    std::mt19937_64 random (11);
    for (int i = 0; i < 150; ++i)
    {
        SCOPED_TRACE (i);
        AnnotationModel model;
        fillRandomModel (model, random, 6);
        const auto written = model.createXml();

        AnnotationModel read;
        read.restoreFromXml (*written);
        // A fatal check is used because the later comparisons say little once the records differ,
        // and one bad model would otherwise repeat its failure many times.
        ASSERT_TRUE (sameRecords (model, read));
        const auto again = read.createXml();
        // Passing false makes the order of attributes count too, so the writer must put them down
        // in a fixed order for this to hold.
        ASSERT_TRUE (written->isEquivalentTo (again.get(), false));
        ASSERT_EQ (written->toString(), again->toString());

        // The tree comparison above never goes through escaping, number parsing or the parser, so
        // the same model is taken through its text as well.
        const auto text = written->toString();
        const auto xml = AnnotationModel::parseXml (text);
        ASSERT_NE (xml, nullptr);
        AnnotationModel fromText;
        fromText.restoreFromXml (*xml);
        ASSERT_TRUE (sameRecords (model, fromText));
        ASSERT_EQ (textOf (fromText), text);
    }
}

// Settings at their defaults are left out, which leaves the version as the one attribute. A new
// root attribute that is written even at its default breaks the count here.
TEST (XmlFormat, ADefaultModelWritesOnlyTheVersion)
{
    AnnotationModel model;
    const auto xml = model.createXml();
    EXPECT_EQ (xml->getTagName(), "Annotations");
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("version"), "6");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    // Visible layers are the default and add no attribute, so only the hidden state shows up in
    // the file, as "0".
    model.layersVisible = false;
    EXPECT_EQ (model.createXml()->getStringAttribute ("layersVisible"), "0");
}

// Display points go out as "SP" children and raw points as "SS" children. The second list is
// needed only if the reader could not get the raw points from the first, so this test sets up one
// stroke of each sort.
TEST (XmlFormat, RawPointsAreWrittenOnlyWhenTheyDiffer)
{
    AnnotationModel model;
    auto& plain = *model.strokes.add (std::make_unique<Stroke>());
    // Three points at the default scale come out of recompute unchanged, so raw and display agree
    // and no "SS" list is expected.
    plain.rawPoints = { { 100.0f, -20.0f }, { 200.0f, -30.0f }, { 300.0f, -25.0f } };
    plain.rawCaps = { -10.0f, -12.0f, -11.0f };
    plain.recompute (0);

    auto& thinned = *model.strokes.add (std::make_unique<Stroke>());
    // Forty points with levels cycling from -60 to -56 are reduced to three display points at
    // scale 0. The raw list then holds more than the display list and must be written, giving 3
    // "SP" and 40 "SS" children.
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
    // Without any "SS" children the reader takes the display points as the raw ones, which is what
    // makes leaving them out lossless.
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
    // Two raw points become 13 display points here, so the comparison after reading can tell kept
    // points from ones derived again without bands.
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
    // Both lists start with three points and a single cap. Raw and display are equal, so the
    // writer has no reason to add a second list, and the short cap list is the only thing under
    // test.
    stroke.rawPoints = stroke.displayPoints = { { 100.0f, -60.0f }, { 200.0f, -50.0f }, { 400.0f, -40.0f } };
    stroke.rawCaps = stroke.displayCaps = { -30.0f };
    stroke.pointScale = 9; // never recomputed without bands, so the caps stay short

    const auto xml = model.createXml();
    EXPECT_EQ (childrenNamed (*xml->getChildElement (0), "SS"), 0);
    AnnotationModel read;
    read.restoreFromXml (*xml);
    ASSERT_EQ (read.strokes.size(), 1);
    // The first cap is the one given, -30; the second and third are the levels of their points,
    // -50 and -40.
    EXPECT_EQ (read.strokes[0]->displayCaps, std::vector<float> ({ -30.0f, -50.0f, -40.0f }));
    EXPECT_EQ (read.strokes[0]->rawCaps, std::vector<float> ({ -30.0f, -50.0f, -40.0f }));
    // The source still holds one cap and the copy three, so sameRecords has to treat a missing cap
    // and a cap equal to the level as the same thing.
    EXPECT_TRUE (sameRecords (model, read));

    // At row 4 the display caps are filled and the raw caps stay short: still no copy of the points.
    stroke.pointScale = 4;
    // Recomputing fills the display caps to three while the raw list keeps its one. Comparing the
    // two lists by length would see a difference and write the points twice.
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
    // The expected caps apply to the display list and the raw list alike, since none of the texts
    // has "SS" children and both lists come from the same points.
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<float> caps;
    };
    // A cap belongs to the point that carries it, not to the next free place in a list. In the
    // first case only the third point has one, so the result is -10, -20, 5, -40 rather than 5
    // moving to the front. That case uses scale 9, where reading leaves the points alone; the
    // other two use the default scale and go through recompute.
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
        // The first save may differ from the literal text because the filled caps are now part of
        // the model. Stability is therefore checked from this save onwards.
        const auto written = model.createXml();
        EXPECT_EQ (childrenNamed (*written->getChildElement (0), "SS"), 0) << "no copy of the points";
        AnnotationModel again;
        again.restoreFromXml (*written);
        EXPECT_EQ (textOf (again), written->toString());
    }
}

// Each frozen curve has its own attribute, and an empty curve is left out instead of being written
// as an empty array. The upper curve is left empty while the other two are set, which shows that a
// missing one does not take its neighbours with it.
TEST (XmlFormat, FrozenCurvesAreKeptEachOnItsOwn)
{
    AnnotationModel model;
    auto& snapshot = *model.snapshots.add (std::make_unique<AnnotationModel::Snapshot>());
    Stroke frozen;
    // Raw and display points are set equal by hand, and the two values in each curve match the two
    // points. Nothing is recomputed before the snapshot is written.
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
    // The raw points of a frozen stroke are restored from its display points just as for a live
    // stroke.
    EXPECT_EQ (back.rawPoints, back.displayPoints);
}

// The reader goes through the children in order and links a modification to a band it has already
// met. The text holds a modification that names the right band too early, then the band, then a
// matching modification, then one that names nothing. Only the third element links, so one
// modification with delta 2.5 remains.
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

// A band whose id is replaced (none in the file, or the null uuid) keeps the modifications that named
// it there, as a band keeps those naming its own id; written and read again they stay linked. A
// modification naming no band read before it is still dropped.
TEST (XmlFormat, ABandGivenAFreshIdKeepsItsModifications)
{
    const auto id = juce::Uuid().toString();
    const juce::String null ("00000000000000000000000000000000");
    struct Case
    {
        const char* name;
        juce::String text;
        float linkedTo; // value1 of the band the modification is kept for, 0 when it is dropped
    };
    // Having no id, an empty one and the null uuid all count as the same name, whichever side uses
    // which. With two bands without ids the first keeps the link, and the different value1, 300
    // against 400, is what shows which band was chosen. The last three cases expect no link at
    // all.
    const Case cases[] = {
        { "neither has an id", "<Band value1='300'/><Modification delta='2'/>", 300.0f },
        { "empty ids", "<Band id='' value1='300'/><Modification bandId='' delta='2'/>", 300.0f },
        { "the null uuid as text", "<Band id='" + null + "' value1='300'/><Modification bandId='" + null + "'/>",
          300.0f },
        { "no id, named by the null uuid", "<Band value1='300'/><Modification bandId='" + null + "'/>", 300.0f },
        { "the null uuid, named by no id", "<Band id='" + null + "' value1='300'/><Modification/>", 300.0f },
        { "the first of two bands without ids", "<Band value1='300'/><Band value1='400'/><Modification/>", 300.0f },
        { "the control: an id of its own", "<Band id='" + id + "' value1='300'/><Modification bandId='" + id + "'/>",
          300.0f },
        { "a band with an id, a modification without", "<Band id='" + id + "' value1='300'/><Modification/>", 0.0f },
        { "a modification before its band", "<Modification/><Band value1='300'/>", 0.0f },
        { "a modification of another band", "<Band value1='300'/><Modification bandId='" + id + "'/>", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnnotationModel model;
        model.restoreFromXml (*parsed ("<Annotations>" + c.text + "</Annotations>"));
        EXPECT_EQ (model.modifications.size(), c.linkedTo > 0.0f ? 1 : 0);
        // A null id must not survive reading, since a band saved with it would be given another id
        // on the next read.
        for (const auto* band : model.bands)
            EXPECT_FALSE (band->id.isNull());
        // The size check above is not fatal, so the size is tested again before the first
        // modification is touched.
        if (c.linkedTo > 0.0f && model.modifications.size() == 1)
        {
            const auto* band = model.findBand (model.modifications[0]->bandId);
            ASSERT_NE (band, nullptr);
            EXPECT_EQ (band->value1, c.linkedTo);
        }
        // The text now carries the fresh ids, and the second read links by them like any others.
        // If ids were replaced on every read, the two texts could not match.
        const auto text = textOf (model);
        AnnotationModel again;
        again.restoreFromXml (*parsed (text));
        EXPECT_TRUE (sameRecords (model, again));
        EXPECT_EQ (textOf (again), text);
    }
}

// A timeline below 0 is none (-1), in every record that has one: the writer leaves such a timeline out,
// so one read as it stands would come back as another model. Written, read and written again, the records
// and the text stay the same.
TEST (XmlFormat, ATimelineBelowZeroIsNone)
{
    // Two points are the fewest that let a stroke be kept in a snapshot, and the getters below
    // index into the lists without a check, so the element has to survive reading.
    const juce::String points ("<SP freq='100' dB='-20'/><SP freq='200' dB='-30'/>");
    struct Kind
    {
        juce::String text; // "%" where the timeline goes
        std::function<double (const AnnotationModel&)> timeline;
    };
    // Each kind pairs an element with the way to reach its timeline in the model. The snapshot
    // holds an "M" child because an empty snapshot is dropped, and the frozen stroke is reached
    // through its snapshot.
    const Kind kinds[] = {
        { "<Measurement %/>", [] (const AnnotationModel& m) { return m.measurements[0]->timeline; } },
        { "<Band %/>", [] (const AnnotationModel& m) { return m.bands[0]->timeline; } },
        { "<Stroke %>" + points + "</Stroke>", [] (const AnnotationModel& m) { return m.strokes[0]->timeline; } },
        { "<Snapshot %><M/></Snapshot>", [] (const AnnotationModel& m) { return m.snapshots[0]->timeline; } },
        { "<Snapshot><S %>" + points + "</S></Snapshot>",
          [] (const AnnotationModel& m) { return m.snapshots[0]->frozenStrokes[0].timeline; } },
    };
    struct Case
    {
        const char* text;
        double timeline;
    };
    // Any value below 0 becomes exactly -1, even one as close as -1e-6, while 0 itself is a real
    // timeline and is kept. The two values of size 1e300 show that the rule depends on the sign
    // and not on the size.
    const Case cases[] = {
        { "-5", -1.0 },     { "-0.5", -1.0 }, { "-1e-6", -1.0 }, { "-1", -1.0 },
        { "-1e300", -1.0 }, { "0", 0.0 },     { "7.25", 7.25 },  { "1e300", 1.0e300 },
    };
    for (const auto& kind : kinds)
    {
        for (const auto& c : cases)
        {
            // The placeholder is replaced by the whole attribute, name and quotes included, so the
            // trace shows the element exactly as it is parsed.
            const auto element = kind.text.replace ("%", "timeline='" + juce::String (c.text) + "'");
            SCOPED_TRACE (element);
            AnnotationModel model;
            model.restoreFromXml (*parsed ("<Annotations>" + element + "</Annotations>"));
            EXPECT_EQ (kind.timeline (model), c.timeline);
            const auto text = textOf (model);
            AnnotationModel again;
            again.restoreFromXml (*parsed (text));
            EXPECT_TRUE (sameRecords (model, again)) << text;
            EXPECT_EQ (textOf (again), text);
        }
    }
}

TEST (XmlFormat, EmptySnapshotsAreDropped)
{
    struct Case
    {
        const char* children;
        const char* attributes;
        bool kept;
    };
    // A snapshot is kept for a meter, for a frozen stroke of at least two points, or for FFT or
    // band magnitudes. A note or the "bandDrMin" array alone is not enough. The array texts begin
    // with their byte count, 4, which is the size of one float.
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
    // Opacity runs from 0 to 5 and both sources are limited to it: 7 and 9 become 5, -2 becomes 0.
    // An unreadable value on the snapshot falls back to the root, so "x" under a root of 2 gives
    // 2, but an unreadable value on the root gives 0.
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
        // The meter child is there so that the snapshot is not dropped as empty before its opacity
        // can be checked.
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
    // One default meter is enough for the snapshot to survive reading.
    snapshot.meters.emplace_back();
    // The values 0 to 4 are the known sources, and 7 and -1 lie on either side of them. The same
    // snapshot is changed in place, so each round writes the model afresh.
    for (const auto source : { 0, 1, 2, 3, 4, 7, -1 })
    {
        SCOPED_TRACE (source);
        snapshot.source = source;
        const auto xml = model.createXml();
        // Index 2, mid, is empty because it is written as no attribute at all, and a missing
        // attribute reads as an empty string. A source outside the range gives the same and comes
        // back as 2.
        const char* names[] = { "left", "right", "", "side", "stereo" };
        EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("source"),
                   source >= 0 && source <= 4 ? names[source] : "");
        AnnotationModel read;
        read.restoreFromXml (*xml);
        EXPECT_EQ (read.snapshots[0]->source, source >= 0 && source <= 4 ? source : 2);
        EXPECT_EQ (textOf (read), xml->toString());
    }
}

// The digits are alpha, red, green and blue. Both colours have zero alpha, so plain hex formatting
// would shorten the first to "ff00" and the second to "0".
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
    // Each field below gets a value that is not finite or lies outside its range, and the text
    // checks afterwards name the default or limit that takes its place.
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
    // The values that are not finite sit on both sides of a good one. They must be replaced and
    // not removed, or -20 would move to another position in the array.
    snapshot.fftMagnitudes = { nan, -20.0f, inf };
    snapshot.bandMagnitudes = { -30.0f };
    snapshot.bandCount = 4;
    snapshot.sampleRate = 0.0;
    snapshot.fftSize = -1;
    snapshot.opacity = 8;

    const auto xml = model.createXml();
    const auto* m = xml->getChildElement (0);
    EXPECT_EQ (m->getStringAttribute ("freq"), "1000.0");
    // An infinite timeline is treated as none and left out, while the frequency beside it gets a
    // written default of 1000.
    EXPECT_FALSE (m->hasAttribute ("timeline"));
    const auto* b = xml->getChildElement (1);
    EXPECT_EQ (b->getStringAttribute ("value1"), "100.0");
    EXPECT_EQ (b->getStringAttribute ("value2"), "200.0");
    const auto* s = xml->getChildElement (2);
    EXPECT_EQ (s->getStringAttribute ("bandCount"), "0");
    EXPECT_EQ (s->getStringAttribute ("sampleRate"), "44100.0");
    EXPECT_EQ (s->getStringAttribute ("fftSize"), "32768");
    // Opacity is the exception among these: it is limited to the nearest bound, so 8 becomes 5 and
    // not the default.
    EXPECT_EQ (s->getStringAttribute ("opacity"), "5");

    AnnotationModel read;
    read.restoreFromXml (*xml);
    EXPECT_EQ (read.snapshots[0]->fftMagnitudes,
               std::vector<float> ({ AnnotationModel::silenceDecibels, -20.0f, AnnotationModel::silenceDecibels }));
    // The first save has already put the replacements in place, so reading and saving again must
    // not change a character.
    EXPECT_EQ (textOf (read), xml->toString());
}

// Three floats are 12 bytes or 96 bits, and at six bits a character that makes 16 characters with
// no padding. The prefix "12." adds three more, 19 in all.
TEST (FloatArrays, ThreeFloatsAreTwelveBytesInSixteenCharacters)
{
    const std::vector<float> values { 1.5f, -140.0f, 3.0e-20f };
    const auto text = AnnotationModel::floatsToBase64 (values);
    EXPECT_TRUE (text.startsWith ("12."));
    EXPECT_EQ (text.length(), 3 + 16);
    EXPECT_EQ (AnnotationModel::floatsFromBase64 (text), values);

    // JUCE's own decoder must accept the text and give the same bytes, which ties the format to
    // the one used by juce::MemoryBlock.
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (text));
    ASSERT_EQ (block.getSize(), 12u);
    EXPECT_EQ (std::memcmp (block.getData(), values.data(), 12), 0);
}

// Where the byte count is one the text can hold, the reading is JUCE's, byte for byte.
TEST (FloatArrays, DecodeAsJuceDoes)
{
    std::mt19937_64 random (5);
    // The set mixes base64 characters with others on purpose. All but "{" and "~" lie between "+"
    // and "z", the range that takes up six bits even where a character is not part of the
    // alphabet.
    const juce::String characters ("+,-./0123456789:;<=>?@ABCXYZ[\\]^_`abcxyz{~");
    for (int i = 0; i < 500; ++i)
    {
        juce::String tail;
        // The tail has between 0 and 40 characters, so the empty text and lengths that end inside
        // a byte both occur.
        for (int n = std::uniform_int_distribution<int> (0, 40) (random); --n >= 0;)
            tail << characters[std::uniform_int_distribution<int> (0, characters.length() - 1) (random)];
        int sixBitCharacters = 0;
        for (const auto c : tail)
            sixBitCharacters += c >= '+' && c <= 'z' ? 1 : 0;
        // The division drops a byte that is not full: 7 counted characters give 42 bits, which
        // hold 5 bytes. The count is then drawn from 0 up to that number, so it never promises
        // more than the tail can give.
        const auto holds = sixBitCharacters * 6 / 8;
        const auto count = std::uniform_int_distribution<int> (0, holds) (random);
        const auto text = juce::String (count) + "." + tail;
        SCOPED_TRACE (text);

        juce::MemoryBlock block;
        block.fromBase64Encoding (text);
        // Bytes left over after the last whole float are ignored, so a block of 10 bytes gives 2
        // floats.
        std::vector<float> expected (block.getSize() / 4);
        // An empty vector may return a null pointer from data(), which memcpy must not be given
        // even for a length of 0.
        if (!expected.empty())
            std::memcpy (expected.data(), block.getData(), expected.size() * 4);
        // Random bits can form NaN or infinity. The model's decoder turns these into silence, so
        // the expected values get the same treatment before they are compared.
        for (auto& value : expected)
            if (!std::isfinite (value))
                value = AnnotationModel::silenceDecibels;
        const auto actual = AnnotationModel::floatsFromBase64 (text);
        ASSERT_EQ (actual.size(), expected.size());
        if (!actual.empty())
        {
            // Comparing bytes rather than floats also tells 0 from -0.
            EXPECT_EQ (std::memcmp (actual.data(), expected.data(), actual.size() * 4), 0);
        }
    }
}
} // namespace

namespace
{
using namespace annotation_testing;

// A juce::String holding any code point a juce_wchar can carry, as a host's text can (JUCE turns a
// UTF-16 file's emoji into two lone surrogates).
juce::String withCharacters (std::initializer_list<juce::juce_wchar> characters)
{
    // The letters at both ends keep the tested characters away from the start and end of the text.
    // Characters are appended one at a time, so a surrogate pair stays two surrogates and is not
    // joined into one character.
    juce::String text ("a");
    for (const auto c : characters)
        text += juce::String::charToString (c);
    return text + "z";
}

// Every text a model can hold (every scalar value, lone surrogates, code points beyond U+10FFFF) and
// every value at its edges is written as a text the reader takes, which reads to the same model and
// writes the same text again. Lone surrogates and code points beyond Unicode become U+FFFD.
TEST (XmlRoundTrip, EveryTextAndValueTheModelCanHoldReadsBack)
{
    const auto replacement = (juce::juce_wchar) 0xfffd;
    struct Case
    {
        const char* name;
        juce::String text, readsAs;
    };
    // Each of the three faults reads back as one U+FFFD and the letters around them survive: the
    // cut sequence does not swallow the "z", and the three surrogate bytes count as one character.
    const char* const broken = "a\xc3z\xed\xa0\x80\xf8"; // a cut sequence, a surrogate, a byte no sequence starts with
    std::vector<Case> cases {
        { "a lone high surrogate", withCharacters ({ 0xd800 }), withCharacters ({ replacement }) },
        { "a lone low surrogate", withCharacters ({ 0xdfff }), withCharacters ({ replacement }) },
        { "a surrogate pair", withCharacters ({ 0xd83c, 0xdfb8 }), withCharacters ({ replacement, replacement }) },
        { "beyond Unicode", withCharacters ({ 0x110000, 0x1fffff }), withCharacters ({ replacement, replacement }) },
        { "the edges of Unicode", withCharacters ({ 1, 0x7f, 0x80, 0xd7ff, 0xe000, 0xfffe, 0xffff, 0x10000, 0x10ffff }),
          withCharacters ({ 1, 0x7f, 0x80, 0xd7ff, 0xe000, 0xfffe, 0xffff, 0x10000, 0x10ffff }) },
        { "markup and white space", "<a & 'b'> \"c\"\t\r\n\n ]]> &amp;", "<a & 'b'> \"c\"\t\r\n\n ]]> &amp;" },
        { "broken UTF-8",
          juce::String (juce::CharPointer_UTF8 (broken), juce::CharPointer_UTF8 (broken + std::strlen (broken))),
          juce::String::fromUTF8 ("a\xef\xbf\xbdz\xef\xbf\xbd\xef\xbf\xbd") },
    };
    // Every scalar value, a few thousand to a note.
    for (juce::juce_wchar first = 1; first < 0x110000; first += 0x10000)
    {
        std::vector<juce::juce_wchar> all;
        // Steps of 5 through a block of 0x10000 code points give about 13,000 characters to a
        // note. Surrogates are skipped because they come back as U+FFFD, while these cases expect
        // the text unchanged.
        for (auto c = first; c < first + 0x10000 && c < 0x110000; c += 5)
            if (c < 0xd800 || c > 0xdfff)
                all.push_back (c);
        // CharPointer_UTF32 reads up to a zero, so the terminator has to be added by hand. It is
        // also why the code points start at 1.
        all.push_back (0);
        const juce::String text (juce::CharPointer_UTF32 (all.data()));
        cases.push_back ({ "scalar values", text, text });
    }

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Besides ordinary numbers the list holds both zeros, the smallest normal and denormal values,
    // the largest of either sign, NaN and infinity. They are used as field values here and again
    // as a whole array in the snapshot.
    const std::vector<float> floats { 0.0f,
                                      -0.0f,
                                      std::numeric_limits<float>::min(),
                                      std::numeric_limits<float>::denorm_min(),
                                      std::numeric_limits<float>::max(),
                                      -std::numeric_limits<float>::max(),
                                      1.0e-30f,
                                      123456.789f,
                                      nan,
                                      std::numeric_limits<float>::infinity() };
    // The loops below compare the address of the case with that of the first one, which gives that
    // case the full lists of numbers and scales and the rest a single value each.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnnotationModel model;
        // Every value at its edges, once; the texts in each record that holds one.
        for (const auto value : &c == &cases.front() ? floats : std::vector<float> { 440.0f })
        {
            auto& measurement = model.addMeasurement (std::make_unique<AnnotationModel::Measurement>());
            measurement.note = c.text;
            measurement.freq = value;
            // The factor stretches a float to the limits of a double: 440 becomes 4.4e302, which
            // still fits, while the largest float overflows to infinity. Negative and NaN values
            // are carried through as well.
            measurement.timeline = (double) value * 1.0e300;
            // The size already counts the measurement just added, so the first colour is
            // 0x01234567 and no two of these measurements share one. Its leading zero also needs
            // the padding.
            measurement.colour = juce::Colour ((juce::uint32) model.measurements.size() * 0x1234567u);
            auto& band = model.addBand (std::make_unique<AnnotationModel::Band>());
            band.note = c.text;
            // A comparison with NaN is false, so the NaN band is written as one that is not a
            // level.
            band.isLevel = value < 1.0f;
            band.value1 = band.value2 = value;
            auto& modification = model.addModification (std::make_unique<AnnotationModel::Modification>());
            // The link uses the id the band already has in the model. Without it the modification
            // would be dropped on reading and its texts would never be checked.
            modification.bandId = band.id;
            modification.nearText = modification.farText = c.text;
            modification.delta = value;
        }
        // The scales cover the ends of int, both sides of 0, and the values around 8 and 9, where
        // resampling and band locking are tested elsewhere. The drawing mode takes the same
        // numbers.
        const std::vector<int> scales { std::numeric_limits<int>::min(), -1, 0, 4, 5, 8, 9, 10,
                                        std::numeric_limits<int>::max() };
        for (const auto scale : &c == &cases.front() ? scales : std::vector<int> { 4 })
        {
            auto& stroke = model.addStroke (std::make_unique<Stroke>());
            stroke.note = c.text;
            // The middle point has a NaN frequency and a huge level, and the one cap given is NaN
            // for three points. The stroke is recomputed with 31 bands before it is saved.
            stroke.rawPoints = { { 100.0f, -20.0f }, { nan, 1.0e30f }, { 5000.0f, -60.0f } };
            stroke.rawCaps = { nan };
            stroke.pointScale = scale;
            stroke.drawingMode = scale;
            stroke.recompute (31);
        }
        auto& snapshot = model.addSnapshot (std::make_unique<AnnotationModel::Snapshot>());
        snapshot.note = c.text;
        snapshot.bandCount = std::numeric_limits<int>::max();
        snapshot.fftSize = std::numeric_limits<int>::min();
        snapshot.sampleRate = std::numeric_limits<double>::denorm_min();
        snapshot.opacity = -7;
        snapshot.fftMagnitudes = floats;
        AnnotationModel::Snapshot::Meter meter;
        meter.note = c.text;
        meter.level = nan;
        snapshot.meters.push_back (meter);
        Stroke frozen;
        frozen.note = c.text;
        // A frozen stroke is not recomputed here, so its largest possible scale reaches the writer
        // as it stands.
        frozen.displayPoints = frozen.rawPoints = { { 100.0f, -20.0f }, { 200.0f, -30.0f } };
        frozen.pointScale = std::numeric_limits<int>::max();
        snapshot.frozenStrokes.push_back (frozen);

        // Texts are compared instead of records, because the source holds NaN, which never equals
        // itself, and surrogates that read back as another character.
        const auto text = textOf (model);
        const auto xml = AnnotationModel::parseXml (text);
        ASSERT_NE (xml, nullptr) << "the writer's text is refused";
        AnnotationModel read;
        read.restoreFromXml (*xml);
        EXPECT_EQ (textOf (read), text);
        ASSERT_EQ (read.measurements.size(), model.measurements.size());
        EXPECT_EQ (read.measurements[0]->note, c.readsAs);
        EXPECT_EQ (read.modifications[0]->farText, c.readsAs);
        EXPECT_EQ (read.snapshots[0]->meters[0].note, c.readsAs);
        EXPECT_EQ (read.snapshots[0]->frozenStrokes[0].note, c.readsAs);
        // No stroke may be lost on the way, whatever its scale or drawing mode.
        EXPECT_EQ (read.strokes.size(), model.strokes.size());
    }
}

// A frozen drawing in a snapshot reads back as it was written: with its id, flags, point scale and the
// raw points it was drawn with.
TEST (XmlFormat, FrozenStrokesReadBackAsWritten)
{
    AnnotationModel model;
    auto& snapshot = model.addSnapshot (std::make_unique<AnnotationModel::Snapshot>());
    Stroke frozen;
    // The display points leave out the middle raw point, so this stroke needs its raw points and
    // caps written separately.
    frozen.rawPoints = { { 100.0f, -60.0f }, { 150.0f, -40.0f }, { 200.0f, -50.0f } };
    frozen.rawCaps = { -30.0f, -31.0f, -32.0f };
    frozen.displayPoints = { { 100.0f, -60.0f }, { 200.0f, -50.0f } };
    frozen.displayCaps = { -30.0f, -32.0f };
    frozen.completed = true;
    frozen.labelVisible = false;
    frozen.pointScale = 2;
    frozen.frozenDrUpper = frozen.frozenDrLower = frozen.frozenLevelEdge = { -70.0f, -65.0f };
    // The vector stores a copy, so the changes below make a second stroke and leave this one as it
    // is.
    snapshot.frozenStrokes.push_back (frozen);
    // The copy would otherwise share the id of the first stroke. Its raw points are set to the
    // display points further down, which gives the case where no second list is needed.
    frozen.id = juce::Uuid();
    frozen.labelVisible = true;
    frozen.pointScale = 4;
    frozen.rawPoints = frozen.displayPoints;
    frozen.rawCaps = frozen.displayCaps;
    snapshot.frozenStrokes.push_back (frozen);

    AnnotationModel read;
    read.restoreFromXml (*parsed (textOf (model)));
    ASSERT_EQ (read.snapshots.size(), 1);
    // Whole strokes are compared, so the two entries must also come back in the order they were
    // stored.
    EXPECT_EQ (read.snapshots[0]->frozenStrokes, snapshot.frozenStrokes);
    const auto xml = model.createXml();
    EXPECT_EQ (childrenNamed (*xml->getChildElement (0)->getChildElement (1), "SS"), 0) << "raw points as displayed";
}

// A stroke resampled to more points than it was drawn with is written with its raw points alone, and
// resampling is bounded: a file of strokes at the largest scale, read and written, stays within twice
// its size, and no stroke gets more display points than mostResampledPoints or its raw count.
TEST (XmlFormat, ResampledDisplayPointsAreBoundedAndNotWritten)
{
    AnnotationModel model;
    auto& stroke = model.addStroke (std::make_unique<Stroke>());
    for (int i = 0; i < 10; ++i)
        stroke.rawPoints.push_back ({ 100.0f * (float) (i + 1), -60.0f + (float) (i % 3) });
    stroke.pointScale = 8;
    stroke.recompute (0);
    // Scale 8 makes 16 display points for each raw one here: 10 become 160.
    ASSERT_EQ (stroke.displayPoints.size(), 160u);
    const auto xml = model.createXml();
    // The display points can be derived again from the raw ones, so the file holds the 10 drawn
    // points and not the 160.
    EXPECT_EQ (childrenNamed (*xml->getChildElement (0), "SP"), 0);
    EXPECT_EQ (childrenNamed (*xml->getChildElement (0), "SS"), 10);
    AnnotationModel read;
    read.restoreFromXml (*xml);
    ASSERT_EQ (read.strokes.size(), 1);
    // These points were not in the file, so equality shows that the reader's recompute gives the
    // same result as the one before saving.
    EXPECT_EQ (read.strokes[0]->displayPoints, stroke.displayPoints);
    EXPECT_EQ (read.strokes[0]->rawPoints, stroke.rawPoints);

    struct Case
    {
        int points, strokes;
        size_t displayPoints;
    };
    // 2000 points grow sixteenfold to 32000. For 20000 the same factor would give 320000, so the
    // limit applies. The last case has 300 strokes of 3 points, 48 display points each, to cover a
    // file where many small strokes grow together.
    for (const auto& c :
         { Case { 2000, 1, 32000 }, Case { 20000, 1, (size_t) Stroke::mostResampledPoints }, Case { 3, 300, 48 } })
    {
        SCOPED_TRACE (c.points);
        std::string text ("<Annotations>"); // a juce::String measures itself on every append
        for (int s = 0; s < c.strokes; ++s)
        {
            // As the writer puts a stroke down, but for its display points.
            text += "<Stroke id=\"" + juce::Uuid().toString().toStdString() +
                    "\" note=\"\" colour=\"ffff6b6b\" pointScale=\"8\">";
            // Frequencies rise by 1 from 20 and levels repeat from 0 to 6. Each cap equals its
            // level and is written out, so the input is not made artificially short for the size
            // comparison.
            for (int i = 0; i < c.points; ++i)
                text += "<SP freq=\"" + std::to_string (20 + i) + ".0\" dB=\"" + std::to_string (i % 7) +
                        ".0\" cap=\"" + std::to_string (i % 7) + ".0\"/>";
            text += "</Stroke>";
        }
        const auto file = juce::String (text + "</Annotations>");
        AnnotationModel fromFile;
        fromFile.restoreFromXml (*parsed (file));
        ASSERT_EQ (fromFile.strokes.size(), c.strokes);
        EXPECT_EQ (fromFile.strokes[0]->displayPoints.size(), c.displayPoints);
        // If the display points were written, the file with 2000 points would grow about sixteen
        // times, far beyond the factor of two allowed here.
        EXPECT_LE (textOf (fromFile).getNumBytesAsUTF8(), 2 * file.getNumBytesAsUTF8());
    }
}
} // namespace
