#pragma once

#include "document/Document.h"

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kestrovane::testing
{
/*  A small document with every kind of element and fixed ids whose order is the order below:
    root "a-root" with axis "x-axis"; on it "b-attached" (radius 0.5 at axis position 6 / 11.55,
    mirrored by "c-mirror" at -6 / 11.55); free "d-free" (radius 1 at (0, 5, 0)) with edge
    "z-edge" from b to d; inside d the free "e-inner" (radius 2 at (0, 0, 3)) and axis "y-axis".
*/
Document::State sampleState();
// Entered d, e-inner selected and anchored.
DocumentView sampleView();

// The sample's document object in the given format version (1 to 3), with the view.
juce::var sampleDocumentVar (int version = 3);
// A written document object in an older format version: without mirrors below 3, with an integer
// axis step in place of the axis position in 1.
juce::var inVersion (juce::var document, int version);
// A node object of a document object by id, or a void var.
juce::var nodeWithId (const juce::var& document, const juce::String& id);
// Sets or removes a field of a parsed object. (DynamicObject::setProperty keeps an old double
// that is within an epsilon of the new one.)
void setField (const juce::var& object, const juce::Identifier& key, const juce::var& value);
void eraseField (const juce::var& object, const juce::Identifier& key);

// One mutation of the sample per refusal sentence of the reader, and the sentence.
struct MessageCase
{
    const char* message;
    std::function<void (juce::var& document)> mutate;
};
const std::vector<MessageCase>& messageCases();

// The text the writer makes of a document object.
std::string textOf (const juce::var& document);

// What the reader makes of a text: its result, and on success the tree and the view.
struct Read
{
    juce::Result result = juce::Result::ok();
    juce::String rootId;
    Document::NodeMap nodes;
    std::optional<DocumentView> view;
};
Read readText (const std::string& text);

// A random valid tree of up to `maxNodes` nodes with hard numbers (exactly touching spheres,
// values at their limits, subnormals), mirrors, edges and names with escapes and emoji; and a
// random valid view of it.
struct RandomDocument
{
    Document::State state;
    DocumentView view;
};
RandomDocument makeRandomDocument (std::mt19937_64& random, int maxNodes);

/*  Texts of `size` bytes that cost much to read for their size. Hostile: empty node objects before
    the header, empty arrays under a name the reader does not know, one node with one-letter
    children, a view made of empty arrays. Valid, in the compact layout: one node with as many
    plain axes as fit, and a root with 1,100 children and as many edges between them as fit.
*/
enum class CostlyFile
{
    emptyNodesBeforeHeader,
    unknownArrays,
    oneLetterChildren,
    viewOfArrays,
    manyAxes,
    manyEdges
};
std::string costlyFileText (CostlyFile kind, size_t size);
} // namespace kestrovane::testing
