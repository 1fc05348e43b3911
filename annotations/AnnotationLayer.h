#pragma once

#include "annotations/AnnotationModel.h"
#include "annotations/PlotMapping.h"
#include "annotations/ViewportRange.h"
#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/*  The transparent component a host analyser lays over its spectrum view so that the user can place and
    edit annotations on it. It shows the model's bands, modifications and strokes, the frozen strokes of
    visible snapshots and a cursor readout, and offers three tools: measure (place measurements), draw
    (free-hand strokes) and edit (select). Pixels map to frequency and level through the ViewportRange.

    The layer never knows its host: what it reports or asks goes through the std::function hooks below,
    each called only when set, synchronously on the message thread. The model and the range are
    referenced, not owned, and must outlive the layer. Records handed to the hooks are valid until the
    model's next notification.
*/
class AnnotationLayer : public juce::Component,
                        public AnnotationModel::Listener,
                        public ViewportRange::Listener,
                        public juce::Timer,
                        public Theme::Listener
{
public:
    using Measurement = AnnotationModel::Measurement;
    using Band = AnnotationModel::Band;
    using Modification = AnnotationModel::Modification;
    using Stroke = AnnotationModel::Stroke;
    using Snapshot = AnnotationModel::Snapshot;

    static constexpr int measureTool = 0, drawTool = 1, editTool = 2;

    // One stroke's live analyser curves, one value (dB) per display point.
    struct StrokeCurves
    {
        juce::Uuid strokeId;
        std::vector<float> upper, lower, edge;
    };

    // Positions are the mouse position truncated to integers.
    std::function<void (Measurement*, juce::Point<int>)> onMeasurementDoubleClicked;
    std::function<void (const juce::MouseEvent&)> onMouseDown; // first thing in every mouse-down
    std::function<void (Stroke*, juce::Point<int>)> onStrokeDoubleClicked;
    std::function<void (Snapshot*, juce::Point<int>)> onSnapshotDoubleClicked;
    std::function<void()> onSelectionChanged;
    std::function<double()> timelinePosition; // the timeline of a new measurement or stroke
    // The measure tool's readout; false means nothing to show.
    std::function<bool (float frequency, float& level, float& rangeFrom, float& rangeTo)> levelReadout;
    // The analyser at one frequency, for live curves and a new stroke's caps; false means no data there.
    std::function<bool (float frequency, float& level, float& weight, float& rangeLow, float& rangeHigh)> analyserQuery;
    std::function<int()> snapBandCount; // bands new measurements snap to; 0 or less: no snapping
    std::function<int()> rtaBandCount; // the band display's count, which band-locked strokes follow

    // The drawing mode of every stroke the draw tool creates.
    int newStrokeDrawingMode = 0;

    AnnotationLayer (AnnotationModel& model, ViewportRange& range);
    ~AnnotationLayer() override;

    // Changing the tool clears the selection and drops a stroke in progress.
    void setTool (int tool);
    int getTool() const noexcept { return tool; }

    void selectMeasurement (const Measurement& measurement);
    void selectStroke (const Stroke& stroke);
    void selectBand (const Band& band);
    void selectSnapshot (const Snapshot& snapshot);
    void clearSelection();
    void setSelection (const juce::Uuid& band, const juce::Uuid& stroke, const juce::Uuid& snapshot,
                       const juce::Uuid& measurement);
    bool hasSelection() const;
    const juce::Uuid& getSelectedBand() const noexcept { return selectedBand; }
    const juce::Uuid& getSelectedStroke() const noexcept { return selectedStroke; }
    const juce::Uuid& getSelectedSnapshot() const noexcept { return selectedSnapshot; }
    const juce::Uuid& getSelectedMeasurement() const noexcept { return selectedMeasurement; }

    // Hit tests in component pixels; null (or 0) when nothing is there.
    Measurement* measurementAt (float x) const;
    Stroke* strokeAt (juce::Point<float> point) const;
    Band* bandAt (juce::Point<float> point) const;
    int bandEdgeAt (juce::Point<float> point, const Band* band) const; // 1 value1, 2 value2, 0 none
    Modification* modificationAt (juce::Point<float> point, int& edge) const; // edge 1 near, 2 far
    Snapshot* snapshotAt (juce::Point<float> point) const;

    // A measurement at the point's frequency (snapped to the analyser's bands when they are given), with
    // its undo state; null, and no undo state, when one already lies within the snapping tolerance.
    Measurement* addMeasurementAt (juce::Point<float> point);
    // A delta handle on the band's nearer edge, to the value at the point. Pushes no undo state.
    void addModificationAt (Band& band, juce::Point<float> point);

    // Copies the stroke's live curves into its frozen ones, for a host that freezes it into a snapshot.
    void freezeStrokeCurves (Stroke& stroke);
    StrokeCurves* findStrokeCurves (const juce::Uuid& strokeId);
    const std::vector<StrokeCurves>& getStrokeCurves() const noexcept { return strokeCurves; }

    bool isDrawing() const noexcept { return drawing; }
    const std::vector<juce::Point<float>>& getStrokePixels() const noexcept { return strokePixels; }

    // Painting (AnnotationLayerPainting.cpp).
    struct DrawingMode
    {
        int lineStyle; // 0 no line, 1 plain, 2 and 3 following the live level edge
        bool fillRange; // between the upper and lower range curves
        bool fillEdge; // between the level edge and the stroke
        float blend; // how far the line moves toward the live edge
        float jitter; // amplitude of the animated noise
    };
    struct SnapshotOpacity
    {
        float opacity;
        const char* label;
        const char* shortLabel;
    };
    static const DrawingMode& drawingModeFor (int drawingMode); // clamped to 0..4
    static const SnapshotOpacity& snapshotOpacityFor (int opacity); // clamped to 0..5

    void paint (juce::Graphics& g) override;
    void paintBands (juce::Graphics& g);
    void paintModifications (juce::Graphics& g);
    void paintStrokes (juce::Graphics& g);
    void paintSnapshotStrokes (juce::Graphics& g);
    void paintCursorReadout (juce::Graphics& g);
    static void paintStroke (juce::Graphics& g, const Stroke& stroke, const ViewportRange& range, float width,
                             float height);
    static void paintFilledRange (juce::Graphics& g, const Stroke& stroke, const std::vector<float>& a,
                                  const std::vector<float>& b, float alpha, const ViewportRange& range, float width,
                                  float height);
    static void paintChecklistRow (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                                   juce::Colour colour, bool checked);
    // "+3.25", "-1.50": the value with two decimals, "+" for values from 0 up.
    static juce::String formatSigned (float value);
    // The readout's text lines at the cursor and its box, as painted; an empty box while none shows.
    juce::StringArray readoutLines() const;
    juce::Rectangle<float> readoutBounds() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    void annotationsChanged() override;
    void rangeChanged() override;
    void themeChanged() override;
    void timerCallback() override;

private:
    PlotMapping mapping() const;
    // A modification's band (null when it is gone) with its near and far edges and the lines the delta
    // moves them to, before any clamping.
    struct ModificationEdges
    {
        const Band* band = nullptr;
        float nearValue = 0.0f, farValue = 0.0f, nearLine = 0.0f, farLine = 0.0f;
    };
    ModificationEdges edgesOf (const Modification& modification) const;
    void updateTimer();
    void validateSelection();
    void rescaleStrokes();
    void refreshStrokeCurves();
    StrokeCurves& strokeCurvesFor (const Stroke& stroke);
    void finishStroke();
    bool showsReadout() const;
    void endStroke();

    AnnotationModel& model;
    ViewportRange& range;
    int tool = measureTool;
    // Null while nothing of that kind is selected (a default juce::Uuid would be a fresh random id).
    juce::Uuid selectedBand = juce::Uuid::null(), selectedStroke = juce::Uuid::null(),
               selectedSnapshot = juce::Uuid::null(), selectedMeasurement = juce::Uuid::null();
    bool drawing = false;
    std::vector<juce::Point<float>> strokePixels;
    std::vector<StrokeCurves> strokeCurves;
    int lastRtaBandCount = 0;
    juce::uint32 lastReplacements = 0; // the model's count when band-locked strokes were last rebuilt
    juce::Point<float> cursor { -1.0f, -1.0f };
    bool pressed = false;
    bool hovering = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnnotationLayer)
};
