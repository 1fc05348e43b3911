#include "annotations/AnnotationModel.h"
#include "annotations/AnnotationXmlValues.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

using namespace AnnotationXmlValues;

/*  The writer puts down, for every value, what the reader keeps: a value the reader would replace by
    its default (not finite, a frequency at or below zero, a band count beyond the magnitudes, an
    opacity outside 0..5, a source outside 0..4) is written as that default. So writing, reading and
    writing again gives the same tree for every model.
*/

namespace
{
using Measurement = AnnotationModel::Measurement;
using Band = AnnotationModel::Band;
using Modification = AnnotationModel::Modification;
using Stroke = AnnotationModel::Stroke;
using Snapshot = AnnotationModel::Snapshot;

struct Names
{
    const juce::Identifier version { "version" }, snapshotsVisible { "snapshotsVisible" },
        layersVisible { "layersVisible" }, id { "id" }, freq { "freq" }, note { "note" }, colour { "colour" },
        timeline { "timeline" }, visible { "visible" }, labelVisible { "labelVisible" }, type { "type" },
        value1 { "value1" }, value2 { "value2" }, bandId { "bandId" }, delta { "delta" },
        nearIsValue1 { "nearIsValue1" }, nearText { "nearText" }, farText { "farText" }, completed { "completed" },
        pointScale { "pointScale" }, drawingMode { "drawingMode" }, dB { "dB" }, cap { "cap" },
        bandCount { "bandCount" }, sampleRate { "sampleRate" }, fftSize { "fftSize" }, source { "source" },
        fftLayerVisible { "fftLayerVisible" }, rtaLayerVisible { "rtaLayerVisible" }, opacity { "opacity" },
        fftMagnitudes { "fftMagnitudes" }, bandMagnitudes { "bandMagnitudes" }, bandDrMin { "bandDrMin" },
        level { "level" }, drMin { "drMin" }, drMax { "drMax" }, frozenDrUpper { "frozenDrUpper" },
        frozenDrLower { "frozenDrLower" }, frozenLevelEdge { "frozenLevelEdge" };
};

const Names& names()
{
    static const Names instance;
    return instance;
}

// Where the element's tag is among these, or -1. The reader and the writer give every element a tag from
// JUCE's pool, the pool Identifiers come from, so the texts are compared only for a tree made another way.
int tagIndex (const juce::XmlElement& element, std::initializer_list<const juce::Identifier*> candidates)
{
    const auto& name = element.getTagName();
    int index = 0;
    for (const auto* tag : candidates)
    {
        if (name.getCharPointer() == tag->getCharPointer())
            return index;
        ++index;
    }
    index = 0;
    for (const auto* tag : candidates)
    {
        if (name == tag->toString())
            return index;
        ++index;
    }
    return -1;
}

bool hasTag (const juce::XmlElement& element, const juce::Identifier& tag)
{
    return tagIndex (element, { &tag }) == 0;
}

struct Tags
{
    const juce::Identifier measurement { "Measurement" }, band { "Band" }, modification { "Modification" },
        stroke { "Stroke" }, snapshot { "Snapshot" }, point { "SP" }, rawPoint { "SS" }, meter { "M" },
        frozenStroke { "S" };
};

const Tags& tags()
{
    static const Tags instance;
    return instance;
}

const char* const sourceNames[] = { "left", "right", "mid", "side", "stereo" };
constexpr int midSource = 2;
constexpr juce::uint32 measurementColour = 0xff00c9db, strokeColour = 0xffff6b6b, snapshotColour = 0xffffffff;

// XmlElement appends a child by walking its list; adding them to the front, last first, keeps a
// large model linear.
class Children
{
public:
    explicit Children (juce::XmlElement& parentElement)
        : parent (parentElement)
    {}
    ~Children()
    {
        for (auto child = elements.rbegin(); child != elements.rend(); ++child)
            parent.prependChildElement (child->release());
    }

    juce::XmlElement& add (const char* tag)
    {
        return *elements.emplace_back (std::make_unique<juce::XmlElement> (tag));
    }

private:
    juce::XmlElement& parent;
    std::vector<std::unique_ptr<juce::XmlElement>> elements;

    JUCE_DECLARE_NON_COPYABLE (Children)
};

void setFloat (juce::XmlElement& element, const juce::Identifier& name, float value)
{
    element.setAttribute (name, (double) value);
}

void setTimeline (juce::XmlElement& element, double timeline)
{
    if (std::isfinite (timeline) && timeline >= 0.0)
        element.setAttribute (names().timeline, doubleText (timeline));
}

void setHiddenFlag (juce::XmlElement& element, const juce::Identifier& name, bool shown)
{
    if (!shown)
        element.setAttribute (name, 0);
}

void setFloats (juce::XmlElement& element, const juce::Identifier& name, const std::vector<float>& values)
{
    if (!values.empty())
        element.setAttribute (name, AnnotationModel::floatsToBase64 (values));
}

// A stroke point as written: freq and dB finite (else 0), a cap finite (else the point's dB). A point
// beyond the caps is written with its dB as cap, which is what the reader gives it: so a stroke with
// fewer caps than points reads back as it was meant and writes the same text again.
struct WrittenPoint
{
    float freq, db, cap;

    bool operator== (const WrittenPoint&) const = default;
};

std::vector<WrittenPoint> writtenPoints (const std::vector<juce::Point<float>>& points, const std::vector<float>& caps)
{
    std::vector<WrittenPoint> written;
    written.reserve (points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto db = finiteOr (points[i].y, 0.0f);
        written.push_back ({ finiteOr (points[i].x, 0.0f), db, i < caps.size() ? finiteOr (caps[i], db) : db });
    }
    return written;
}

void addPoints (Children& children, const char* tag, const std::vector<WrittenPoint>& points)
{
    const auto& n = names();
    for (const auto& point : points)
    {
        auto& element = children.add (tag);
        setFloat (element, n.freq, point.freq);
        setFloat (element, n.dB, point.db);
        setFloat (element, n.cap, point.cap);
    }
}

void writeMeasurement (juce::XmlElement& element, const Measurement& measurement)
{
    const auto& n = names();
    element.setAttribute (n.id, measurement.id.toString());
    setFloat (element, n.freq, positiveOr (measurement.freq, 1000.0f));
    element.setAttribute (n.note, writableText (measurement.note));
    element.setAttribute (n.colour, colourText (measurement.colour));
    setTimeline (element, measurement.timeline);
    setHiddenFlag (element, n.visible, measurement.visible);
    setHiddenFlag (element, n.labelVisible, measurement.labelVisible);
}

void writeBand (juce::XmlElement& element, const Band& band)
{
    const auto& n = names();
    const auto value = [&band] (float v, float fallback) {
        return band.isLevel ? finiteOr (v, fallback) : positiveOr (v, fallback);
    };
    element.setAttribute (n.id, band.id.toString());
    element.setAttribute (n.type, band.isLevel ? "volume" : "frequency");
    setFloat (element, n.value1, value (band.value1, 100.0f));
    setFloat (element, n.value2, value (band.value2, 200.0f));
    element.setAttribute (n.note, writableText (band.note));
    element.setAttribute (n.colour, colourText (band.colour));
    setTimeline (element, band.timeline);
}

void writeModification (juce::XmlElement& element, const Modification& modification)
{
    const auto& n = names();
    element.setAttribute (n.id, modification.id.toString());
    element.setAttribute (n.bandId, modification.bandId.toString());
    setFloat (element, n.delta, finiteOr (modification.delta, 0.0f));
    element.setAttribute (n.nearIsValue1, modification.nearIsValue1 ? 1 : 0);
    element.setAttribute (n.nearText, writableText (modification.nearText));
    element.setAttribute (n.farText, writableText (modification.farText));
}

// The display points are written where the reader cannot make them again: at row 4 they are the raw
// points (written once, as "SP"), and a band-locked stroke keeps them as read. A stroke resampled to more
// points than it was drawn with is written with its raw points alone, since the reader resamples them:
// written out, its display points would make the file up to sixteen times what the stroke holds.
bool displayPointsAreWritten (const Stroke& stroke)
{
    return Stroke::pointScaleFactor (stroke.pointScale) <= 1.0f || stroke.rawPoints.size() < 2;
}

// The display points the reader makes of the raw points as written, where it recomputes them: so the
// text read and written again is the text, whatever the stroke held.
std::vector<WrittenPoint> displayAsRead (const Stroke& stroke, const std::vector<WrittenPoint>& raw, bool frozen)
{
    if (frozen || raw.size() < 2 || Stroke::pointScaleFactor (stroke.pointScale) <= 0.0f)
        return writtenPoints (stroke.displayPoints, stroke.displayCaps);
    Stroke read { .id = juce::Uuid::null() };
    read.pointScale = stroke.pointScale;
    for (const auto& point : raw)
    {
        read.rawPoints.push_back ({ point.freq, point.db });
        read.rawCaps.push_back (point.cap);
    }
    read.recompute (0);
    return writtenPoints (read.displayPoints, read.displayCaps);
}

void addStrokePoints (juce::XmlElement& element, const Stroke& stroke, bool withDisplay, bool frozen)
{
    const auto raw = writtenPoints (stroke.rawPoints, stroke.rawCaps);
    const auto display = withDisplay ? displayAsRead (stroke, raw, frozen) : raw;
    Children children (element);
    if (withDisplay)
        addPoints (children, "SP", display);
    if (!withDisplay || raw != display)
        addPoints (children, "SS", raw);
}

void writeStroke (juce::XmlElement& element, const Stroke& stroke)
{
    const auto& n = names();
    element.setAttribute (n.id, stroke.id.toString());
    element.setAttribute (n.note, writableText (stroke.note));
    element.setAttribute (n.colour, colourText (stroke.colour));
    setTimeline (element, stroke.timeline);
    if (stroke.completed)
        element.setAttribute (n.completed, 1);
    setHiddenFlag (element, n.visible, stroke.visible);
    setHiddenFlag (element, n.labelVisible, stroke.labelVisible);
    if (stroke.pointScale != 4)
        element.setAttribute (n.pointScale, stroke.pointScale);
    if (stroke.drawingMode != 0)
        element.setAttribute (n.drawingMode, stroke.drawingMode);
    addStrokePoints (element, stroke, displayPointsAreWritten (stroke), false);
}

// A frozen stroke is never recomputed: its display points are always written, its raw points when they
// differ, and its id, label flag and point scale as for a stroke, so that it reads back as it was.
void writeFrozenStroke (juce::XmlElement& element, const Stroke& stroke)
{
    const auto& n = names();
    element.setAttribute (n.id, stroke.id.toString());
    element.setAttribute (n.note, writableText (stroke.note));
    element.setAttribute (n.colour, colourText (stroke.colour));
    setTimeline (element, stroke.timeline);
    setHiddenFlag (element, n.visible, stroke.visible);
    setHiddenFlag (element, n.labelVisible, stroke.labelVisible);
    if (stroke.pointScale != 4)
        element.setAttribute (n.pointScale, stroke.pointScale);
    if (stroke.drawingMode != 0)
        element.setAttribute (n.drawingMode, stroke.drawingMode);
    // Each curve on its own: one empty curve must not take the other two with it.
    setFloats (element, n.frozenDrUpper, stroke.frozenDrUpper);
    setFloats (element, n.frozenDrLower, stroke.frozenDrLower);
    setFloats (element, n.frozenLevelEdge, stroke.frozenLevelEdge);
    addStrokePoints (element, stroke, true, true);
}

int writtenBandCount (const Snapshot& snapshot)
{
    return snapshot.bandCount >= 0 && (size_t) snapshot.bandCount <= snapshot.bandMagnitudes.size() ? snapshot.bandCount
                                                                                                    : 0;
}

void writeSnapshot (juce::XmlElement& element, const Snapshot& snapshot)
{
    const auto& n = names();
    element.setAttribute (n.id, snapshot.id.toString());
    element.setAttribute (n.bandCount, writtenBandCount (snapshot));
    element.setAttribute (
        n.sampleRate,
        doubleText (std::isfinite (snapshot.sampleRate) && snapshot.sampleRate > 0.0 ? snapshot.sampleRate : 44100.0));
    element.setAttribute (n.fftSize, snapshot.fftSize > 0 ? snapshot.fftSize : 32768);
    element.setAttribute (n.note, writableText (snapshot.note));
    // Any source but the four named ones reads back as mid, so it is left out like mid.
    if (snapshot.source >= 0 && snapshot.source <= 4 && snapshot.source != midSource)
        element.setAttribute (n.source, sourceNames[snapshot.source]);
    setTimeline (element, snapshot.timeline);
    setHiddenFlag (element, n.visible, snapshot.visible);
    setHiddenFlag (element, n.fftLayerVisible, snapshot.fftLayerVisible);
    setHiddenFlag (element, n.rtaLayerVisible, snapshot.rtaLayerVisible);
    if (const auto opacity = juce::jlimit (0, 5, snapshot.opacity); opacity != 0)
        element.setAttribute (n.opacity, opacity);
    if (snapshot.colour.getARGB() != snapshotColour)
        element.setAttribute (n.colour, colourText (snapshot.colour));
    setFloats (element, n.fftMagnitudes, snapshot.fftMagnitudes);
    setFloats (element, n.bandMagnitudes, snapshot.bandMagnitudes);
    setFloats (element, n.bandDrMin, snapshot.bandDrMin);

    Children children (element);
    for (const auto& meter : snapshot.meters)
    {
        auto& m = children.add ("M");
        setFloat (m, n.freq, positiveOr (meter.freq, 1000.0f));
        setFloat (m, n.level, finiteOr (meter.level, 0.0f));
        setFloat (m, n.drMin, finiteOr (meter.drMin, 0.0f));
        setFloat (m, n.drMax, finiteOr (meter.drMax, 0.0f));
        m.setAttribute (n.note, writableText (meter.note));
        m.setAttribute (n.colour, colourText (meter.colour));
        setHiddenFlag (m, n.visible, meter.visible);
    }
    for (const auto& stroke : snapshot.frozenStrokes)
        writeFrozenStroke (children.add ("S"), stroke);
}

//==============================================================================
// Records are made with a null id and given theirs when read: a record made in code draws a fresh random
// id, which costs more than reading a small record does.

// Ids already taken in one list. A missing, invalid or repeated id is replaced by a fresh one, so
// that removing one record by id never removes another. The ids read are kept in an open-addressed table
// hashed with keys drawn once for the process: juce::Uuid's own hash is a plain sum that a file can make
// collide, and an ordered set cost a node and a walk of compares (each copying both uuids) for every id.
// A fresh id is random (122 bits): that it meets another is as unlikely as for any record made in code, so
// it is neither looked up nor kept, and a text of records without ids costs no table at all.
class IdSet
{
public:
    // The table is made, when a first id is read, for this many.
    void reserve (size_t count) { expected = count; }

    juce::Uuid take (const juce::XmlElement& element) { return take (attributeText (element, names().id)); }

    // From the text of an "id" attribute found already, or null.
    juce::Uuid take (const juce::String* text) { return take (readId (text)); }

    // The id as read, or a fresh one for the null uuid or an id taken already.
    juce::Uuid take (const juce::Uuid& id) { return !id.isNull() && insert (keyOf (id)) ? id : freshId(); }

    bool contains (const juce::Uuid& id) const
    {
        if (slots.empty() || id.isNull())
            return false;
        const auto key = keyOf (id);
        for (auto slot = slotOf (key);; slot = (slot + 1) & (slots.size() - 1))
        {
            if (slots[slot] == key)
                return true;
            if (slots[slot].isFree())
                return false;
        }
    }

private:
    struct Key
    {
        juce::uint64 high = 0, low = 0;

        bool isFree() const { return high == 0 && low == 0; } // the null uuid, never taken
        bool operator== (const Key&) const = default;
    };

    std::vector<Key> slots; // a power of two of them, at most three quarters used
    size_t used = 0, expected = 0;

    static Key keyOf (const juce::Uuid& id)
    {
        Key key;
        std::memcpy (&key.high, id.getRawData(), 8);
        std::memcpy (&key.low, id.getRawData() + 8, 8);
        return key;
    }

    static size_t capacityFor (size_t count)
    {
        size_t capacity = 16;
        while (capacity * 3 <= count * 4)
            capacity *= 2;
        return capacity;
    }

    static juce::uint64 mix (juce::uint64 x)
    {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ull;
        return x ^ (x >> 33);
    }

    size_t slotOf (const Key& key) const
    {
        static const auto keys = [] {
            std::random_device device;
            return std::array<juce::uint64, 2> { ((juce::uint64) device() << 32) | device(),
                                                 ((juce::uint64) device() << 32) | device() };
        }();
        return (size_t) mix (mix (key.high ^ keys[0]) ^ key.low ^ keys[1]) & (slots.size() - 1);
    }

    // False when the key is there already.
    bool insert (const Key& key)
    {
        if ((used + 1) * 4 > slots.size() * 3)
            rehash (capacityFor (std::max (used + 1, expected)));
        for (auto slot = slotOf (key);; slot = (slot + 1) & (slots.size() - 1))
        {
            if (slots[slot] == key)
                return false;
            if (slots[slot].isFree())
            {
                slots[slot] = key;
                ++used;
                return true;
            }
        }
    }

    void rehash (size_t capacity)
    {
        auto old = std::exchange (slots, std::vector<Key> (capacity));
        used = 0;
        for (const auto& key : old)
            if (!key.isFree())
                insert (key);
    }

    // A random (version 4) uuid. juce::Uuid seeds a generator from the clocks for each one, which made a
    // file of records without ids cost several times its size to read; one generator seeded once serves.
    static juce::Uuid freshId()
    {
        static std::mt19937_64 random = [] {
            std::random_device device;
            std::seed_seq seed { device(), device(), device(), device(),
                                 (unsigned) juce::Time::getHighResolutionTicks() };
            return std::mt19937_64 (seed);
        }();
        juce::uint8 bytes[16];
        for (int half = 0; half < 2; ++half)
        {
            const auto word = random();
            std::memcpy (bytes + half * 8, &word, 8);
        }
        bytes[6] = (juce::uint8) ((bytes[6] & 0x0f) | 0x40);
        bytes[8] = (juce::uint8) ((bytes[8] & 0x3f) | 0x80);
        return juce::Uuid (bytes);
    }
};

// The bands' ids, and which band a modification's "bandId" names: the first band read with that id in the
// file. A band read without an id (the null uuid) is given a fresh one, and a modification naming the null
// uuid belongs to the first such band, as one naming any other id belongs to the band that kept it.
class BandIds
{
public:
    void reserve (size_t count) { ids.reserve (count); }

    juce::Uuid take (const juce::Uuid& named)
    {
        const auto id = ids.take (named);
        if (named.isNull() && givenForNull.isNull())
            givenForNull = id;
        return id;
    }

    // The id of the band a modification names, or the null uuid when no band read so far has that name.
    juce::Uuid find (const juce::Uuid& named) const
    {
        if (named.isNull())
            return givenForNull;
        return ids.contains (named) ? named : juce::Uuid::null();
    }

private:
    IdSet ids;
    juce::Uuid givenForNull = juce::Uuid::null();
};

// A record with a null id, made in place: make_unique would move it from a temporary, member by member.
template <typename Record> std::unique_ptr<Record> made()
{
    return std::unique_ptr<Record> (new Record { .id = juce::Uuid::null() });
}

// The texts of these attributes of an element, null where missing. Points and strokes are most of what a
// text holds: the few attributes of one are walked once, their names compared by their pooled text (an
// Identifier's text is the pool's), where JUCE's lookup of each name walks them all comparing texts. An
// element of many attributes is left to those lookups.
template <size_t count>
std::array<const juce::String*, count> findAttributes (const juce::XmlElement& element,
                                                       const std::array<const juce::Identifier*, count>& wanted)
{
    std::array<const juce::String*, count> texts {};
    if (const auto attributes = element.getNumAttributes(); attributes <= 16)
    {
        for (int i = 0; i < attributes; ++i)
        {
            const auto name = element.getAttributeName (i).getCharPointer();
            for (size_t field = 0; field < count; ++field)
            {
                if (name == wanted[field]->getCharPointer())
                {
                    if (texts[field] == nullptr) // the first of repeated names, as JUCE's lookup finds
                        texts[field] = &element.getAttributeValue (i);
                    break;
                }
            }
        }
        return texts;
    }
    for (size_t field = 0; field < count; ++field)
        if (element.hasAttribute (*wanted[field]))
            texts[field] = &element.getStringAttribute (*wanted[field]);
    return texts;
}

// A point of an "SP" or "SS" child; one without "cap" has its own dB as cap, so raw and display caps
// read from the same points are equal and the stroke is written back without an "SS" copy.
void readPoint (const juce::XmlElement& element, std::vector<juce::Point<float>>& points, std::vector<float>& caps)
{
    const auto& n = names();
    const auto [freq, db, cap] = findAttributes<3> (element, { &n.freq, &n.dB, &n.cap });
    const auto level = readFloat (db, 0.0f);
    points.push_back ({ readFloat (freq, 0.0f), level });
    caps.push_back (readFloat (cap, level));
}

// The "SP" children as display points and the "SS" ones as raw points; without "SS" the raw points are
// the display ones. A stroke whose display points are made again from the raw ones (`recomputed`) reads
// "SP" children alone straight into its raw points.
void readPoints (const juce::XmlElement& element, Stroke& stroke, bool recomputed)
{
    // Counted first: the many short strokes a text can hold would each regrow their lists.
    const auto& t = tags();
    size_t counts[2] = {};
    for (const auto* child : element.getChildIterator())
        if (const auto index = tagIndex (*child, { &t.point, &t.rawPoint }); index >= 0)
            ++counts[index];
    const auto [display, raw] = counts;
    const bool rawOnly = recomputed && raw == 0;
    auto& displayPoints = rawOnly ? stroke.rawPoints : stroke.displayPoints;
    auto& displayCaps = rawOnly ? stroke.rawCaps : stroke.displayCaps;
    displayPoints.reserve (display);
    displayCaps.reserve (display);
    stroke.rawPoints.reserve (raw);
    stroke.rawCaps.reserve (raw);
    for (const auto* child : element.getChildIterator())
    {
        if (const auto index = tagIndex (*child, { &t.point, &t.rawPoint }); index == 0)
            readPoint (*child, displayPoints, displayCaps);
        else if (index == 1)
            readPoint (*child, stroke.rawPoints, stroke.rawCaps);
    }
    if (raw == 0 && !rawOnly)
    {
        stroke.rawPoints = stroke.displayPoints;
        stroke.rawCaps = stroke.displayCaps;
    }
}

// Any timeline below 0 is none: the writer leaves such a one out, so it must read as the none it comes
// back as.
double readTimeline (const juce::String* text)
{
    const auto timeline = readDouble (text, -1.0);
    return timeline >= 0.0 ? timeline : -1.0;
}

double readTimeline (const juce::XmlElement& element)
{
    return readTimeline (attributeText (element, names().timeline));
}

std::unique_ptr<Measurement> readMeasurement (const juce::XmlElement& element, IdSet& ids)
{
    const auto& n = names();
    auto measurement = made<Measurement>();
    measurement->id = ids.take (element);
    if (element.getNumAttributes() == 0)
        return measurement; // the defaults, as for a meter
    measurement->freq = readFrequency (element, n.freq, 1000.0f);
    measurement->note = element.getStringAttribute (n.note);
    measurement->colour = readColour (element, n.colour, measurementColour);
    measurement->timeline = readTimeline (element);
    measurement->visible = readFlag (element, n.visible, true);
    measurement->labelVisible = readFlag (element, n.labelVisible, true);
    return measurement;
}

std::unique_ptr<Band> readBand (const juce::XmlElement& element, BandIds& ids)
{
    const auto& n = names();
    auto band = made<Band>();
    band->id = ids.take (readId (element, n.id));
    band->isLevel = element.getStringAttribute (n.type) == "volume";
    const auto value = [&] (const juce::Identifier& name, float fallback) {
        return band->isLevel ? readFloat (element, name, fallback) : readFrequency (element, name, fallback);
    };
    band->value1 = value (n.value1, 100.0f);
    band->value2 = value (n.value2, 200.0f);
    band->note = element.getStringAttribute (n.note);
    band->colour = readColour (element, n.colour, measurementColour);
    band->timeline = readTimeline (element);
    return band;
}

std::unique_ptr<Modification> readModification (const juce::XmlElement& element, IdSet& ids, const BandIds& bandIds)
{
    const auto& n = names();
    const auto bandId = bandIds.find (readId (element, n.bandId));
    // Only a modification of a band read before it is kept (bands precede modifications when written).
    if (bandId.isNull())
        return nullptr;
    auto modification = made<Modification>();
    modification->id = ids.take (element);
    modification->bandId = bandId;
    modification->delta = readFloat (element, n.delta, 0.0f);
    modification->nearIsValue1 = readFlag (element, n.nearIsValue1, true);
    modification->nearText = element.getStringAttribute (n.nearText);
    modification->farText = element.getStringAttribute (n.farText);
    return modification;
}

// What a stroke and a frozen stroke share.
enum StrokeText
{
    strokeIdText,
    strokeNoteText,
    strokeColourText,
    strokeTimelineText,
    strokeCompletedText,
    strokeVisibleText,
    strokeLabelVisibleText,
    strokePointScaleText,
    strokeDrawingModeText,
    strokeTexts
};

std::array<const juce::String*, strokeTexts> strokeAttributes (const juce::XmlElement& element)
{
    const auto& n = names();
    return findAttributes<strokeTexts> (element, { &n.id, &n.note, &n.colour, &n.timeline, &n.completed, &n.visible,
                                                   &n.labelVisible, &n.pointScale, &n.drawingMode });
}

void readStrokeAttributes (const std::array<const juce::String*, strokeTexts>& texts, Stroke& stroke)
{
    if (texts[strokeNoteText] != nullptr)
        stroke.note = *texts[strokeNoteText];
    stroke.colour = readColour (texts[strokeColourText], strokeColour);
    stroke.timeline = readTimeline (texts[strokeTimelineText]);
    stroke.completed = readFlag (texts[strokeCompletedText], false);
    stroke.visible = readFlag (texts[strokeVisibleText], true);
    stroke.labelVisible = readFlag (texts[strokeLabelVisibleText], true);
    stroke.pointScale = readInt (texts[strokePointScaleText], 4);
    stroke.drawingMode = readInt (texts[strokeDrawingModeText], 0);
}

std::unique_ptr<Stroke> readStroke (const juce::XmlElement& element, IdSet& ids)
{
    auto stroke = made<Stroke>();
    const auto texts = strokeAttributes (element);
    readStrokeAttributes (texts, *stroke);
    // Recomputing with no bands leaves a band-locked stroke's display points as they were read.
    readPoints (element, *stroke, Stroke::pointScaleFactor (stroke->pointScale) > 0.0f);
    stroke->recompute (0);
    if (stroke->displayPoints.size() < 2)
        return nullptr;
    stroke->id = ids.take (texts[strokeIdText]);
    return stroke;
}

std::optional<Stroke> readFrozenStroke (const juce::XmlElement& element, IdSet& ids)
{
    const auto& n = names();
    Stroke stroke { .id = juce::Uuid::null() };
    const auto texts = strokeAttributes (element);
    readStrokeAttributes (texts, stroke);
    stroke.completed = true;
    readPoints (element, stroke, false);
    if (stroke.displayPoints.size() < 2)
        return std::nullopt;
    stroke.frozenDrUpper = AnnotationModel::floatsFromBase64 (element.getStringAttribute (n.frozenDrUpper));
    stroke.frozenDrLower = AnnotationModel::floatsFromBase64 (element.getStringAttribute (n.frozenDrLower));
    stroke.frozenLevelEdge = AnnotationModel::floatsFromBase64 (element.getStringAttribute (n.frozenLevelEdge));
    stroke.id = ids.take (texts[strokeIdText]);
    return stroke;
}

// Into a meter that holds the defaults.
void readMeter (const juce::XmlElement& element, Snapshot::Meter& meter)
{
    // The defaults are the meter's own; an element of none is the cheapest a text can repeat.
    if (element.getNumAttributes() == 0)
        return;
    const auto& n = names();
    meter.freq = readFrequency (element, n.freq, 1000.0f);
    meter.level = readFloat (element, n.level, 0.0f);
    meter.drMin = readFloat (element, n.drMin, 0.0f);
    meter.drMax = readFloat (element, n.drMax, 0.0f);
    meter.note = element.getStringAttribute (n.note);
    meter.colour = readColour (element, n.colour, measurementColour);
    meter.visible = readFlag (element, n.visible, true);
}

int sourceFromText (const juce::String& text)
{
    for (int source = 0; source < 5; ++source)
        if (text == sourceNames[source])
            return source;
    return midSource;
}

std::unique_ptr<Snapshot> readSnapshot (const juce::XmlElement& element, IdSet& ids, int defaultOpacity)
{
    const auto& n = names();
    auto snapshot = made<Snapshot>();
    snapshot->fftMagnitudes = AnnotationModel::floatsFromBase64 (element.getStringAttribute (n.fftMagnitudes));
    snapshot->bandMagnitudes = AnnotationModel::floatsFromBase64 (element.getStringAttribute (n.bandMagnitudes));
    snapshot->bandDrMin = AnnotationModel::floatsFromBase64 (element.getStringAttribute (n.bandDrMin));
    // The band count indexes the band magnitudes: one beyond them is no count at all.
    const auto bandCount = readInt (element, n.bandCount, 0);
    snapshot->bandCount = bandCount >= 0 && (size_t) bandCount <= snapshot->bandMagnitudes.size() ? bandCount : 0;
    const auto sampleRate = readDouble (element, n.sampleRate, 44100.0);
    snapshot->sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto fftSize = readInt (element, n.fftSize, 32768);
    snapshot->fftSize = fftSize > 0 ? fftSize : 32768;
    snapshot->note = element.getStringAttribute (n.note);
    snapshot->source = sourceFromText (element.getStringAttribute (n.source, sourceNames[midSource]));
    snapshot->timeline = readTimeline (element);
    snapshot->visible = readFlag (element, n.visible, true);
    snapshot->fftLayerVisible = readFlag (element, n.fftLayerVisible, true);
    snapshot->rtaLayerVisible = readFlag (element, n.rtaLayerVisible, true);
    snapshot->opacity = juce::jlimit (0, 5, readInt (element, n.opacity, defaultOpacity));
    snapshot->colour = readColour (element, n.colour, snapshotColour);

    IdSet frozenIds;
    size_t meters = 0;
    const auto& t = tags();
    for (const auto* child : element.getChildIterator())
        meters += hasTag (*child, t.meter) ? 1 : 0;
    snapshot->meters.reserve (meters); // not twice what they need while the vector grows
    for (const auto* child : element.getChildIterator())
    {
        if (const auto index = tagIndex (*child, { &t.meter, &t.frozenStroke }); index == 0)
            readMeter (*child, snapshot->meters.emplace_back());
        else if (index == 1)
            if (auto stroke = readFrozenStroke (*child, frozenIds))
                snapshot->frozenStrokes.push_back (std::move (*stroke));
    }

    // A snapshot that holds nothing is dropped. Children that are not read (text, other tags, drawings
    // of fewer than two points) do not keep it: written again without them, it would then vanish.
    if (snapshot->fftMagnitudes.empty() && snapshot->bandMagnitudes.empty() && snapshot->meters.empty() &&
        snapshot->frozenStrokes.empty())
        return nullptr;
    snapshot->id = ids.take (element);
    return snapshot;
}
} // namespace

std::unique_ptr<juce::XmlElement> AnnotationModel::createXml() const
{
    const auto& n = names();
    auto root = std::make_unique<juce::XmlElement> ("Annotations");
    root->setAttribute (n.version, 6);
    setHiddenFlag (*root, n.snapshotsVisible, snapshotsVisible);
    setHiddenFlag (*root, n.layersVisible, layersVisible);

    Children children (*root);
    for (const auto* measurement : measurements)
        writeMeasurement (children.add ("Measurement"), *measurement);
    for (const auto* band : bands)
        writeBand (children.add ("Band"), *band);
    for (const auto* modification : modifications)
        writeModification (children.add ("Modification"), *modification);
    for (const auto* stroke : strokes)
        writeStroke (children.add ("Stroke"), *stroke);
    for (const auto* snapshot : snapshots)
        writeSnapshot (children.add ("Snapshot"), *snapshot);
    return root;
}

void AnnotationModel::restoreFromXml (const juce::XmlElement& xml)
{
    const auto& t = tags();
    measurements.clear();
    bands.clear();
    modifications.clear();
    strokes.clear();
    snapshots.clear();

    const auto& n = names();
    snapshotsVisible = readFlag (xml, n.snapshotsVisible, true);
    layersVisible = readFlag (xml, n.layersVisible, true);
    const auto defaultOpacity = juce::jlimit (0, 5, readInt (xml, "snapshotsOpacity", 0));

    // Each list and its ids are sized once for the records there may be: a file of many small records
    // would otherwise regrow them over and over.
    enum Kind
    {
        measurement,
        band,
        modification,
        stroke,
        snapshot,
        other
    };
    const auto kindOf = [&t] (const juce::XmlElement& child) {
        const auto index = tagIndex (child, { &t.measurement, &t.band, &t.modification, &t.stroke, &t.snapshot });
        return index >= 0 ? (Kind) index : other;
    };
    std::array<size_t, other + 1> counts {};
    for (const auto* child : xml.getChildIterator())
        ++counts[(size_t) kindOf (*child)];
    measurements.ensureStorageAllocated ((int) counts[measurement]);
    bands.ensureStorageAllocated ((int) counts[band]);
    modifications.ensureStorageAllocated ((int) counts[modification]);
    strokes.ensureStorageAllocated ((int) counts[stroke]);
    snapshots.ensureStorageAllocated ((int) counts[snapshot]);

    IdSet measurementIds, modificationIds, strokeIds, snapshotIds;
    BandIds bandIds;
    measurementIds.reserve (counts[measurement]);
    bandIds.reserve (counts[band]);
    modificationIds.reserve (counts[modification]);
    strokeIds.reserve (counts[stroke]);
    snapshotIds.reserve (counts[snapshot]);
    for (const auto* child : xml.getChildIterator())
    {
        switch (kindOf (*child))
        {
            case measurement:
                measurements.add (readMeasurement (*child, measurementIds));
                break;
            case band:
                bands.add (readBand (*child, bandIds));
                break;
            case modification:
                if (auto record = readModification (*child, modificationIds, bandIds))
                    modifications.add (std::move (record));
                break;
            case stroke:
                if (auto record = readStroke (*child, strokeIds))
                    strokes.add (std::move (record));
                break;
            case snapshot:
                if (auto record = readSnapshot (*child, snapshotIds, defaultOpacity))
                    snapshots.add (std::move (record));
                break;
            case other:
                break;
        }
    }
    ++replacements;
    notifyListeners();
}

//==============================================================================
namespace
{
// JUCE's base-64 alphabet; every character from '+' to 'z' carries six bits, those outside it zeros.
constexpr char base64Alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr int firstBase64Char = '+', lastBase64Char = 'z';

int base64Value (char c)
{
    for (int value = 0; value < 64; ++value)
        if (base64Alphabet[value] == c)
            return value;
    return 0;
}

const std::array<juce::uint8, 128>& base64Values()
{
    static const auto table = [] {
        std::array<juce::uint8, 128> values {};
        for (int c = firstBase64Char; c <= lastBase64Char; ++c)
            values[(size_t) c] = (juce::uint8) base64Value ((char) c);
        return values;
    }();
    return table;
}

bool isBase64Char (unsigned char c)
{
    return c >= firstBase64Char && c <= lastBase64Char;
}

float finiteLevel (float value)
{
    return std::isfinite (value) ? value : AnnotationModel::silenceDecibels;
}
} // namespace

juce::String AnnotationModel::floatsToBase64 (const std::vector<float>& values)
{
    juce::MemoryBlock bytes (values.size() * sizeof (float));
    auto* words = static_cast<juce::uint32*> (bytes.getData());
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto value = finiteLevel (values[i]);
        juce::uint32 word;
        std::memcpy (&word, &value, sizeof (word));
        words[i] = juce::ByteOrder::swapIfBigEndian (word);
    }
    return bytes.toBase64Encoding();
}

// Decoded as JUCE's MemoryBlock::fromBase64Encoding does, but sized from a byte count that has been
// checked against the characters that follow it: JUCE allocates whatever the count says.
std::vector<float> AnnotationModel::floatsFromBase64 (const juce::String& text)
{
    const auto* begin = text.toRawUTF8();
    const auto* end = begin + text.getNumBytesAsUTF8();
    const auto* dot = std::find (begin, end, '.');
    if (dot == begin || dot == end)
        return {};

    const auto sixBitCharacters =
        (juce::uint64) std::count_if (dot + 1, end, [] (char c) { return isBase64Char ((unsigned char) c); });
    const auto capacity = sixBitCharacters * 6 / 8;
    juce::uint64 byteCount = 0;
    for (const auto* digit = begin; digit != dot; ++digit)
    {
        if (*digit < '0' || *digit > '9')
            return {};
        byteCount = byteCount * 10 + (juce::uint64) (*digit - '0');
        if (byteCount > capacity)
            return {};
    }

    std::vector<juce::uint8> bytes ((size_t) byteCount, 0);
    size_t bit = 0;
    for (const auto* c = dot + 1; c != end && bit < bytes.size() * 8; ++c)
    {
        if (!isBase64Char ((unsigned char) *c))
            continue;
        const auto value = base64Values()[(size_t) (unsigned char) *c];
        for (size_t i = 0; i < 6; ++i, ++bit)
            if ((value >> i) & 1 && bit / 8 < bytes.size())
                bytes[bit / 8] |= (juce::uint8) (1u << (bit % 8));
    }

    std::vector<float> values (bytes.size() / sizeof (float));
    for (size_t i = 0; i < values.size(); ++i)
    {
        juce::uint32 word;
        std::memcpy (&word, bytes.data() + i * sizeof (word), sizeof (word));
        word = juce::ByteOrder::swapIfBigEndian (word);
        std::memcpy (&values[i], &word, sizeof (word));
        values[i] = finiteLevel (values[i]);
    }
    return values;
}
