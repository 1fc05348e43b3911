/*
 * Feeds AnnotationModel texts and trees that are broken, oversized or merely unusual, and checks
 * what comes out. A text goes through parseXml, which answers null for a refusal. An accepted tree
 * goes on to restoreFromXml on a new model, whose records are then compared with what the
 * attributes should have become. Most tests are tables of small cases run by one loop, with a
 * trace naming the case that failed. Some trees are built by hand instead and skip the parser,
 * because restoreFromXml must also cope with a tree no text check has seen.
 */
#include "annotations/AnnotationModel.h"
#include "tests/annotations/AnnotationSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace
{
// A host's string of any bytes (fromUTF8 asserts on broken UTF-8 in a debug build).
juce::String bytes (const char* text)
{
    // The end pointer comes from strlen, so the bytes are taken as they stand up to the first zero
    // byte, and ill-formed sequences reach parseXml unrepaired.
    return { juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + std::strlen (text)) };
}

// Built as a std::string: a juce::String measures itself on every append.
juce::String repeated (const char* piece, int times)
{
    std::string text;
    // Reserving the whole length up front means the appends never reallocate: "<a>" a hundred
    // thousand times is 300000 bytes in one block.
    text.reserve ((size_t) times * std::strlen (piece));
    for (int i = 0; i < times; ++i)
        text += piece;
    return juce::String (text);
}

// Attributes named a0="1" a1="1" ... starting at the given number.
juce::String numberedAttributes (int first, int count)
{
    // Each attribute brings its own leading space, so the result can follow an element name
    // directly. First 8 and count 8 give a8 to a15.
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return juce::String (text);
}

// Elements of eight attributes each, every one with names no other element uses.
juce::String elementsOfFreshNames (int elements)
{
    juce::String text;
    // 128 bytes an element are enough here: an attribute such as a263="1" takes nine characters
    // with its space, so eight of them and the seven of the tag come to 79.
    text.preallocateBytes ((size_t) elements * 16 * 8);
    // Element i takes the numbers i * 8 to i * 8 + 7, so no name repeats: 32 elements use a0 to
    // a255, which is 256 names, and 33 use 264. Eight to an element stays well below the
    // sixty-four one element may carry, so only the count over the whole file is put to the test.
    for (int i = 0; i < elements; ++i)
        text << "<Band" << numberedAttributes (i * 8, 8) << "/>";
    return text;
}

// Texts JUCE's parser would overflow its stack on, loop on or expand for ever are refused before it
// sees them; what the format itself can hold passes.
TEST (HostileXml, TextsThatWouldEndTheParserAreRefused)
{
    // The name is only for the failure trace. The flag says whether parseXml must return a tree,
    // not what that tree holds.
    struct Case
    {
        const char* name;
        juce::String text;
        bool accepted;
    };
    // Limits are tried from both sides, so that a check grown too strict fails as surely as one
    // grown too lax. Annotations, Snapshot, S and SP make four levels and pass, while an x inside
    // the SP makes five and is refused. The thousand closed pairs never go deeper than three
    // levels, so a count that failed to step back at an end tag would refuse them. The entity
    // 1114112 is hexadecimal 110000, one past the last Unicode code point.
    const Case cases[] = {
        { "nested a hundred thousand deep", repeated ("<a>", 100000) + repeated ("</a>", 100000), false },
        { "nested five deep", "<Annotations><Snapshot><S><SP><x/></SP></S></Snapshot></Annotations>", false },
        { "nested four deep", "<Annotations><Snapshot><S><SP freq='1'>text</SP></S></Snapshot></Annotations>", true },
        { "closed elements do not add up", "<Annotations>" + repeated ("<a><b></b></a>", 1000) + "</Annotations>",
          true },
        { "many siblings", "<Annotations>" + repeated ("<Band/>", 10000) + "</Annotations>", true },
        { "self-referencing entity",
          "<!DOCTYPE a [<!ENTITY q \"1\"> <!ENTITY x \"&aaaax;\">]><Annotations>&x;</Annotations>", false },
        { "processing instruction before text", "<Annotations><?p x?>text</Annotations>", false },
        { "bare ampersand swallowing elements", "<Annotations>&<a><a><a>;</Annotations>", false },
        { "bare ampersand in a value", "<Annotations note=\"a & b\"/>", false },
        { "entity of a surrogate", "<Annotations note=\"&#xD800;\"/>", false },
        { "entity of zero", "<Annotations>&#0;</Annotations>", false },
        { "entity beyond unicode", "<Annotations>&#1114112;</Annotations>", false },
        { "entities", "<Annotations note=\"&lt;&amp;&#233;&#x1F3B8;&apos;\">&gt;&quot;</Annotations>", true },
        { "undefined entities in a value", "<Annotations note=\"&foo;&nbsp;\"/>", false },
        { "an undefined entity in text", "<Annotations>&nbsp;</Annotations>", false },
        { "an entity without its semicolon", "<Annotations note=\"&lt\"/>", false },
        { "unterminated comment", "<Annotations><!-- </Annotations>", false },
        { "unterminated CDATA", "<Annotations><![CDATA[ </Annotations>", false },
        { "unterminated value", "<Annotations note=\"/></Annotations>", false },
        { "unterminated element", "<Annotations><Band>", false },
        { "comment inside a tag", "<Annotations <!-- x --> version=\"6\"/>", false },
        { "attribute without a value", "<Annotations visible><Band/></Annotations>", false },
        { "unquoted value", "<Annotations version=6/>", false },
        { "gap after the bracket", "< Annotations/>", false },
        { "name starting with a digit", "<Annotations><1a/></Annotations>", false },
        { "empty", "", false },
        { "text only", "Annotations", false },
        { "a byte-order mark before the declaration",
          juce::String::fromUTF8 ("\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- saved -->\n<Annotations/>"), true },
        { "a byte-order mark after white space", juce::String::fromUTF8 (" \xef\xbb\xbf<Annotations/>"), false },
        { "another root", "<NotAnnotations><Measurement freq='100'/></NotAnnotations>", true },
        { "a root in another case", "<annotations/>", true },
        { "an end tag of another element", "<Annotations><Band></Stroke></Annotations>", false },
        { "an end tag with space before its bracket", "<Annotations><Band></Band ></Annotations >", true },
        { "declaration and comments",
          "<?xml version=\"1.0\"?>\n<!-- saved -->\n<Annotations version='6'><![CDATA[<x>]]><!-- c --></Annotations>",
          true },
        // JUCE counts the characters to the ">" one way and steps over them another, past the end.
        { "broken UTF-8 in a closing tag", bytes ("<Annotations></Annotations\xdc\xdc\xdcs>"), false },
        { "broken UTF-8 in a value", bytes ("<Annotations note=\"\xc3\"/>"), false },
        { "an overlong form", bytes ("<Annotations note=\"\xc0\xaf\"/>"), false },
        { "UTF-8", juce::String::fromUTF8 ("<Annotations note=\"caf\xc3\xa9 \xf0\x9f\x8e\xb8\"/>"), true },
        { "junk after the root is never parsed", "<Annotations/><<<&&&", true },
        // JUCE keeps every attribute name in one sorted pool: each new name costs a move of all the others.
        { "an element with sixty-four attributes", "<Annotations" + numberedAttributes (0, 64) + "/>", true },
        { "an element with sixty-five attributes", "<Annotations" + numberedAttributes (0, 65) + "/>", false },
        { "a hundred and sixty thousand names on one element", "<Annotations" + numberedAttributes (0, 160000) + "/>",
          false },
        { "repeated names on many elements",
          "<Annotations>" + repeated ("<Band a='1' b='2'/>", 20000) + "</Annotations>", true },
        { "256 distinct names in a file", "<Annotations>" + elementsOfFreshNames (32) + "</Annotations>", true },
        { "264 distinct names in a file", "<Annotations>" + elementsOfFreshNames (33) + "</Annotations>", false },
    };
    // An EXPECT rather than an ASSERT lets the remaining cases run after one has failed.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto xml = AnnotationModel::parseXml (c.text);
        EXPECT_EQ (xml != nullptr, c.accepted);
    }
}

// Well-formed XML is read whatever script its names are in and however many zeros a character
// reference carries; what XML does not take as a name or a reference stays refused. Each text holds one
// measurement beside what is tried; its note as read, or null where the text is refused.
TEST (HostileXml, WellFormedNamesAndReferencesAreRead)
{
    // The note carries two answers: null means the text must be refused, and an empty string means
    // it is read but its measurement has no note.
    struct Case
    {
        const char* name;
        const char* text;
        const char* note;
    };
    // Some literals are split after an escape because a hexadecimal escape takes every hex digit
    // that follows: "\xb7" joined to "b" would be read as one longer number. The references are
    // padded versions of ordinary ones: decimal 65 and hexadecimal 41 are both "A", and 233 and e9
    // are both the letter whose UTF-8 bytes are c3 a9. Zeros must neither push a good value out of
    // range nor hide a bad one, so 1114112, zero and D800 stay refused behind them.
    const Case cases[] = {
        { "the control", "<Measurement freq='440' note='A'/>", "A" },
        { "a non-ASCII attribute name", "<Measurement freq=\"440\" \xc3\xa9t\xc3\xa9=\"1\"/>", "" },
        { "a non-ASCII element name", "<\xc3\x89l\xc3\xa9ment/><Measurement freq='440' note='A'/>", "A" },
        { "non-ASCII names with end tags and attributes",
          "<\xc3\x89l\xc3\xa9ment cl\xc3\xa9='x'><\xe6\x95\xb0\xe6\x8d\xae \xe5\x90\x8d='1'/>"
          "</\xc3\x89l\xc3\xa9ment><Measurement freq='440' \xd0\xb8\xd0\xbc\xd1\x8f='2' note='A'/>",
          "A" },
        { "a name beyond the first plane, a middle dot and a combining mark inside names",
          "<\xf0\x90\x80\x80 a\xc2\xb7"
          "b='1' \xcf\x89\xcc\x83='2'/><Measurement freq='440' note='A'/>",
          "A" },
        { "a decimal reference with leading zeros", "<Measurement freq='440' note='&#0000000000065;'/>", "A" },
        { "a hexadecimal reference with leading zeros", "<Measurement freq='440' note='&#x00000000000041;'/>", "A" },
        { "leading zeros in text", "&#000000000000000233;<Measurement freq='440' note='&#x000000e9;'/>", "\xc3\xa9" },
        { "a name starting with a sign", "<\xc3\x97/><Measurement freq='440' note='A'/>", nullptr },
        { "an attribute name starting with a middle dot",
          "<Measurement freq='440' \xc2\xb7"
          "a='1'/>",
          nullptr },
        { "an attribute name starting with a combining mark",
          "<Measurement freq='440' \xcc\x83"
          "a='1'/>",
          nullptr },
        { "a non-breaking space between attributes", "<Measurement freq='440'\xc2\xa0note='A'/>", nullptr },
        { "leading zeros before a value beyond Unicode", "<Measurement freq='440' note='&#000001114112;'/>", nullptr },
        { "leading zeros naming zero", "<Measurement freq='440' note='&#x0000000000000;'/>", nullptr },
        { "leading zeros before a surrogate", "<Measurement freq='440' note='&#x00000000D800;'/>", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The case text holds multi-byte characters, so it has to be decoded as UTF-8. A
        // juce::String made straight from a char pointer expects plain ASCII.
        const auto xml = AnnotationModel::parseXml (juce::String::fromUTF8 ("<Annotations>") +
                                                    juce::String::fromUTF8 (c.text) + "</Annotations>");
        EXPECT_EQ (xml != nullptr, c.note != nullptr);
        // The EXPECT above does not stop the test, so a wrongly refused text also gets here with a
        // null tree, which must not be dereferenced below.
        if (xml == nullptr || c.note == nullptr)
            continue;
        AnnotationModel model;
        model.restoreFromXml (*xml);
        // The indexing below needs this one record. An ASSERT that fails leaves the whole test, so
        // the later cases are not run either.
        ASSERT_EQ (model.measurements.size(), 1);
        EXPECT_EQ (model.measurements[0]->freq, 440.0f);
        EXPECT_EQ (model.measurements[0]->note, juce::String::fromUTF8 (c.note));
    }
}

// Hostile values in a tree a host hands over: every one reads as its attribute's default, inside any
// clamp the format gives it.
TEST (HostileXml, MalformedNumbersAndFlagsReadAsTheirDefaults)
{
    // The element is placed inside an Annotations root, with any "%" in it replaced by the two
    // points in line. The check then looks at the restored model.
    struct Case
    {
        const char* element;
        std::function<void (const AnnotationModel&)> check;
    };
    // The return type is spelled out because a deduced one would drop the reference and copy the
    // record. getFirst gives null for an empty array, so these three helpers are only for cases
    // whose element yields a record of that kind.
    const auto measurement = [] (const AnnotationModel& model) -> const AnnotationModel::Measurement& {
        return *model.measurements.getFirst();
    };
    const auto snapshot = [] (const AnnotationModel& model) -> const AnnotationModel::Snapshot& {
        return *model.snapshots.getFirst();
    };
    const auto stroke = [] (const AnnotationModel& model) -> const AnnotationModel::Stroke& {
        return *model.strokes.getFirst();
    };
    const auto freqIs = [&] (float freq) {
        // Captures by value, since the returned function is stored in the table and called long
        // after the parameter freq has gone.
        return [=] (const AnnotationModel& model) { EXPECT_EQ (measurement (model).freq, freq); };
    };
    // Two sound points for the strokes, so that those cases vary nothing but the attributes of the
    // stroke itself.
    const char* const line = "<SP freq='100' dB='-20'/><SP freq='200' dB='-30'/>";
    // A number must be wholly readable, finite as a float and in range, or the default stands.
    // 1e39 fits a double but not a float, and 1e400 fits neither; 3.402823466385289e38 rounds to
    // the largest float and is kept. A flag that cannot be read keeps its default, so visible='x'
    // stays true on a measurement. The bandCount pair turns on the data: sixteen base64 characters
    // hold 12 bytes, which is three floats, so a count of 3 stands and a count of 4 becomes 0.
    const Case cases[] = {
        { "<Measurement freq=''/>", freqIs (1000.0f) },
        { "<Measurement freq='12abc'/>", freqIs (1000.0f) },
        { "<Measurement freq='abc'/>", freqIs (1000.0f) },
        { "<Measurement freq='nan'/>", freqIs (1000.0f) },
        { "<Measurement freq='inf'/>", freqIs (1000.0f) },
        { "<Measurement freq='1e39'/>", freqIs (1000.0f) },
        { "<Measurement freq='1e400'/>", freqIs (1000.0f) },
        { "<Measurement freq='-5'/>", freqIs (1000.0f) },
        { "<Measurement freq='0'/>", freqIs (1000.0f) },
        { "<Measurement freq='0x10'/>", freqIs (1000.0f) },
        { "<Measurement freq=' 250 '/>", freqIs (250.0f) },
        { "<Measurement freq='2.5e2'/>", freqIs (250.0f) },
        { "<Measurement freq='3.402823466385289e38'/>", freqIs (std::numeric_limits<float>::max()) },
        { "<Measurement visible=''/>", [&] (auto& m) { EXPECT_TRUE (measurement (m).visible); } },
        { "<Measurement visible='x'/>", [&] (auto& m) { EXPECT_TRUE (measurement (m).visible); } },
        { "<Measurement visible='0'/>", [&] (auto& m) { EXPECT_FALSE (measurement (m).visible); } },
        { "<Measurement visible='false'/>", [&] (auto& m) { EXPECT_FALSE (measurement (m).visible); } },
        { "<Measurement labelVisible='01'/>", [&] (auto& m) { EXPECT_TRUE (measurement (m).labelVisible); } },
        { "<Measurement timeline='nan'/>", [&] (auto& m) { EXPECT_EQ (measurement (m).timeline, -1.0); } },
        { "<Measurement timeline='7.25'/>", [&] (auto& m) { EXPECT_EQ (measurement (m).timeline, 7.25); } },
        { "<Measurement colour='red'/>",
          [&] (auto& m) { EXPECT_EQ (measurement (m).colour, juce::Colour::fromString ("red")); } },
        { "<Band type='volume' value1='-200' value2='nan'/>",
          [] (auto& m) {
              // A level band may hold a negative value, so -200 is kept, while the nan of value2
              // gives way to 200.
              EXPECT_TRUE (m.bands[0]->isLevel);
              EXPECT_EQ (m.bands[0]->value1, -200.0f);
              EXPECT_EQ (m.bands[0]->value2, 200.0f);
          } },
        { "<Band type='Volume' value1='-200'/>",
          [] (auto& m) {
              // The type is compared with its case, so "Volume" does not make a level band. The
              // same -200 is then out of range and reads as 100.
              EXPECT_FALSE (m.bands[0]->isLevel);
              EXPECT_EQ (m.bands[0]->value1, 100.0f);
          } },
        { "<Stroke pointScale='12'>%</Stroke>", [&] (auto& m) { EXPECT_EQ (stroke (m).pointScale, 12); } },
        { "<Stroke pointScale='-3'>%</Stroke>", [&] (auto& m) { EXPECT_EQ (stroke (m).pointScale, -3); } },
        { "<Stroke pointScale='12abc'>%</Stroke>", [&] (auto& m) { EXPECT_EQ (stroke (m).pointScale, 4); } },
        { "<Stroke pointScale='99999999999'>%</Stroke>", [&] (auto& m) { EXPECT_EQ (stroke (m).pointScale, 4); } },
        { "<Stroke drawingMode='9'>%</Stroke>", [&] (auto& m) { EXPECT_EQ (stroke (m).drawingMode, 9); } },
        { "<Stroke drawingMode='4.0'>%</Stroke>", [&] (auto& m) { EXPECT_EQ (stroke (m).drawingMode, 0); } },
        { "<Stroke completed=''>%</Stroke>", [&] (auto& m) { EXPECT_FALSE (stroke (m).completed); } },
        { "<Stroke><SP freq='nan' dB='-20' cap='inf'/><SP freq='200' dB='1e99'/></Stroke>",
          [&] (auto& m) {
              // Each coordinate falls back by itself: the nan frequency and the 1e99 level become
              // 0, while their good neighbours -20 and 200 survive.
              EXPECT_EQ (stroke (m).displayPoints, (std::vector<juce::Point<float>> { { 0, -20 }, { 200, 0 } }));
              // A cap that is infinite or absent takes the level of its own point as read: -20 for
              // the first, and for the second the 0 that replaced 1e99.
              EXPECT_EQ (stroke (m).displayCaps, (std::vector<float> { -20, 0 }));
          } },
        { "<Snapshot sampleRate='0' fftSize='-4' bandCount='-1'><M/></Snapshot>",
          [&] (auto& m) {
              // Zero and negative numbers parse well but make no sense here, so the range decides
              // and not the syntax.
              EXPECT_EQ (snapshot (m).sampleRate, 44100.0);
              EXPECT_EQ (snapshot (m).fftSize, 32768);
              EXPECT_EQ (snapshot (m).bandCount, 0);
          } },
        { "<Snapshot sampleRate='inf' fftSize='1e3'><M/></Snapshot>",
          [&] (auto& m) {
              // fftSize is read as a whole number, so '1e3' is not taken as 1000 and the default
              // stands.
              EXPECT_EQ (snapshot (m).sampleRate, 44100.0);
              EXPECT_EQ (snapshot (m).fftSize, 32768);
          } },
        { "<Snapshot bandCount='3' bandMagnitudes='12.AAAAAAAAAAAAAAAA'/>",
          [&] (auto& m) { EXPECT_EQ (snapshot (m).bandCount, 3); } },
        { "<Snapshot bandCount='4' bandMagnitudes='12.AAAAAAAAAAAAAAAA'/>",
          [&] (auto& m) { EXPECT_EQ (snapshot (m).bandCount, 0); } },
        { "<Snapshot source='Left'><M freq='-1' level='x' visible='no'/></Snapshot>",
          [&] (auto& m) {
              // The word is no number, so source falls back to 2. The meter's fields fall back one
              // by one as well, and its visible flag, unlike a measurement's, defaults to false.
              EXPECT_EQ (snapshot (m).source, 2);
              EXPECT_EQ (snapshot (m).meters[0].freq, 1000.0f);
              EXPECT_EQ (snapshot (m).meters[0].level, 0.0f);
              EXPECT_FALSE (snapshot (m).meters[0].visible);
          } },
    };
    for (const auto& c : cases)
    {
        // The points go in before the trace is set, so a failure shows the complete element that
        // was parsed.
        const auto element = juce::String (c.element).replace ("%", line);
        SCOPED_TRACE (element);
        const auto xml = AnnotationModel::parseXml ("<Annotations>" + element + "</Annotations>");
        // Every text here has to pass the parser. A refusal would leave nothing to restore, and
        // the defaults would go unchecked.
        ASSERT_NE (xml, nullptr);
        AnnotationModel model;
        model.restoreFromXml (*xml);
        c.check (model);
    }
}

// JUCE's decoder sizes its block from the count before the "." (and throws for a negative one).
TEST (HostileXml, FloatArraysNeverAllocateWhatTheTextOnlyClaims)
{
    struct Case
    {
        const char* text;
        size_t floats;
    };
    // A float needs 4 bytes and a character carries 6 bits, so the six characters of "4.AAAAAA"
    // hold 36 bits, enough for one float. The count must be plain digits: a sign, a space or a
    // trailing letter gives no floats, though leading zeros are fine. A count larger than the
    // characters can fill gives an empty result, not a shortened one. The literal with c3 a9 is
    // split because the "A" after it would be read as part of the escape.
    const Case cases[] = {
        { "", 0 },
        { "1000000000.AAAA", 0 },
        { "99999999999999999999999999.AAAA", 0 },
        { "-4.AAAAAA", 0 },
        { "+4.AAAAAA", 0 },
        { " 4.AAAAAA", 0 },
        { "4x.AAAAAA", 0 },
        { ".AAAAAA", 0 },
        { "4", 0 },
        { "12.AAAA", 0 }, // 4 characters hold 3 bytes
        { "4.AAAAAA", 1 },
        { "004.AAAAAA", 1 },
        { "6.AAAAAAAA", 1 }, // a remainder of 2 bytes is ignored
        { "4.AA\xc3\xa9"
          "AAAA",
          1 }, // characters outside the alphabet carry nothing
        { "0.", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (AnnotationModel::floatsFromBase64 (juce::String::fromUTF8 (c.text)).size(), c.floats);
    }

    // Non-finite floats read as silence.
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.0f };
    // The encoder writes the byte count and the dot itself, so this text has the form the decoder
    // expects: 12 bytes for the three floats. The finite -3 must come back untouched beside the
    // two replaced values.
    const auto text = juce::MemoryBlock (values, sizeof (values)).toBase64Encoding();
    EXPECT_EQ (AnnotationModel::floatsFromBase64 (text),
               std::vector<float> ({ AnnotationModel::silenceDecibels, AnnotationModel::silenceDecibels, -3.0f }));
}

// Removing one record by its id must never remove another, so every record read gets an id of its own.
TEST (HostileXml, MissingAndRepeatedIdsGetFreshOnes)
{
    const auto shared = juce::Uuid().toString();
    // One id is used for two measurements, two bands and two strokes, and the modification names
    // it as its band. The third measurement has no id at all.
    const auto xml = AnnotationModel::parseXml (
        "<Annotations><Measurement id='" + shared + "' freq='100'/><Measurement id='" + shared +
        "' freq='200'/><Measurement freq='300'/><Measurement id='00000000000000000000000000000000'/>" + "<Band id='" +
        shared + "' value1='1000'/><Band id='" + shared + "' value1='2000'/>" + "<Modification bandId='" + shared +
        "'/>" + "<Stroke id='" + shared + "'><SP freq='1' dB='1'/><SP freq='2' dB='2'/></Stroke>" + "<Stroke id='" +
        shared + "'><SP freq='1' dB='1'/><SP freq='2' dB='2'/></Stroke></Annotations>");
    ASSERT_NE (xml, nullptr);
    AnnotationModel model;
    model.restoreFromXml (*xml);

    ASSERT_EQ (model.measurements.size(), 4);
    // The first record to claim an id keeps it, so references to it from elsewhere still hold.
    EXPECT_EQ (model.measurements[0]->id.toString(), shared);
    // A set drops duplicates, so it reaches the number of measurements only if all their ids
    // differ.
    std::set<juce::String> ids;
    for (const auto* measurement : model.measurements)
    {
        EXPECT_FALSE (measurement->id.isNull());
        ids.insert (measurement->id.toString());
    }
    EXPECT_EQ (ids.size(), 4u);

    // The second measurement arrived with this same id. Had it kept it, the removal could have
    // taken it too, or in place of the first.
    model.removeMeasurement (model.measurements[0]->id);
    EXPECT_EQ (model.measurements.size(), 3);
    EXPECT_EQ (model.measurements[0]->freq, 200.0f);

    // The modification belongs to the band that kept the id.
    ASSERT_EQ (model.bands.size(), 2);
    EXPECT_NE (model.bands[0]->id, model.bands[1]->id);
    ASSERT_EQ (model.modifications.size(), 1);
    // Of the two bands that came with the id, the first, at 1000, is the one the modification must
    // resolve to.
    EXPECT_EQ (model.findBand (model.modifications[0]->bandId)->value1, 1000.0f);

    ASSERT_EQ (model.strokes.size(), 2);
    model.removeStroke (model.strokes[1]->id);
    EXPECT_EQ (model.strokes.size(), 1);
}

// The tree is built by hand, so nothing has been filtered out before restoreFromXml meets it. An
// unreadable version does not stop the reading, loose text is passed over, and element names are
// compared with their case: "measurement" at 50 is ignored and "Measurement" at 60 is read. The
// whole restore notifies once.
TEST (HostileXml, StrayChildrenAreTakenAsTheyCome)
{
    juce::XmlElement root ("Annotations");
    root.setAttribute ("version", "banana");
    root.addTextElement ("loose text");
    root.createNewChildElement ("measurement")->setAttribute ("freq", 50);
    root.createNewChildElement ("Measurement")->setAttribute ("freq", 60);
    AnnotationModel model;
    annotation_testing::ChangeCounter counter;
    model.listeners.add (&counter);
    model.restoreFromXml (root);
    // The counter is declared after the model and so is destroyed first; it has to be off the list
    // before that.
    model.listeners.remove (&counter);
    ASSERT_EQ (model.measurements.size(), 1);
    EXPECT_EQ (model.measurements[0]->freq, 60.0f);
    EXPECT_EQ (counter.calls, 1);
}

// The root's name is not read: a host may keep the records under a tag of its own, and a tree or text
// under any root replaces the model's records with its own, notifying once.
TEST (HostileXml, AnyRootIsReadAsTheAnnotations)
{
    for (const auto* root : { "Annotations", "AnalyserAnnotations", "annotations", "ANNOTATIONS", "NotAnnotations",
                              "\xc3\x89l\xc3\xa9ment" })
    {
        const auto name = juce::String::fromUTF8 (root);
        SCOPED_TRACE (name);
        juce::XmlElement other (name);
        other.setAttribute ("layersVisible", 0);
        other.createNewChildElement ("Measurement")->setAttribute ("freq", 60);
        // Writing the tree out and parsing it again covers the second way in, so each root name is
        // tried both as a tree and as a text.
        const auto parsed = AnnotationModel::parseXml (other.toString());
        EXPECT_NE (parsed, nullptr);
        for (const auto* tree : { &other, parsed.get() })
        {
            // A null parse has already been reported by the EXPECT above. Skipping it still lets
            // the other root names run.
            if (tree == nullptr)
                continue;
            AnnotationModel model;
            // A record from before the restore. The count of one below shows that the restore
            // replaces what was there and does not add to it.
            model.addMeasurement (std::make_unique<AnnotationModel::Measurement>()).freq = 440.0f;
            annotation_testing::ChangeCounter counter;
            // Joins only after the first record is in, so the single call counted below can come
            // only from the restore.
            model.listeners.add (&counter);
            model.restoreFromXml (*tree);
            model.listeners.remove (&counter);
            ASSERT_EQ (model.measurements.size(), 1);
            EXPECT_EQ (model.measurements[0]->freq, 60.0f);
            // The attribute on the root itself is read too, whatever the root is called.
            EXPECT_FALSE (model.layersVisible);
            EXPECT_EQ (counter.calls, 1);
        }
    }
}

// What the text holds that the format does not read is checked and left out of the tree, so that no
// name from a text reaches JUCE's global pools.
TEST (HostileXml, OnlyTheFormatsElementsAndAttributesAreKept)
{
    // A known name counts only under the parent the format gives it. The Measurement inside
    // "other" goes with its parent, and so do the SP under the Measurement, the SP under the root
    // and the M inside S. Where an attribute is repeated the first value wins, so freq is 100 and
    // not 200.
    const auto xml = AnnotationModel::parseXml (
        "<Annotations layersVisible='0' x='1'><other freq='5'><Measurement freq='1'/></other>text"
        "<Measurement freq='100' freq='200' t0='1'><SP freq='3'/></Measurement><SP freq='2'/>"
        "<Snapshot><M freq='50'/><S><SP freq='1'/><SS freq='2'/><M/></S></Snapshot></Annotations>");
    ASSERT_NE (xml, nullptr);
    // Built by hand from what must remain, without the parser, so a mistake there cannot appear on
    // both sides of the comparison.
    juce::XmlElement expected ("Annotations");
    expected.setAttribute ("layersVisible", "0");
    expected.createNewChildElement ("Measurement")->setAttribute ("freq", "100");
    auto* snapshot = expected.createNewChildElement ("Snapshot");
    snapshot->createNewChildElement ("M")->setAttribute ("freq", "50");
    auto* frozen = snapshot->createNewChildElement ("S");
    frozen->createNewChildElement ("SP")->setAttribute ("freq", "1");
    frozen->createNewChildElement ("SS")->setAttribute ("freq", "2");
    // The false asks for attributes in the same order as well. The comparison covers the whole
    // tree, so a leftover element, attribute or text fails it, and the message prints what was
    // really kept.
    EXPECT_TRUE (xml->isEquivalentTo (&expected, false)) << xml->toString();
}
} // namespace
