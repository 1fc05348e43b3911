#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
juce::JUCEApplicationBase* createNoApplication()
{
    return nullptr;
}
} // namespace

// Tests run on this thread, which JUCE takes as its message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    // Behave as the standalone program does: JUCE then installs its X error handlers, without
    // which Xlib's default handler ends the process on the first harmless error of a bare Xvfb.
    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
