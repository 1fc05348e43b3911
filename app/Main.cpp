/*
 * Hands JUCE the application's factory before JUCE's own main needs it.
 */
#include "app/Application.h"

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &kestrovane::createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
