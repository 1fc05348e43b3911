#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <optional>

namespace kestrovane::testing
{
// Points HOME and XDG_CONFIG_HOME at a fresh folder for the test, so the user's settings are never touched.
class SettingsHome : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The maker-wide settings file inside the test's home.
    juce::File settingsFile() const;

    juce::File home;

private:
    std::optional<juce::String> savedHome;
    std::optional<juce::String> savedConfigHome;
};
} // namespace kestrovane::testing
