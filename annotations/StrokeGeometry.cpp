/*
 * Turns a stroke's raw points into its display points and thins polylines. recompute chooses by
 * the point scale between a plain copy, even steps along the curve and one sample per band centre.
 * Both resamplers work in normal units, where frequency is logarithmic and each axis runs roughly
 * from 0 to 1, and pass their result to setDisplayPoints, which falls back to the raw points when
 * fewer than two come out. The raw points are not modified here, so each recompute starts from the
 * same data.
 */
#include "annotations/AnnotationModel.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
using NormalPoint = AnnotationModel::Stroke::NormalPoint;

// A positive factor multiplies the raw point count; the negative one is only a marker that sends
// recompute to band sampling.
struct PointScaleRow
{
    const char* label; // UTF-8
    float factor;
};

// A stroke's pointScale is an index into this table, so moving or inserting rows changes what an
// existing index means.
const std::array<PointScaleRow, 10> pointScaleRows { {
    { "1/16", 0.0625f },
    { "1/8", 0.125f },
    { "1/4", 0.25f },
    { "1/2", 0.5f },
    { "\xe2\x89\xa1", 1.0f }, // keeps the raw points
    { "2", 2.0f },
    { "4", 4.0f },
    { "8", 8.0f },
    { "16", 16.0f },
    { "\xe2\x88\x9e", -1.0f }, // follows the analyser's bands
} };

const PointScaleRow& pointScaleRow (int pointScale)
{
    // An index outside the table takes the nearest end: -3 gives the 1/16 row and 12 the band row.
    // The limits must follow the table's size.
    return pointScaleRows[(size_t) juce::jlimit (0, 9, pointScale)];
}

float lerp (float a, float b, float u)
{
    // Both resamplers clamp u to 0..1 first, so the result stays between a and b.
    return a + (b - a) * u;
}

float distance (juce::Point<float> a, juce::Point<float> b)
{
    return std::hypot (b.x - a.x, b.y - a.y);
}

// Distance to the segment where the perpendicular's foot falls on it, else to the nearer end.
float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    const auto dx = b.x - a.x, dy = b.y - a.y;
    const auto lengthSquared = dx * dx + dy * dy;
    // Coinciding ends give no direction to project on and would divide by zero.
    if (lengthSquared > 0.0f)
    {
        const auto t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
        // Beyond the ends the distance to the infinite line would be too small: for a = (0, 0), b
        // = (2, 0) and p = (5, 0), t is 2.5 and the answer is 3, not 0.
        if (t >= 0.0f && t <= 1.0f)
            return std::abs ((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt (lengthSquared);
    }
    return std::min (distance (p, a), distance (p, b));
}
} // namespace

float AnnotationModel::frequencyToNormal (float hz)
{
    // 17 Hz gives 0 and 24 kHz gives 1. Clamping keeps zero and negative input out of the
    // logarithm, but a frequency outside the range can't be restored by normalToFrequency.
    return std::log (juce::jlimit (17.0f, 24000.0f, hz) / 17.0f) / std::log (1411.7646f);
}

float AnnotationModel::normalToFrequency (float x)
{
    return 17.0f * std::pow (1411.7646f, x);
}

float AnnotationModel::decibelsToNormal (float db)
{
    // Levels are not clamped: -125 dB gives 0, 20 dB gives 1 and -154 dB gives -0.2.
    return (db + 125.0f) / 145.0f;
}

float AnnotationModel::normalToDecibels (float y)
{
    return 145.0f * y - 125.0f;
}

// A band count below one is taken as one band, so that nothing divides by zero.
float AnnotationModel::frequencyToBand (float hz, int bandCount)
{
    // The result is fractional, from 0 at 20 Hz to bandCount at 20 kHz. That top value is one past
    // the last band, so a caller that needs an index must limit it.
    return std::log (juce::jlimit (20.0f, 20000.0f, hz) / 20.0f) / std::log (1000.0f) * (float) std::max (1, bandCount);
}

float AnnotationModel::bandCentreFrequency (int band, int bandCount)
{
    // The half step gives the centre on the logarithmic axis: three bands have centres near 63,
    // 632 and 6325 Hz.
    return 20.0f * std::pow (1000.0f, ((float) band + 0.5f) / (float) std::max (1, bandCount));
}

float AnnotationModel::Stroke::pointScaleFactor (int pointScale)
{
    return pointScaleRow (pointScale).factor;
}

juce::String AnnotationModel::Stroke::pointScaleLabel (int pointScale)
{
    return juce::String::fromUTF8 (pointScaleRow (pointScale).label);
}

// Only frequency and level are normalised. The cap stays in decibels, and is the raw level where
// the stroke has fewer caps than points.
std::vector<NormalPoint> AnnotationModel::Stroke::normalisedRawPoints() const
{
    std::vector<NormalPoint> points;
    points.reserve (rawPoints.size());
    for (size_t i = 0; i < rawPoints.size(); ++i)
    {
        const auto& raw = rawPoints[i];
        points.push_back (
            { frequencyToNormal (raw.x), decibelsToNormal (raw.y), i < rawCaps.size() ? rawCaps[i] : raw.y });
    }
    return points;
}

// Display points stay as they were when there are fewer than two raw points, or when band sampling
// is chosen without a positive band count.
void AnnotationModel::Stroke::recompute (int bandCount)
{
    if (rawPoints.size() < 2)
        return;
    const auto factor = pointScaleFactor (pointScale);
    // Tested before the general case so that unscaled points are copied exactly, without rounding
    // or clamping in the conversions.
    if (std::abs (factor - 1.0f) <= std::numeric_limits<float>::epsilon())
    {
        displayPoints = rawPoints;
        displayCaps = rawCaps;
        while (displayCaps.size() < displayPoints.size())
            displayCaps.push_back (displayPoints[displayCaps.size()].y);
    }
    else if (factor > 0.0f)
    {
        // The limit never falls below the raw count. For 40 raw points at 1/16 the count is 2.5,
        // rounded to 3; for 5 points it rounds to 0 and is raised to 2, the least that makes a
        // line.
        const auto most = std::max ((long) rawPoints.size(), (long) mostResampledPoints);
        const auto count = std::max (2L, std::lround ((float) rawPoints.size() * factor));
        resampleByArcLength (normalisedRawPoints(),
                             (int) std::min ({ count, most, (long) std::numeric_limits<int>::max() }));
    }
    else if (bandCount > 0)
    {
        resampleToBands (normalisedRawPoints(), bandCount);
    }
}

// count includes both ends. Spacing is measured in normal units, so hertz and decibels weigh
// comparably.
void AnnotationModel::Stroke::resampleByArcLength (const std::vector<NormalPoint>& points, int count)
{
    std::vector<juce::Point<float>> resampled;
    std::vector<float> caps;
    const auto size = points.size();
    // The ends are the raw points themselves when these are the raw points' normal forms.
    const auto endPoint = [&] (size_t i) {
        return size == rawPoints.size()
                   ? rawPoints[i]
                   : juce::Point<float> { normalToFrequency (points[i].x), normalToDecibels (points[i].y) };
    };

    if (size >= 2 && count >= 2)
    {
        // lengths[i] is the distance along the curve from the first point to point i, so it never
        // decreases.
        std::vector<float> lengths (size, 0.0f);
        for (size_t i = 1; i < size; ++i)
            lengths[i] = lengths[i - 1] + distance ({ points[i - 1].x, points[i - 1].y }, { points[i].x, points[i].y });
        const auto total = lengths.back();

        // A curve too long for a float (levels near its limits) is treated like one of no length.
        if (total > 1.0e-6f && std::isfinite (total))
        {
            resampled.reserve ((size_t) count);
            caps.reserve ((size_t) count);
            resampled.push_back (endPoint (0));
            caps.push_back (points.front().cap);
            size_t j = 0;
            // Targets only grow, so j never has to move back and one pass over the segments is
            // enough. With lengths 0, 1, 4 and a count of 5, the second target is 2: j moves to 1
            // and u is (2 - 1) / 3.
            for (int k = 1; k < count - 1; ++k)
            {
                const auto target = (float) k * total / (float) (count - 1);
                // The second test keeps j + 1 a valid index if rounding puts a target past the
                // total.
                while (target > lengths[j + 1] && j + 2 < size)
                    ++j;
                const auto segment = lengths[j + 1] - lengths[j];
                // Repeated points make a segment of no length, where u = 0 takes its first point
                // instead of dividing by zero.
                const auto u = segment > 1.0e-6f ? juce::jlimit (0.0f, 1.0f, (target - lengths[j]) / segment) : 0.0f;
                const auto& a = points[j];
                const auto& b = points[j + 1];
                resampled.push_back ({ normalToFrequency (lerp (a.x, b.x, u)), normalToDecibels (lerp (a.y, b.y, u)) });
                caps.push_back (lerp (a.cap, b.cap, u));
            }
            resampled.push_back (endPoint (size - 1));
            caps.push_back (points.back().cap);
        }
    }
    setDisplayPoints (std::move (resampled), std::move (caps));
}

// Gives at most one point per band centre the stroke covers, plus its own ends where they lie
// outside those centres. A stroke from 100 to 1000 Hz over three bands becomes points at 100,
// about 632 and 1000 Hz.
void AnnotationModel::Stroke::resampleToBands (const std::vector<NormalPoint>& points, int bandCount)
{
    std::vector<juce::Point<float>> sampled;
    std::vector<float> caps;
    const auto size = points.size();

    if (size >= 2 && bandCount > 0)
    {
        const auto frequencyAt = [&] (size_t i) {
            return size == rawPoints.size() ? rawPoints[i].x : normalToFrequency (points[i].x);
        };
        const auto decibelsAt = [&] (size_t i) {
            return size == rawPoints.size() ? rawPoints[i].y : normalToDecibels (points[i].y);
        };
        // The extremes are searched for because a stroke may double back, so its ends need not be
        // its lowest and highest frequencies.
        auto lo = frequencyAt (0), hi = lo;
        for (size_t i = 1; i < size; ++i)
        {
            lo = std::min (lo, frequencyAt (i));
            hi = std::max (hi, frequencyAt (i));
        }
        const auto f0 = frequencyAt (0), fN = frequencyAt (size - 1);
        // Direction comes from the ends alone, and the output runs the same way as the stroke.
        const bool upward = f0 <= fN;
        const int step = upward ? 1 : -1;

        // Compared as floats before converting, so that no NaN or huge value becomes an int.
        const auto bandOf = [bandCount] (float hz) {
            const auto band = frequencyToBand (hz, bandCount);
            if (!(band >= 1.0f))
                return 0;
            return band >= (float) (bandCount - 1) ? bandCount - 1 : (int) band;
        };
        const auto centre = [bandCount] (int band) { return bandCentreFrequency (band, bandCount); };
        const auto inside = [&] (int band) { return lo <= centre (band) && centre (band) <= hi; };

        // These bands contain the extremes, but their centres may lie outside the stroke, so both
        // are moved inward until a centre is covered or they meet.
        auto first = upward ? bandOf (lo) : bandOf (hi);
        auto last = upward ? bandOf (hi) : bandOf (lo);
        while (!inside (first) && first != last)
            first += step;
        while (!inside (last) && last != first)
            last -= step;
        // If no centre is covered, the end's own frequency stands in and the tests below add no
        // end. A stroke from 100 to 300 Hz over three bands yields no samples, so the raw points
        // are shown.
        const auto c0 = inside (first) ? centre (first) : f0;
        const auto c1 = inside (last) ? centre (last) : fN;

        // The strict comparison avoids a duplicate where the end sits exactly on a centre.
        if (upward ? c0 > f0 : c0 < f0)
        {
            sampled.push_back ({ f0, decibelsAt (0) });
            caps.push_back (points.front().cap);
        }
        for (auto band = first;; band += step)
        {
            const auto hz = centre (band);
            const auto sample = interpolateAt (points, frequencyToNormal (hz));
            if (sample.found)
            {
                sampled.push_back ({ hz, normalToDecibels (sample.y) });
                caps.push_back (sample.cap);
            }
            // Tested after sampling so that the last band is included, even when it is also the
            // first.
            if (band == last)
                break;
        }
        if (upward ? c1 < fN : c1 > fN)
        {
            sampled.push_back ({ fN, decibelsAt (size - 1) });
            caps.push_back (points.back().cap);
        }
    }
    setDisplayPoints (std::move (sampled), std::move (caps));
}

// Both lists are replaced together and must match in length; the resamplers ensure it by adding a
// cap with each point.
void AnnotationModel::Stroke::setDisplayPoints (std::vector<juce::Point<float>> points, std::vector<float> caps)
{
    if (points.size() >= 2)
    {
        displayPoints = std::move (points);
        displayCaps = std::move (caps);
        return;
    }
    displayPoints = rawPoints;
    displayCaps = rawCaps;
    // A point without a raw cap gets its own level as cap.
    while (displayCaps.size() < displayPoints.size())
        displayCaps.push_back (displayPoints[displayCaps.size()].y);
}

// Where the stroke passes x more than once, the earliest segment in drawing order wins.
AnnotationModel::Stroke::Sample AnnotationModel::Stroke::interpolateAt (const std::vector<NormalPoint>& points, float x)
{
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        // The small margin stops rounding in the logarithms from losing an x that lies on a
        // segment's end.
        if (x < std::min (a.x, b.x) - 1.0e-6f || x > std::max (a.x, b.x) + 1.0e-6f)
            continue;
        // A near-vertical segment has no usable slope, so its first point is taken.
        const auto u = std::abs (b.x - a.x) > 1.0e-6f ? juce::jlimit (0.0f, 1.0f, (x - a.x) / (b.x - a.x)) : 0.0f;
        return { true, lerp (a.y, b.y, u), lerp (a.cap, b.cap, u) };
    }
    return {};
}

// Ramer-Douglas-Peucker simplification: the point farthest from the chord is kept if it exceeds
// the tolerance, and both halves are then treated alike. The tolerance is in the points' own
// units.
std::vector<juce::Point<float>> simplifyPolyline (const std::vector<juce::Point<float>>& points, float tolerance)
{
    if (points.size() < 3)
        return points;

    std::vector<bool> keep (points.size(), false);
    keep.front() = keep.back() = true;
    // An explicit stack replaces recursion, so a long polyline can't exhaust the call stack.
    std::vector<std::pair<size_t, size_t>> pending { { 0, points.size() - 1 } };
    while (!pending.empty())
    {
        const auto [a, b] = pending.back();
        pending.pop_back();
        // Only pairs with a point between them are pushed, so the first inner point is a candidate.
        auto farthest = a + 1;
        auto maximum = distanceToSegment (points[farthest], points[a], points[b]);
        for (auto i = a + 2; i < b; ++i)
        {
            const auto d = distanceToSegment (points[i], points[a], points[b]);
            if (d > maximum)
            {
                maximum = d;
                farthest = i;
            }
        }
        // Otherwise every point between a and b is dropped, including one exactly at the
        // tolerance.
        if (maximum > tolerance)
        {
            keep[farthest] = true;
            if (farthest - a >= 2)
                pending.emplace_back (a, farthest);
            if (b - farthest >= 2)
                pending.emplace_back (farthest, b);
        }
    }

    // Flags are set out of order, so this pass restores the original sequence.
    std::vector<juce::Point<float>> kept;
    for (size_t i = 0; i < points.size(); ++i)
        if (keep[i])
            kept.push_back (points[i]);
    return kept;
}
