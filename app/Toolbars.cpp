/*
 * Fills the left and right toolbars and the sidebar rail with buttons, and couples buttons to
 * application commands in both directions. buildToolbars creates the buttons and stores pointers
 * to those whose state can change; bind turns a click into a command; syncToolButtons reads the
 * tool, label, sidebar and selection state back and shows it on the buttons, the done bar and the
 * hint bar. The sync uses the stored pointers directly, so buildToolbars has to run before it.
 */
#include "app/AppIcons.h"
#include "app/AppStyle.h"
#include "app/MainComponentImpl.h"
#include "app/MainLayout.h"
#include "kit/Icons.h"

namespace kestrovane
{
namespace
{
LedToolButton& addIconButton (Notch& notch, const juce::String& name, Icon icon)
{
    auto& button = notch.addButton (name);
    setIcon (button, icon);
    return button;
}

LedToolButton& addPageToggle (Notch& notch, const juce::String& name,
                              std::unique_ptr<juce::Drawable> (*icon) (juce::Colour))
{
    auto& button = notch.addButton (name);
    button.setIcon ([icon] (juce::Colour c) { return icon (c); });
    // JUCE flips the toggle state before it runs onClick, so the click alone already changes the
    // button; syncToolButtons puts it back in step with the sidebar.
    button.setClickingTogglesState (true);
    return button;
}
} // namespace

void MainComponent::Impl::buildToolbars()
{
    auto& files = *leftToolbar.addNotch (0, 0, false);
    bind (addIconButton (files, "New workspace", Icon::newDocument), CommandIDs::newWorkspace, true);
    bind (addIconButton (files, "Open workspace", Icon::open), CommandIDs::open, true);
    bind (addIconButton (files, "Save workspace", Icon::save), CommandIDs::save, true);

    auto& drawing = *leftToolbar.addNotch (0, 1, false);
    axisButton = &addIconButton (drawing, "Axis", Icon::axis);
    inflexionButton = &addIconButton (drawing, "Inflexion", Icon::inflexion);
    edgeButton = &addIconButton (drawing, "Edge", Icon::edge);
    bind (*axisButton, CommandIDs::axisTool, true);
    bind (*inflexionButton, CommandIDs::inflexionTool, true);
    bind (*edgeButton, CommandIDs::edgeTool, true);

    auto& labels = *leftToolbar.addNotch (0, 1, false);
    edgeLabelsButton = &labels.addButton ("Edge labels");
    edgeLabelsButton->setLabelText ("EDGE");
    axisLabelsButton = &labels.addButton ("Axis labels");
    axisLabelsButton->setLabelText ("AXIS");
    bind (*edgeLabelsButton, CommandIDs::edgeLabels, true);
    bind (*axisLabelsButton, CommandIDs::axisLabels, true);
    leftToolbar.setGroupOrder (2, 1, 0);

    auto& tools = *rightToolbar.addNotch (0, 0, false);
    interactButton = &addIconButton (tools, "Interact", Icon::interact);
    panButton = &addIconButton (tools, "Pan", Icon::pan);
    zoomButton = &addIconButton (tools, "Zoom", Icon::zoom);
    rotateButton = &addIconButton (tools, "Rotate", Icon::rotate);
    stylePainterButton = &addIconButton (tools, "Style Painter", Icon::stylePainter);
    bind (*interactButton, CommandIDs::interactTool, true);
    bind (*panButton, CommandIDs::panTool, true);
    bind (*zoomButton, CommandIDs::zoomTool, true);
    bind (*rotateButton, CommandIDs::rotateTool, true);
    bind (*stylePainterButton, CommandIDs::stylePainterTool, true);

    auto& pages = *rightToolbar.addNotch (1, 1, true);
    dataPageButton = &addPageToggle (pages, "Data Properties", &Icons::compass);
    stylePageButton = &addPageToggle (pages, "Style Properties", &Icons::brush);
    // With async false the command runs inside the click, and invokeDirectly returns what it
    // reported. With true, as for the tools above, JUCE posts an active command and returns before
    // it has run.
    bind (*dataPageButton, CommandIDs::dataProperties, false);
    bind (*stylePageButton, CommandIDs::styleProperties, false);

    auto& rail = *sidebarRail.addNotch (1, 1, true);
    railDataButton = &addPageToggle (rail, "Data Properties", &Icons::compass);
    railStyleButton = &addPageToggle (rail, "Style Properties", &Icons::brush);
    // bind sets a tooltip of its own, so binding the rail's buttons after this point would replace
    // these texts.
    railDataButton->setTooltip (
        "Show or hide the Data properties page: name, description, linked elements, radius and axis distortion.");
    railStyleButton->setTooltip ("Show or hide the Style properties page: style, colour and the crayon palette.");
}

void MainComponent::Impl::bindFloatingBars()
{
    editBar.menuButton.setTooltip ("Open the menu (Alt+F, Alt+T, Alt+V, Alt+W, Alt+H).");
    bind (editBar.undoButton, CommandIDs::undo, true);
    bind (editBar.redoButton, CommandIDs::redo, true);
    bind (viewBar.focusButton, CommandIDs::focusSelection, true);
    bind (viewBar.resetViewButton, CommandIDs::resetView, true);
}

// The click handler keeps this, so the Impl must outlive any click on the button. Binding a button
// again replaces its earlier command, as onClick holds one function.
void MainComponent::Impl::bind (juce::Button& button, int commandID, bool async)
{
    button.onClick = [this, commandID, async] {
        // A refused command must not leave a toggling button lit: its state is the shell's, not the click's.
        if (!commandManager.invokeDirectly (commandID, async))
            syncToolButtons();
    };

    // The command's own name, asked as JUCE would ask it, and its key after the separator.
    juce::ApplicationCommandInfo info (commandID);
    owner.getCommandInfo (commandID, info);
    auto tip = info.shortName;
    // Only the first default key is shown, and a command without one gets its bare name with no
    // separator. The text is made once, here, so a key remapped later does not appear in it.
    if (!info.defaultKeypresses.isEmpty())
        tip << juce::String::charToString (AppStyle::shortcutSeparator)
            << info.defaultKeypresses.getReference (0).getTextDescriptionWithIcons();
    button.setTooltip (tip);
}

void MainComponent::Impl::syncToolButtons()
{
    const auto tool = (int) workspaceView.getTool();
    // The position in this array is the tool's numeric value, not its place on the toolbar: tool 2
    // lights axisButton and puts out the other seven. A tool added or moved in the enumeration
    // needs the same change here and in the number ranges below.
    LedToolButton* const toolButtons[] = { interactButton,     inflexionButton, axisButton, edgeButton,
                                           stylePainterButton, panButton,       zoomButton, rotateButton };
    for (auto i = 0; i < 8; ++i)
        toolButtons[i]->setLedOn (tool == i);

    const auto edges = workspaceView.areEdgeLabelsVisible();
    const auto axes = workspaceView.areAxisLabelsVisible();
    // Without dontSendNotification a changed toggle state would run onClick and invoke the command
    // again.
    edgeLabelsButton->setToggleState (edges, juce::dontSendNotification);
    edgeLabelsButton->setLedOn (edges);
    axisLabelsButton->setToggleState (axes, juce::dontSendNotification);
    axisLabelsButton->setLedOn (axes);

    // Page 0 is Data and page 1 is Style. With the sidebar closed both are off, whichever page the
    // panel still holds.
    const auto dataOn = sidebarOpen && propertiesPanel.getPage() == 0;
    const auto styleOn = sidebarOpen && propertiesPanel.getPage() == 1;
    for (auto* b : { dataPageButton, railDataButton })
    {
        b->setToggleState (dataOn, juce::dontSendNotification);
        b->setLedOn (dataOn);
    }
    for (auto* b : { stylePageButton, railStyleButton })
    {
        b->setToggleState (styleOn, juce::dontSendNotification);
        b->setLedOn (styleOn);
    }

    const auto& selection = document.selection;
    // Deleting is offered only with tool 0, Interact. An axis or edge qualifies at once; an
    // inflexion does not when its id is the workspace's own.
    const auto deletable =
        tool == 0 && (selection.kind == Selection::Kind::axis || selection.kind == Selection::Kind::edge ||
                      (selection.kind == Selection::Kind::inflexion && selection.id != document.workspaceId));
    // Tools 1 to 3 are Inflexion, Axis and Edge in the array above. As deletable needs tool 0, the
    // done and trash buttons are never asked for together, and with neither the whole bar is
    // hidden.
    const auto placing = tool >= 1 && tool <= 3;
    // Has to be read before the setVisible calls below; read after them it would equal the new
    // state, and the hint bar would not be fitted again when the done bar comes or goes.
    const auto doneBarWasShown = doneBar.isVisible();
    doneBar.doneButton.setVisible (placing);
    doneBar.trashButton.setVisible (deletable);
    doneBar.setVisible (placing || deletable);

    const auto hints = workspaceView.getControlHints();
    const auto hintsChanged = hints != hintBar.getHints();
    if (hintsChanged)
        hintBar.setHints (hints);
    // The bar is fitted again to new hints, and when the done bar comes or goes beside it.
    if (hintBar.isVisible() && (hintsChanged || doneBar.isVisible() != doneBarWasShown))
        hintBar.setSize (fitHintBar (hintBar.measure(), hintBar.getX(), doneBar.getBounds(), doneBar.isVisible()).width,
                         42);

    // Comes last, so that whoever asks for command states in response finds the buttons and bars
    // already up to date.
    commandManager.commandStatusChanged();
}
} // namespace kestrovane
