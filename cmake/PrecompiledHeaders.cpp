// The translation unit that makes the precompiled JUCE headers (cmake/KestrovaneTargets.cmake).
