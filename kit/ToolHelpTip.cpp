/*
 * Measures and paints a title and a wrapped body on a rounded panel. Both getIdealHeight() and
 * paint() use layoutBody(), so the measured line breaks match the painted ones at the same width.
 * The component never resizes itself: after setContent() the owner asks for the height and sets
 * the bounds.
 */
#include "kit/ToolHelpTip.h"

#include <cmath>

namespace
{
constexpr int textLeft = 10;
constexpr int bodyTop = 38;
// Body top plus the room under the text: 38 above it, 13 below.
constexpr int chromeHeight = 51;

juce::Font bodyFont()
{
    return juce::Font (juce::FontOptions (11.0f));
}
} // namespace

ToolHelpTip::ToolHelpTip()
{
    setInterceptsMouseClicks (false, false);
    Theme::addListener (this);
}

ToolHelpTip::~ToolHelpTip()
{
    Theme::removeListener (this);
}

void ToolHelpTip::setContent (const juce::String& newTitle, const juce::String& newBody)
{
    if (title == newTitle && body == newBody)
        return;
    title = newTitle;
    body = newBody;
    repaint();
}

int ToolHelpTip::bodyWidth (int width)
{
    // Takes off both side margins and one more pixel: 200 gives 179. A width of 50 would give 29
    // and is raised to 40, so narrow panels wrap at a line wider than their own inner space.
    return juce::jmax (width - 2 * textLeft - 1, 40);
}

// Built afresh on each call because the text colour is fixed into the layout; that way a repaint
// is enough after a theme change.
juce::TextLayout ToolHelpTip::layoutBody (int width) const
{
    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    text.setJustification (juce::Justification::topLeft);
    text.append (body, bodyFont(), Theme::textSoft());
    juce::TextLayout layout;
    layout.createLayout (text, (float) bodyWidth (width));
    return layout;
}

int ToolHelpTip::getIdealHeight (int width) const
{
    const auto layout = layoutBody (width);
    // An empty body has no size, which leaves just the 51 pixels of chrome. Otherwise the height
    // is rounded up so that no fraction of the last line is cut.
    if (layout.getWidth() > 0.0f && layout.getHeight() > 0.0f)
        return (int) std::ceil (layout.getHeight() + bodyFont().getDescent() + (float) chromeHeight);
    return chromeHeight;
}

void ToolHelpTip::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto panel = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, (float) w - 1.0f),
                                               juce::jmax (0.0f, (float) getHeight() - 1.0f));
    g.setColour (Theme::panelFill (1.0f));
    g.fillRoundedRectangle (panel, 8.0f);

    g.setFont (juce::FontOptions (12.0f, juce::Font::bold));
    g.setColour (Theme::accent());
    g.drawText (title, juce::Rectangle<int> (textLeft, 10, w - 2 * textLeft - 1, 14), juce::Justification::centredLeft,
                false);

    g.setColour (Theme::shade (1.0f));
    g.fillRect (0, 30, juce::jmax (0, w), 1);

    // The first line's baseline lands at bodyTop plus the font's ascent.
    const auto layout = layoutBody (w);
    layout.draw (g, juce::Rectangle<float> ((float) textLeft, (float) bodyTop, (float) bodyWidth (w),
                                            juce::jmax (layout.getHeight(), 1.0f)));
}

void ToolHelpTip::themeChanged()
{
    repaint();
}
