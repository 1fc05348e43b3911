// What reading an annotations text costs (AnnotationModel::parseXml, then restoreFromXml into an empty
// model) for texts that are cheap to write, each at 512 KiB and 1 MiB beside the plain control of the
// same size: the kit's own text of ordinary measurements. Time is the CPU time of one read ("ms" and
// "plainMs" the fastest of the family's reads and of the control's); "peakMiB" is the most heap the read
// held at once (every operator new of the program is counted), "timeVsPlain" and "memVsPlain" the crafted
// text's figures over the control's. The label says what the read kept.
//
// The families: distinct tag names (each sorting before the last), character and entity references in
// one attribute and in text, the writer's own text for one long note in Chinese and in Cyrillic, tiny
// elements, text nodes, meters, records without ids, empty CDATA sections, and strokes at the largest
// point scale (one long stroke, strokes of 4,096 points, and many short ones).

#include "annotations/AnnotationModel.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <string>
#include <vector>

//==============================================================================
namespace
{
std::atomic<size_t> heapNow { 0 }, heapPeak { 0 };

void* counted (size_t size)
{
    auto* block = std::malloc (size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    const auto now =
        heapNow.fetch_add (malloc_usable_size (block), std::memory_order_relaxed) + malloc_usable_size (block);
    if (now > heapPeak.load (std::memory_order_relaxed))
        heapPeak.store (now, std::memory_order_relaxed);
    return block;
}

void uncounted (void* block) noexcept
{
    if (block == nullptr)
        return;
    heapNow.fetch_sub (malloc_usable_size (block), std::memory_order_relaxed);
    std::free (block);
}
} // namespace

void* operator new (size_t size)
{
    return counted (size);
}
void* operator new[] (size_t size)
{
    return counted (size);
}
void operator delete (void* block) noexcept
{
    uncounted (block);
}
void operator delete[] (void* block) noexcept
{
    uncounted (block);
}
void operator delete (void* block, size_t) noexcept
{
    uncounted (block);
}
void operator delete[] (void* block, size_t) noexcept
{
    uncounted (block);
}

//==============================================================================
namespace
{
enum class Family
{
    plain,
    tagNames,
    attributeCharacterReferences,
    attributeEntityReferences,
    textCharacterReferences,
    chineseNote,
    cyrillicNote,
    tinyElements,
    textNodes,
    meters,
    recordsWithoutIds,
    emptyCdata,
    oneLongStrokeAtSixteen,
    longStrokesAtSixteen,
    shortStrokesAtSixteen,
};

const char* familyName (Family family)
{
    switch (family)
    {
        case Family::plain:
            return "plain measurements";
        case Family::tagNames:
            return "distinct tag names";
        case Family::attributeCharacterReferences:
            return "&#65; in an attribute";
        case Family::attributeEntityReferences:
            return "&lt; in an attribute";
        case Family::textCharacterReferences:
            return "&#65; in text";
        case Family::chineseNote:
            return "written Chinese note";
        case Family::cyrillicNote:
            return "written Cyrillic note";
        case Family::tinyElements:
            return "<a/> repeated";
        case Family::textNodes:
            return "<M/>x repeated";
        case Family::meters:
            return "meters in a snapshot";
        case Family::recordsWithoutIds:
            return "<Measurement/> repeated";
        case Family::emptyCdata:
            return "empty CDATA";
        case Family::oneLongStrokeAtSixteen:
            return "one stroke, point scale 16";
        case Family::longStrokesAtSixteen:
            return "strokes of 4,096 points, point scale 16";
        case Family::shortStrokesAtSixteen:
            return "short strokes, point scale 16";
    }
    return "";
}

// Built as a std::string: a juce::String measures itself on every append.
juce::String repeatedInside (const char* open, const char* piece, const char* close, size_t size)
{
    std::string text (open);
    const auto tail = std::strlen (close);
    for (const auto pieceBytes = std::strlen (piece); text.size() + pieceBytes + tail <= size;)
        text += piece;
    return juce::String (text + close);
}

juce::String measurementsText (int count)
{
    AnnotationModel model;
    const char* const notes[] = { "kick", "snare body", "sibilance", "hum", "air" };
    for (int i = 0; i < count; ++i)
    {
        auto& measurement = *model.measurements.add (std::make_unique<AnnotationModel::Measurement>());
        measurement.freq = 20.0f + (float) ((i * 37) % 19000);
        measurement.note = notes[i % 5];
        measurement.colour = juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) (i * 2654435761u >> 8)));
    }
    return model.createXml()->toString();
}

juce::String plainText (size_t size)
{
    const auto sample = measurementsText (1000);
    return measurementsText ((int) (size * 1000 / (size_t) sample.getNumBytesAsUTF8()));
}

juce::String tagNamesText (size_t size)
{
    std::string text ("<Annotations>");
    for (int name = 9999999; text.size() + 30 <= size; --name)
        text += "<t" + std::to_string (name) + "/>";
    return juce::String (text + "</Annotations>");
}

// Strokes of `points` points each at point scale 16 (points as in the one long stroke), the last one
// cut short where the size ends.
juce::String strokesText (int points, size_t size)
{
    const std::string open ("<Stroke pointScale=\"8\">"), piece ("<SP freq=\"100\"/><SP freq=\"900\"/>"),
        close ("</Stroke>"), end ("</Annotations>");
    std::string text ("<Annotations>");
    while (text.size() + open.size() + piece.size() + close.size() + end.size() <= size)
    {
        text += open;
        for (int i = 0; i < points / 2 && text.size() + piece.size() + close.size() + end.size() <= size; ++i)
            text += piece;
        text += close;
    }
    return juce::String (text + end);
}

juce::String noteText (juce::juce_wchar character, int bytesPerCharacter, size_t size)
{
    AnnotationModel model;
    auto& measurement = *model.measurements.add (std::make_unique<AnnotationModel::Measurement>());
    const auto count = (int) (size - 120) / bytesPerCharacter;
    std::vector<juce::juce_wchar> note;
    for (int i = 0; i < count; ++i)
        note.push_back (character + (juce::juce_wchar) (i % 32));
    note.push_back (0);
    measurement.note = juce::String (juce::CharPointer_UTF32 (note.data()));
    return model.createXml()->toString();
}

juce::String makeText (Family family, size_t size)
{
    switch (family)
    {
        case Family::plain:
            return plainText (size);
        case Family::tagNames:
            return tagNamesText (size);
        case Family::attributeCharacterReferences:
            return repeatedInside ("<Annotations><Measurement note=\"", "&#65;", "\"/></Annotations>", size);
        case Family::attributeEntityReferences:
            return repeatedInside ("<Annotations><Measurement note=\"", "&lt;", "\"/></Annotations>", size);
        case Family::textCharacterReferences:
            return repeatedInside ("<Annotations>", "&#65;", "</Annotations>", size);
        case Family::chineseNote:
            return noteText (0x4e2d, 8, size); // "&#20013;"
        case Family::cyrillicNote:
            return noteText (0x0434, 7, size); // "&#1076;"
        case Family::tinyElements:
            return repeatedInside ("<Annotations>", "<a/>", "</Annotations>", size);
        case Family::textNodes:
            return repeatedInside ("<Annotations>", "<M/>x", "</Annotations>", size);
        case Family::meters:
            return repeatedInside ("<Annotations><Snapshot>", "<M/>", "</Snapshot></Annotations>", size);
        case Family::recordsWithoutIds:
            return repeatedInside ("<Annotations>", "<Measurement/>", "</Annotations>", size);
        case Family::emptyCdata:
            return repeatedInside ("<Annotations>", "<![CDATA[]]>", "</Annotations>", size);
        case Family::oneLongStrokeAtSixteen:
            return repeatedInside ("<Annotations><Stroke pointScale=\"8\">", "<SP freq=\"100\"/><SP freq=\"900\"/>",
                                   "</Stroke></Annotations>", size);
        case Family::longStrokesAtSixteen:
            return strokesText (4096, size);
        case Family::shortStrokesAtSixteen:
            return repeatedInside ("<Annotations>",
                                   "<Stroke pointScale=\"8\"><SP freq=\"100\" dB=\"-20\"/><SP freq=\"900\" "
                                   "dB=\"-40\"/><SP freq=\"5000\" dB=\"-30\"/></Stroke>",
                                   "</Annotations>", size);
    }
    return {};
}

struct Cost
{
    double seconds = 0;
    size_t peakBytes = 0;
    juce::String kept;
};

double cpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// One read, as a host makes it.
Cost readOnce (const juce::String& text)
{
    Cost cost;
    const auto heapBefore = heapNow.load();
    heapPeak.store (heapBefore);
    const auto start = cpuSeconds();
    {
        AnnotationModel model;
        if (auto xml = AnnotationModel::parseXml (text))
        {
            model.restoreFromXml (*xml);
            size_t displayPoints = 0;
            for (const auto* stroke : model.strokes)
                displayPoints += stroke->displayPoints.size();
            for (const auto* snapshot : model.snapshots)
                for (const auto& stroke : snapshot->frozenStrokes)
                    displayPoints += stroke.displayPoints.size();
            size_t meters = 0;
            for (const auto* snapshot : model.snapshots)
                meters += snapshot->meters.size();
            cost.kept << model.measurements.size() << " measurements, " << model.strokes.size() << " strokes ("
                      << (juce::int64) displayPoints << " display points), " << (juce::int64) meters << " meters";
        }
        else
        {
            cost.kept = "refused";
        }
        cost.peakBytes = heapPeak.load() - heapBefore;
    }
    cost.seconds = cpuSeconds() - start;
    return cost;
}

// The control's text of each size, made once.
const juce::String& plainTextOf (size_t size)
{
    static std::map<size_t, juce::String> texts;
    auto& text = texts[size];
    if (text.isEmpty())
        text = plainText (size);
    return text;
}

// Each family is read in turns with its control, now one first and now the other, so that both meet the
// same heap and the same load on the machine: a control measured once at the start of the run met a heap
// that earlier families had not shaped yet, and the load of another hour.
void BM_Read (benchmark::State& state)
{
    const auto family = (Family) state.range (0);
    const auto size = (size_t) state.range (1) << 10;
    const auto text = makeText (family, size);
    const auto& plain = plainTextOf (size);
    Cost last, lastPlain;
    double fastest = 0, fastestPlain = 0;
    bool plainFirst = true;
    for (auto _ : state)
    {
        if (plainFirst)
            lastPlain = readOnce (plain);
        last = readOnce (text);
        if (!plainFirst)
            lastPlain = readOnce (plain);
        plainFirst = !plainFirst;
        fastest = fastest == 0 ? last.seconds : std::min (fastest, last.seconds);
        fastestPlain = fastestPlain == 0 ? lastPlain.seconds : std::min (fastestPlain, lastPlain.seconds);
        state.SetIterationTime (last.seconds);
    }
    const auto label =
        juce::String (familyName (family)) + " (" + juce::String (text.getNumBytesAsUTF8()) + " bytes): " + last.kept;
    state.SetLabel (label.toStdString());
    state.counters["ms"] = fastest * 1000.0;
    state.counters["plainMs"] = fastestPlain * 1000.0;
    state.counters["peakMiB"] = (double) last.peakBytes / (1024.0 * 1024.0);
    state.counters["timeVsPlain"] = fastest / fastestPlain;
    state.counters["memVsPlain"] = (double) last.peakBytes / (double) lastPlain.peakBytes;
}

void families (benchmark::internal::Benchmark* benchmark)
{
    // Distinct tag names last: JUCE keeps each for the rest of the process.
    for (const auto family : { Family::plain, Family::attributeCharacterReferences, Family::attributeEntityReferences,
                               Family::textCharacterReferences, Family::chineseNote, Family::cyrillicNote,
                               Family::tinyElements, Family::textNodes, Family::meters, Family::recordsWithoutIds,
                               Family::emptyCdata, Family::oneLongStrokeAtSixteen, Family::longStrokesAtSixteen,
                               Family::shortStrokesAtSixteen, Family::tagNames })
        for (const auto kib : { 512, 1024 })
            benchmark->Args ({ (int64_t) family, kib });
}
BENCHMARK (BM_Read)->Apply (families)->Unit (benchmark::kMillisecond)->UseManualTime();
} // namespace
