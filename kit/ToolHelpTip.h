#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A small help bubble explaining a tool: a bold title over a wrapped body text. It only paints; the mouse
// passes through it.
class ToolHelpTip : public juce::Component, private Theme::Listener
{
public:
    ToolHelpTip();
    ~ToolHelpTip() override;

    void setContent (const juce::String& title, const juce::String& body);
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getBody() const noexcept { return body; }

    // The height that shows the whole body at this width.
    int getIdealHeight (int width) const;
    // The body is measured and painted at this line width: the panel's inner width, at least 40.
    static int bodyWidth (int width);

    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override;
    juce::TextLayout layoutBody (int width) const;

    juce::String title;
    juce::String body;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolHelpTip)
};
