#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace kestrovane
{
// Longest text a value box accepts as a number; anything longer is refused without being parsed.
constexpr int maxTypedNumberLength = 64;

// The number a text typed into a value box stands for, or nothing when it is refused: after trimming, only
// "0123456789.eE+-" may appear; it must be one finite decimal number in the "C" notation (a leading plus sign
// allowed, as a stream extraction allows it), read to its end, within [minimum, maximum]. The same on every
// platform and in every locale.
std::optional<double> parseTypedNumber (const juce::String& text, double minimum, double maximum);

// The inspector's slider: three decimals, and strict typed values. A refused text calls onInvalid and keeps
// the value; confirming the text that is shown keeps the unrounded value.
class ContinuousValueSlider : public juce::Slider
{
public:
    ContinuousValueSlider() = default;

    std::function<void()> onInvalid;

    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;

    // The value box, when the slider has one.
    juce::Label* getValueBox() const;
    // True while the slider handles a mouse event of its own: a value change now comes from the mouse.
    bool isHandlingMouse() const noexcept { return handlingMouse; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool handlingMouse = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContinuousValueSlider)
};

// One colour of the inspector's crayon palette; its name is also the swatch's component name and tooltip.
struct Crayon
{
    const char* name;
    juce::uint32 argb;
};

extern const std::array<Crayon, 48> crayonPalette;

// One chip of the crayon palette. It never takes keyboard focus.
class PaletteSwatch : public juce::Button
{
public:
    explicit PaletteSwatch (juce::Colour colour);

    juce::Colour getSwatchColour() const noexcept { return swatchColour; }
    void setSelected (bool selected);
    bool isSelected() const noexcept { return swatchSelected; }

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    juce::Colour swatchColour;
    bool swatchSelected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaletteSwatch)
};

// A preview of one of three styles: line styles (hairline, dashed, glow) in edge mode, sphere styles (glass,
// wire, soft) otherwise. It never takes keyboard focus.
class StyleCell : public juce::Button
{
public:
    explicit StyleCell (int style);

    int getCellStyle() const noexcept { return cellStyle; }
    void setEdgeMode (bool edgeMode);
    bool isEdgeMode() const noexcept { return cellEdgeMode; }
    void setCellColour (juce::Colour colour);
    juce::Colour getCellColour() const noexcept { return cellColour; }
    void setSelected (bool selected);
    bool isSelected() const noexcept { return cellSelected; }

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    void paintLine (juce::Graphics&, juce::Rectangle<float> bounds);
    void paintSphere (juce::Graphics&, juce::Rectangle<float> bounds);

    int cellStyle;
    bool cellEdgeMode = false;
    juce::Colour cellColour { 0x00000000 };
    bool cellSelected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleCell)
};

// Three style cells in a row; one is selected. Starts in inflexion mode with style 0 and transparent cells.
class StyleWell : public juce::Component
{
public:
    StyleWell();

    // Called with the selected index when a selection is made with notify, as a cell click does.
    std::function<void (int)> onChange;

    void setEdgeMode (bool edgeMode);
    bool isEdgeMode() const noexcept { return edgeMode; }
    void setColour (juce::Colour colour);
    // Clamps the index to 0..2.
    void setSelectedIndex (int index, bool notify);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    StyleCell& getCell (int index) { return *cells[index]; }

    void resized() override;

private:
    juce::OwnedArray<StyleCell> cells;
    bool edgeMode = false;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleWell)
};
} // namespace kestrovane
