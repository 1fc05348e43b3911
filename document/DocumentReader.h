#pragma once

#include "document/Document.h"

#include <optional>

namespace kestrovane
{
/*  Reads a document file into a tree and its optional view, or refuses it with one sentence;
    the first failing check decides which. Accepts what the writer produces, in versions 1 to 3
    of the format, and the same values as other JSON writers put them: integers too long for an
    int64 as the nearest double, names it does not read of any kind. The outputs are written only
    on success. Never throws: a file that would make it build more than a small multiple of its
    size, or that meets an exhausted heap, is refused with "Not enough memory to read the
    document."
*/
juce::Result readDocumentFile (const juce::File& file, juce::String& rootId, Document::NodeMap& nodes,
                               std::optional<DocumentView>& view);
// The same, ignoring the file's view: it is neither read nor checked (for an import).
juce::Result readDocumentFile (const juce::File& file, juce::String& rootId, Document::NodeMap& nodes);
// The checks after reading the file, on its bytes; a null `view` ignores the file's view.
juce::Result readDocumentBytes (const char* data, size_t size, juce::String& rootId, Document::NodeMap& nodes,
                                std::optional<DocumentView>* view);

// RFC 3629 UTF-8 without NUL bytes.
bool isWellFormedUtf8 (const char* data, size_t size);
// One JSON object, nothing but blanks around it, brackets nested at most 8 deep.
bool isFlatJsonObject (const juce::String& text);
bool isFlatJsonObject (const char* text, size_t size);

// The property of an object var; null when it has none or the var is no object.
const juce::var* findProperty (const juce::var& object, const juce::Identifier& key);

// Value readers on parsed vars; a missing property is a void var and fails every one.
// An int or int64 var within the int32 range.
std::optional<int> readInt (const juce::var& value);
// An int, int64 or finite double var.
std::optional<double> readNumber (const juce::var& value);
// An array of exactly three numbers.
std::optional<Vec3> readVector3 (const juce::var& value);
// The property must be a string var; the empty string counts.
std::optional<juce::String> readString (const juce::var& object, const juce::Identifier& key);
// Name and description strings, colour as eight hexadecimal digits AARRGGBB in either case, style 0 to 2.
std::optional<Document::Properties> readProperties (const juce::var& value);
// Fills `view` from a view object; false if a field is missing or of the wrong type.
bool readView (const juce::var& value, DocumentView& view);
} // namespace kestrovane
