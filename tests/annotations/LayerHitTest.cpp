#include "tests/annotations/LayerFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace annotation_testing;

struct SnapshotCase
{
    const char* name;
    std::vector<float> fft;
    double sampleRate;
    int fftSize;
    int bandCount;
    std::vector<float> bands, floors;
    juce::Point<float> point;
    bool hit;
};

// Snapshots as a file may hold them: every array read only within its size, every count checked.
TEST_F (LayerFixture, SnapshotHitTestsReadOnlyWithinTheirArrays)
{
    const SnapshotCase cases[] = {
        // One bin covers the whole spectrum at a tiny FFT size: its one level, without a neighbour to blend.
        { "one bin", { -40.0f }, 48000.0, 2, 0, {}, {}, at (1000.0f, -40.0f), true },
        { "one bin, away", { -40.0f }, 48000.0, 2, 0, {}, {}, at (1000.0f, -60.0f), false },
        // 65536 bins at 48 kHz: a column at 10 kHz spans many bins and takes their maximum.
        { "many bins", std::vector<float> (65536, -30.0f), 48000.0, 131072, 0, {}, {}, at (10000.0f, -30.0f), true },
        // A column beyond the last bin has no level above silence.
        { "beyond the bins",
          std::vector<float> (100, -30.0f),
          48000.0,
          32768,
          0,
          {},
          {},
          at (15000.0f, -30.0f),
          false },
        { "sample rate zero", { -40.0f, -40.0f }, 0.0, 1024, 0, {}, {}, at (1000.0f, -40.0f), false },
        { "sample rate negative", { -40.0f, -40.0f }, -48000.0, 1024, 0, {}, {}, at (1000.0f, -40.0f), false },
        { "FFT size zero", { -40.0f, -40.0f }, 48000.0, 0, 0, {}, {}, at (1000.0f, -40.0f), false },
        // 31 bands but three levels: the bands the levels cover can be hit, the others have no level.
        { "more bands than levels, covered",
          {},
          44100.0,
          32768,
          31,
          { -50.0f, -50.0f, -50.0f },
          {},
          at (22.0f, -50.0f),
          true },
        { "more bands than levels, beyond",
          {},
          44100.0,
          32768,
          31,
          { -50.0f, -50.0f, -50.0f },
          {},
          at (1000.0f, -50.0f),
          false },
        // With a floor per band, the span from the level down to the floor counts.
        { "level to floor", {}, 44100.0, 32768, 1, { -30.0f }, { -70.0f }, at (1000.0f, -60.0f), true },
        { "below the floor", {}, 44100.0, 32768, 1, { -30.0f }, { -70.0f }, at (1000.0f, -75.0f), false },
        // Fewer floors than bands: only the level line.
        { "floors missing", {}, 44100.0, 32768, 2, { -30.0f, -30.0f }, { -70.0f }, at (1000.0f, -60.0f), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        model.snapshots.clear();
        auto snapshot = std::make_unique<AnnotationModel::Snapshot>();
        snapshot->fftMagnitudes = c.fft;
        snapshot->sampleRate = c.sampleRate;
        snapshot->fftSize = c.fftSize;
        snapshot->bandCount = c.bandCount;
        snapshot->bandMagnitudes = c.bands;
        snapshot->bandDrMin = c.floors;
        auto& added = model.addSnapshot (std::move (snapshot));
        EXPECT_EQ (layer.snapshotAt (c.point), c.hit ? &added : nullptr);
    }
}

TEST_F (LayerFixture, SnapshotsAreHitOnlyWhileShown)
{
    auto snapshot = std::make_unique<AnnotationModel::Snapshot>();
    snapshot->bandCount = 1;
    snapshot->bandMagnitudes = { -50.0f };
    auto& s = model.addSnapshot (std::move (snapshot));
    const auto point = at (1000.0f, -50.0f);
    ASSERT_EQ (layer.snapshotAt (point), &s);
    s.rtaLayerVisible = false;
    EXPECT_EQ (layer.snapshotAt (point), nullptr);
    s.rtaLayerVisible = true;
    s.visible = false;
    EXPECT_EQ (layer.snapshotAt (point), nullptr);
    s.visible = true;
    model.snapshotsVisible = false;
    EXPECT_EQ (layer.snapshotAt (point), nullptr);
}

TEST_F (LayerFixture, BandsEdgesAndModificationsByDistance)
{
    auto& level = addBand (model, true, -40.0f, -20.0f); // y 200 and 100
    auto& single = addBand (model, false, 1000.0f, 1000.0f);
    auto& freq = addBand (model, false, 100.0f, 200.0f);

    struct Case
    {
        juce::Point<float> point;
        AnnotationModel::Band* band;
    };
    const Case bands[] = {
        { { 10.0f, 150.0f }, &level }, // inside the strip
        { { 10.0f, 95.0f }, &level }, // 5 px above it
        { { 10.0f, 93.0f }, nullptr }, // 7 px above
        { { xOf (1000.0f) + 5.0f, 400.0f }, &single },
        { { xOf (1000.0f) + 6.5f, 400.0f }, nullptr },
        { { xOf (150.0f), 400.0f }, &freq },
        { { xOf (150.0f), 150.0f }, &level }, // inside both: a tie keeps the earlier band
    };
    for (const auto& c : bands)
    {
        SCOPED_TRACE (c.point.toString());
        EXPECT_EQ (layer.bandAt (c.point), c.band);
    }

    EXPECT_EQ (layer.bandEdgeAt ({ 0.0f, 195.0f }, &level), 1);
    EXPECT_EQ (layer.bandEdgeAt ({ 0.0f, 105.0f }, &level), 2);
    EXPECT_EQ (layer.bandEdgeAt ({ 0.0f, 150.0f }, &level), 0);
    EXPECT_EQ (layer.bandEdgeAt ({ 0.0f, 150.0f }, nullptr), 0);
    EXPECT_EQ (layer.bandEdgeAt ({ xOf (1000.0f), 0.0f }, &single), 1) << "one value: its first edge";

    // A 3 dB lift of the level band's lower edge: the near line at -37 dB, the far one at -23 dB.
    auto modification = std::make_unique<AnnotationModel::Modification>();
    modification->bandId = level.id;
    modification->delta = 3.0f;
    auto& lift = model.addModification (std::move (modification));
    int edge = -1;
    EXPECT_EQ (layer.modificationAt ({ 0.0f, yOf (-37.0f) + 7.0f }, edge), &lift);
    EXPECT_EQ (edge, 1);
    EXPECT_EQ (layer.modificationAt ({ 0.0f, yOf (-23.0f) - 7.0f }, edge), &lift);
    EXPECT_EQ (edge, 2);
    EXPECT_EQ (layer.modificationAt ({ 0.0f, yOf (-30.0f) }, edge), nullptr);
    EXPECT_EQ (edge, 0);

    // A frequency handle pulled below 17 Hz stays at 17 Hz.
    auto low = std::make_unique<AnnotationModel::Modification>();
    low->bandId = freq.id;
    low->delta = -95.0f;
    auto& pulled = model.addModification (std::move (low));
    EXPECT_EQ (layer.modificationAt ({ xOf (17.0f), 0.0f }, edge), &pulled);
    EXPECT_EQ (edge, 1);
}

TEST_F (LayerFixture, StrokesAreHitNearTheirSegmentsOnly)
{
    auto& s = addStroke (model, { { 100.0f, -50.0f }, { 1000.0f, -50.0f } });
    addStroke (model, { { 5000.0f, -50.0f } }); // one point: never hit
    EXPECT_EQ (layer.strokeAt (at (300.0f, -50.0f) + juce::Point<float> (0.0f, 5.5f)), &s);
    EXPECT_EQ (layer.strokeAt (at (300.0f, -50.0f) + juce::Point<float> (0.0f, 6.5f)), nullptr);
    EXPECT_EQ (layer.strokeAt (at (1000.0f, -50.0f) + juce::Point<float> (5.0f, 0.0f)), &s) << "past an end";
    EXPECT_EQ (layer.strokeAt (at (5000.0f, -50.0f)), nullptr);
    // A frequency of 0 Hz from a file lies far off the left edge, not at a NaN that hits nothing or everything.
    s.displayPoints[0].x = 0.0f;
    EXPECT_EQ (layer.strokeAt (at (300.0f, -50.0f)), &s);
    EXPECT_EQ (layer.strokeAt (at (300.0f, -20.0f)), nullptr);
}

TEST_F (LayerFixture, ModificationTextsNameTheNearEdgeAndItsMirror)
{
    auto& level = addBand (model, true, -30.0f, -18.0f);
    layer.addModificationAt (level, at (1000.0f, -26.75f));
    auto& single = addBand (model, false, 1000.0f, 1000.0f);
    layer.addModificationAt (single, at (800.0f, 0.0f));
    ASSERT_EQ (model.modifications.size(), 2);
    const auto& a = *model.modifications[0];
    EXPECT_TRUE (a.nearIsValue1);
    EXPECT_NEAR (a.delta, 3.25f, 1e-3f);
    EXPECT_EQ (a.nearText, "+3.25dB");
    EXPECT_EQ (a.farText, "-3.25dB");
    EXPECT_EQ (a.bandId, level.id);
    const auto& b = *model.modifications[1];
    EXPECT_TRUE (b.nearText.startsWith ("-200.")) << b.nearText;
    EXPECT_TRUE (b.nearText.endsWith ("Hz"));
    EXPECT_TRUE (b.farText.isEmpty()) << "a band of one value has no far edge";
    EXPECT_TRUE (model.history.isEmpty()) << "the host pushes the undo state of a modification";
}

TEST_F (LayerFixture, LiveCurvesHoldOneValuePerPoint)
{
    layer.analyserQuery = [] (float hz, float& level, float& weight, float& low, float& high) {
        if (hz > 5000.0f)
            return false;
        level = -30.0f;
        weight = 0.5f;
        low = -70.0f;
        high = -35.0f;
        return true;
    };
    std::vector<juce::Point<float>> points;
    for (int i = 0; i < 6; ++i)
        points.push_back ({ 100.0f * std::pow (2.0f, (float) i * 1.2f), -40.0f });
    auto& s = addStroke (model, points);
    s.displayCaps = { -50.0f, -50.0f }; // fewer caps than points: the rest are the points' own levels
    model.pushUndoState();

    layer.timerCallback();
    auto* curves = layer.findStrokeCurves (s.id);
    ASSERT_NE (curves, nullptr);
    ASSERT_EQ (curves->upper.size(), 6u);
    EXPECT_EQ (curves->upper[0], -35.0f);
    EXPECT_EQ (curves->lower[0], -70.0f);
    EXPECT_EQ (curves->edge[0], (-30.0f - -50.0f) * 0.5f + -40.0f);
    EXPECT_EQ (curves->edge[3], (-30.0f - -40.0f) * 0.5f + -40.0f);
    EXPECT_EQ (curves->upper[5], -40.0f) << "no data above 5 kHz: the point's own level";

    // The same stroke restored with fewer points: the curves shrink with it.
    const auto id = s.id;
    s.displayPoints.resize (3);
    s.rawPoints.resize (3);
    model.pushUndoState();
    s.displayPoints.push_back ({ 9000.0f, -10.0f });
    ASSERT_TRUE (model.undo());
    layer.timerCallback();
    curves = layer.findStrokeCurves (id);
    ASSERT_NE (curves, nullptr);
    EXPECT_EQ (curves->upper.size(), 3u);
    EXPECT_EQ (curves->lower.size(), 3u);
    EXPECT_EQ (curves->edge.size(), 3u);
    auto& restored = *model.strokes[0];
    layer.freezeStrokeCurves (restored);
    EXPECT_EQ (restored.frozenDrUpper.size(), restored.displayPoints.size());
    EXPECT_EQ (restored.frozenLevelEdge, curves->edge);

    model.removeStroke (id);
    layer.timerCallback();
    EXPECT_EQ (layer.findStrokeCurves (id), nullptr);
    layer.analyserQuery = nullptr;
    addStroke (model, points);
    layer.timerCallback();
    EXPECT_TRUE (layer.getStrokeCurves().empty());
}

TEST_F (LayerFixture, BandLockedStrokesFollowEachNewBandCountOnce)
{
    int bands = 31;
    layer.rtaBandCount = [&bands] { return bands; };
    auto locked = std::make_unique<AnnotationModel::Stroke>();
    locked->rawPoints = locked->displayPoints = { { 100.0f, -40.0f }, { 1000.0f, -20.0f } };
    locked->pointScale = 9;
    auto& s = model.addStroke (std::move (locked));
    EXPECT_EQ (s.displayPoints.size(), 13u) << "the raw ends and the 11 band centres between them";

    s.displayPoints.resize (2);
    model.notifyListeners();
    EXPECT_EQ (s.displayPoints.size(), 2u) << "the same band count is not followed again";
    bands = 10;
    layer.timerCallback();
    EXPECT_GT (s.displayPoints.size(), 2u);
    bands = 0;
    const auto before = s.displayPoints;
    layer.timerCallback();
    EXPECT_EQ (s.displayPoints, before);
}

// A load, an undo or a redo brings strokes rebuilt for another band count: they follow the analyser's at
// the next tick, even when its count has not changed since.
TEST_F (LayerFixture, BandLockedStrokesFollowTheAnalyserAfterALoad)
{
    int bands = 31;
    layer.rtaBandCount = [&bands] { return bands; };
    layer.timerCallback();

    AnnotationModel saved;
    auto& s = *saved.strokes.add (std::make_unique<AnnotationModel::Stroke>());
    s.rawPoints = { { 100.0f, -40.0f }, { 1000.0f, -20.0f } };
    s.pointScale = 9;
    s.recompute (10);
    ASSERT_EQ (s.displayPoints.size(), 6u);

    model.restoreFromXml (*saved.createXml());
    layer.timerCallback();
    ASSERT_EQ (model.strokes.size(), 1);
    EXPECT_EQ (model.strokes[0]->displayPoints.size(), 13u);

    model.pushUndoState();
    model.strokes[0]->recompute (10);
    ASSERT_TRUE (model.undo());
    ASSERT_TRUE (model.redo());
    layer.timerCallback();
    EXPECT_EQ (model.strokes[0]->displayPoints.size(), 13u) << "after a redo of a state at 10 bands";
}
} // namespace
