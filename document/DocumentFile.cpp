#include "document/Document.h"

#include "document/DocumentFileAccess.h"
#include "document/DocumentWriter.h"

namespace kestrovane
{
namespace
{
// Writes beside the target and then renames over it, so that a failure leaves the old file.
juce::Result writeReplacing (const juce::File& target, const std::string& text)
{
    // Saving through a symbolic link replaces what it points to and keeps the link.
    const auto destination = resolveSymbolicLinks (target);
    if (!destination.has_value())
        return juce::Result::fail ("Could not replace the destination file.");

    juce::TemporaryFile temporary (*destination);
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (!out.openedOk())
            return juce::Result::fail ("Could not open a temporary file for saving.");
        if (!out.write (text.data(), text.size()))
            return juce::Result::fail ("Could not write the document.");
        out.flush();
        if (out.getStatus().failed())
            return out.getStatus();
    }
    // A short write of the stream's last buffer does not show in its status.
    if (temporary.getFile().getSize() != (juce::int64) text.size())
        return juce::Result::fail ("Could not write the document.");

    if (!copyPermissions (*destination, temporary.getFile()) ||
        !replaceWithTemporary (temporary.getFile(), *destination))
        return juce::Result::fail ("Could not replace the destination file.");
    return juce::Result::ok();
}
} // namespace

juce::Result Document::save (const juce::File& target, const juce::String& subtreeId)
{
    const auto savedRootId = subtreeId.isEmpty() ? state.rootId : subtreeId;
    if (findNode (savedRootId) == nullptr)
        return juce::Result::fail ("The subtree does not exist.");

    auto view = viewProvider ? std::optional<DocumentView> (viewProvider()) : storedView;
    if (view.has_value() && !isValidView (*view, state.nodes, savedRootId))
        view.reset();

    const auto text = formatDocumentJson (writeDocumentJson (state, savedRootId, view));
    if (text.size() > maxDocumentBytes)
        return juce::Result::fail ("The document exceeds the 64 MiB file limit.");

    if (auto written = writeReplacing (target, text); written.failed())
        return written;

    if (subtreeId.isEmpty())
    {
        file = target;
        savedRevision = state.revision;
        storedView = view;
        notifyChanged();
    }
    return juce::Result::ok();
}
} // namespace kestrovane
