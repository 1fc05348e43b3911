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
    restoreFrom (undoStack, redoStack);
}

// Redo pushes onto the undo stack without the limit: its states all came off that stack.
void Document::redo()
{
    restoreFrom (redoStack, undoStack);
}

void Document::restoreFrom (std::vector<State>& source, std::vector<State>& keeper)
{
    endAnyGesture();
    if (source.empty())
        return;
    keeper.push_back (std::move (state));
    state = std::move (source.back());
    source.pop_back();
    repairSelection();
    notifyChanged();
}
} // namespace kestrovane
