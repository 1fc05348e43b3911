#pragma once

#include "document/Document.h"

#include <gtest/gtest.h>

namespace kestrovane::testing
{
// The eight rules every held document satisfies, plus the workspace and selection rules;
// the failure names the first rule broken.
::testing::AssertionResult satisfiesInvariants (const Document& document);
::testing::AssertionResult satisfiesInvariants (const Document::State& state);
} // namespace kestrovane::testing
