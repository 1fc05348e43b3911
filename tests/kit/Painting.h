#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace kestrovane::testing
{
// Puts Theme into a mode for one test and back into system mode after it.
struct ScopedThemeMode
{
    explicit ScopedThemeMode (Theme::ThemeMode mode) { Theme::setMode (mode); }
    ~ScopedThemeMode() { Theme::setMode (Theme::ThemeMode::system); }
    ScopedThemeMode (const ScopedThemeMode&) = delete;
    ScopedThemeMode& operator= (const ScopedThemeMode&) = delete;
};

// The component and its children painted into a cleared image of its size.
inline juce::Image paintToImage (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Channels within the tolerance: antialiasing and premultiplied storage round each channel by a step or two.
inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed()) &&
        near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not near "
                                         << expected.toDisplayString (true);
}

inline const std::array<Theme::ThemeMode, 2>& bothAppearances()
{
    static const std::array<Theme::ThemeMode, 2> modes { Theme::ThemeMode::light, Theme::ThemeMode::dark };
    return modes;
}
} // namespace kestrovane::testing
