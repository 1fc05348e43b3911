#include "annotations/AnnotationModel.h"

namespace
{
using Measurement = AnnotationModel::Measurement;
using Band = AnnotationModel::Band;
using Modification = AnnotationModel::Modification;
using Stroke = AnnotationModel::Stroke;
using Snapshot = AnnotationModel::Snapshot;

// historyIndex is public; an index outside the history is read as the nearest end.
int clampedIndex (const AnnotationModel& model)
{
    return juce::jlimit (0, model.history.size(), model.historyIndex);
}

template <typename Value> size_t bytesOf (const std::vector<Value>& values)
{
    return values.capacity() * sizeof (Value);
}

size_t bytesOf (const juce::String& text)
{
    return text.getNumBytesAsUTF8();
}

size_t footprint (const Measurement& measurement)
{
    return sizeof (measurement) + bytesOf (measurement.note);
}

size_t footprint (const Band& band)
{
    return sizeof (band) + bytesOf (band.note);
}

size_t footprint (const Modification& modification)
{
    return sizeof (modification) + bytesOf (modification.nearText) + bytesOf (modification.farText);
}

size_t footprint (const Stroke& stroke)
{
    return sizeof (stroke) + bytesOf (stroke.note) + bytesOf (stroke.displayPoints) + bytesOf (stroke.displayCaps) +
           bytesOf (stroke.rawPoints) + bytesOf (stroke.rawCaps) + bytesOf (stroke.frozenDrUpper) +
           bytesOf (stroke.frozenDrLower) + bytesOf (stroke.frozenLevelEdge);
}

size_t footprint (const Snapshot& snapshot)
{
    auto bytes = sizeof (snapshot) + bytesOf (snapshot.note) + bytesOf (snapshot.fftMagnitudes) +
                 bytesOf (snapshot.bandMagnitudes) + bytesOf (snapshot.bandDrMin) + bytesOf (snapshot.meters) +
                 bytesOf (snapshot.frozenStrokes);
    for (const auto& meter : snapshot.meters)
        bytes += bytesOf (meter.note);
    for (const auto& stroke : snapshot.frozenStrokes)
        bytes += footprint (stroke) - sizeof (stroke);
    return bytes;
}

/*  The live records as shared ones: a record equal to its counterpart in the state before is that
    record, anything else a new copy. An edit changes, adds or removes a record, so the counterpart is
    the next unmatched record of the earlier state or the one after it; a comparison costs what copying
    would, and in memory only the changed record is paid for again.
*/
template <typename Record>
std::vector<std::shared_ptr<const Record>> share (const juce::OwnedArray<Record>& live,
                                                  const std::vector<std::shared_ptr<const Record>>* before,
                                                  AnnotationModel::UndoState& state)
{
    std::vector<std::shared_ptr<const Record>> records;
    records.reserve ((size_t) live.size());
    size_t next = 0;
    for (const auto* record : live)
    {
        std::shared_ptr<const Record> kept;
        for (auto k = next; before != nullptr && kept == nullptr && k < std::min (next + 2, before->size()); ++k)
        {
            if (*(*before)[k] == *record)
            {
                kept = (*before)[k];
                next = k + 1;
            }
        }
        const auto bytes = footprint (*record);
        state.bytes += bytes;
        if (kept == nullptr)
        {
            kept = std::make_shared<const Record> (*record);
            state.ownBytes += bytes;
        }
        records.push_back (std::move (kept));
    }
    state.bytes += bytesOf (records);
    state.ownBytes += bytesOf (records);
    return records;
}

template <typename Record>
void copyInto (juce::OwnedArray<Record>& list, const std::vector<std::shared_ptr<const Record>>& records)
{
    list.clear();
    list.ensureStorageAllocated ((int) records.size());
    for (const auto& record : records)
        list.add (std::make_unique<Record> (*record));
}

constexpr size_t historyFloorBytes = 4u << 20;
} // namespace

size_t AnnotationModel::historyBudget (const UndoState& newest)
{
    return std::max (historyFloorBytes, 16 * newest.bytes);
}

std::unique_ptr<AnnotationModel::UndoState> AnnotationModel::captureState (const UndoState* before) const
{
    auto state = std::make_unique<UndoState>();
    state->measurements = share (measurements, before != nullptr ? &before->measurements : nullptr, *state);
    state->bands = share (bands, before != nullptr ? &before->bands : nullptr, *state);
    state->modifications = share (modifications, before != nullptr ? &before->modifications : nullptr, *state);
    state->strokes = share (strokes, before != nullptr ? &before->strokes : nullptr, *state);
    state->snapshots = share (snapshots, before != nullptr ? &before->snapshots : nullptr, *state);
    state->snapshotsVisible = snapshotsVisible;
    state->layersVisible = layersVisible;
    return state;
}

void AnnotationModel::restoreState (const UndoState& state)
{
    copyInto (measurements, state.measurements);
    copyInto (bands, state.bands);
    copyInto (modifications, state.modifications);
    copyInto (strokes, state.strokes);
    copyInto (snapshots, state.snapshots);
    snapshotsVisible = state.snapshotsVisible;
    layersVisible = state.layersVisible;
    ++replacements;
    notifyListeners();
}

// What the oldest state shared with the next one now belongs to that one alone.
void AnnotationModel::dropOldestState()
{
    history.remove (0);
    --historyIndex;
    if (auto* oldest = history.getFirst())
        oldest->ownBytes = oldest->bytes;
}

void AnnotationModel::pushUndoState()
{
    historyIndex = clampedIndex (*this);
    const auto* before = historyIndex > 0 ? history.getUnchecked (historyIndex - 1) : nullptr;
    history.insert (historyIndex, captureState (before).release());
    ++historyIndex;
    history.removeLast (history.size() - historyIndex);
    if (history.size() > maxUndoStates)
        dropOldestState();

    // Past the budget the oldest states go, the newest always stays.
    const auto budget = historyBudget (*history.getLast());
    const auto total = [this] {
        size_t bytes = 0;
        for (const auto* state : history)
            bytes += state->ownBytes;
        return bytes;
    };
    while (history.size() > 1 && total() > budget)
        dropOldestState();
}

bool AnnotationModel::canUndo() const
{
    return clampedIndex (*this) > 0;
}

// Only while a later state exists: stepping past the last one would leave the index beyond the states,
// and the next undo would then park a copy of the live state and restore that same state.
bool AnnotationModel::canRedo() const
{
    return clampedIndex (*this) + 1 < history.size();
}

bool AnnotationModel::undo()
{
    if (!canUndo())
        return false;
    historyIndex = clampedIndex (*this);
    // Nothing undone since the last push: park the live state so that redo can return to it.
    if (historyIndex == history.size())
        history.add (captureState (history.getLast()).release());
    --historyIndex;
    restoreState (*history.getUnchecked (historyIndex));
    return true;
}

bool AnnotationModel::redo()
{
    if (!canRedo())
        return false;
    historyIndex = clampedIndex (*this) + 1;
    restoreState (*history.getUnchecked (historyIndex));
    return true;
}
