/*
 * Lists the model's snapshots as cards, each a summary row followed by one row per layer the
 * snapshot holds, under a header with an eye for their common visibility. rebuildRows flattens the
 * model into rows that point back at the snapshots, and paint, hover and clicks work from those
 * rows. A click on a row's eye or a card's remove icon pushes an undo state, changes the model and
 * then notifies, which brings fresh rows. Export, other clicks on a card and the header's eye are
 * left to the owner's callbacks.
 */
#include "annotations/SnapshotsPanel.h"

#include "annotations/AnnotationRows.h"
#include "kit/Icons.h"

namespace
{
constexpr int layerInset = 14;
constexpr int layerWrapInset = 22;
const juce::Colour removeHotColour { 0xffff6b6b };

juce::String counted (int n, const char* word)
{
    return juce::String (n) + " " + word + (n == 1 ? "" : "s");
}
} // namespace

SnapshotsPanel::SnapshotsPanel (AnnotationModel& m)
    : ChromePanel (1)
    , model (m)
{
    AnnotationPanels::setUpViewport (viewport, content);
    addAndMakeVisible (viewport);
    refreshIcons();
    model.listeners.add (this);
}

SnapshotsPanel::~SnapshotsPanel()
{
    model.listeners.remove (this);
}

void SnapshotsPanel::refreshIcons()
{
    if (!AnnotationPanels::iconColourChanged (iconColour) && eye != nullptr)
        return;
    eye = Icons::eye (iconColour);
    eyeSlash = Icons::eyeSlash (iconColour);
}

void SnapshotsPanel::resized()
{
    AnnotationPanels::layOutBelowHeader (getLocalBounds(), viewport, content);
}

void SnapshotsPanel::paintContent (juce::Graphics& g)
{
    // Refreshed here rather than in themeChanged, so a repaint is enough to bring the icons to a
    // new colour.
    refreshIcons();
    AnnotationPanels::paintHeader (g, "Snapshots", getWidth(), getHeight());
    AnnotationPanels::paintHeaderIcon (g, model.snapshotsVisible ? eye.get() : eyeSlash.get(), getWidth(),
                                       AnnotationPanels::headerEyeOffset, eyeHovered);
}

void SnapshotsPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto overEye = AnnotationPanels::inHeaderBox (e.getPosition(), getWidth(), AnnotationPanels::headerEyeOffset);
    setMouseCursor (overEye ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (overEye != eyeHovered)
    {
        eyeHovered = overEye;
        repaint();
    }
}

void SnapshotsPanel::mouseExit (const juce::MouseEvent&)
{
    if (eyeHovered)
    {
        eyeHovered = false;
        repaint();
    }
}

void SnapshotsPanel::mouseDown (const juce::MouseEvent& e)
{
    if (!AnnotationPanels::inHeaderBox (e.getPosition(), getWidth(), AnnotationPanels::headerEyeOffset))
        return;
    // The panel does not change the flag itself: it passes on the wanted state, the opposite of
    // the current one, and without a callback the click changes nothing.
    if (onToggleSnapshotsVisible)
        onToggleSnapshotsVisible (!model.snapshotsVisible);
    repaint();
}

void SnapshotsPanel::annotationsChanged()
{
    AnnotationPanels::fitListToViewport (viewport, content);
    content.repaint();
    repaint();
}

void SnapshotsPanel::themeChanged()
{
    repaint();
    AnnotationPanels::tintScrollbar (viewport);
    content.repaint();
}

SnapshotsPanel::Content::Content (SnapshotsPanel& o)
    : owner (o)
{
    refreshIcons();
}

void SnapshotsPanel::Content::refreshIcons()
{
    if (!AnnotationPanels::iconColourChanged (iconColour) && eye != nullptr)
        return;
    eye = Icons::eye (iconColour);
    eyeSlash = Icons::eyeSlash (iconColour);
    download = Icons::download (iconColour);
    remove = Icons::deleteCircle (iconColour);
    // This icon has a fixed colour, so it is made once and kept through theme changes.
    if (removeHot == nullptr)
        removeHot = Icons::deleteCircle (removeHotColour);
}

// Source 2 and numbers not listed here read as M.
juce::String SnapshotsPanel::Content::channelTag (int source)
{
    switch (source)
    {
        case 0:
            return "L";
        case 1:
            return "R";
        case 3:
            return "S";
        case 4:
            return "St";
        default:
            return "M";
    }
}

// Names what the snapshot holds and leaves out what it lacks, under the same conditions as
// rebuildRows uses for its layer rows. Source 0 with FFT data and two drawings gives the parts L,
// FFT and 2 drawings.
juce::String SnapshotsPanel::Content::summaryOf (const AnnotationModel::Snapshot& snapshot)
{
    juce::StringArray parts { channelTag (snapshot.source) };
    if (!snapshot.fftMagnitudes.empty())
        parts.add ("FFT");
    if (snapshot.bandCount > 0 && !snapshot.bandMagnitudes.empty())
        parts.add (juce::String (snapshot.bandCount) + "-band RTA");
    if (!snapshot.frozenStrokes.empty())
        parts.add (counted ((int) snapshot.frozenStrokes.size(), "drawing"));
    if (!snapshot.meters.empty())
        parts.add (counted ((int) snapshot.meters.size(), "meter"));
    return parts.joinIntoString (AnnotationPanels::separatorText());
}

void SnapshotsPanel::Content::rebuildRows()
{
    // A call made while the rows are being built returns at once, since it would clear the list
    // that the outer call is still filling.
    if (rebuilding)
        return;
    const juce::ScopedValueSetter<bool> guard (rebuilding, true);

    // Rows are stacked without gaps, y being the sum of the heights so far, and each summary
    // stands directly before its layers. rowAt, blockEnd and paint rely on this order.
    rows.clear();
    const auto width = juce::jmax (1, getWidth());
    auto y = 0;
    const auto addLayer = [&] (AnnotationModel::Snapshot* snapshot, int kind, const juce::String& text, int index) {
        Row row;
        row.y = y;
        row.kind = kind;
        row.lines = wrapNoteLines (text, width, false, layerWrapInset);
        row.height = AnnotationPanels::snapshotLayerRowHeight (row.lines.size());
        row.snapshot = snapshot;
        // The position in frozenStrokes or meters, by which layerFlag finds the entry; -1 for the
        // FFT and RTA rows.
        row.index = index;
        y += row.height;
        rows.push_back (std::move (row));
    };

    for (auto* snapshot : owner.model.snapshots)
    {
        Row summary;
        summary.y = y;
        summary.kind = summaryRow;
        summary.lines = wrapNoteLines (snapshot->note, width, true, -1);
        summary.height = AnnotationPanels::snapshotRowHeight (summary.lines.size());
        summary.summary = summaryOf (*snapshot);
        summary.snapshot = snapshot;
        y += summary.height;
        rows.push_back (std::move (summary));

        if (!snapshot->fftMagnitudes.empty())
            addLayer (snapshot, fftRow, "FFT", -1);
        if (snapshot->bandCount > 0 && !snapshot->bandMagnitudes.empty())
            addLayer (snapshot, bandRow,
                      "RTA" + AnnotationPanels::separatorText() + juce::String (snapshot->bandCount) + " bands", -1);
        for (size_t i = 0; i < snapshot->frozenStrokes.size(); ++i)
        {
            const auto& stroke = snapshot->frozenStrokes[i];
            addLayer (snapshot, drawingRow,
                      stroke.note.isNotEmpty() ? stroke.note : AnnotationModel::Stroke::spanText (stroke.displayPoints),
                      (int) i);
        }
        for (size_t j = 0; j < snapshot->meters.size(); ++j)
        {
            const auto& meter = snapshot->meters[j];
            addLayer (snapshot, meterRow, meter.note.isNotEmpty() ? meter.note : formatFrequency (meter.freq), (int) j);
        }
    }

    finishRebuild (y);
}

// A row covers y up to but not including y + height, so with rows at 0 and 40, y 40 belongs to the
// second. The result is -1 above or below the rows and for an empty list.
int SnapshotsPanel::Content::rowAt (int y) const
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (y < rows[i].y)
            return -1;
        if (y < rows[i].y + rows[i].height)
            return (int) i;
    }
    return -1;
}

// Splits a row from its right edge leftwards. With c at 200, remove takes x above 200, the eye
// 182..200 and the extra icon 164..182; that last test needs flags == 0 because x > c - 36 also
// holds over the other two. The strip at the left is tested on its own and can come together with
// another flag.
int SnapshotsPanel::Content::rowHitFlags (float x, int width, bool withExtra)
{
    const auto c = (float) (width - AnnotationPanels::Zones::remove);
    auto flags = 0;
    if (x > c)
        flags |= removeHit;
    if (c - 18.0f < x && x <= c)
        flags |= eyeHit;
    if (withExtra && flags == 0 && x > c - 36.0f)
        flags |= extraHit;
    if (x < (float) AnnotationPanels::Zones::checkbox)
        flags |= stripHit;
    return flags;
}

// One past the block's last row. It is at least summaryIndex + 1, so the row before it exists even
// for a snapshot without layers.
int SnapshotsPanel::Content::blockEnd (size_t summaryIndex) const
{
    auto end = summaryIndex + 1;
    while (end < rows.size() && rows[end].kind != summaryRow)
        ++end;
    return (int) end;
}

// The visibility flag a layer row shows; null for a drawing or meter index the snapshot does not hold.
bool* SnapshotsPanel::Content::layerFlag (const Row& row) const
{
    auto& snapshot = *row.snapshot;
    switch (row.kind)
    {
        case fftRow:
            return &snapshot.fftLayerVisible;
        case bandRow:
            return &snapshot.rtaLayerVisible;
        case drawingRow:
            // The index was taken when the rows were built, so it is checked against the current
            // size before use.
            return juce::isPositiveAndBelow (row.index, (int) snapshot.frozenStrokes.size())
                       ? &snapshot.frozenStrokes[(size_t) row.index].visible
                       : nullptr;
        case meterRow:
            return juce::isPositiveAndBelow (row.index, (int) snapshot.meters.size())
                       ? &snapshot.meters[(size_t) row.index].visible
                       : nullptr;
        default:
            return nullptr;
    }
}

void SnapshotsPanel::Content::paint (juce::Graphics& g)
{
    refreshIcons();
    const auto width = getWidth();
    const auto clip = g.getClipBounds();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // A summary row paints its snapshot's whole card, so it counts as tall as its block.
        const auto& last = row.kind == summaryRow ? rows[(size_t) blockEnd (i) - 1] : row;
        if (row.snapshot == nullptr || row.y >= clip.getBottom() || last.y + last.height <= clip.getY())
            continue; // scrolled out of view
        const auto& snapshot = *row.snapshot;
        AnnotationPanels::RowSpec painting;
        painting.y = row.y;
        painting.width = width;
        painting.height = row.height;
        painting.completed = false;
        painting.showCheckbox = false;
        painting.hoverZone = (int) i == hoverRow ? hoverZone : 0;
        painting.lines = &row.lines;

        if (row.kind == summaryRow)
        {
            const auto end = blockEnd (i);
            // Hovering a layer row lights up the whole card; the layers themselves are painted
            // without a hover fill.
            const auto blockHovered = hoverRow >= (int) i && hoverRow < end;
            const auto bottom = rows[(size_t) end - 1].y + rows[(size_t) end - 1].height;
            const juce::Rectangle<float> block (4.0f, (float) row.y + 2.0f, (float) width - 8.0f,
                                                (float) (bottom - row.y) - 4.0f);
            g.setColour (Theme::backdrop());
            // The card is filled here, before the loop reaches the layer rows, so that they are
            // painted on top of it.
            g.fillRoundedRectangle (block, 6.0f);
            if (blockHovered)
            {
                g.setColour (Theme::textHoverSoft());
                g.fillRoundedRectangle (block, 6.0f);
            }
            painting.hovered = blockHovered;
            painting.visible = snapshot.visible;
            painting.colour = Theme::text();
            painting.caption = row.summary;
            painting.eyeIcon = snapshot.visible ? eye.get() : eyeSlash.get();
            painting.extraIcon = download.get();
            painting.removeIcon = painting.hoverZone == 3 ? removeHot.get() : remove.get();
        }
        else
        {
            const auto* flag = layerFlag (row);
            const auto layerVisible = flag == nullptr || *flag;
            painting.hovered = (int) i == hoverRow;
            // The row counts as visible when both the layer and its snapshot are, while the eye
            // shows the layer's own flag, so hiding a snapshot does not alter its layers' eyes.
            painting.visible = layerVisible && snapshot.visible;
            painting.colour = Theme::text().withAlpha (0.7f);
            painting.inset = layerInset;
            painting.allowHoverFill = false;
            painting.eyeIcon = layerVisible ? eye.get() : eyeSlash.get();
            if (row.kind == meterRow && juce::isPositiveAndBelow (row.index, (int) snapshot.meters.size()))
            {
                const auto& meter = snapshot.meters[(size_t) row.index];
                // A drMax below drMin reads as a range of 0. A level of -12.4 with drMin -18.2 and
                // drMax -6.4 gives -12 dB and DR 12 dB.
                painting.detail =
                    juce::String (juce::roundToInt (meter.level)) + " dB" + AnnotationPanels::separatorText() + "DR " +
                    juce::String (juce::roundToInt (juce::jmax (0.0f, meter.drMax - meter.drMin))) + " dB";
            }
        }
        AnnotationPanels::paintRow (g, painting);
    }
}

void SnapshotsPanel::Content::mouseMove (const juce::MouseEvent& e)
{
    const auto index = rowAt (e.getPosition().y);
    auto zone = 0;
    if (index >= 0)
    {
        const auto summary = rows[(size_t) index].kind == summaryRow;
        const auto flags = rowHitFlags (e.position.x, getWidth(), summary);
        if ((flags & removeHit) != 0)
            zone = 3;
        else if ((flags & eyeHit) != 0)
            zone = 2;
        else if ((flags & extraHit) != 0)
            zone = 1;
        if (!summary && zone != 2)
            zone = 0;
    }
    setHover (index, zone);
}

void SnapshotsPanel::Content::mouseDown (const juce::MouseEvent& e)
{
    // The second press of a double click is ignored here, so an eye is not switched back at once
    // and the next snapshot is not removed along with the first.
    if (e.getNumberOfClicks() > 1)
        return;
    const auto index = rowAt (e.getPosition().y);
    if (index < 0 || rows[(size_t) index].snapshot == nullptr)
        return;
    // Copied out: a notification below rebuilds the rows.
    const auto row = rows[(size_t) index];
    auto& model = owner.model;
    auto& snapshot = *row.snapshot;

    if (row.kind != summaryRow)
    {
        if ((rowHitFlags (e.position.x, getWidth(), false) & eyeHit) == 0)
            return;
        // Pushed before the change, so that undo returns to the flag as it was.
        model.pushUndoState();
        if (auto* flag = layerFlag (row))
            *flag = !*flag;
        model.notifyListeners();
        return;
    }

    const auto flags = rowHitFlags (e.position.x, getWidth(), true);
    // The extra, eye and remove flags exclude each other, so the order of these tests does not
    // matter. A press elsewhere on the row, the left strip included, counts as a click on the
    // snapshot.
    if ((flags & extraHit) != 0)
    {
        if (owner.onExportSnapshot)
            owner.onExportSnapshot (snapshot);
    }
    else if ((flags & eyeHit) != 0)
    {
        model.pushUndoState();
        snapshot.visible = !snapshot.visible;
        model.notifyListeners();
    }
    else if ((flags & removeHit) != 0)
    {
        model.pushUndoState();
        // A copy, because snapshot must not be used once it is taken out of the list.
        const auto id = snapshot.id;
        for (int i = model.snapshots.size(); --i >= 0;)
        {
            if (model.snapshots.getUnchecked (i)->id == id)
            {
                model.snapshots.remove (i);
                model.notifyListeners();
                break;
            }
        }
        // Runs after the notification, when the snapshot is already out of the model.
        if (owner.onSnapshotRemoved)
            owner.onSnapshotRemoved();
    }
    else if (owner.onSnapshotClicked)
    {
        owner.onSnapshotClicked (snapshot);
    }
}

// The first press may already have run onSnapshotClicked and changed the rows, so the row is
// looked up again here. Layer rows and the icons do not take double clicks.
void SnapshotsPanel::Content::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto index = rowAt (e.getPosition().y);
    if (index < 0 || rows[(size_t) index].kind != summaryRow || rows[(size_t) index].snapshot == nullptr)
        return;
    const auto flags = rowHitFlags (e.position.x, getWidth(), true);
    if ((flags & (extraHit | eyeHit | removeHit)) == 0 && owner.onSnapshotDoubleClicked)
        owner.onSnapshotDoubleClicked (*rows[(size_t) index].snapshot);
}
