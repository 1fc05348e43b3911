#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrovane
{
/*  The editor's look-and-feel: JUCE's colour ids mapped to the kit's Theme colours, and the flat, rounded
    buttons, text editors, labels, combo boxes, slider value boxes and tooltips of the window.

    The owner installs it on the main component and the tooltip window and calls applyThemeColours after
    every appearance change; controls pick the new colours up when they next paint. Tooltips may carry a
    shortcut: the label, the character 31, then the key text, which is drawn dimmer. A menu item with an icon
    has a column for its tick before the icon. Message thread only.
*/
class AppStyle : public juce::LookAndFeel_V4
{
public:
    // Separates a tooltip's label from its shortcut.
    static constexpr juce::juce_wchar shortcutSeparator = 31;

    AppStyle();

    // Reads the current Theme colours into the colour table.
    void applyThemeColours();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The layout of a tooltip that holds the shortcut separator: the label in full strength, two spaces and
    // the shortcut at half alpha, centred and balanced within 400 pixels.
    static juce::TextLayout layoutShortcutTooltip (const juce::String& text, juce::Colour textColour);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppStyle)
};
} // namespace kestrovane
