#include "updater/AppUpdater.h"

#include "tests/support/MessagePump.h"
#include "tests/support/SilentTcpServer.h"
#include "tests/updater/ScopedVariable.h"
#include "tests/updater/SettingsHome.h"

// What the updater holds up while a check hangs on a feed that takes the connection and never answers: no
// check holds anything, the user's no more than the automatic one, and a quit ends either without a box.

namespace kestrovane::testing
{
namespace
{
struct AppUpdaterGate : SettingsHome
{};

TEST_F (AppUpdaterGate, NoCheckHoldsTheEditorAndAQuitEndsEither)
{
    SilentTcpServer feed;
    ASSERT_TRUE (feed.isListening());
    ScopedVariable variable ("KESTROVANE_UPDATE_FEED", feed.url());
    juce::Component parent;
    std::vector<UpdateBox> boxes;
    AppUpdater::Options options;
    options.ask = [&] (const UpdateBox& box, std::function<void (int)>) { boxes.push_back (box); };
    auto updater = std::make_unique<AppUpdater> (parent, options);
    juce::StringArray statuses;
    updater->onStatus = [&] (const juce::String& text) { statuses.add (text); };

    ASSERT_TRUE (pumpUntil ([&] { return feed.connections() > 0; }, 10000));
    EXPECT_FALSE (updater->isBusy());
    EXPECT_TRUE (updater->stopForQuit()) << "nothing waits for an automatic check";

    // Asked for while the automatic check runs, the check is the user's: it still holds nothing, and a quit
    // ends it without a box.
    updater = std::make_unique<AppUpdater> (parent, options);
    ASSERT_TRUE (pumpUntil ([&] { return feed.connections() > 1; }, 10000));
    updater->checkForUpdates (true);
    EXPECT_FALSE (updater->isBusy());
    EXPECT_TRUE (updater->stopForQuit());
    EXPECT_FALSE (updater->isBusy());
    pumpMessages (200);
    EXPECT_TRUE (boxes.empty());
}
} // namespace
} // namespace kestrovane::testing
