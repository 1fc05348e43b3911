#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace kestrovane::testing
{
// Sets an environment variable, or removes it, for the life of the object; started programs inherit it.
class ScopedVariable
{
public:
    ScopedVariable (const char* variable, const std::optional<juce::String>& value)
        : name (variable)
    {
        if (const auto* old = std::getenv (name))
            saved = juce::String::fromUTF8 (old);
        set (value);
    }
    ~ScopedVariable() { set (saved); }

private:
    void set (const std::optional<juce::String>& value)
    {
        if (value)
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<juce::String> saved;

    JUCE_DECLARE_NON_COPYABLE (ScopedVariable)
};
} // namespace kestrovane::testing
