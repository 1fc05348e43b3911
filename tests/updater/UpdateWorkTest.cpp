/*
 * Checks what a cancel does to one update's work. A cancel sets the flag and cancels the stream
 * registered at that moment. After it, throwIfCancelled and setActiveStream both throw, so the
 * order of registration and cancel decides which stream is stopped. The counting stream shows
 * which of two streams was reached.
 */
#include "updater/UpdateWork.h"

#include "tests/updater/FailureText.h"

#include <gtest/gtest.h>

using kestrovane::testing::failureOf;

namespace
{
struct CountedStream : kestrovane::CancellableStream
{
    void cancel() override { ++cancels; }
    std::atomic<int> cancels { 0 };
};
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
    const auto first = std::make_shared<CountedStream>();
    work.setActiveStream (first);
    work.cancel();

    const auto second = std::make_shared<CountedStream>();
    EXPECT_EQ (failureOf ([&] { work.setActiveStream (second); }), "Update cancelled.");
    EXPECT_EQ (work.getActiveStream(), first);
    // Clearing the slot with nullptr is refused like registering a new stream, so the first stream
    // is still held after the throw.
    EXPECT_EQ (failureOf ([&] { work.setActiveStream (nullptr); }), "Update cancelled.");
    EXPECT_EQ (work.getActiveStream(), first);
    // The stream that was registered when the cancel came has been cancelled, the refused one never.
    EXPECT_EQ (first->cancels, 1);
    EXPECT_EQ (second->cancels, 0);
}

TEST (Work, FailUnlessThrowsItsSentenceByValue)
{
    EXPECT_EQ (failureOf ([] { kestrovane::failUnless (true, "never"); }), "");
    EXPECT_EQ (failureOf ([] { kestrovane::failUnless (false, "Update download timed out."); }),
               "Update download timed out.");
}
