/*
 * Edits the note of one measurement, band, stroke or snapshot in a small floating panel and writes
 * each change straight into the model. It remembers its target by kind and id and looks the record
 * up for each use, so records may be recreated or removed while it is open. show loads the note,
 * commit stores what is typed, and annotationsChanged takes in changes made elsewhere or dismisses
 * the panel when the record is gone. Two flags tie these together: typing groups keystrokes into
 * one undo step, and notifying marks the popover's own notifications.
 */
#include "annotations/NotePopover.h"

#include "kit/Icons.h"

namespace
{
constexpr int panelRadius = 6;
// Shared by the title, the close button's square and its indent, so they change together.
constexpr int titleHeight = 22;

template <typename Record> Record* findById (const juce::OwnedArray<Record>& list, const juce::Uuid& id)
{
    for (auto* record : list)
        if (record->id == id)
            return record;
    return nullptr;
}

// A pointer a host hands in counts only when the record is one of the model's own.
template <typename Record> juce::Uuid idInList (const juce::OwnedArray<Record>& list, const Record* record)
{
    // The id is read only once the pointer has been found in the list. A null id makes show do
    // nothing.
    return record != nullptr && list.contains (record) ? record->id : juce::Uuid::null();
}

// A level band from -18.4 to -6.2 reads "-18 - -6 dB". Frequency bands whose ends differ by less
// than 0.01 Hz show a single frequency.
juce::String bandTitle (const AnnotationModel::Band& band)
{
    if (band.isLevel)
        return juce::String (juce::roundToInt (band.value1)) + " - " + juce::String (juce::roundToInt (band.value2)) +
               " dB";
    if (std::abs (band.value1 - band.value2) < 0.01f)
        return formatFrequency (band.value1);
    return formatFrequency (band.value1) + " - " + formatFrequency (band.value2);
}
} // namespace

NotePopover::NotePopover (AnnotationModel& m)
    : model (m)
{
    // Centres the icon in its square: at an icon scale of 0.5 it is 12 wide, which leaves (22 -
    // 12) / 2 = 5 on each side.
    closeButton.setEdgeIndent ((titleHeight - (int) (Theme::iconScale() * 24.0f)) / 2);
    closeButton.onClick = [this] { close(); };
    closeButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (closeButton);

    editor.setMultiLine (true, true);
    editor.setReturnKeyStartsNewLine (true);
    editor.setScrollbarsShown (true);
    editor.setFont (juce::Font (juce::FontOptions (13.0f)));
    editor.onTextChange = [this] { commit(); };
    editor.onEscapeKey = [this] { close(); };
    editor.onFocusLost = [this] {
        // Put off until the focus change is over, so that focusCheck sees where the focus ended
        // up. The popover may be deleted before the message arrives, hence the safe pointer.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<NotePopover> (this)] {
            if (safe != nullptr)
                safe->focusCheck();
        });
    };
    addAndMakeVisible (editor);

    setVisible (false);
    // Leads to resized, which lays out the children and builds the first shadow, so the children
    // are added before it.
    setSize (width, height);
    refreshColours();
    Theme::addListener (this);
    model.listeners.add (this);
}

NotePopover::~NotePopover()
{
    model.listeners.remove (this);
    Theme::removeListener (this);
}

// The pointer serves only to find the id and is not kept; the same goes for the three methods
// below.
void NotePopover::showForMeasurement (AnnotationModel::Measurement* measurement, juce::Point<int> anchor,
                                      juce::Rectangle<int> area)
{
    show (Kind::measurement, idInList (model.measurements, measurement), anchor, area);
}

void NotePopover::showForBand (AnnotationModel::Band* band, juce::Point<int> anchor, juce::Rectangle<int> area)
{
    show (Kind::band, idInList (model.bands, band), anchor, area);
}

void NotePopover::showForStroke (AnnotationModel::Stroke* stroke, juce::Point<int> anchor, juce::Rectangle<int> area)
{
    show (Kind::stroke, idInList (model.strokes, stroke), anchor, area);
}

void NotePopover::showForSnapshot (AnnotationModel::Snapshot* snapshot, juce::Point<int> anchor,
                                   juce::Rectangle<int> area)
{
    show (Kind::snapshot, idInList (model.snapshots, snapshot), anchor, area);
}

void NotePopover::show (Kind newKind, const juce::Uuid& id, juce::Point<int> anchor, juce::Rectangle<int> area)
{
    // A record that is not in the model leaves the popover as it is, even when it is open for
    // another one.
    if (id.isNull())
        return;
    kind = newKind;
    targetId = id;
    typing = false;
    title = titleOfTarget();
    if (auto* note = targetNote())
        editor.setText (*note, false);
    editor.moveCaretToEnd(); // typing carries the note on
    positionNear (anchor, area);
    setVisible (true);
    repaint();
    // A component that is not on screen cannot take the focus, and JUCE asserts on the attempt.
    if (isShowing())
        editor.grabKeyboardFocus();
}

// Points into the record itself, so use it at once and do not keep it across model changes. Null
// when there is no target or its record is gone.
juce::String* NotePopover::targetNote() const
{
    switch (kind)
    {
        case Kind::measurement:
            if (auto* record = findById (model.measurements, targetId))
                return &record->note;
            break;
        case Kind::band:
            if (auto* record = findById (model.bands, targetId))
                return &record->note;
            break;
        case Kind::stroke:
            if (auto* record = findById (model.strokes, targetId))
                return &record->note;
            break;
        case Kind::snapshot:
            if (auto* record = findById (model.snapshots, targetId))
                return &record->note;
            break;
        case Kind::none:
            break;
    }
    return nullptr;
}

juce::String NotePopover::titleOfTarget() const
{
    switch (kind)
    {
        case Kind::measurement:
            if (auto* record = findById (model.measurements, targetId))
                return formatFrequency (record->freq);
            break;
        case Kind::band:
            if (auto* record = findById (model.bands, targetId))
                return bandTitle (*record);
            break;
        case Kind::stroke:
            if (auto* record = findById (model.strokes, targetId))
                return AnnotationModel::Stroke::spanText (record->displayPoints);
            break;
        case Kind::snapshot:
            return "Snapshot";
        case Kind::none:
            break;
    }
    return {};
}

// With no kind and a null id, later notifications are ignored, commit finds no note to write, and
// a focus check still waiting sees a hidden popover.
void NotePopover::hideAndForget()
{
    setVisible (false);
    kind = Kind::none;
    targetId = juce::Uuid::null();
    typing = false;
}

// onClose is called even if the popover was hidden already, onDismiss only if it was visible. The
// state is cleared before the hooks run, so a hook may open the popover again.
void NotePopover::close()
{
    const auto wasVisible = isVisible();
    hideAndForget();
    if (wasVisible && onDismiss)
        onDismiss();
    if (onClose)
        onClose();
}

// The quiet way out, also taken when the target disappears from the model: onClose is not called.
void NotePopover::dismiss()
{
    const auto wasVisible = isVisible();
    hideAndForget();
    if (wasVisible && onDismiss)
        onDismiss();
}

bool NotePopover::isShowingFor (Kind k, const juce::Uuid& id) const
{
    // A null id matches nothing, not even a popover without a target.
    return isVisible() && kind == k && !targetId.isNull() && targetId == id;
}

bool NotePopover::isShowingForMeasurement (const juce::Uuid& id) const
{
    return isShowingFor (Kind::measurement, id);
}

bool NotePopover::isShowingForBand (const juce::Uuid& id) const
{
    return isShowingFor (Kind::band, id);
}

bool NotePopover::isShowingForStroke (const juce::Uuid& id) const
{
    return isShowingFor (Kind::stroke, id);
}

bool NotePopover::isShowingForSnapshot (const juce::Uuid& id) const
{
    return isShowingFor (Kind::snapshot, id);
}

// Found by id at each keystroke: the record typed into may have been recreated since the popover opened.
// The typing since the popover opened, or since the model last changed under it, is one undo step; each
// keystroke tells the listeners, so that rows showing the note follow it.
void NotePopover::commit()
{
    auto* note = targetNote();
    // Text equal to the stored note causes neither an undo step nor a notification.
    if (note == nullptr || *note == editor.getText())
        return;
    // Typing "ab" pushes the state from before "a"; at "b" the flag is already set, so a single
    // undo removes both letters.
    if (!typing)
    {
        model.pushUndoState();
        typing = true;
    }
    *note = editor.getText();
    // annotationsChanged returns early while this is set. Otherwise it would clear typing, and
    // each keystroke would become an undo step of its own.
    const juce::ScopedValueSetter<bool> own (notifying, true);
    model.notifyListeners();
}

void NotePopover::annotationsChanged()
{
    if (kind == Kind::none || notifying)
        return;
    // The model was changed elsewhere, so the next keystroke starts a new undo step.
    typing = false;
    auto* note = targetNote();
    if (note == nullptr)
    {
        dismiss();
        return;
    }
    title = titleOfTarget();
    // Equal text is left alone, because setting it would needlessly move the user's caret.
    if (*note != editor.getText())
    {
        editor.setText (*note, false);
        editor.moveCaretToEnd();
    }
    repaint();
}

void NotePopover::focusCheck()
{
    // Focus in a child, such as the editor, counts as the popover's own, so it stays open if the
    // focus has come back by now.
    if (isVisible() && !hasKeyboardFocus (true))
        close();
}

// Places the panel above the anchor, or below it where there is no room. In an area of 800 by 600
// at the origin, an anchor at (400, 300) gives (290, 128). For an anchor at (50, 100), x = -60 is
// raised to 2, and y = -72 lies above the area, so it becomes 100 + 12 = 112.
void NotePopover::positionNear (juce::Point<int> anchor, juce::Rectangle<int> area)
{
    // Where the limits cross (an area narrower or lower than the panel) the lower one wins.
    const auto limit = [] (int lower, int upper, int value) { return juce::jmax (lower, juce::jmin (upper, value)); };
    const auto x = limit (area.getX() + 2, area.getRight() - 222, anchor.x - 110);
    auto y = anchor.y - 172;
    if (y < area.getY())
        y = anchor.y + 12;
    y = limit (area.getY() + 2, area.getBottom() - 162, y);
    // x and y are the panel's corner; the component starts one margin earlier to hold the shadow,
    // which matches getPanelBounds.
    setBounds (x - margin, y - margin, width, height);
}

juce::Rectangle<int> NotePopover::getPanelBounds() const
{
    const auto bounds = getLocalBounds();
    return { margin, margin, juce::jmax (0, bounds.getWidth() - 2 * margin),
             juce::jmax (0, bounds.getHeight() - 2 * margin) };
}

void NotePopover::resized()
{
    auto content = getPanelBounds();
    content = { content.getX() + 8, content.getY() + 8, juce::jmax (0, content.getWidth() - 16),
                juce::jmax (0, content.getHeight() - 16) };
    // Each slice is limited to what is left, so a very small popover gives empty parts and not
    // negative sizes.
    auto titleRow = content.removeFromTop (juce::jmin (titleHeight, content.getHeight()));
    closeButton.setBounds (titleRow.removeFromRight (juce::jmin (titleHeight, titleRow.getWidth())));
    content.removeFromTop (juce::jmin (4, content.getHeight()));
    editor.setBounds (content);
    rebuildShadow();
}

// The shadow's colour comes from the theme, so the cached image has to be made again.
void NotePopover::themeChanged()
{
    refreshColours();
    rebuildShadow();
    repaint();
}

void NotePopover::refreshColours()
{
    const auto normal = Icons::deleteCircle (Theme::buttonNormal());
    const auto over = Icons::deleteCircle (Theme::buttonHighlighted());
    const auto down = Icons::deleteCircle (Theme::buttonHighlighted());
    // The button makes its own copies of the drawables, so the local ones may go at the end of the
    // method.
    closeButton.setImages (normal.get(), over.get(), down.get());

    editor.setColour (juce::TextEditor::backgroundColourId, Theme::panelBase());
    const auto textColour = Theme::text().withAlpha (juce::jlimit (0.0f, 1.0f, Theme::textAlphaStrong()));
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent());
    // setColour affects only text added later; this recolours what is already in the editor.
    editor.applyColourToAllText (textColour, true);
}

void NotePopover::rebuildShadow()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // Drawn two pixels lower than the panel, then blurred into a second image, so that the kernel
    // reads unblurred pixels throughout.
    juce::Image silhouette (juce::Image::ARGB, getWidth(), getHeight(), true);
    {
        juce::Graphics g (silhouette);
        g.setColour (Theme::shade (2.5f));
        g.fillRoundedRectangle (getPanelBounds().toFloat().translated (0.0f, 2.0f), (float) panelRadius);
    }
    shadow = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    juce::ImageConvolutionKernel kernel (15);
    kernel.createGaussianBlur (4.0f);
    kernel.applyToImage (shadow, silhouette, silhouette.getBounds());
}

void NotePopover::paint (juce::Graphics& g)
{
    if (shadow.isValid())
        g.drawImageAt (shadow, 0, 0);
    const auto panel = getPanelBounds();
    g.setColour (Theme::panelFill (1.0f));
    g.fillRoundedRectangle (panel.toFloat(), (float) panelRadius);

    if (title.isNotEmpty())
    {
        auto titleWidth = juce::jmax (0, panel.getWidth() - 16);
        // The title stops where resized puts the close button: a panel 220 wide leaves 220 - 16 -
        // 22 = 182.
        titleWidth -= juce::jmin (titleHeight, titleWidth);
        const auto height = juce::jmin (titleHeight, juce::jmax (0, panel.getHeight() - 16));
        g.setColour (Theme::text().withAlpha (juce::jmin (1.0f, Theme::textAlphaNormal())));
        g.setFont (juce::Font (juce::FontOptions (12.0f, juce::Font::bold)));
        g.drawText (title, panel.getX() + 8, panel.getY() + 8, titleWidth, height, juce::Justification::centredLeft,
                    true);
    }

    g.setColour (Theme::text().withAlpha (juce::jlimit (0.0f, 1.0f, Theme::textAlphaGhost())));
    // The line falls in the gap of 4 that resized leaves between the title row, ending at 8 + 22 =
    // 30, and the editor, starting at 34.
    g.fillRect (panel.getX() + 8, panel.getY() + 31, juce::jmax (0, panel.getWidth() - 16), 1);
}
