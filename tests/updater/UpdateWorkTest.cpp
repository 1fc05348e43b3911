#include "updater/UpdateWork.h"

#include "tests/updater/FailureText.h"

#include <gtest/gtest.h>

using kestrovane::testing::failureOf;

namespace
{
std::shared_ptr<juce::WebInputStream> streamFor (const char* url)
{
    return std::make_shared<juce::WebInputStream> (juce::URL (url), false);
}
} // namespace

TEST (Work, CancelWithoutADownloadOnlySetsTheFlag)
{
    kestrovane::Work work;
    EXPECT_EQ (failureOf ([&] { work.throwIfCancelled(); }), "");
    work.cancel();
    EXPECT_TRUE (work.cancelled);
    EXPECT_EQ (failureOf ([&] { work.throwIfCancelled(); }), "Update cancelled.");
}

TEST (Work, NoStreamIsRegisteredAfterACancel)
{
    kestrovane::Work work;
    const auto first = streamFor ("https://127.0.0.1:9/first");
    work.setActiveStream (first);
    work.cancel();

    EXPECT_EQ (failureOf ([&] { work.setActiveStream (streamFor ("https://127.0.0.1:9/second")); }),
               "Update cancelled.");
    EXPECT_EQ (work.getActiveStream(), first);
    EXPECT_EQ (failureOf ([&] { work.setActiveStream (nullptr); }), "Update cancelled.");
    EXPECT_EQ (work.getActiveStream(), first);
    // The stream that was registered when the cancel came has been closed.
    EXPECT_TRUE (first->isError());
}

TEST (Work, FailUnlessThrowsItsSentenceByValue)
{
    EXPECT_EQ (failureOf ([] { kestrovane::failUnless (true, "never"); }), "");
    EXPECT_EQ (failureOf ([] { kestrovane::failUnless (false, "Update download timed out."); }),
               "Update download timed out.");
}
