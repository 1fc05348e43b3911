#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

namespace
{
// Mesa unloads its software rasteriser when the last context closes; the blocks that only its
// globals pointed to then look leaked to LeakSanitizer. Keeping it mapped keeps them reachable.
void pinSoftwareRasteriser()
{
#if JUCE_LINUX
    for (const auto* path :
         { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
           "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so" })
        if (dlopen (path, RTLD_NOW | RTLD_NODELETE) != nullptr)
            return;
#endif
}

juce::JUCEApplicationBase* createNoApplication()
{
    return nullptr;
}
} // namespace

// Tests run on this thread, which JUCE takes as its message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    pinSoftwareRasteriser();
    // Behave as the standalone program does: JUCE then installs its X error handlers, without
    // which Xlib's default handler ends the process on the first harmless error of a bare Xvfb.
    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
