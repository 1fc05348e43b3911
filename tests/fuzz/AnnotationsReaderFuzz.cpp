// Arbitrary text into the annotations reader, as a host hands it over: the text scan must refuse
// whatever JUCE's parser cannot be trusted with (nothing it accepts may parse deeper than the
// format), and reading must take any tree without crashing, hanging or undefined behaviour. What
// it reads must survive the writer: written, read and written again, the tree is the same, and
// through the text it reads to the same model and writes the same text again. Undo, redo and band-locked recomputing
// run over what was read.

#include "annotations/AnnotationModel.h"
#include "tests/annotations/AnnotationSamples.h"

#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "annotations reader: %s\n", what);
    std::abort();
}

int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (const auto* child : element.getChildIterator())
        deepest = std::max (deepest, depthOf (*child));
    return deepest + 1;
}

// Whatever reads is written as a text that reads again, to the same model, and that model writes the
// same text.
void checkRoundTrip (const AnnotationModel& model)
{
    const auto written = model.createXml();
    AnnotationModel again;
    again.restoreFromXml (*written);
    if (!written->isEquivalentTo (again.createXml().get(), false))
        fail ("the tree changed");

    const auto text = written->toString();
    const auto reparsed = AnnotationModel::parseXml (text);
    if (reparsed == nullptr)
        fail ("the written text is refused");
    AnnotationModel fromText;
    fromText.restoreFromXml (*reparsed);
    if (!annotation_testing::sameRecords (model, fromText))
        fail ("the written text reads to another model");
    if (fromText.createXml()->toString() != text)
        fail ("the text changed");
}

void exercise (AnnotationModel& model)
{
    model.pushUndoState();
    for (auto* stroke : model.strokes)
    {
        stroke->recompute (31);
        simplifyPolyline (stroke->displayPoints, 2.0f);
    }
    model.undo();
    model.redo();
    model.redo();
    model.undo();
    model.undo();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Any bytes: a host's juce::String may hold text that is not UTF-8 (JUCE's own check lets some
    // broken sequences pass), and ends at its first zero byte.
    const auto* bytes = reinterpret_cast<const char*> (data);
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    const auto xml =
        AnnotationModel::parseXml ({ juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + size) });
    if (xml == nullptr)
        return 0;
    if (depthOf (*xml) > 4)
        fail ("text deeper than the format was parsed");

    AnnotationModel model;
    model.restoreFromXml (*xml);
    checkRoundTrip (model);
    exercise (model);
    return 0;
}
