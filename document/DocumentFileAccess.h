#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace kestrovane
{
/*  File access for saving and reading documents, where JUCE's streams fall short: a FIFO must
    not block the reader, a replaced document keeps its permission bits and its symbolic link, and
    a document being saved is never readable by more users than the document itself.
*/

/*  Memory for the bytes of a file read whole, mapped fresh from the system, in large pages and
    faulted in at once where it offers them: faulting in a document's worth of small pages one by
    one costs more than reading it. Throws std::bad_alloc when there is no memory. Move-only.
*/
class FileBuffer
{
public:
    FileBuffer() = default;
    explicit FileBuffer (size_t size);
    ~FileBuffer();
    FileBuffer (FileBuffer&& other) noexcept;
    FileBuffer& operator= (FileBuffer&& other) noexcept;

    char* data() const { return bytes; }
    size_t size() const { return length; }

private:
    char* bytes = nullptr;
    size_t length = 0;
};

/*  Reads a whole regular file of 1 to maxBytes bytes into `data`. Anything but a regular file is
    refused without waiting for it. Fails with the reader's sentence for the step that failed.
*/
juce::Result readRegularFile (const juce::File& file, size_t maxBytes, FileBuffer& data);

/*  The file that saving to `file` replaces, found as the kernel follows the path: each symbolic
    link met on the way, in a folder of the path or at its end, is replaced by its target, read
    relative to the folder that holds the link. Nothing when that takes more than 40 links, as the
    kernel would refuse. A path that leads nowhere comes back as far as it went, with the rest
    unchanged, for the write to fail on.
*/
std::optional<juce::File> resolveSymbolicLinks (const juce::File& file);

/*  Writes `text` to a new file beside the file that `target` resolves to and renames it over that
    file in one step, so that a failure leaves the old file as it was, then syncs the folder, so
    that the new name outlasts a power cut. The new file is hidden and ends in no document's
    extension, and has the permission bits of the one it replaces before its first byte is
    written; the files that earlier saves of the same file left when they were killed are removed
    first. Fails with the save's sentence for the step that failed.
*/
juce::Result replaceFileContent (const juce::File& target, std::string_view text);
// The same with a text in pieces, written one after the other.
juce::Result replaceFileContent (const juce::File& target, std::span<const std::string_view> text);

/*  Asks for the pages of a large buffer that is about to be filled to come in large pages where
    the system offers them: faulting in a document's worth of small pages one by one costs more
    than reading or writing it. Changes nothing in the buffer; does nothing where not offered.
*/
void adviseLargeBuffer (void* data, size_t size);

/*  For tests: stand-ins for the read, write and fsync system calls on document files and their
    folders, to shorten, grow, fail or interrupt what those calls do. Empty, as production leaves
    them, the system calls run.
*/
struct FileAccessSeam
{
    std::function<long (int descriptor, char* buffer, size_t size)> read;
    std::function<long (int descriptor, const char* bytes, size_t size)> write;
    std::function<int (int descriptor)> sync;
};
FileAccessSeam& fileAccessSeam();
} // namespace kestrovane
