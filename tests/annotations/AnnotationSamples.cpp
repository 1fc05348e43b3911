/*
 * Builds random annotation models and compares models record by record. fillRandomModel() draws
 * everything through one Generator over the caller's random engine, so the order of the draws
 * decides the content. textOf() gives the XML text of a model, and sameRecords() compares two
 * models after filling in missing caps on copies.
 */
#include "tests/annotations/AnnotationSamples.h"

namespace annotation_testing
{
namespace
{
// Holds a reference to the caller's engine, so each draw moves that engine on. Adding, removing or
// reordering a draw changes what every later draw yields for the same seed. The standard does not
// fix how its distributions turn engine output into values, so a seed may give other records with
// another standard library.
struct Generator
{
    std::mt19937_64& random;

    int integer (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }
    bool chance (double p) { return std::bernoulli_distribution (p) (random); }
    float uniform (float low, float high) { return std::uniform_real_distribution<float> (low, high) (random); }
    // Spreads frequencies evenly over the logarithm, giving each of the three decades the same
    // share. A draw of 0 gives 20 Hz, 0.5 gives about 632 Hz and 1 gives 20000 Hz.
    float frequency() { return 20.0f * std::pow (1000.0f, uniform (0.0f, 1.0f)); }
    float level() { return uniform (-130.0f, 15.0f); }
    double timeline() { return chance (0.4) ? -1.0 : std::uniform_real_distribution<double> (0.0, 600.0) (random); }
    // A shift of 32 keeps 32 random bits for alpha, red, green and blue. A shift of 40 keeps only
    // 24, so the alpha byte is zero and the hexadecimal form starts with two zero digits.
    juce::Colour colour() { return juce::Colour ((juce::uint32) (random() >> (chance (0.3) ? 40 : 32))); }

    juce::String note()
    {
        // The pieces cover markup characters, both kinds of quote, a line break, a tab, a control
        // character that XML 1.0 does not allow, and UTF-8 sequences of two and four bytes. The
        // last two are why the text is read with fromUTF8.
        static const char* const pieces[] = { "",        "bass",  "a & b", "<tag>",       "\"quoted\"",      "it's",
                                              "line\n2", "tab\t", "\x01",  "caf\xc3\xa9", "\xf0\x9f\x8e\xb8" };
        juce::String text;
        // Joins none to three pieces, repeats allowed. The count is lowered before the test, so a
        // draw of 3 runs three times and 0 not at all. The note can be empty either way, as one of
        // the pieces is empty.
        for (int i = integer (0, 3); --i >= 0;)
            text << juce::String::fromUTF8 (pieces[integer (0, (int) std::size (pieces) - 1)]);
        return text;
    }

    std::vector<float> floats (int maxCount)
    {
        std::vector<float> values ((size_t) integer (0, maxCount));
        for (auto& value : values)
            value = level();
        return values;
    }

    std::vector<juce::Point<float>> points (int count)
    {
        std::vector<juce::Point<float>> result;
        // One list in ten repeats its first point throughout, which makes a stroke of zero length.
        const bool still = chance (0.1);
        const juce::Point<float> first { frequency(), level() };
        for (int i = 0; i < count; ++i)
            result.push_back (still ? first : juce::Point<float> { frequency(), level() });
        return result;
    }

    std::vector<float> capsFor (const std::vector<juce::Point<float>>& points)
    {
        std::vector<float> caps;
        // Three lists in ten stop early, anywhere from no caps to a full set; the others have one
        // cap for each point. A cap lies at its point's level or up to 12 above it.
        const auto count = chance (0.3) ? integer (0, (int) points.size()) : (int) points.size();
        for (int i = 0; i < count; ++i)
            caps.push_back (points[(size_t) i].y + uniform (0.0f, 12.0f));
        return caps;
    }

    // Drawn, then recomputed as the layer does for the analyser's band count.
    std::unique_ptr<AnnotationModel::Stroke> stroke()
    {
        auto stroke = std::make_unique<AnnotationModel::Stroke>();
        stroke->rawPoints = points (integer (2, 40));
        stroke->rawCaps = capsFor (stroke->rawPoints);
        stroke->displayPoints = stroke->rawPoints;
        stroke->displayCaps = stroke->rawCaps;
        // Mostly 0 to 9, with an occasional 12 beyond that span; the drawing mode below likewise
        // gets a 7 now and then beside its usual 0 to 4. Both are set before recompute(), which
        // works on the finished inputs.
        stroke->pointScale = chance (0.05) ? 12 : integer (0, 9);
        stroke->drawingMode = chance (0.05) ? 7 : integer (0, 4);
        stroke->recompute (chance (0.5) ? 0 : integer (1, 64));
        stroke->note = note();
        stroke->colour = colour();
        stroke->timeline = timeline();
        stroke->completed = chance (0.5);
        stroke->visible = chance (0.8);
        stroke->labelVisible = chance (0.8);
        return stroke;
    }

    // Made without recompute(): the display lists are drawn directly and normally copied to the
    // raw ones. In three cases of ten the raw lists are drawn anew, so their length and values can
    // differ from the displayed ones.
    AnnotationModel::Stroke frozenStroke()
    {
        AnnotationModel::Stroke stroke;
        stroke.displayPoints = points (integer (2, 20));
        stroke.displayCaps = capsFor (stroke.displayPoints);
        stroke.rawPoints = stroke.displayPoints;
        stroke.rawCaps = stroke.displayCaps;
        stroke.completed = true;
        stroke.note = note();
        stroke.colour = colour();
        stroke.timeline = timeline();
        stroke.visible = chance (0.8);
        stroke.labelVisible = chance (0.8);
        stroke.pointScale = integer (0, 9);
        stroke.drawingMode = integer (0, 4);
        if (chance (0.3))
        {
            stroke.rawPoints = points (integer (2, 20));
            stroke.rawCaps = capsFor (stroke.rawPoints);
        }
        // One value for each display point. level() is drawn once per curve, so a curve is flat,
        // while the three curves differ from one another.
        const auto curve = [&] { return std::vector<float> (stroke.displayPoints.size(), level()); };
        if (chance (0.7))
        {
            stroke.frozenDrUpper = curve();
            stroke.frozenDrLower = curve();
            stroke.frozenLevelEdge = curve();
            // Empties the upper curve alone and leaves the other two at full length. This happens
            // to about one frozen stroke in five, 0.7 times 0.3.
            if (chance (0.3))
                stroke.frozenDrUpper.clear();
        }
        return stroke;
    }

    std::unique_ptr<AnnotationModel::Snapshot> snapshot()
    {
        auto snapshot = std::make_unique<AnnotationModel::Snapshot>();
        snapshot->fftMagnitudes = floats (64);
        snapshot->bandMagnitudes = floats (31);
        // Drawn separately with the number of band magnitudes as its upper limit, so it may be
        // shorter than that list but never longer. The band count below has the same limit and
        // need not equal either length. The magnitudes therefore have to be drawn first.
        snapshot->bandDrMin = floats ((int) snapshot->bandMagnitudes.size());
        snapshot->bandCount = integer (0, (int) snapshot->bandMagnitudes.size());
        // The second rate has a fractional part, so storing it as a whole number would show up in
        // a comparison.
        snapshot->sampleRate = chance (0.5) ? 44100.0 : 96000.5;
        snapshot->fftSize = chance (0.5) ? 32768 : 4096;
        snapshot->source = integer (0, 4);
        snapshot->timeline = timeline();
        snapshot->note = note();
        snapshot->visible = chance (0.8);
        snapshot->fftLayerVisible = chance (0.8);
        snapshot->rtaLayerVisible = chance (0.8);
        snapshot->opacity = integer (0, 5);
        snapshot->colour = chance (0.5) ? juce::Colours::white : colour();
        for (int i = integer (0, 3); --i >= 0;)
        {
            AnnotationModel::Snapshot::Meter meter;
            meter.freq = frequency();
            meter.level = level();
            meter.drMin = level();
            // Built upward from the minimum, so the range is never inverted; it can have zero
            // width.
            meter.drMax = meter.drMin + uniform (0.0f, 30.0f);
            meter.note = note();
            meter.colour = colour();
            meter.visible = chance (0.8);
            snapshot->meters.push_back (meter);
        }
        for (int i = integer (0, 2); --i >= 0;)
            snapshot->frozenStrokes.push_back (frozenStroke());
        // All four lists can come out empty by chance. Such a snapshot gets two fixed magnitudes
        // so that it holds at least some data.
        if (snapshot->fftMagnitudes.empty() && snapshot->bandMagnitudes.empty() && snapshot->meters.empty() &&
            snapshot->frozenStrokes.empty())
            snapshot->fftMagnitudes = { -60.0f, -72.5f };
        return snapshot;
    }
};
} // namespace

// Expects an empty model and a maxPerKind of zero or more, since a negative limit would give the
// distribution an inverted range. Any kind may end up with no records. Bands have to come before
// modifications, which refer to them by id. This function makes no notifyListeners() call of its
// own.
void fillRandomModel (AnnotationModel& model, std::mt19937_64& random, int maxPerKind)
{
    Generator generate { random };
    for (int i = generate.integer (0, maxPerKind); --i >= 0;)
    {
        auto& measurement = *model.measurements.add (std::make_unique<AnnotationModel::Measurement>());
        measurement.freq = generate.frequency();
        measurement.note = generate.note();
        measurement.colour = generate.colour();
        measurement.timeline = generate.timeline();
        measurement.visible = generate.chance (0.8);
        measurement.labelVisible = generate.chance (0.8);
    }
    for (int i = generate.integer (0, maxPerKind); --i >= 0;)
    {
        auto& band = *model.bands.add (std::make_unique<AnnotationModel::Band>());
        band.isLevel = generate.chance (0.5);
        band.value1 = band.isLevel ? generate.level() : generate.frequency();
        // One band in five has equal ends and thus no width. The others draw the second end
        // freely, so it can lie below the first.
        band.value2 = generate.chance (0.2) ? band.value1 : (band.isLevel ? generate.level() : generate.frequency());
        band.note = generate.note();
        band.timeline = generate.timeline();
        band.colour = generate.colour();
    }
    // Without bands there is nothing to refer to, and the index draw below would get the invalid
    // range 0 to -1. Several modifications may pick the same band.
    for (int i = model.bands.isEmpty() ? 0 : generate.integer (0, maxPerKind); --i >= 0;)
    {
        auto& modification = *model.modifications.add (std::make_unique<AnnotationModel::Modification>());
        modification.bandId = model.bands[generate.integer (0, model.bands.size() - 1)]->id;
        modification.delta = generate.uniform (-20.0f, 20.0f);
        modification.nearIsValue1 = generate.chance (0.5);
        modification.nearText = generate.note();
        modification.farText = generate.note();
    }
    for (int i = generate.integer (0, maxPerKind); --i >= 0;)
        model.strokes.add (generate.stroke());
    for (int i = generate.integer (0, maxPerKind); --i >= 0;)
        model.snapshots.add (generate.snapshot());
    model.snapshotsVisible = generate.chance (0.7);
    model.layersVisible = generate.chance (0.7);
}

juce::String textOf (const AnnotationModel& model)
{
    return model.createXml()->toString();
}

namespace
{
// A cap a stroke lacks is its point's dB: the reader gives it one.
void fillCaps (std::vector<float>& caps, const std::vector<juce::Point<float>>& points)
{
    // The current length of the caps is also the index of the first missing one. Points at -20,
    // -30 and -40 with the single cap -15 give -15, -30 and -40. Surplus caps are left alone.
    while (caps.size() < points.size())
        caps.push_back (points[caps.size()].y);
}

// Takes its stroke by value, so the caps are filled in on a copy and the compared model stays as
// it is.
AnnotationModel::Stroke withCaps (AnnotationModel::Stroke stroke)
{
    fillCaps (stroke.displayCaps, stroke.displayPoints);
    fillCaps (stroke.rawCaps, stroke.rawPoints);
    return stroke;
}
} // namespace

bool sameRecords (const AnnotationModel& a, const AnnotationModel& b)
{
    // Compares by position, so the same records in another order count as different. The sizes are
    // checked first, which keeps the index valid for both lists.
    const auto sameList = [] (const auto& x, const auto& y, auto equal) {
        if (x.size() != y.size())
            return false;
        for (int i = 0; i < x.size(); ++i)
            if (!equal (*x.getUnchecked (i), *y.getUnchecked (i)))
                return false;
        return true;
    };
    const auto equal = [] (const auto& x, const auto& y) { return x == y; };
    const auto sameStroke = [] (const AnnotationModel::Stroke& x, const AnnotationModel::Stroke& y) {
        return withCaps (x) == withCaps (y);
    };
    // The snapshots are copied because their frozen strokes are rewritten before the comparison.
    // Only those strokes get this treatment; the remaining members must be equal as they stand.
    const auto sameSnapshot = [] (AnnotationModel::Snapshot x, AnnotationModel::Snapshot y) {
        if (x.frozenStrokes.size() != y.frozenStrokes.size())
            return false;
        for (size_t i = 0; i < x.frozenStrokes.size(); ++i)
        {
            x.frozenStrokes[i] = withCaps (x.frozenStrokes[i]);
            y.frozenStrokes[i] = withCaps (y.frozenStrokes[i]);
        }
        return x == y;
    };
    return a.snapshotsVisible == b.snapshotsVisible && a.layersVisible == b.layersVisible &&
           sameList (a.measurements, b.measurements, equal) && sameList (a.bands, b.bands, equal) &&
           sameList (a.modifications, b.modifications, equal) && sameList (a.strokes, b.strokes, sameStroke) &&
           sameList (a.snapshots, b.snapshots, sameSnapshot);
}
} // namespace annotation_testing
