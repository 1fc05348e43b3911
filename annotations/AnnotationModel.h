#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

/*  The annotations a user places over an audio analyser's spectrum view: frequency measurements,
    frequency or level bands, modifications (delta handles on bands), free-hand strokes and frozen
    snapshots of the analyser, two visibility flags, the colour cycle for new items and the undo
    history.

    The annotation components share one model by reference. They change the public lists and records
    directly and then notify the listeners; an edit the user can undo is preceded by pushUndoState.
    List order is display order and file order. Frequencies are in Hz, levels in dB, `timeline` is a
    position on the host's timeline with -1 meaning none. Message thread only.
*/
class AnnotationModel
{
public:
    struct Measurement
    {
        juce::Uuid id;
        float freq = 1000.0f;
        juce::String note;
        juce::Colour colour { 0xff00c9db };
        double timeline = -1.0;
        bool visible = true;
        bool labelVisible = true;

        bool operator== (const Measurement&) const = default;
    };

    struct Band
    {
        juce::Uuid id;
        bool isLevel = false; // values in dB for a level band, in Hz for a frequency band
        float value1 = 100.0f;
        float value2 = 200.0f;
        juce::String note;
        double timeline = -1.0;
        juce::Colour colour { 0xff00c9db };

        bool operator== (const Band&) const = default;
    };

    struct Modification
    {
        juce::Uuid id;
        juce::Uuid bandId;
        float delta = 0.0f;
        bool nearIsValue1 = true;
        juce::String nearText, farText;

        bool operator== (const Modification&) const = default;
    };

    // A free-hand drawing. Its display points (what is drawn, hit-tested and edited) are rebuilt from
    // the raw points (as drawn or loaded) by recompute, following the point-scale row.
    struct Stroke
    {
        // A point in the normalised plane (x and y in 0..1 over 17 Hz..24 kHz and -125..20 dB); the
        // cap stays in dB.
        struct NormalPoint
        {
            float x = 0.0f, y = 0.0f, cap = 0.0f;
        };

        // What interpolateAt finds on the curve at one x.
        struct Sample
        {
            bool found = false;
            float y = 0.0f, cap = 0.0f;
        };

        juce::Uuid id;
        std::vector<juce::Point<float>> displayPoints; // x in Hz, y in dB
        std::vector<float> displayCaps; // dB; may be shorter than the points: a missing cap is the point's dB
        double timeline = -1.0;
        juce::String note;
        juce::Colour colour { 0xffff6b6b };
        bool completed = false;
        bool visible = true;
        bool labelVisible = true;
        std::vector<juce::Point<float>> rawPoints;
        std::vector<float> rawCaps;
        int pointScale = 4; // row of the point-scale table, clamped to 0..9 where used
        int drawingMode = 0; // row of the painting's drawing modes, clamped to 0..4 where used
        // Per display point, the analyser curves frozen with the stroke; empty except in snapshots.
        std::vector<float> frozenDrUpper, frozenDrLower, frozenLevelEdge;

        // Resampling never makes more display points than this or the raw count, whichever is more: every
        // stroke of up to 4,096 raw points gets its full count at every row, while one long stroke in a
        // file at the largest scale reads to no more than this or the points it holds.
        static constexpr int mostResampledPoints = 65536;

        // Rebuilds the display points and caps from the raw ones. bandCount is the analyser's band
        // count, used only by a band-locked stroke (row 9); 0 or less leaves such a stroke as it is.
        void recompute (int bandCount);

        // The raw points in the normalised plane, each with its raw cap or else its own dB.
        std::vector<NormalPoint> normalisedRawPoints() const;
        // The steps of recompute; each ends in setDisplayPoints.
        void resampleByArcLength (const std::vector<NormalPoint>& points, int count);
        void resampleToBands (const std::vector<NormalPoint>& points, int bandCount);
        // Takes the points and caps, or with fewer than two points the raw ones, caps filled to one per point.
        void setDisplayPoints (std::vector<juce::Point<float>> points, std::vector<float> caps);

        // The curve's y and cap at a normalised x, from the first segment whose x-extent holds it.
        static Sample interpolateAt (const std::vector<NormalPoint>& points, float x);

        // "100 Hz", "1.5k Hz - 2.0k Hz": the frequency span of the points; empty for none.
        static juce::String spanText (const std::vector<juce::Point<float>>& points);

        // The point-scale table, indexed by a point scale clamped to 0..9: the factor applied to the
        // raw point count (1 keeps the raw points, -1 locks to the analyser's bands) and its label.
        static float pointScaleFactor (int pointScale);
        static juce::String pointScaleLabel (int pointScale);

        bool operator== (const Stroke&) const = default;
    };

    // A frozen analyser state.
    struct Snapshot
    {
        struct Meter
        {
            float freq = 1000.0f;
            float level = 0.0f, drMin = 0.0f, drMax = 0.0f;
            juce::String note;
            juce::Colour colour { 0xff00c9db };
            bool visible = true;

            bool operator== (const Meter&) const = default;
        };

        juce::Uuid id;
        std::vector<float> fftMagnitudes, bandMagnitudes, bandDrMin; // dB
        int bandCount = 0; // at most the number of band magnitudes
        double sampleRate = 44100.0;
        int fftSize = 32768;
        int source = 2; // channel: 0 left, 1 right, 2 mid, 3 side, 4 stereo
        double timeline = -1.0;
        juce::String note;
        bool visible = true, fftLayerVisible = true, rtaLayerVisible = true;
        int opacity = 0; // step 0..5
        juce::Colour colour { 0xffffffff };
        std::vector<Meter> meters;
        std::vector<Stroke> frozenStrokes; // each completed, with its frozen curves

        bool operator== (const Snapshot&) const = default;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The model's lists, records or flags changed.
        virtual void annotationsChanged() = 0;
    };

    // An empty model: no records, both layers shown, an empty history, the colour cycle at its start.
    AnnotationModel();

    juce::OwnedArray<Measurement> measurements;
    juce::OwnedArray<Band> bands;
    juce::OwnedArray<Modification> modifications;
    juce::OwnedArray<Stroke> strokes;
    juce::OwnedArray<Snapshot> snapshots;
    juce::ListenerList<Listener> listeners;
    bool snapshotsVisible = true;
    bool layersVisible = true;
    // One undo state: the records and flags as they were. A record that stays unchanged from one state
    // to the next is shared between them, so that a push copies only what the last edit changed.
    struct UndoState
    {
        std::vector<std::shared_ptr<const Measurement>> measurements;
        std::vector<std::shared_ptr<const Band>> bands;
        std::vector<std::shared_ptr<const Modification>> modifications;
        std::vector<std::shared_ptr<const Stroke>> strokes;
        std::vector<std::shared_ptr<const Snapshot>> snapshots;
        bool snapshotsVisible = true, layersVisible = true;
        size_t bytes = 0; // the memory of all it refers to
        size_t ownBytes = 0; // the part of it the state before it in the history does not share
    };

    juce::OwnedArray<UndoState> history; // oldest first
    int historyIndex = 0; // states before the current point; those at and after it are redo states
    int colourCounter = 0;
    // Grows each time every record is replaced (restoreFromXml, undo, redo), so that a component
    // keeping derived state of the records knows to rebuild it.
    juce::uint32 replacements = 0;

    // At most this many undo states are kept (one more while the live state is parked for redo), and
    // the oldest go while the history takes more memory than historyBudget of the newest state.
    static constexpr int maxUndoStates = 100;
    // Sixteen times the state, so a large model keeps at least sixteen steps; never less than the floor,
    // so a small one keeps its hundred.
    static size_t historyBudget (const UndoState& newest);

    // Calls annotationsChanged on every listener.
    void notifyListeners();

    // The colour cycle's colour at colourCounter, then moves the counter on. Loading and undo never reset it.
    juce::Colour nextColour();

    Band* findBand (const juce::Uuid& id) const; // the first in list order, or null
    Measurement* findMeasurement (const juce::Uuid& id) const; // the first in list order, or null
    // Deletes the last measurement with that id, then notifies, also when none matched.
    void removeMeasurement (const juce::Uuid& id);
    // Deletes the last stroke with that id and notifies; when none matched nothing happens.
    void removeStroke (const juce::Uuid& id);

    // Append a record that is already complete, then notify once: listeners never see it half made.
    Measurement& addMeasurement (std::unique_ptr<Measurement> measurement);
    Band& addBand (std::unique_ptr<Band> band);
    Modification& addModification (std::unique_ptr<Modification> modification);
    Stroke& addStroke (std::unique_ptr<Stroke> stroke);
    Snapshot& addSnapshot (std::unique_ptr<Snapshot> snapshot);

    // Undo history. pushUndoState records the current state as the newest undo state and forgets the
    // redo states; call it right before an edit the user can undo. undo and redo restore a state exactly
    // as it was (which notifies) and return false, changing nothing, when there is no earlier or later state.
    void pushUndoState();
    bool canUndo() const;
    bool canRedo() const;
    bool undo();
    bool redo();

    // The whole model (records and flags, not the history or colour counter) as an "Annotations"
    // tree, and back. restoreFromXml reads any tree, whatever its root's name: bad values read as their
    // defaults, unusable records are dropped, missing or repeated ids are replaced by fresh ones (a
    // modification follows its band to the band's new id); it notifies once.
    std::unique_ptr<juce::XmlElement> createXml() const;
    void restoreFromXml (const juce::XmlElement& xml);

    // Annotations text from a host, read in time and memory that follow its length: the tree of the
    // format's elements and attributes in it under an "Annotations" root, whatever the text's root is
    // called (other elements, attributes and text are checked, then left out), or null for a text that
    // is not well-formed XML within the format's limits: one nested deeper than the format, with over 64
    // attributes on an element or 256 attribute names in all, a document type, processing instructions
    // inside elements, undefined entities, malformed markup or bytes that are not UTF-8. A byte-order
    // mark is skipped.
    static std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);

    // A float array as JUCE's base-64 text of its little-endian bytes ("12." and 16 characters for
    // three floats) and back. Reading gives an empty array when the byte count before the "." is not a
    // plain number the text can hold; non-finite floats read (and are written) as silenceDecibels.
    static juce::String floatsToBase64 (const std::vector<float>& values);
    static std::vector<float> floatsFromBase64 (const juce::String& text);
    static constexpr float silenceDecibels = -140.0f;

    // The normalised plane: 17 Hz..24 kHz (log) and -125..20 dB map to 0..1.
    static float frequencyToNormal (float hz);
    static float normalToFrequency (float x);
    static float decibelsToNormal (float db);
    static float normalToDecibels (float y);
    // The analyser's logarithmic bands over 20 Hz..20 kHz: the fractional band of a frequency (its
    // integer part is the band index) and the centre frequency of a band.
    static float frequencyToBand (float hz, int bandCount);
    static float bandCentreFrequency (int band, int bandCount);

private:
    std::unique_ptr<UndoState> captureState (const UndoState* before) const;
    void restoreState (const UndoState& state);
    void dropOldestState();

    JUCE_DECLARE_NON_COPYABLE (AnnotationModel)
};

// "1.5k Hz" from 1000 Hz up (one decimal), else the truncated integer and " Hz" ("999 Hz").
juce::String formatFrequency (float hz);

// Ramer-Douglas-Peucker: the points kept within a tolerance (pixels), in input order; fewer than three
// points are returned as they are.
std::vector<juce::Point<float>> simplifyPolyline (const std::vector<juce::Point<float>>& points, float tolerance);
