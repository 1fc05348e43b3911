/*
 * Turns mouse and key input into edits of the shared annotation model and keeps the layer's own
 * state in step with it. Press, drag and release collect pixels, which finishStroke simplifies and
 * maps to frequency and level; a press with the measure tool goes through addMeasurementAt. Both
 * push an undo state before adding the record. Model changes come back through annotationsChanged,
 * which checks the selection, rebuilds band-locked strokes and starts or stops the timer whose
 * ticks refresh the live curves. The selection is held as ids, not pointers, because undo and redo
 * replace the record objects.
 */
#include "annotations/AnnotationLayer.h"

namespace
{
constexpr float minimumStrokeStep = 2.0f; // px between kept pointer positions while drawing
constexpr float simplifyTolerance = 2.0f; // px

template <typename Record> bool holds (const juce::OwnedArray<Record>& list, const juce::Uuid& id)
{
    for (auto* record : list)
        if (record->id == id)
            return true;
    return false;
}

const AnnotationModel::Stroke* findStroke (const AnnotationModel& model, const juce::Uuid& id)
{
    for (auto* stroke : model.strokes)
        if (stroke->id == id)
            return stroke;
    return nullptr;
}

// A scale factor of 0 or less marks a stroke that follows the band count; rescaleStrokes rebuilds
// these strokes and leaves the others alone.
bool isBandLocked (const AnnotationModel::Stroke& stroke)
{
    return AnnotationModel::Stroke::pointScaleFactor (stroke.pointScale) <= 0.0f;
}
} // namespace

AnnotationLayer::AnnotationLayer (AnnotationModel& m, ViewportRange& r)
    : model (m)
    , range (r)
{
    model.listeners.add (this);
    range.listeners.add (this);
    Theme::addListener (this);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    // Without keyboard focus the undo and redo keys would not reach keyPressed.
    setWantsKeyboardFocus (true);
}

AnnotationLayer::~AnnotationLayer()
{
    // The timer stops first and every registration made in the constructor is taken back, since
    // the model, the range and the theme would otherwise go on calling a destroyed listener.
    stopTimer();
    Theme::removeListener (this);
    range.listeners.remove (this);
    model.listeners.remove (this);
}

// Built anew on each call from the current range and component size, so a zoom or resize leaves no
// stale mapping behind. Pixels kept across events, such as strokePixels, are converted only when
// the stroke is finished.
PlotMapping AnnotationLayer::mapping() const
{
    return PlotMapping::of (range, (float) getWidth(), (float) getHeight());
}

void AnnotationLayer::setTool (int newTool)
{
    if (newTool == tool)
        return;
    tool = newTool;
    clearSelection();
    drawing = false;
    strokePixels.clear();
    pressed = false;
    hovering = false;
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    updateTimer();
    repaint();
}

// A default juce::Uuid is a fresh random id; "nothing selected" is the null one.
void AnnotationLayer::selectMeasurement (const Measurement& measurement)
{
    const auto none = juce::Uuid::null();
    setSelection (none, none, none, measurement.id);
}

void AnnotationLayer::selectStroke (const Stroke& stroke)
{
    const auto none = juce::Uuid::null();
    setSelection (none, stroke.id, none, none);
}

void AnnotationLayer::selectBand (const Band& band)
{
    const auto none = juce::Uuid::null();
    setSelection (band.id, none, none, none);
}

void AnnotationLayer::selectSnapshot (const Snapshot& snapshot)
{
    const auto none = juce::Uuid::null();
    setSelection (none, none, snapshot.id, none);
}

void AnnotationLayer::clearSelection()
{
    const auto none = juce::Uuid::null();
    setSelection (none, none, none, none);
}

// The one place where the selection changes. Setting the ids already held does nothing, so the
// hook fires on real changes only and callers may repeat a selection freely. The four ids are
// stored before the hook runs, so a host reading the getters from inside it sees the new
// selection.
void AnnotationLayer::setSelection (const juce::Uuid& band, const juce::Uuid& stroke, const juce::Uuid& snapshot,
                                    const juce::Uuid& measurement)
{
    if (band == selectedBand && stroke == selectedStroke && snapshot == selectedSnapshot &&
        measurement == selectedMeasurement)
        return;
    selectedBand = band;
    selectedStroke = stroke;
    selectedSnapshot = snapshot;
    selectedMeasurement = measurement;
    if (onSelectionChanged)
        onSelectionChanged();
    repaint();
}

bool AnnotationLayer::hasSelection() const
{
    return !selectedBand.isNull() || !selectedStroke.isNull() || !selectedSnapshot.isNull() ||
           !selectedMeasurement.isNull();
}

// Undo and redo put new objects in place of the old ones, so each id is looked up again: one that
// still has a record stays selected, one without becomes null. The result goes through
// setSelection, which tells the host only if something was lost.
void AnnotationLayer::validateSelection()
{
    const auto kept = [] (const juce::Uuid& id, bool exists) { return exists ? id : juce::Uuid::null(); };
    const auto band = kept (selectedBand, holds (model.bands, selectedBand));
    const auto stroke = kept (selectedStroke, holds (model.strokes, selectedStroke));
    const auto snapshot = kept (selectedSnapshot, holds (model.snapshots, selectedSnapshot));
    const auto measurement = kept (selectedMeasurement, holds (model.measurements, selectedMeasurement));
    setSelection (band, stroke, snapshot, measurement);
}

// The timer is needed while the measure tool's cursor is over the layer or any stroke is visible,
// because both show live analyser data. Call this after changing the tool, the hover state or the
// strokes. A running timer is left alone, since starting it again would restart its interval.
void AnnotationLayer::updateTimer()
{
    auto wanted = tool == measureTool && hovering;
    for (auto* stroke : model.strokes)
        wanted = wanted || stroke->visible;
    if (!wanted)
        stopTimer();
    else if (!isTimerRunning())
        startTimerHz (30);
}

void AnnotationLayer::timerCallback()
{
    // Rescaling comes first because it can change the number of display points, and the curves are
    // then sized to that number.
    rescaleStrokes();
    refreshStrokeCurves();
    repaint();
}

void AnnotationLayer::annotationsChanged()
{
    // The selection is checked before anything else so that the host and the next paint do not
    // work with the id of a removed record. Rescaling here, not just on the timer, gives restored
    // strokes the current band count before they are painted.
    validateSelection();
    rescaleStrokes();
    updateTimer();
    repaint();
}

void AnnotationLayer::rangeChanged()
{
    repaint();
}

void AnnotationLayer::themeChanged()
{
    repaint();
}

// Rebuilds the band-locked strokes when the band count or the model's replacement count has moved
// since the last run, and otherwise returns early, which makes it cheap enough for every tick. A
// count of 0 or less is not remembered, so the rebuild happens once a usable count arrives.
void AnnotationLayer::rescaleStrokes()
{
    if (!rtaBandCount)
        return;
    const auto bands = rtaBandCount();
    // Records replaced by a load, undo or redo were rebuilt for whatever count they were saved with.
    if (bands <= 0 || (bands == lastRtaBandCount && model.replacements == lastReplacements))
        return;
    lastRtaBandCount = bands;
    lastReplacements = model.replacements;

    auto changed = false;
    for (auto* stroke : model.strokes)
    {
        if (!isBandLocked (*stroke))
            continue;
        // A copy of the old points shows whether the rebuild changed anything, so that an
        // identical result causes no repaint.
        const auto before = stroke->displayPoints;
        stroke->recompute (bands);
        changed = changed || stroke->displayPoints != before;
    }
    if (changed)
        repaint();
}

AnnotationLayer::StrokeCurves* AnnotationLayer::findStrokeCurves (const juce::Uuid& strokeId)
{
    for (auto& curves : strokeCurves)
        if (curves.strokeId == strokeId)
            return &curves;
    return nullptr;
}

// Sized to the stroke's points, shrinking too: a stroke restored by undo or rescaled to fewer bands
// keeps one value per point, so the curves are painted and frozen with it. Same-sized vectors are left
// as they are, so a steady state allocates nothing.
AnnotationLayer::StrokeCurves& AnnotationLayer::strokeCurvesFor (const Stroke& stroke)
{
    auto* curves = findStrokeCurves (stroke.id);
    if (curves == nullptr)
    {
        // The push may move the vector's storage, so references to other entries do not survive
        // this call; refreshStrokeCurves holds one at a time.
        strokeCurves.push_back ({ stroke.id, {}, {}, {} });
        curves = &strokeCurves.back();
    }
    const auto count = stroke.displayPoints.size();
    for (auto* values : { &curves->upper, &curves->lower, &curves->edge })
    {
        const auto old = values->size();
        // Values added by the resize start at the stroke's own level, which reads as no deviation
        // until the analyser supplies data.
        values->resize (count);
        for (auto i = old; i < count; ++i)
            (*values)[i] = stroke.displayPoints[i].y;
    }
    return *curves;
}

void AnnotationLayer::refreshStrokeCurves()
{
    if (!analyserQuery)
    {
        strokeCurves.clear();
        return;
    }
    // Curves whose stroke is gone are dropped here. Those of a hidden stroke stay with their last
    // values, because the loop below merely skips it.
    std::erase_if (strokeCurves, [this] (const StrokeCurves& c) { return findStroke (model, c.strokeId) == nullptr; });

    for (auto* stroke : model.strokes)
    {
        if (!stroke->visible || stroke->displayPoints.size() < 2)
            continue;
        auto& curves = strokeCurvesFor (*stroke);
        for (size_t i = 0; i < stroke->displayPoints.size(); ++i)
        {
            const auto point = stroke->displayPoints[i];
            const auto d = point.y;
            float level = d, weight = 0.0f, low = d, high = d;
            if (!analyserQuery (point.x, level, weight, low, high))
            {
                curves.upper[i] = curves.lower[i] = curves.edge[i] = d;
                continue;
            }
            // The cap is the analyser level stored when the stroke was drawn; a point without one
            // uses its own level instead.
            const auto cap = i < stroke->displayCaps.size() ? stroke->displayCaps[i] : d;
            // The range is widened to include the stroke itself, so upper is never below the point
            // and lower never above it.
            curves.upper[i] = juce::jmax (high, d);
            curves.lower[i] = juce::jmin (low, d);
            // The edge moves from the stroke by the weighted change in level since drawing. With a
            // point at -40, a cap of -42, a level of -36 and a weight of 0.5, it lies at (-36 +
            // 42) * 0.5 - 40 = -37 dB.
            curves.edge[i] = (level - cap) * weight + d;
        }
    }
}

// A stroke without live curves, for example one that has not been visible during a tick yet, keeps
// the frozen curves it already has.
void AnnotationLayer::freezeStrokeCurves (Stroke& stroke)
{
    const auto* curves = findStrokeCurves (stroke.id);
    if (curves == nullptr || curves->upper.empty())
        return;
    stroke.frozenDrUpper = curves->upper;
    stroke.frozenDrLower = curves->lower;
    stroke.frozenLevelEdge = curves->edge;
}

void AnnotationLayer::mouseDown (const juce::MouseEvent& e)
{
    if (onMouseDown)
        onMouseDown (e);

    const auto position = e.position;
    if (e.mods.isRightButtonDown())
    {
        if (drawing)
        {
            // A right click during a stroke abandons it: the pixels are cleared without
            // finishStroke, so neither the model nor the undo history changes.
            endStroke();
            repaint();
        }
        return;
    }

    if (tool == editTool)
    {
        // The second press of a double click is left to mouseDoubleClick.
        if (e.getNumberOfClicks() > 1)
            return;
        if (auto* measurement = measurementAt (position.x))
            selectMeasurement (*measurement);
        else if (auto* stroke = strokeAt (position))
            selectStroke (*stroke);
        else
            clearSelection();
    }
    else if (tool == drawTool)
    {
        // The undo state is pushed when a stroke is made: a click that makes none must leave the redo
        // states alone.
        drawing = true;
        strokePixels = { position };
        cursor = position;
        pressed = hovering = true;
        repaint();
    }
    else
    {
        if (e.getNumberOfClicks() > 1)
            return;
        cursor = position;
        pressed = hovering = true;
        if (auto* measurement = addMeasurementAt (position))
            selectMeasurement (*measurement);
        repaint();
    }
}

void AnnotationLayer::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.position;
    if (tool == measureTool)
    {
        cursor = position;
        hovering = true;
        repaint();
    }
    else if (tool == drawTool && drawing)
    {
        // Positions closer than 2 px to the last kept one move the cursor only, which keeps the
        // polyline small during slow drags.
        if (!strokePixels.empty() && position.getDistanceFrom (strokePixels.back()) < minimumStrokeStep)
        {
            cursor = position;
        }
        else
        {
            strokePixels.push_back (position);
            cursor = position;
        }
        repaint();
    }
}

void AnnotationLayer::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    if (tool != drawTool || !drawing)
        return;
    // finishStroke reads strokePixels, so it has to run before endStroke clears them.
    finishStroke();
    endStroke();
    repaint();
}

void AnnotationLayer::endStroke()
{
    drawing = false;
    strokePixels.clear();
}

void AnnotationLayer::finishStroke()
{
    // A click without a drag leaves a single pixel, which makes no line and so no record.
    if (strokePixels.size() < 2)
        return;
    const auto map = mapping();
    auto stroke = std::make_unique<Stroke>();
    for (const auto& pixel : simplifyPolyline (strokePixels, simplifyTolerance))
        stroke->displayPoints.push_back ({ juce::jlimit (17.0f, 24000.0f, map.frequencyAt (pixel.x)),
                                           juce::jlimit (-148.0f, 20.0f, map.levelAt (pixel.y)) });
    stroke->rawPoints = stroke->displayPoints;
    stroke->colour = model.nextColour();
    // The record is finished before it is added: the model's listeners are told once, of a whole stroke.
    stroke->drawingMode = newStrokeDrawingMode;
    for (const auto& point : stroke->displayPoints)
    {
        float level = point.y, weight = 0.0f, low = 0.0f, high = 0.0f;
        // The caps record the analyser's level at the time of drawing, the reference against which
        // refreshStrokeCurves later measures movement. Without data the point's own level stands
        // in.
        const auto found = analyserQuery && analyserQuery (point.x, level, weight, low, high);
        stroke->displayCaps.push_back (found ? level : point.y);
    }
    stroke->rawCaps = stroke->displayCaps;
    if (timelinePosition)
        stroke->timeline = timelinePosition();

    // The undo state captures the live records, so it has to be pushed before the stroke is added;
    // pushed afterwards, an undo would bring the new stroke back.
    model.pushUndoState();
    selectStroke (model.addStroke (std::move (stroke)));
}

void AnnotationLayer::mouseMove (const juce::MouseEvent& e)
{
    // While a button is held the cursor belongs to mouseDown and mouseDrag.
    if (!pressed)
    {
        cursor = e.position;
        hovering = true;
    }
    updateTimer();
    repaint();
}

void AnnotationLayer::mouseExit (const juce::MouseEvent&)
{
    // A drag may leave the component, so hovering ends on exit only when no button is held.
    if (!pressed)
    {
        hovering = false;
        repaint();
    }
    updateTimer();
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

// Looks for a snapshot first, then a stroke, then a measurement, and stops at the first hit.
// Snapshots and strokes answer under every tool, measurements not under the draw tool. The record
// is selected before the host's hook is called.
void AnnotationLayer::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto position = e.position;
    const auto at = position.toInt();
    if (auto* snapshot = snapshotAt (position))
    {
        selectSnapshot (*snapshot);
        if (onSnapshotDoubleClicked)
            onSnapshotDoubleClicked (snapshot, at);
    }
    else if (auto* stroke = strokeAt (position))
    {
        selectStroke (*stroke);
        if (onStrokeDoubleClicked)
            onStrokeDoubleClicked (stroke, at);
    }
    else if (tool == measureTool || tool == editTool)
    {
        if (auto* measurement = measurementAt (position.x))
        {
            selectMeasurement (*measurement);
            if (onMeasurementDoubleClicked)
                onMeasurementDoubleClicked (measurement, at);
        }
    }
}

// The model's own undo and redo: redo only while a later state exists, so that a redo past the newest
// state cannot leave the history pointing beyond itself.
bool AnnotationLayer::keyPressed (const juce::KeyPress& key)
{
    if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) != 'z')
        return false;
    // Mouse button flags are masked out and the rest must match exactly, so Ctrl+Alt+Z is not
    // taken. Both shortcuts count as handled even when there is nothing to undo or redo.
    const auto modifiers = key.getModifiers().getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
    if (modifiers == juce::ModifierKeys::ctrlModifier)
    {
        model.undo();
        return true;
    }
    if (modifiers == (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier))
    {
        model.redo();
        return true;
    }
    return false;
}

AnnotationLayer::Measurement* AnnotationLayer::addMeasurementAt (juce::Point<float> point)
{
    // With the layers hidden the new measurement could not be seen, nor selected or removed.
    if (!model.layersVisible)
        return nullptr;
    const auto map = mapping();
    // The inner jmax keeps the upper limit from falling below the lower one.
    const auto f = map.frequencyAt (juce::jlimit (0.0f, juce::jmax (0.0f, map.width), point.x));
    const auto bands = snapBandCount ? snapBandCount() : 0;
    float target, tolerance;
    if (bands > 0)
    {
        const auto band = AnalyserBands::indexOf (f, bands);
        const auto lo = AnalyserBands::edge (band, bands), hi = AnalyserBands::edge (band + 1, bands);
        // The target is the band's geometric centre and the tolerance half its width: a band from
        // 100 to 400 Hz gives 200 Hz and 150 Hz.
        target = std::sqrt (lo * hi);
        tolerance = (hi - lo) * 0.5f;
    }
    else
    {
        target = juce::jlimit (20.0f, 20000.0f, f);
        // Without snapping the tolerance is 12 percent of the target: at 1000 Hz an existing
        // measurement from 880 to 1120 Hz blocks a new one.
        tolerance = 0.12f * target;
    }
    for (auto* existing : model.measurements)
        if (std::abs (existing->freq - target) <= tolerance)
            return nullptr;

    // Pushed only once the measurement is certain to be added, since a push discards the redo
    // states.
    model.pushUndoState();
    auto measurement = std::make_unique<Measurement>();
    measurement->freq = target;
    measurement->colour = model.nextColour();
    if (timelinePosition)
        measurement->timeline = timelinePosition();
    return &model.addMeasurement (std::move (measurement));
}

void AnnotationLayer::addModificationAt (Band& band, juce::Point<float> point)
{
    const auto map = mapping();
    const auto v = band.isLevel ? juce::jlimit (-148.0f, 20.0f, map.levelAt (point.y))
                                : juce::jlimit (17.0f, 24000.0f, map.frequencyAt (point.x));
    const auto unit = juce::String (band.isLevel ? "dB" : "Hz");
    // The edge closer to the value becomes the near one, with value1 winning a tie. For edges at
    // 100 and 200 Hz and a point at 120 Hz, value1 is near, delta is 20 and the texts read
    // +20.00Hz and -20.00Hz.
    const auto nearIsValue1 = std::abs (v - band.value2) >= std::abs (v - band.value1);
    const auto delta = v - (nearIsValue1 ? band.value1 : band.value2);

    auto modification = std::make_unique<Modification>();
    modification->bandId = band.id;
    modification->delta = delta;
    modification->nearIsValue1 = nearIsValue1;
    modification->nearText = formatSigned (delta) + unit;
    // A band whose values nearly coincide has a single line, so the far text stays empty.
    if (std::abs (band.value1 - band.value2) >= 0.01f)
        modification->farText = formatSigned (-delta) + unit;
    model.addModification (std::move (modification));
}
