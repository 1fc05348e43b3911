#pragma once

#include "kit/Theme.h"
#include "tests/support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace kestrovane::testing
{
// The component painted over the appearance's window background, as it shows in the editor.
inline juce::Image paintOverBackground (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (Theme::background());
    c.paintEntireComponent (g, true);
    return image;
}

// Writes the image as a PNG into the test-output folder.
inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = outputFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

inline juce::String appearanceName (Theme::ThemeMode mode)
{
    return mode == Theme::ThemeMode::dark ? "dark" : "light";
}
} // namespace kestrovane::testing
