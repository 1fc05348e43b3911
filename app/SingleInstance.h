#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace kestrovane
{
/*  One running editor per user. The first process takes a lock and listens on a local socket, both in a
    folder of the user's own (mode 0700); a later launch hands its command line over that socket and ends.
    A lock or socket left by a crashed instance is taken over: the lock dies with its process, and the
    socket is replaced by whoever holds the lock. Another user's instance is never reached: the folder is
    per user, and both ends check that the other runs as the same user.

    JUCE's own mechanism takes a lock but never forwards the command line on Linux.
*/
class SingleInstance
{
public:
    enum class Outcome
    {
        running, // this process is the instance; later launches reach onCommandLine
        handedOver, // another instance took the command line: this process should end
        noAnswer, // another instance holds the lock but did not take the command line in time
        alone // no lock could be had anywhere: this process runs without the single-instance behaviour
    };

    struct Claim
    {
        Outcome outcome = Outcome::alone;
        std::unique_ptr<SingleInstance> instance; // set when running
    };

    // $XDG_RUNTIME_DIR/kestrovane when XDG_RUNTIME_DIR names a folder of this user, else
    // /tmp/kestrovane-<uid>.
    static juce::File defaultFolder();
    // Where claim listens when the given folder cannot be used: a short name in /tmp made from its path.
    static juce::File fallbackFolder (const juce::File& folder);

    /*  Becomes the instance, or hands commandLine to the one that runs, trying for up to timeoutMs while
        that one is still starting or about to quit. The folder is created with mode 0700 when missing; one
        of another user, or not a folder, or one whose socket path is too long for an address, is replaced
        by a short folder in /tmp named after it. Where none can be used, the lock alone (in the settings
        folder) keeps one editor, said once on standard error: later launches then get noAnswer. Alone
        only when even that lock cannot be had. onCommandLine is called on the message thread with each
        later launch's confirmed command line while the returned instance lives.
    */
    static Claim claim (const juce::File& folder, const juce::String& commandLine,
                        std::function<void (const juce::String&)> onCommandLine, int timeoutMs = 5000);

    // Stops listening, removes the socket and releases the lock. Message thread.
    ~SingleInstance();

    // While false, later launches are closed unanswered and wait for the next instance: this one may end
    // before their document would open. Any thread.
    void setTakingCommandLines (bool shouldTake);

    struct Impl;

private:
    explicit SingleInstance (std::unique_ptr<Impl>);
    static Claim claimIn (const juce::File& folder, bool listening, const juce::String& commandLine,
                          std::function<void (const juce::String&)> onCommandLine, int timeoutMs);
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (SingleInstance)
};
} // namespace kestrovane
