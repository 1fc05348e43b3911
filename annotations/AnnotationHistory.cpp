#include "annotations/AnnotationModel.h"

namespace
{
// historyIndex is public; an index outside the history is read as the nearest end.
int clampedIndex (const AnnotationModel& model)
{
    return juce::jlimit (0, model.history.size(), model.historyIndex);
}
} // namespace

void AnnotationModel::pushUndoState()
{
    historyIndex = clampedIndex (*this);
    history.insert (historyIndex, createXml().release());
    ++historyIndex;
    history.removeLast (history.size() - historyIndex);
    if (history.size() > maxUndoStates)
    {
        history.remove (0);
        --historyIndex;
    }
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
        history.add (createXml().release());
    --historyIndex;
    restoreFromXml (*history.getUnchecked (historyIndex));
    return true;
}

bool AnnotationModel::redo()
{
    if (!canRedo())
        return false;
    historyIndex = clampedIndex (*this) + 1;
    restoreFromXml (*history.getUnchecked (historyIndex));
    return true;
}
