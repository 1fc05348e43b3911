// JUCE's X11 declarations (XWindowSystem, its display and lock) come with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "workspace/PixelFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <GL/glx.h>

namespace kestrovane
{
// Asks GLX for the configurations that match the format and reports whether there is at least one.
bool isContextFormatAvailable (const ContextFormat& format)
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    // Without a display nothing can be queried, so every format counts as unavailable and
    // chooseContextFormat returns nothing.
    if (display == nullptr)
        return false;

    // The attributes JUCE's context asks for (juce_OpenGL_linux.h): the multisampled request first,
    // and without multisampling the request with no sample attributes at all.
    const auto& f = format.pixelFormat;
    // Names and values alternate. GLX takes the sizes as minimums, so a configuration with more
    // bits matches too.
    std::vector<int> attributes { GLX_RENDER_TYPE,      GLX_RGBA_BIT,
                                  GLX_DOUBLEBUFFER,     True,
                                  GLX_RED_SIZE,         f.redBits,
                                  GLX_GREEN_SIZE,       f.greenBits,
                                  GLX_BLUE_SIZE,        f.blueBits,
                                  GLX_ALPHA_SIZE,       f.alphaBits,
                                  GLX_DEPTH_SIZE,       f.depthBufferBits,
                                  GLX_STENCIL_SIZE,     f.stencilBufferBits,
                                  GLX_ACCUM_RED_SIZE,   f.accumulationBufferRedBits,
                                  GLX_ACCUM_GREEN_SIZE, f.accumulationBufferGreenBits,
                                  GLX_ACCUM_BLUE_SIZE,  f.accumulationBufferBlueBits,
                                  GLX_ACCUM_ALPHA_SIZE, f.accumulationBufferAlphaBits };
    // The sample count is also a minimum: a request for 4 can be met by a configuration with 8.
    if (format.multisampling)
        attributes.insert (attributes.end(), { GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, f.multisamplingLevel });
    // The call takes no length, so this terminator must stay last.
    attributes.push_back (None);

    // Held until the return, so that the query and the freeing both happen under the display lock.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* symbols = juce::X11Symbols::getInstance();
    int count = 0;
    auto* configs = glXChooseFBConfig (display, symbols->xDefaultScreen (display), attributes.data(), &count);
    // The caller owns the returned array; after this only the pointer's nullness is tested, never
    // its contents.
    if (configs != nullptr)
        symbols->xFree (configs);
    return configs != nullptr && count > 0;
}
} // namespace kestrovane
