/*
 * Finds the annotation under a pixel position by mapping the stored frequencies and levels to
 * pixels and comparing distances there, so the reach stays the same at any zoom. Measurements and
 * bands are chosen by smallest distance, while strokes, modifications and snapshots go to the
 * first match in the model's order. Snapshots are tested against the FFT curve and then the band
 * display, each through its own helper. Returned pointers refer to records the model owns.
 */
#include "annotations/AnnotationLayer.h"

#include <cmath>

namespace
{
constexpr float measurementReach = 8.0f;
constexpr float strokeReach = 6.0f;
constexpr float bandReach = 6.0f;
constexpr float edgeReach = 8.0f;
constexpr float snapshotReach = 8.0f;

// Values less than 0.01 apart count as one line. addModificationAt uses the same limit for its far
// text, so the two must change together.
bool hasTwoValues (const AnnotationModel::Band& band)
{
    return std::abs (band.value1 - band.value2) >= 0.01f;
}

// The pixel of a band value along the axis the band lies across: y for a level band, x for a frequency one.
float bandPixel (const PlotMapping& map, const AnnotationModel::Band& band, float value)
{
    return band.isLevel ? map.yOf (value) : map.xOf (value);
}

float along (const AnnotationModel::Band& band, juce::Point<float> point)
{
    return band.isLevel ? point.y : point.x;
}

// The snapshot's FFT level under one pixel column, or false when its FFT layer cannot be read there.
bool fftLevelAt (const AnnotationModel::Snapshot& snapshot, const PlotMapping& map, float column, float& level)
{
    const auto& bins = snapshot.fftMagnitudes;
    const auto count = (int) bins.size();
    // A file may hold a sample rate or FFT size of 0 or less: no frequency then has a bin.
    if (count == 0 || !(snapshot.sampleRate > 0.0) || snapshot.fftSize <= 0)
        return false;
    // The fractional bin of a frequency: 1000 Hz with an FFT size of 4096 at 48000 Hz is bin
    // 85.33.
    const auto binOf = [&] (float hz) { return (double) hz * snapshot.fftSize / snapshot.sampleRate; };
    const auto start = binOf (map.frequencyAt (column));
    const auto end = binOf (map.frequencyAt (column + 1.0f));
    // Infinity or NaN must not reach the integer conversions below, where the result would be
    // undefined.
    if (!std::isfinite (start) || !std::isfinite (end))
        return false;

    // A column spanning at least one bin takes the loudest bin it touches. From 85.3 to 88.1 these
    // are bins 85 to 88, as last is exclusive.
    if (end - start >= 1.0)
    {
        // Limiting before the cast keeps large values inside the int range. Past the last bin
        // first equals last, the loop does not run and the level stays at -140.
        const auto first = (int) juce::jlimit (0.0, (double) count, std::floor (start));
        const auto last = (int) juce::jlimit (0.0, (double) count, std::ceil (end));
        level = -140.0f;
        for (int i = first; i < last; ++i)
            level = juce::jmax (level, bins[(size_t) i]);
        return true;
    }
    if (count == 1)
    {
        level = bins.front();
        return true;
    }
    // The index stops at the second-last bin so that index + 1 exists. At 85.25, with -60 and -52
    // in bins 85 and 86, the level is -58; beyond the last bin t is held at 1, which repeats that
    // bin.
    const auto index = (int) juce::jlimit (0.0, (double) count - 2.0, std::floor (start));
    const auto t = (float) juce::jlimit (0.0, 1.0, start - index);
    level = bins[(size_t) index] + (bins[(size_t) index + 1] - bins[(size_t) index]) * t;
    return true;
}

bool bandLayerHit (const AnnotationModel::Snapshot& snapshot, const PlotMapping& map, juce::Point<float> point)
{
    const auto n = snapshot.bandCount;
    // Bands beyond the magnitudes a file holds have no level to hit.
    const auto usable = juce::jmin (n, (int) snapshot.bandMagnitudes.size());
    // The minima count only when there is one for every band; otherwise each band is hit along its
    // level line alone.
    const auto withRanges = (int) snapshot.bandDrMin.size() >= n;
    // Levels outside the plot are moved to its border, where they can still be hit.
    const auto clampY = [&] (float y) { return juce::jlimit (0.0f, map.height, y); };
    for (int i = 0; i < usable; ++i)
    {
        const auto x0 = map.xOf (AnalyserBands::edge (i, n)), x1 = map.xOf (AnalyserBands::edge (i + 1, n));
        if (point.x < x0 || point.x > x1)
            continue;
        const auto levelY = clampY (map.yOf (snapshot.bandMagnitudes[(size_t) i]));
        if (!withRanges)
        {
            if (std::abs (point.y - levelY) <= snapshotReach)
                return true;
            continue;
        }
        const auto floorY = clampY (map.yOf (snapshot.bandDrMin[(size_t) i]));
        // Pixel y grows downwards, so the level is the top of the bar and the minimum its bottom.
        // With levelY 100 and floorY 160, y from 92 to 168 hits.
        if (point.y >= levelY - snapshotReach && point.y <= floorY + snapshotReach)
            return true;
    }
    return false;
}
} // namespace

AnnotationLayer::Measurement* AnnotationLayer::measurementAt (float x) const
{
    if (!model.layersVisible)
        return nullptr;
    const auto map = mapping();
    Measurement* nearest = nullptr;
    // Starting at the reach makes one comparison do two jobs: anything 8 px away or more is
    // ignored, and each hit narrows the search. At equal distance the earlier measurement stays.
    auto best = measurementReach;
    for (auto* measurement : model.measurements)
    {
        if (!measurement->visible)
            continue;
        const auto distance = std::abs (map.xOf (measurement->freq) - x);
        if (distance < best)
        {
            best = distance;
            nearest = measurement;
        }
    }
    return nearest;
}

AnnotationLayer::Stroke* AnnotationLayer::strokeAt (juce::Point<float> point) const
{
    if (!model.layersVisible)
        return nullptr;
    const auto map = mapping();
    for (auto* stroke : model.strokes)
    {
        if (!stroke->visible || stroke->displayPoints.size() < 2)
            continue;
        const auto pixel = [&] (size_t i) {
            const auto p = stroke->displayPoints[i];
            return juce::Point<float> (map.xOf (p.x), map.yOf (p.y));
        };
        for (size_t i = 1; i < stroke->displayPoints.size(); ++i)
        {
            juce::Point<float> foot;
            // The distance is taken to the segment between two points, not to the endless line
            // through them. The foot is an output the call requires and is not used.
            if (juce::Line<float> (pixel (i - 1), pixel (i)).getDistanceFromPoint (point, foot) < strokeReach)
                return stroke;
        }
    }
    return nullptr;
}

// A point between a band's two lines has distance 0, and one outside is measured to the closer
// line. With lines at 100 and 140 px, a point at 145 is 5 px away. When overlapping bands both
// give 0, the earlier one wins.
AnnotationLayer::Band* AnnotationLayer::bandAt (juce::Point<float> point) const
{
    const auto map = mapping();
    Band* nearest = nullptr;
    auto best = std::numeric_limits<float>::max();
    for (auto* band : model.bands)
    {
        const auto p = along (*band, point);
        const auto a = bandPixel (map, *band, band->value1);
        float distance;
        if (hasTwoValues (*band))
        {
            const auto b = bandPixel (map, *band, band->value2);
            const auto lo = juce::jmin (a, b), hi = juce::jmax (a, b);
            if (p < lo - bandReach || p > hi + bandReach)
                continue;
            distance = p >= lo && p <= hi ? 0.0f : juce::jmin (std::abs (p - lo), std::abs (p - hi));
        }
        else
        {
            distance = std::abs (p - a);
            if (distance >= bandReach)
                continue;
        }
        if (distance < best)
        {
            best = distance;
            nearest = band;
        }
    }
    return nearest;
}

int AnnotationLayer::bandEdgeAt (juce::Point<float> point, const Band* band) const
{
    if (band == nullptr)
        return 0;
    const auto map = mapping();
    const auto p = along (*band, point);
    const auto d1 = std::abs (p - bandPixel (map, *band, band->value1));
    const auto d2 = std::abs (p - bandPixel (map, *band, band->value2));
    // The closer edge wins when both are in reach: distances of 5 and 3 px give 2. A tie gives 1,
    // so a band with equal values reports its first edge.
    if (d1 < edgeReach && d1 <= d2)
        return 1;
    if (d2 < edgeReach)
        return 2;
    return 0;
}

// The delta is added to the near edge and subtracted from the far one, so the two lines move in
// opposite directions. Near 100, far 200 and a delta of 20 give lines at 120 and 180. Callers must
// check band for null before using the values.
AnnotationLayer::ModificationEdges AnnotationLayer::edgesOf (const Modification& modification) const
{
    ModificationEdges edges;
    edges.band = model.findBand (modification.bandId);
    if (edges.band == nullptr)
        return edges;
    edges.nearValue = modification.nearIsValue1 ? edges.band->value1 : edges.band->value2;
    edges.farValue = modification.nearIsValue1 ? edges.band->value2 : edges.band->value1;
    edges.nearLine = edges.nearValue + modification.delta;
    edges.farLine = edges.farValue - modification.delta;
    return edges;
}

AnnotationLayer::Modification* AnnotationLayer::modificationAt (juce::Point<float> point, int& edge) const
{
    const auto map = mapping();
    for (auto* modification : model.modifications)
    {
        const auto edges = edgesOf (*modification);
        const auto* band = edges.band;
        if (band == nullptr)
            continue;
        auto nearLine = edges.nearLine;
        auto farLine = edges.farLine;
        // Subtracting the delta can push a frequency line below the 17 Hz minimum: for edges at
        // 100 and 200 Hz and a handle at 290 Hz, the far line would be 100 - 90 = 10 and is raised
        // to 17.
        if (!band->isLevel)
        {
            nearLine = juce::jmax (17.0f, nearLine);
            farLine = juce::jmax (17.0f, farLine);
        }
        const auto p = along (*band, point);
        // The near line is tested first, so it wins where the two overlap.
        if (std::abs (p - bandPixel (map, *band, nearLine)) < edgeReach)
        {
            edge = 1;
            return modification;
        }
        if (hasTwoValues (*band) && std::abs (p - bandPixel (map, *band, farLine)) < edgeReach)
        {
            edge = 2;
            return modification;
        }
    }
    edge = 0;
    return nullptr;
}

AnnotationLayer::Snapshot* AnnotationLayer::snapshotAt (juce::Point<float> point) const
{
    if (!model.snapshotsVisible)
        return nullptr;
    const auto map = mapping();
    for (auto* snapshot : model.snapshots)
    {
        if (!snapshot->visible)
            continue;
        if (snapshot->fftLayerVisible && point.x >= 0.0f && point.x <= map.width)
        {
            float level = 0.0f;
            // The x is floored to the start of its pixel column, the unit fftLevelAt evaluates,
            // and the curve's y is limited to the plot as in bandLayerHit.
            if (fftLevelAt (*snapshot, map, std::floor (point.x), level) &&
                std::abs (juce::jlimit (0.0f, map.height, map.yOf (level)) - point.y) <= snapshotReach)
                return snapshot;
        }
        // The count has to be above 0 before the band edges are computed from it.
        if (snapshot->rtaLayerVisible && snapshot->bandCount > 0 && bandLayerHit (*snapshot, map, point))
            return snapshot;
    }
    return nullptr;
}
