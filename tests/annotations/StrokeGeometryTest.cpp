#include "annotations/AnnotationModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Stroke = AnnotationModel::Stroke;
using Points = std::vector<juce::Point<float>>;

// The geometry runs in float; results carry a few float roundings of a logarithm and a power.
constexpr double relativeTolerance = 2.0e-5;

void expectNear (double actual, double expected)
{
    EXPECT_NEAR (actual, expected, std::abs (expected) * relativeTolerance + 1.0e-4);
}

// The frequency and level of a point of the normalised plane, in double, straight from the formulas.
double frequencyAt (double x)
{
    return 17.0 * std::pow (1411.7646, x);
}

double decibelsAt (double y)
{
    return 145.0 * y - 125.0;
}

Stroke strokeThrough (const Points& points, int pointScale, std::vector<float> caps = {})
{
    Stroke stroke;
    stroke.rawPoints = points;
    stroke.rawCaps = std::move (caps);
    stroke.pointScale = pointScale;
    return stroke;
}

Points spread (int count)
{
    Points points;
    for (int i = 0; i < count; ++i)
        points.push_back ({ (float) frequencyAt ((i + 0.5) / count), (float) decibelsAt (0.2 + 0.6 * (i % 3) / 2.0) });
    return points;
}

TEST (NormalPlane, MapsTheAnalyserRangeOntoZeroToOne)
{
    EXPECT_FLOAT_EQ (AnnotationModel::frequencyToNormal (17.0f), 0.0f);
    EXPECT_NEAR (AnnotationModel::frequencyToNormal (24000.0f), 1.0f, 1.0e-6);
    EXPECT_FLOAT_EQ (AnnotationModel::frequencyToNormal (5.0f), 0.0f);
    EXPECT_NEAR (AnnotationModel::frequencyToNormal (96000.0f), 1.0f, 1.0e-6);
    expectNear (AnnotationModel::frequencyToNormal (1000.0f), std::log (1000.0 / 17.0) / std::log (1411.7646));
    expectNear (AnnotationModel::normalToFrequency (0.5f), frequencyAt (0.5));
    EXPECT_FLOAT_EQ (AnnotationModel::decibelsToNormal (-125.0f), 0.0f);
    EXPECT_FLOAT_EQ (AnnotationModel::decibelsToNormal (20.0f), 1.0f);
    EXPECT_FLOAT_EQ (AnnotationModel::normalToDecibels (0.5f), -52.5f);
}

TEST (NormalPlane, BandsSpanTwentyHertzToTwentyKilohertz)
{
    expectNear (AnnotationModel::frequencyToBand (100.0f, 31), std::log (5.0) / std::log (1000.0) * 31.0);
    EXPECT_FLOAT_EQ (AnnotationModel::frequencyToBand (10.0f, 31), 0.0f);
    EXPECT_NEAR (AnnotationModel::frequencyToBand (30000.0f, 31), 31.0f, 1.0e-4);
    expectNear (AnnotationModel::bandCentreFrequency (7, 31), 20.0 * std::pow (1000.0, 7.5 / 31.0));
    expectNear (AnnotationModel::bandCentreFrequency (7, 31), 106.374);
    expectNear (AnnotationModel::bandCentreFrequency (17, 31), 987.594);
}

TEST (PointScale, TableRowsClampToZeroToNine)
{
    struct Case
    {
        int pointScale;
        float factor;
        const char* label;
    };
    const Case cases[] = {
        { -3, 0.0625f, "1/16" }, { 0, 0.0625f, "1/16" }, { 3, 0.5f, "1/2" },           { 4, 1.0f, "\xe2\x89\xa1" },
        { 5, 2.0f, "2" },        { 8, 16.0f, "16" },     { 9, -1.0f, "\xe2\x88\x9e" }, { 12, -1.0f, "\xe2\x88\x9e" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pointScale);
        EXPECT_EQ (Stroke::pointScaleFactor (c.pointScale), c.factor);
        EXPECT_EQ (Stroke::pointScaleLabel (c.pointScale), juce::String::fromUTF8 (c.label));
    }
}

TEST (Recompute, CountsFollowThePointScale)
{
    struct Case
    {
        int rawCount, pointScale, displayCount;
    };
    const Case cases[] = {
        { 40, 0, 3 }, // 2.5 rounds half away from zero
        { 20, 0, 2 }, // 1.25 rounds to 1, raised to the minimum of two
        { 10, 5, 20 },
        { 10, 3, 5 },
        { 7, 4, 7 },
        { 3, 8, 48 },
        { 2, 1, 2 },
        // Every stroke of up to 4,096 raw points keeps its full count at every row; longer ones are bounded.
        { 600, 8, 9600 },
        { 4096, 8, 65536 },
        { 4096, 6, 16384 },
        { 4096, 0, 256 },
        { 5000, 8, 65536 },
        { 70000, 8, 70000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rawCount) + " at row " + juce::String (c.pointScale));
        auto stroke = strokeThrough (spread (c.rawCount), c.pointScale);
        stroke.recompute (0);
        ASSERT_EQ ((int) stroke.displayPoints.size(), c.displayCount);
        EXPECT_EQ (stroke.displayCaps.size(), stroke.displayPoints.size());
        EXPECT_EQ (stroke.displayPoints.front(), stroke.rawPoints.front());
        EXPECT_EQ (stroke.displayPoints.back(), stroke.rawPoints.back());
    }
}

TEST (Recompute, FactorOneCopiesTheRawPointsAndFillsMissingCaps)
{
    auto stroke = strokeThrough ({ { 100.0f, -20.0f }, { 200.0f, -30.0f }, { 400.0f, -40.0f } }, 4, { -5.0f });
    stroke.recompute (31);
    EXPECT_EQ (stroke.displayPoints, stroke.rawPoints);
    EXPECT_EQ (stroke.displayCaps, std::vector<float> ({ -5.0f, -30.0f, -40.0f }));
    EXPECT_EQ (stroke.rawCaps, std::vector<float> ({ -5.0f }));
}

// Raw points at normalised (0, 0), (0.3, 0.4) and (0.6, 0): two segments of length 0.5. Six points at
// row 5 sit at arc lengths 0, 0.2, 0.4, 0.6, 0.8 and 1; caps run 0, 10, 20 dB along the raw points.
TEST (Recompute, ArcLengthResamplingMatchesTheFormulas)
{
    auto stroke = strokeThrough ({ { (float) frequencyAt (0.0), (float) decibelsAt (0.0) },
                                   { (float) frequencyAt (0.3), (float) decibelsAt (0.4) },
                                   { (float) frequencyAt (0.6), (float) decibelsAt (0.0) } },
                                 5, { 0.0f, 10.0f, 20.0f });
    // Three raw points at factor 2 give six display points.
    stroke.recompute (0);
    ASSERT_EQ (stroke.displayPoints.size(), 6u);
    const double x[] = { 0.0, 0.12, 0.24, 0.36, 0.48, 0.6 };
    const double y[] = { 0.0, 0.16, 0.32, 0.32, 0.16, 0.0 };
    const double cap[] = { 0.0, 4.0, 8.0, 12.0, 16.0, 20.0 };
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        expectNear (stroke.displayPoints[i].x, frequencyAt (x[i]));
        expectNear (stroke.displayPoints[i].y, decibelsAt (y[i]));
        expectNear (stroke.displayCaps[i], cap[i]);
    }
    EXPECT_EQ (stroke.displayPoints.front(), stroke.rawPoints.front());
    EXPECT_EQ (stroke.displayPoints.back(), stroke.rawPoints.back());
}

TEST (Recompute, AStrokeOfNoLengthKeepsItsRawPoints)
{
    for (int row = 0; row <= 9; ++row)
    {
        SCOPED_TRACE (row);
        auto stroke = strokeThrough (Points (5, { 440.0f, -30.0f }), row, { -10.0f, -11.0f });
        stroke.displayPoints = { { 1.0f, 2.0f }, { 3.0f, 4.0f } };
        stroke.recompute (row == 9 ? 0 : 31);
        if (row == 9)
        {
            EXPECT_EQ (stroke.displayPoints, Points ({ { 1.0f, 2.0f }, { 3.0f, 4.0f } }));
            continue;
        }
        EXPECT_EQ (stroke.displayPoints, stroke.rawPoints);
        EXPECT_EQ (stroke.displayCaps, std::vector<float> ({ -10.0f, -11.0f, -30.0f, -30.0f, -30.0f }));
    }
}

TEST (Recompute, FewerThanTwoRawPointsChangeNothing)
{
    auto stroke = strokeThrough ({ { 100.0f, -20.0f } }, 0);
    stroke.displayPoints = { { 1.0f, 2.0f }, { 3.0f, 4.0f } };
    stroke.recompute (31);
    EXPECT_EQ (stroke.displayPoints, Points ({ { 1.0f, 2.0f }, { 3.0f, 4.0f } }));
}

// A straight line in the normalised plane from (100 Hz, -60 dB) to (1 kHz, -20 dB), caps 0 to 10 dB:
// at a band centre c the level is -60 + 40 t and the cap 10 t, with t = log10 (c / 100).
TEST (Recompute, BandLockedStrokesSampleTheBandCentres)
{
    for (const bool upward : { true, false })
    {
        SCOPED_TRACE (upward ? "drawn left to right" : "drawn right to left");
        Points raw { { 100.0f, -60.0f }, { 1000.0f, -20.0f } };
        std::vector<float> caps { 0.0f, 10.0f };
        if (!upward)
        {
            std::reverse (raw.begin(), raw.end());
            std::reverse (caps.begin(), caps.end());
        }
        auto stroke = strokeThrough (raw, 9, caps);
        stroke.recompute (31);
        ASSERT_EQ (stroke.displayPoints.size(), 13u);
        EXPECT_EQ (stroke.displayPoints.front(), raw.front());
        EXPECT_EQ (stroke.displayPoints.back(), raw.back());
        for (int i = 1; i <= 11; ++i)
        {
            SCOPED_TRACE (i);
            const auto band = upward ? 6 + i : 18 - i;
            const auto centre = 20.0 * std::pow (1000.0, (band + 0.5) / 31.0);
            const auto t = std::log10 (centre / 100.0);
            const auto& point = stroke.displayPoints[(size_t) i];
            expectNear (point.x, centre);
            expectNear (point.y, -60.0 + 40.0 * t);
            expectNear (stroke.displayCaps[(size_t) i], 10.0 * t);
        }
        expectNear (stroke.displayPoints[1].x, upward ? 106.374 : 987.594);

        // A band count of zero leaves a band-locked stroke as it was.
        const auto before = stroke.displayPoints;
        stroke.recompute (0);
        EXPECT_EQ (stroke.displayPoints, before);
    }
}

TEST (Recompute, BandsOnlyOutsideTheStrokeFallBackToTheRawPoints)
{
    // 100..101 Hz holds no centre of three bands, and no segment reaches one.
    auto stroke = strokeThrough ({ { 100.0f, -60.0f }, { 101.0f, -20.0f } }, 9);
    stroke.recompute (3);
    EXPECT_EQ (stroke.displayPoints, stroke.rawPoints);
    EXPECT_EQ (stroke.displayCaps, std::vector<float> ({ -60.0f, -20.0f }));
}

TEST (Interpolation, FindsTheFirstSegmentThatHoldsX)
{
    const std::vector<Stroke::NormalPoint> points {
        { 0.1f, 0.2f, -10.0f }, { 0.3f, 0.6f, -20.0f }, { 0.3f, 0.9f, -30.0f }, { 0.5f, 0.1f, -40.0f }
    };
    auto sample = Stroke::interpolateAt (points, 0.2f);
    ASSERT_TRUE (sample.found);
    EXPECT_NEAR (sample.y, 0.4f, 1.0e-6);
    EXPECT_NEAR (sample.cap, -15.0f, 1.0e-5);
    // Exactly at 0.3 the first segment holds it, at its end.
    sample = Stroke::interpolateAt (points, 0.3f);
    EXPECT_NEAR (sample.y, 0.6f, 1.0e-6);
    sample = Stroke::interpolateAt (points, 0.4f);
    EXPECT_NEAR (sample.y, 0.5f, 1.0e-5);
    EXPECT_FALSE (Stroke::interpolateAt (points, 0.6f).found);
    EXPECT_FALSE (Stroke::interpolateAt (points, 0.05f).found);
    // A vertical segment gives its first point.
    sample = Stroke::interpolateAt ({ { 0.3f, 0.6f, 1.0f }, { 0.3f, 0.9f, 2.0f } }, 0.3f);
    EXPECT_EQ (sample.y, 0.6f);
    EXPECT_EQ (sample.cap, 1.0f);
}

TEST (Simplify, KeepsOnlyPointsBeyondTheTolerance)
{
    struct Case
    {
        const char* name;
        Points points;
        float tolerance;
        Points kept;
    };
    const Case cases[] = {
        { "collinear", { { 0, 0 }, { 5, 0 }, { 10, 0 } }, 2.0f, { { 0, 0 }, { 10, 0 } } },
        { "exactly 2 px from the chord", { { 0, 0 }, { 5, 2 }, { 10, 0 } }, 2.0f, { { 0, 0 }, { 10, 0 } } },
        { "2.01 px from the chord",
          { { 0, 0 }, { 5, 2.01f }, { 10, 0 } },
          2.0f,
          { { 0, 0 }, { 5, 2.01f }, { 10, 0 } } },
        { "two points", { { 0, 0 }, { 5, 9 } }, 2.0f, { { 0, 0 }, { 5, 9 } } },
        { "one point", { { 3, 4 } }, 2.0f, { { 3, 4 } } },
        // (1, 5) is 5 px off the chord; then (2, 0) is 10 / sqrt (34) = 1.71 px off (1, 5)..(4, 0) and
        // (3, 0) only 0.86; (3, 0) lies on (2, 0)..(4, 0).
        { "nested",
          { { 0, 0 }, { 1, 5 }, { 2, 0 }, { 3, 0 }, { 4, 0 } },
          1.0f,
          { { 0, 0 }, { 1, 5 }, { 2, 0 }, { 4, 0 } } },
        // Beyond the chord's end the distance is to that end (6 px), not to the line (0 px).
        { "beyond the end", { { 0, 0 }, { 10, 0 }, { 4, 0 } }, 2.0f, { { 0, 0 }, { 10, 0 }, { 4, 0 } } },
        // (1, 3) and (3, 3) are both 3 px off the chord; taking the first leaves (3, 3) 1.41 px off
        // (1, 3)..(4, 0), taking the second would leave (1, 3) as close to (0, 0)..(3, 3).
        { "equal maxima keep the first",
          { { 0, 0 }, { 1, 3 }, { 3, 3 }, { 4, 0 } },
          2.0f,
          { { 0, 0 }, { 1, 3 }, { 4, 0 } } },
        { "closed loop", { { 0, 0 }, { 4, 3 }, { 0, 0 } }, 2.0f, { { 0, 0 }, { 4, 3 }, { 0, 0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (simplifyPolyline (c.points, c.tolerance), c.kept);
    }
}

TEST (Simplify, ANegativeToleranceKeepsEveryPoint)
{
    const Points points { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } };
    EXPECT_EQ (simplifyPolyline (points, -1.0f), points);
}
} // namespace
