#pragma once

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <optional>
#include <vector>

namespace kestrovane
{
// A pixel format and whether to ask for multisampling with it.
struct ContextFormat
{
    juce::OpenGLPixelFormat pixelFormat;
    bool multisampling = false;
};

// What to try, best first: the wanted format, then half the samples down to 2, then no multisampling.
std::vector<ContextFormat> contextFormatFallbacks (const juce::OpenGLPixelFormat& wanted, bool multisampling);

// Whether the display offers a configuration that the OpenGL context would accept for this format
// (message thread). JUCE 8 on Linux dereferences a null configuration on its render thread when
// none matches, so a context must never be attached without this check.
bool isContextFormatAvailable (const ContextFormat& format);

// The first fallback the check accepts, or nothing.
std::optional<ContextFormat>
chooseContextFormat (const juce::OpenGLPixelFormat& wanted, bool multisampling,
                     const std::function<bool (const ContextFormat&)>& isAvailable = isContextFormatAvailable);
} // namespace kestrovane
