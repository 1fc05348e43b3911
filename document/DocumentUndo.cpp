#include "document/Document.h"

namespace kestrovane
{
void Document::pushUndo()
{
    endAnyGesture();
    if (undoStack.size() >= maxUndoSteps)
        undoStack.erase (undoStack.begin());
    // Cheap: the copy shares every node with the live tree until an edit writes one.
    undoStack.push_back (state);
    redoStack.clear();
    takeNewRevision();
}

void Document::checkpoint (const juce::String& key)
{
    if (key == mergeKey && merging)
    {
        takeNewRevision();
        return;
    }
    // An empty key never opens a gesture, or unrelated edits would coalesce.
    const auto continuesGesture = key.isNotEmpty() && key == mergeKey;
    pushUndo();
    if (continuesGesture)
    {
        mergeKey = key;
        merging = true;
    }
}

void Document::undo()
{
    endAnyGesture();
    if (undoStack.empty())
        return;
    redoStack.push_back (std::move (state));
    state = std::move (undoStack.back());
    undoStack.pop_back();
    repairSelection();
    notifyChanged();
}

void Document::redo()
{
    endAnyGesture();
    if (redoStack.empty())
        return;
    undoStack.push_back (std::move (state));
    state = std::move (redoStack.back());
    redoStack.pop_back();
    repairSelection();
    notifyChanged();
}
} // namespace kestrovane
