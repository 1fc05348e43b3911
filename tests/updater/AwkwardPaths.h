#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kestrovane::testing
{
struct AwkwardName
{
    const char* what;
    juce::String name;
};

// Folder names that a script must carry through unchanged and that must never turn into code: spaces,
// both quotes, the typographic single quotes PowerShell also ends a string at, a dollar, a backtick, a
// line break.
inline std::vector<AwkwardName> awkwardNames()
{
    return {
        { "spaces", "My Programs" },
        { "single quote", "Kestrovane's" },
        { "double quote", "say \"hi\"" },
        { "typographic single quotes", juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x98l\xe2\x80\x99 \xe2\x80\x9a"
                                                                             "b\xe2\x80\x9b")) },
        { "typographic double quotes", juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9cq\xe2\x80\x9d")) },
        { "dollar", "$HOME $(touch injected) ${x}" },
        { "backtick", "`touch injected` `n" },
        { "line break", "first\nsecond" },
        { "all at once", juce::String (juce::CharPointer_UTF8 ("a'b\xe2\x80\x99$(x)`\"\n; rm -rf ~ #")) },
    };
}
} // namespace kestrovane::testing
