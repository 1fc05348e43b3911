#include "tests/annotations/demo/DemoModel.h"

#include "tests/annotations/demo/StandInAnalyser.h"

#include <cmath>

namespace annotation_demo
{
namespace
{
void addMeasurement (AnnotationModel& model, float hz, const juce::String& note)
{
    auto measurement = std::make_unique<AnnotationModel::Measurement>();
    measurement->freq = hz;
    measurement->note = note;
    measurement->colour = model.nextColour();
    model.addMeasurement (std::move (measurement));
}

// A drawing from lo to hi Hz that follows the stand-in level, offset by some dB.
AnnotationModel::Stroke makeStroke (AnnotationModel& model, float lo, float hi, float offset, int points)
{
    AnnotationModel::Stroke stroke;
    for (int i = 0; i < points; ++i)
    {
        // Spaces the points evenly in pitch, from exactly lo to exactly hi. With 150 to 400 Hz and
        // 8 points each step multiplies by about 1.15, so the second point is near 173 Hz. There
        // must be at least 2 points, or this divides by zero.
        const auto hz = lo * std::pow (hi / lo, (float) i / (float) (points - 1));
        stroke.rawPoints.push_back ({ hz, standInLevel (hz) + offset + 2.5f * std::sin ((float) i * 0.9f) });
        // One cap for each raw point, at the same index. It holds the level itself, without the
        // offset or the wobble of up to 2.5 dB.
        stroke.rawCaps.push_back (standInLevel (hz));
    }
    stroke.displayPoints = stroke.rawPoints;
    stroke.displayCaps = stroke.rawCaps;
    // Moves the colour cycle on even when the caller then sets a colour of its own, as for the
    // reference curve.
    stroke.colour = model.nextColour();
    return stroke;
}
} // namespace

void fillDemoModel (AnnotationModel& model)
{
    model.nextColour(); // the cycle's red goes to the drawings
    addMeasurement (model, 80.0f, "Kick fundamental");
    addMeasurement (model, 2800.0f, {});
    addMeasurement (model, 7600.0f, "Sibilance: check the de-esser on the lead vocal before the bridge");

    auto level = std::make_unique<AnnotationModel::Band>();
    // With this set, value1 and value2 are in dB. The next band leaves it alone and gives them in
    // Hz.
    level->isLevel = true;
    level->value1 = -30.0f;
    level->value2 = -18.0f;
    level->note = "Target loudness window for the chorus";
    level->colour = juce::Colour (0xffffd93d);
    // The pointer is empty after the move, so the band is reached through the returned reference.
    // Its id is read only after another band has been added, so the reference must survive that
    // call.
    auto& levelBand = model.addBand (std::move (level));

    auto mud = std::make_unique<AnnotationModel::Band>();
    mud->value1 = 250.0f;
    mud->value2 = 500.0f;
    mud->note = "Mud";
    mud->colour = juce::Colour (0xffff8c42);
    model.addBand (std::move (mud));

    auto lift = std::make_unique<AnnotationModel::Modification>();
    lift->bandId = levelBand.id;
    lift->delta = 4.5f;
    // Both texts are written out by hand and do not follow delta, so change all three together.
    lift->nearText = "+4.50dB";
    lift->farText = "-4.50dB";
    model.addModification (std::move (lift));

    auto reference = std::make_unique<AnnotationModel::Stroke> (makeStroke (model, 60.0f, 900.0f, 8.0f, 24));
    reference->colour = juce::Colour (0xffff6b6b);
    reference->note = "Reference curve";
    model.addStroke (std::move (reference));

    auto locked = std::make_unique<AnnotationModel::Stroke> (makeStroke (model, 1200.0f, 14000.0f, -10.0f, 18));
    locked->pointScale = 9;
    locked->drawingMode = 2;
    // Called once the point scale and drawing mode are in place, with the same number of bands as
    // the painted bars.
    locked->recompute (StandInAnalyser::bands);
    model.addStroke (std::move (locked));

    auto done = std::make_unique<AnnotationModel::Stroke> (makeStroke (model, 150.0f, 400.0f, -22.0f, 8));
    done->completed = true;
    done->drawingMode = 4;
    done->note = "Dip fixed";
    model.addStroke (std::move (done));

    auto before = std::make_unique<AnnotationModel::Snapshot>();
    before->note = "Before EQ";
    before->sampleRate = 48000.0;
    before->fftSize = 8192;
    // One value per bin, each 48000 / 8192 = 5.86 Hz wide. Bin 0 borrows the frequency of bin 1,
    // so the level is not asked for at 0 Hz.
    for (int bin = 0; bin < before->fftSize / 2; ++bin)
        before->fftMagnitudes.push_back (
            standInLevel ((float) ((double) juce::jmax (1, bin) * before->sampleRate / before->fftSize)) - 9.0f);
    before->bandCount = StandInAnalyser::bands;
    // Both arrays get one entry per band, in band order, 12 dB under the live values.
    for (int i = 0; i < before->bandCount; ++i)
    {
        const auto hz = AnnotationModel::bandCentreFrequency (i, before->bandCount);
        before->bandMagnitudes.push_back (standInLevel (hz) - 12.0f);
        before->bandDrMin.push_back (standInRangeLow (hz) - 12.0f);
    }
    auto frozen = makeStroke (model, 3000.0f, 12000.0f, -26.0f, 10);
    frozen.completed = true;
    frozen.note = "Air shelf";
    // The three edges need one entry per display point. A point at -50 dB gets -45, -57 and -48.
    for (const auto& point : frozen.displayPoints)
    {
        frozen.frozenDrUpper.push_back (point.y + 5.0f);
        frozen.frozenDrLower.push_back (point.y - 7.0f);
        frozen.frozenLevelEdge.push_back (point.y + 2.0f);
    }
    // Stores a copy, so the edges have to be filled in before this.
    before->frozenStrokes.push_back (frozen);
    before->meters.push_back ({ 100.0f, -31.6f, -44.0f, -28.0f, {}, juce::Colour (0xff6bcb77), true });
    before->meters.push_back ({ 5000.0f, -48.2f, -60.0f, -45.0f, "Hi-hat", juce::Colour (0xffa78bfa), false });
    model.addSnapshot (std::move (before));

    // A hidden snapshot with FFT magnitudes alone: no bands, drawings or meters. Its 2048 bins are
    // 11.72 Hz wide and lie 24 dB under the live level.
    auto side = std::make_unique<AnnotationModel::Snapshot>();
    side->source = 3;
    side->opacity = 3;
    side->visible = false;
    side->sampleRate = 48000.0;
    side->fftSize = 4096;
    for (int bin = 0; bin < side->fftSize / 2; ++bin)
        side->fftMagnitudes.push_back (
            standInLevel ((float) ((double) juce::jmax (1, bin) * side->sampleRate / side->fftSize)) - 24.0f);
    model.addSnapshot (std::move (side));
}
} // namespace annotation_demo
