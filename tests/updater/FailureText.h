#pragma once

#include "updater/UpdateWork.h"

#include <functional>

namespace kestrovane::testing
{
// The sentence of the Failure that step throws, or an empty text when it returns.
inline juce::String failureOf (const std::function<void()>& step)
{
    try
    {
        step();
    }
    catch (const Failure& failure)
    {
        return failure.message;
    }
    return {};
}
} // namespace kestrovane::testing
