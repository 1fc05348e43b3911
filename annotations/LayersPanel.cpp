/*
 * Shows the model's measurements and strokes as a scrolling list under a header, and turns clicks
 * into model edits or calls to the host's hooks. A model notification lays the list out again:
 * rebuildRows turns the records into rows with fixed positions, and painting and the mouse
 * handlers work from those rows. The header is painted and hit-tested by the panel itself, the
 * rows by the content inside the viewport. Rows keep plain pointers into the model, so they hold
 * only until the next rebuild. An edit made here pushes an undo state before it changes the
 * record.
 */
#include "annotations/LayersPanel.h"

#include "annotations/AnnotationRows.h"
#include "kit/Icons.h"

namespace
{
// Used both to place the rows and to paint the titles, so the two stay in step.
constexpr int sectionHeight = 22;
const juce::Colour removeHotColour { 0xffff6b6b };
} // namespace

LayersPanel::LayersPanel (AnnotationModel& m)
    : ChromePanel (1)
    , model (m)
{
    AnnotationPanels::setUpViewport (viewport, content);
    addAndMakeVisible (viewport);
    refreshIcons();
    model.listeners.add (this);
}

// The model outlives the panel, so a listener left behind would be a dangling pointer in its list.
LayersPanel::~LayersPanel()
{
    stopTimer();
    model.listeners.remove (this);
}

// An empty function takes the feature away again: the timer stops, and the header neither draws
// the refresh button nor reacts to it.
void LayersPanel::setMaxLevelProvider (std::function<bool (float, float&)> provider)
{
    maxLevelAt = std::move (provider);
    // The member is tested, not the parameter, which has just been moved from.
    if (maxLevelAt)
        startTimerHz (10);
    else
        stopTimer();
    content.repaint();
    repaint();
}

void LayersPanel::refreshIcons()
{
    // The null test makes the first call build the icons even when no colour change is reported.
    if (!AnnotationPanels::iconColourChanged (iconColour) && eye != nullptr)
        return;
    eye = Icons::eye (iconColour);
    eyeSlash = Icons::eyeSlash (iconColour);
    refreshIcon = Icons::refresh (iconColour);
}

void LayersPanel::resized()
{
    AnnotationPanels::layOutBelowHeader (getLocalBounds(), viewport, content);
}

void LayersPanel::paintContent (juce::Graphics& g)
{
    // Checked at each paint, so themeChanged only has to ask for a repaint to get icons in the new
    // colour.
    refreshIcons();
    const auto width = getWidth();
    AnnotationPanels::paintHeader (g, "Layers", width, getHeight());
    AnnotationPanels::paintHeaderIcon (g, model.layersVisible ? eye.get() : eyeSlash.get(), width,
                                       AnnotationPanels::headerEyeOffset, eyeHovered);
    if (maxLevelAt)
        AnnotationPanels::paintHeaderIcon (g, refreshIcon.get(), width, AnnotationPanels::headerRefreshOffset,
                                           refreshHovered);
}

void LayersPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    const auto overEye = AnnotationPanels::inHeaderBox (position, getWidth(), AnnotationPanels::headerEyeOffset);
    // Without a provider the refresh box is not drawn, so it must not light up or show the hand
    // either.
    const auto overRefresh = maxLevelAt != nullptr && AnnotationPanels::inHeaderBox (
                                                          position, getWidth(), AnnotationPanels::headerRefreshOffset);
    setMouseCursor (overEye || overRefresh ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Repaints only when the pointer enters or leaves a box, not at each movement.
    if (overEye != eyeHovered || overRefresh != refreshHovered)
    {
        eyeHovered = overEye;
        refreshHovered = overRefresh;
        repaint();
    }
}

void LayersPanel::mouseExit (const juce::MouseEvent&)
{
    if (eyeHovered || refreshHovered)
    {
        eyeHovered = refreshHovered = false;
        repaint();
    }
}

void LayersPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    if (AnnotationPanels::inHeaderBox (position, getWidth(), AnnotationPanels::headerEyeOffset))
    {
        // The panel does not flip the flag itself; the hook gets the wanted state, and the header
        // shows whatever the model holds when it is next painted.
        if (onToggleLayersVisible)
            onToggleLayersVisible (!model.layersVisible);
        repaint();
    }
    else if (maxLevelAt && AnnotationPanels::inHeaderBox (position, getWidth(), AnnotationPanels::headerRefreshOffset))
    {
        if (onRefresh)
            onRefresh();
        repaint();
    }
}

void LayersPanel::annotationsChanged()
{
    AnnotationPanels::fitListToViewport (viewport, content);
    content.repaint();
    repaint();
}

// Only the rows show levels, so the header is left alone; paint asks the provider for each visible
// measurement's level.
void LayersPanel::timerCallback()
{
    content.repaint();
}

void LayersPanel::themeChanged()
{
    repaint();
    AnnotationPanels::tintScrollbar (viewport);
    content.repaint();
}

LayersPanel::Content::Content (LayersPanel& o)
    : owner (o)
{
    refreshIcons();
}

void LayersPanel::Content::refreshIcons()
{
    if (!AnnotationPanels::iconColourChanged (iconColour) && eye != nullptr)
        return;
    eye = Icons::eye (iconColour);
    eyeSlash = Icons::eyeSlash (iconColour);
    remove = Icons::deleteCircle (iconColour);
    // Its colour does not follow the theme, so it is built once and kept.
    if (removeHot == nullptr)
        removeHot = Icons::deleteCircle (removeHotColour);
}

void LayersPanel::Content::rebuildRows()
{
    // A call that comes back here while the rows are being built would clear them half way, so it
    // returns at once.
    if (rebuilding)
        return;
    const juce::ScopedValueSetter<bool> guard (rebuilding, true);

    rows.clear();
    // The text is wrapped to this width, which must stay positive even before the first layout.
    const auto width = juce::jmax (1, getWidth());
    // The running top edge of the next row. With two measurements whose rows are 30 high, the
    // header is at 0, the items at 22 and 52, and the "Drawing" header at 82.
    auto y = 0;
    const auto addItem = [&] (const juce::String& text, AnnotationModel::Measurement* m, AnnotationModel::Stroke* s) {
        Row row;
        row.y = y;
        row.lines = wrapNoteLines (text, width, false, -1);
        row.height = AnnotationPanels::itemRowHeight (row.lines.size());
        row.measurement = m;
        row.stroke = s;
        y += row.height;
        rows.push_back (std::move (row));
    };
    const auto addSection = [&] (const juce::String& title) {
        Row row;
        row.y = y;
        row.height = sectionHeight;
        row.isHeader = true;
        row.title = title;
        y += sectionHeight;
        rows.push_back (std::move (row));
    };

    auto& model = owner.model;
    // An empty list gets no section header, so an empty model gives no rows at all.
    if (!model.measurements.isEmpty())
    {
        addSection ("Measurement");
        for (auto* measurement : model.measurements)
            addItem (measurement->note.isNotEmpty() ? measurement->note : formatFrequency (measurement->freq),
                     measurement, nullptr);
    }
    if (!model.strokes.isEmpty())
    {
        addSection ("Drawing");
        for (auto* stroke : model.strokes)
            addItem (stroke->note.isNotEmpty() ? stroke->note
                                               : AnnotationModel::Stroke::spanText (stroke->displayPoints),
                     nullptr, stroke);
    }

    finishRebuild (y);
}

// Gives an index into rows, section headers counted, or -1 over a header, above the first row or
// below the last. It relies on the rows being in ascending order: with a header at 0 and an item
// at 22, y = 10 passes over the header, then stops at the item because 10 < 22.
int LayersPanel::Content::rowAt (int y) const
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        if (y < row.y)
            return -1;
        if (!row.isHeader && y < row.y + row.height)
            return (int) i;
    }
    return -1;
}

// 3 is the remove button, 2 the eye and 0 the rest of the row, a stroke's check box included. Both
// distances are measured from the right edge, and the eye's test is also true for points further
// right, so the remove button has to be tested first.
int LayersPanel::Content::zoneAt (float x) const
{
    const auto width = (float) getWidth();
    if (x > width - (float) AnnotationPanels::Zones::remove)
        return 3;
    if (x > width - (float) AnnotationPanels::Zones::eye)
        return 2;
    return 0;
}

void LayersPanel::Content::paint (juce::Graphics& g)
{
    refreshIcons();
    const auto width = getWidth();
    const auto clip = g.getClipBounds();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // Touching edges do not overlap: with a clip from 100 to 200, a row from 60 to 100 and one
        // starting at 200 are both skipped.
        if (row.y >= clip.getBottom() || row.y + row.height <= clip.getY())
            continue; // scrolled out of view
        if (row.isHeader)
        {
            g.setColour (Theme::textMuted());
            g.setFont (juce::Font (juce::FontOptions (9.0f, juce::Font::bold)));
            g.drawText (row.title.toUpperCase(), 10, row.y, width - 20, sectionHeight, juce::Justification::centredLeft,
                        true);
            continue;
        }
        const auto hovered = (int) i == hoverRow;
        AnnotationPanels::RowSpec painting;
        painting.y = row.y;
        painting.width = width;
        painting.height = row.height;
        painting.hovered = hovered;
        painting.completed = row.stroke != nullptr && row.stroke->completed;
        // A row that is not a header has exactly one of the two pointers set, so without a
        // measurement the stroke can be read.
        painting.visible = row.measurement != nullptr ? row.measurement->visible : row.stroke->visible;
        painting.hoverZone = hovered ? hoverZone : 0;
        painting.colour = row.measurement != nullptr ? row.measurement->colour : row.stroke->colour;
        painting.lines = &row.lines;
        painting.eyeIcon = painting.visible ? eye.get() : eyeSlash.get();
        painting.removeIcon = painting.hoverZone == 3 ? removeHot.get() : remove.get();
        float level = 0.0f;
        // The provider fills in the level and returns false when it has none, which leaves the
        // detail out. A level of -12.5 reads "max -12.50 dB".
        if (row.measurement != nullptr && owner.maxLevelAt && owner.maxLevelAt (row.measurement->freq, level))
            painting.detail = "max " + juce::String (level, 2) + " dB";
        AnnotationPanels::paintRow (g, painting);
    }
}

void LayersPanel::Content::mouseMove (const juce::MouseEvent& e)
{
    const auto row = rowAt (e.getPosition().y);
    const auto zone = row >= 0 ? zoneAt (e.position.x) : 0;
    setHover (row, zone);
}

void LayersPanel::Content::mouseDown (const juce::MouseEvent& e)
{
    // The second press of a double click would otherwise toggle again, or remove the row that has
    // moved up under the pointer.
    if (e.getNumberOfClicks() > 1)
        return;
    const auto index = rowAt (e.getPosition().y);
    if (index < 0)
        return;
    // Copied out: a notification below rebuilds the rows.
    const auto row = rows[(size_t) index];
    const auto zone = zoneAt (e.position.x);
    auto& model = owner.model;

    if (auto* measurement = row.measurement)
    {
        if (zone == 2)
        {
            model.pushUndoState();
            measurement->visible = !measurement->visible;
            model.notifyListeners();
        }
        else if (zone == 3)
        {
            model.pushUndoState();
            // The row's pointer is not used after this call, as the record may be gone.
            model.removeMeasurement (measurement->id);
            if (owner.onItemRemoved)
                owner.onItemRemoved();
        }
        else if (owner.onMeasurementClicked)
        {
            owner.onMeasurementClicked (*measurement);
        }
        return;
    }

    auto* stroke = row.stroke;
    if (stroke == nullptr)
        return;
    if (zone == 2)
    {
        model.pushUndoState();
        stroke->visible = !stroke->visible;
        model.notifyListeners();
    }
    else if (e.position.x < (float) AnnotationPanels::Zones::checkbox)
    {
        model.pushUndoState();
        stroke->completed = !stroke->completed;
        if (owner.onStrokeCompletedToggled)
            owner.onStrokeCompletedToggled();
        // The text and height of the row do not depend on this flag, and paint reads it from the
        // stroke, so a repaint is enough without a rebuild.
        repaint();
    }
    else if (zone == 3)
    {
        model.pushUndoState();
        model.removeStroke (stroke->id);
        if (owner.onItemRemoved)
            owner.onItemRemoved();
    }
    else if (owner.onStrokeClicked)
    {
        owner.onStrokeClicked (*stroke);
    }
}

// The first press has already run mouseDown, so the host hears the single click before this one.
// The row is looked up anew because that press may have led to a rebuild. Double clicks on the
// buttons or the check box are ignored.
void LayersPanel::Content::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto index = rowAt (e.getPosition().y);
    if (index < 0)
        return;
    const auto& row = rows[(size_t) index];
    const auto zone = zoneAt (e.position.x);
    if (zone != 0)
        return;
    if (row.measurement != nullptr)
    {
        if (owner.onMeasurementDoubleClicked)
            owner.onMeasurementDoubleClicked (*row.measurement);
    }
    else if (row.stroke != nullptr && e.position.x >= (float) AnnotationPanels::Zones::checkbox)
    {
        if (owner.onStrokeDoubleClicked)
            owner.onStrokeDoubleClicked (*row.stroke);
    }
}
