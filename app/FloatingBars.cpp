/*
 * Draws the pills that float over the workspace and places their contents. The two button bars lay
 * out fixed-size buttons inside pillInnerArea, while the hint bar measures its texts, lets
 * fitHints choose how many leading ones fit, and draws that many. Measuring and drawing share one
 * font, so a width the owner asks for before layout agrees with what is painted later.
 */
#include "app/FloatingBars.h"

#include "app/AppIcons.h"
#include "app/AppStyle.h"
#include "kit/Icons.h"
#include "kit/Theme.h"

namespace kestrovane
{
namespace
{
juce::Font hintFont()
{
    return juce::Font (juce::FontOptions (12.0f));
}

float textWidth (const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (hintFont(), text);
}
} // namespace

void paintPill (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const auto area = bounds.toFloat();
    // The pill sits half a pixel inside each edge; the clamps keep an empty bar from giving a
    // negative size.
    const auto pill = area.withSizeKeepingCentre (juce::jmax (0.0f, area.getWidth() - 1.0f),
                                                  juce::jmax (0.0f, area.getHeight() - 1.0f));
    g.setColour (Theme::floatingFill().withMultipliedAlpha (Theme::floatingAlpha()));
    g.fillRoundedRectangle (pill, (float) bounds.getHeight() * 0.5f);
}

juce::Rectangle<int> pillInnerArea (juce::Rectangle<int> bounds)
{
    // A 100 by 40 pill at the origin leaves 84 by 28 at (8, 6).
    const auto width = juce::jmax (0, bounds.getWidth() - 16);
    const auto height = juce::jmax (0, bounds.getHeight() - 12);
    return { bounds.getX() + 8, bounds.getY() + 6, width, height };
}

FloatingBar::FloatingBar (bool isViewBar)
    : viewBar (isViewBar)
{
    if (viewBar)
    {
        setIcon (focusButton, Icon::focus);
        setIcon (resetViewButton, Icon::resetView);
    }
    else
    {
        menuButton.setIcon (&Icons::menu);
        undoButton.setIcon (&Icons::undo);
        redoButton.setIcon (&Icons::redo);
    }
    for (auto* button : shownButtons())
        addAndMakeVisible (button);
}

// The order here is the order on screen from left to right. The constructor and resized() both go
// by this list, so a button left out is neither added nor placed.
juce::Array<LedToolButton*> FloatingBar::shownButtons()
{
    if (viewBar)
        return { &focusButton, &resetViewButton };
    return { &menuButton, &undoButton, &redoButton };
}

void FloatingBar::paint (juce::Graphics& g)
{
    paintPill (g, getLocalBounds());
}

void FloatingBar::resized()
{
    auto inner = pillInnerArea (getLocalBounds());
    // Each button takes 28 pixels while they last: an inner width of 70 gives 28, 28 and 14, and
    // buttons after that would get no width.
    for (auto* button : shownButtons())
        button->setBounds (inner.removeFromLeft (juce::jmin (inner.getWidth(), 28)));
}

DoneBar::DoneBar()
{
    doneButton.setLabelText ("DONE");
    doneButton.setTooltip ("Return to the Interact tool (Esc).");
    addAndMakeVisible (doneButton);

    setIcon (trashButton, Icon::trash);
    trashButton.setTooltip (
        juce::String ("Delete selection") + juce::String::charToString (AppStyle::shortcutSeparator) +
        juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::commandModifier, 0).getTextDescription());
    addChildComponent (trashButton);
}

void DoneBar::paint (juce::Graphics& g)
{
    paintPill (g, getLocalBounds());
}

void DoneBar::resized()
{
    const auto inner = pillInnerArea (getLocalBounds());
    // Both buttons are placed whichever is showing, so the owner can swap them without resizing
    // the bar.
    doneButton.setBounds (inner);
    trashButton.setBounds (inner.getX() + (inner.getWidth() - 30) / 2, inner.getY(), 30, inner.getHeight());
}

HintBar::HintBar()
{
    setInterceptsMouseClicks (false, false);
}

void HintBar::setHints (const juce::StringArray& newHints)
{
    if (newHints == hints)
        return;
    hints = newHints;
    setVisible (!hints.isEmpty());
    repaint();
}

int HintBar::getIdealWidth() const
{
    return measure().barWidth (hints.size());
}

HintWidths HintBar::measure() const
{
    HintWidths widths;
    widths.separator = textWidth (separator);
    for (const auto& hint : hints)
        widths.chips.add (textWidth (hint));
    return widths;
}

juce::StringArray HintBar::getShownHints() const
{
    // The count never exceeds the number of hints, so the copy stays within the array, also when
    // it is empty.
    return juce::StringArray (hints.begin(), fitHints (measure(), getWidth()).count);
}

void HintBar::paint (juce::Graphics& g)
{
    paintPill (g, getLocalBounds());
    g.setFont (hintFont());
    const auto strong = Theme::textStrong();
    // Half of HintWidths::ends, the room that barWidth adds for both sides together.
    auto x = 14.0f;
    const auto drawRun = [&] (const juce::String& text, juce::Colour colour) {
        // Only the drawing position is rounded; x keeps its fraction, so rounding errors do not
        // add up along the line. The text box reaches to the bar's right edge, where a hint that
        // is too long ends in an ellipsis.
        const auto left = juce::roundToInt (x);
        g.setColour (colour);
        g.drawText (text, juce::Rectangle<int> (left, 0, juce::jmax (1, getWidth() - left), getHeight()),
                    juce::Justification::centredLeft, true);
        x += textWidth (text);
    };
    const auto shown = fitHints (measure(), getWidth()).count;
    for (int i = 0; i < shown; ++i)
    {
        if (i > 0)
            drawRun (separator, strong.withMultipliedAlpha (0.3f));
        drawRun (hints[i], strong.withMultipliedAlpha (0.8f));
    }
}
} // namespace kestrovane
