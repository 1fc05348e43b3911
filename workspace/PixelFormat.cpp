/*
 * Builds a ladder of pixel formats, from the wanted sample count down to none, and walks it until
 * the given check accepts one. An empty result means that even the format without multisampling
 * was refused.
 */
#include "workspace/PixelFormat.h"

namespace kestrovane
{
std::vector<ContextFormat> contextFormatFallbacks (const juce::OpenGLPixelFormat& wanted, bool multisampling)
{
    std::vector<ContextFormat> formats;
    // A wanted level of 8 gives 8, 4, 2 and then the single-sampled entry; a level below 2 gives
    // that last entry alone.
    if (multisampling)
        for (auto samples = wanted.multisamplingLevel; samples >= 2; samples /= 2)
        {
            auto format = wanted;
            format.multisamplingLevel = samples;
            formats.push_back ({ format, true });
        }
    auto single = wanted;
    single.multisamplingLevel = 0;
    formats.push_back ({ single, false });
    return formats;
}

std::optional<ContextFormat> chooseContextFormat (const juce::OpenGLPixelFormat& wanted, bool multisampling,
                                                  const std::function<bool (const ContextFormat&)>& isAvailable)
{
    for (const auto& format : contextFormatFallbacks (wanted, multisampling))
        if (isAvailable (format))
            return format;
    return {};
}
} // namespace kestrovane
