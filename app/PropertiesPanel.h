#pragma once

#include "app/StyleWidgets.h"
#include "document/Document.h"
#include "kit/ChromePanel.h"
#include "kit/LedToolButton.h"
#include "workspace/WorkspaceView.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <vector>

namespace kestrovane
{
/*  The inspector in the right-hand sidebar: the data page (name, description, radius, the axis distortion
    values and labels, the axis link and chiral-mirror controls, a summary) and the style page (style, colour
    and the crayon palette) of what is selected in the entered workspace: a child inflexion, an axis, an
    edge, or else the workspace node itself.

    Every change goes through the document, which validates it, records undo and calls its change hook; the
    panel never writes document data itself. The owner calls refresh after every document change and when
    the view's link-pick mode starts or ends, forwards onNotice to the view's hint line, stores the style
    of onDefaultStyleChanged, calls applyTheme after every appearance change, and calls commitPendingEdits
    before anything that changes the selection or the document from outside the panel (commands, saves,
    opening a file, the unsaved-changes question).

    Typed text is one edit per session: it stays in its editor until the editor loses the keyboard focus,
    Return or Escape ends it, or the owner flushes it, and is then written to the element it was typed for.

    The document and the view are referenced and must outlive the panel. Message thread only.
*/
class PropertiesPanel : public ChromePanel, private juce::ChangeListener, private juce::KeyListener
{
public:
    PropertiesPanel (Document& document, WorkspaceView& view);
    ~PropertiesPanel() override;

    // Called with every refusal or rejection text.
    std::function<void (juce::String)> onNotice;
    // Called with the new style when the user changes the style of the root workspace.
    std::function<void (int)> onDefaultStyleChanged;

    // 0 the data page, 1 the style page; scrolls to the top and refreshes.
    void setPage (int page);
    int getPage() const noexcept { return page; }
    // Brings every control in line with the document.
    void refresh();
    void applyTheme();
    // Pixels kept free at the right of the panel's inner area.
    void setRightInset (int pixels);
    // Writes any typed text, in the editors or in a slider's value box, to its element now.
    void commitPendingEdits();

    // The controls Tab visits, in order: on the data page the name, the gamut, warp and bias value boxes,
    // the radius and polarity labels, the radius and position value boxes and the description, each when
    // shown; on the style page the value boxes of the colour selector's sliders (it has none).
    std::vector<juce::Component*> getFocusOrder() const;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void enablementChanged() override;
    void visibilityChanged() override;

    // A text editor that reports the loss of keyboard focus at once, not through a posted message, so that
    // its text reaches its element before whatever took the focus acts.
    class PanelTextEditor : public juce::TextEditor
    {
    public:
        std::function<void()> onFocusLostNow;
        void focusLost (FocusChangeType cause) override;
    };

    // The controls are public so that tests and screenshots can reach them; the owner uses only the
    // functions above.
    juce::Component content;
    juce::Viewport viewport;
    juce::Label headerLabel;
    juce::Label nameCaption, styleCaption, colourCaption, radiusCaption, gamutCaption, warpCaption, biasCaption,
        descriptionCaption;
    juce::Label summaryLabel;
    juce::Label axisHeader;
    juce::Label linkedAxisCaption;
    juce::Label linkedAxisNameLabel;
    juce::Label positionCaption;
    juce::Label axisContextLabel;
    juce::Label linkAxisCaption;
    juce::Label chiralityHeader;
    juce::Label chiralMirrorCaption;
    juce::Label mirrorNameLabel;
    juce::Label linkChiralCaption;
    ContinuousValueSlider positionSlider, radiusSlider, gamutSlider, warpSlider, biasSlider;
    LedToolButton unlinkAxisButton { "Unlink Axis" };
    LedToolButton linkAxisButton { "Link Axis" };
    LedToolButton unlinkChiralButton { "Unlink Chiral Mirror" };
    LedToolButton linkChiralButton { "Link Chiral Mirror" };
    juce::TextButton makeChiralButton;
    PanelTextEditor nameEditor, descriptionEditor;
    juce::Label radiusLabelCaption;
    PanelTextEditor radiusLabelEditor;
    juce::ToggleButton usePercentageToggle;
    juce::Label polarityCaption;
    PanelTextEditor positiveLabelEditor, negativeLabelEditor;
    StyleWell styleWell;
    juce::ColourSelector colourSelector;
    juce::Label paletteCaption;
    juce::OwnedArray<PaletteSwatch> swatches;

private:
    class TabCycleTraverser;

    // One value slider with its target, its gesture and its texts.
    struct ValueControl
    {
        ContinuousValueSlider& slider;
        juce::String& targetId;
        bool& dragging;
        bool (Document::*edit) (const juce::String&, double);
        const char* rejectedText;
        const char* refusedText;
        bool byMouse = false; // the open gesture is a mouse drag
        bool dropped = false; // the drag was cut short; its remaining moves are ignored
        juce::String gestureKey;
    };

    // The typed text and the element it belongs to.
    struct TextSession
    {
        juce::String elementKey;
        juce::String name, description; // as last shown
        juce::String labelAxisId;
        juce::String radiusLabel, positiveLabel, negativeLabel;
    };

    // The panel fill is the whole background.
    void paintContent (juce::Graphics&) override {}

    // Construction.
    void configureControls();
    void wireCallbacks();
    std::vector<juce::Component*> dataPageComponents();
    std::vector<juce::Component*> stylePageComponents();
    std::vector<juce::Component*> allPageComponents();
    void applyPlaceholders();

    // Refresh.
    const Document::Node* findShownNode() const;
    juce::String shownElementKey() const;
    void refreshTexts (const Document::Properties& properties, const Document::Axis* axis);
    void followTarget (juce::String& cache, const juce::String& id, ContinuousValueSlider* slider);
    void layoutContent();

    // Edits.
    void notify (const juce::String& text);
    bool hasPendingText() const;
    void commitPendingText();
    void commitTextAndStyle();
    bool commitProperties (const Document::Properties& properties);
    void togglePickMode (int mode);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void takeTypedColour (juce::Label& label);

    // Slider gestures.
    void dragStarted (ValueControl&);
    void dragEnded (ValueControl&);
    void valueChanged (ValueControl&);
    void endGesture (ValueControl&);
    void endAllGestures();

    Document& document;
    WorkspaceView& view;
    int rightInset = 0;
    int page = 0;
    juce::String positionNodeId, radiusNodeId, gamutAxisId, warpAxisId, biasAxisId, labelAxisId;
    bool refreshing = false;
    bool styleEdgeMode = false;
    bool positionDragging = false, radiusDragging = false, gamutDragging = false, warpDragging = false,
         biasDragging = false;
    std::vector<ValueControl> valueControls;
    TextSession session;
    bool destroying = false;
    bool colourDragging = false; // a mouse button is down in the colour selector
    bool colourCommitPending = false;
    std::unique_ptr<juce::MouseListener> colourWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertiesPanel)
};
} // namespace kestrovane
