/*
 * Draws one message in a pill at the component's bottom left. setMessage stores the text and shows
 * or hides the component; paint takes the pill from getPillBounds and fits the text inside its
 * padding. showsWholeMessage wraps the same text at the same width to count the lines it needs, so
 * font, padding and line limit must stay common to all three steps.
 */
#include "app/StatusLine.h"

#include "app/FloatingBars.h"
#include "kit/Theme.h"

namespace kestrovane
{
namespace
{
constexpr int sidePadding = 14;
constexpr int maxLines = 2;

juce::Font statusFont()
{
    return juce::Font (juce::FontOptions (13.0f));
}

float oneLineWidth (const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (statusFont(), text);
}

juce::GlyphArrangement arrange (const juce::String& text, juce::Rectangle<int> area)
{
    // No squeezing: a long text wraps, then ends in an ellipsis.
    juce::GlyphArrangement glyphs;
    // The last argument is the minimum horizontal scale: 1.0 is what forbids narrowing the glyphs.
    glyphs.addFittedText (statusFont(), text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), juce::Justification::centredLeft, maxLines, 1.0f);
    return glyphs;
}

juce::Rectangle<int> textArea (juce::Rectangle<int> pill)
{
    return pill.reduced (sidePadding, 2);
}
} // namespace

StatusLine::StatusLine()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

void StatusLine::setMessage (const juce::String& text)
{
    if (text == message)
        return;
    message = text;
    setVisible (message.isNotEmpty());
    repaint();
}

juce::Rectangle<int> StatusLine::getPillBounds() const
{
    // Rounded up so that the text area is not narrower than the text, which would wrap it: a text
    // 100.2 wide gives 101 + 28 = 129.
    const auto width = juce::roundToInt (std::ceil (oneLineWidth (message))) + 2 * sidePadding;
    // In an area 46 high the one-line pill starts at y = 16 and is 30 high; a lower area limits
    // the pill to its own height.
    if (width <= getWidth())
        return { 0, getHeight() - juce::jmin (getHeight(), lineHeight), width, juce::jmin (getHeight(), lineHeight) };
    return getLocalBounds();
}

bool StatusLine::showsWholeMessage() const
{
    // Wrapped without a line limit, the text is as tall as the lines the pill holds.
    const auto area = textArea (getPillBounds());
    juce::GlyphArrangement all;
    all.addJustifiedText (statusFont(), message, 0.0f, 0.0f, (float) area.getWidth(), juce::Justification::left);
    // A box 39 high over a font height of 13 gives 3 lines, one more than the pill holds.
    const auto lines = juce::roundToInt (all.getBoundingBox (0, -1, true).getHeight() / statusFont().getHeight());
    return lines <= maxLines;
}

void StatusLine::paint (juce::Graphics& g)
{
    if (message.isEmpty())
        return;
    const auto pill = getPillBounds();
    paintPill (g, pill);
    g.setColour (Theme::textStrong());
    arrange (message, textArea (pill)).draw (g);
}
} // namespace kestrovane
