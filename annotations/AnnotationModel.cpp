/*
 * Finds, adds and removes annotation records, hands out colours for new ones and writes
 * frequencies as text. The lists own their records, and the add methods share one helper that
 * stores the record before the listeners hear of it. Lookups and removals search by id from
 * opposite ends of a list.
 */
#include "annotations/AnnotationModel.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
const std::array<juce::uint32, 10> colourCycle { 0xffff6b6b, 0xff00c9db, 0xffffd93d, 0xff6bcb77, 0xffff8c42,
                                                 0xffa78bfa, 0xffff6bb5, 0xff38bdf8, 0xffffffff, 0xff000000 };

template <typename Record> Record* findFirst (const juce::OwnedArray<Record>& list, const juce::Uuid& id)
{
    for (auto* record : list)
        if (record->id == id)
            return record;
    return nullptr;
}

template <typename Record> bool removeLast (juce::OwnedArray<Record>& list, const juce::Uuid& id)
{
    // Searches from the end, unlike findFirst: if positions 0 and 3 share an id, findFirst returns
    // 0 and this deletes 3. Deleting destroys the record, so pointers to it become invalid.
    for (int i = list.size(); --i >= 0;)
    {
        if (list.getUnchecked (i)->id == id)
        {
            list.remove (i);
            return true;
        }
    }
    return false;
}

template <typename Record>
Record& append (AnnotationModel& model, juce::OwnedArray<Record>& list, std::unique_ptr<Record> record)
{
    jassert (record != nullptr);
    // The list takes ownership, and the reference stays valid as the list grows because records
    // live on the heap. The record must not be null: the assertion above works in debug builds
    // only.
    auto& added = *list.add (std::move (record));
    model.notifyListeners();
    return added;
}
} // namespace

AnnotationModel::AnnotationModel() = default;

void AnnotationModel::notifyListeners()
{
    listeners.call (&Listener::annotationsChanged);
}

juce::Colour AnnotationModel::nextColour()
{
    // The second step keeps a negative counter in range, as C++ remainders keep the sign: -3 gives
    // -3, then 7.
    const auto index = ((colourCounter % 10) + 10) % 10;
    // The counter only ever grows; at the end of int it carries on from the same place in the cycle.
    colourCounter = colourCounter < std::numeric_limits<int>::max() ? colourCounter + 1 : index + 1;
    return juce::Colour (colourCycle[(size_t) index]);
}

AnnotationModel::Band* AnnotationModel::findBand (const juce::Uuid& id) const
{
    return findFirst (bands, id);
}

AnnotationModel::Measurement* AnnotationModel::findMeasurement (const juce::Uuid& id) const
{
    return findFirst (measurements, id);
}

void AnnotationModel::removeMeasurement (const juce::Uuid& id)
{
    removeLast (measurements, id);
    notifyListeners();
}

void AnnotationModel::removeStroke (const juce::Uuid& id)
{
    if (removeLast (strokes, id))
        notifyListeners();
}

AnnotationModel::Measurement& AnnotationModel::addMeasurement (std::unique_ptr<Measurement> measurement)
{
    return append (*this, measurements, std::move (measurement));
}

AnnotationModel::Band& AnnotationModel::addBand (std::unique_ptr<Band> band)
{
    return append (*this, bands, std::move (band));
}

AnnotationModel::Modification& AnnotationModel::addModification (std::unique_ptr<Modification> modification)
{
    return append (*this, modifications, std::move (modification));
}

AnnotationModel::Stroke& AnnotationModel::addStroke (std::unique_ptr<Stroke> stroke)
{
    return append (*this, strokes, std::move (stroke));
}

AnnotationModel::Snapshot& AnnotationModel::addSnapshot (std::unique_ptr<Snapshot> snapshot)
{
    return append (*this, snapshots, std::move (snapshot));
}

juce::String formatFrequency (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 1) + "k Hz";
    // Cuts the fraction instead of rounding, so 999.9 reads "999 Hz" and never "1000 Hz".
    const auto whole = std::trunc ((double) hz);
    // Converting NaN or a huge value to an integer is undefined; no real frequency gets here.
    if (!(std::abs (whole) < 1.0e15))
        return juce::String (whole) + " Hz";
    return juce::String ((juce::int64) whole) + " Hz";
}

juce::String AnnotationModel::Stroke::spanText (const std::vector<juce::Point<float>>& points)
{
    if (points.empty())
        return {};
    // Points may run in either direction, so all are searched for the lowest and highest
    // frequency.
    auto lo = points.front().x, hi = lo;
    for (const auto& point : points)
    {
        lo = std::min (lo, point.x);
        hi = std::max (hi, point.x);
    }
    // A span under half a hertz reads as one frequency: 440 to 440.3 gives "440 Hz", not the same
    // text twice.
    if (hi - lo < 0.5f)
        return formatFrequency (lo);
    return formatFrequency (lo) + " - " + formatFrequency (hi);
}
