#include "app/SingleInstance.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// A launch handing its command line to the running instance, and the instance ending, with silent clients
// connected to its socket (the crafted case) beside none (the control). Served one at a time, each silent
// client held a launch and the quit for its whole read deadline.

namespace kestrovane
{
namespace
{
struct Instance
{
    explicit Instance (int silentClients)
    {
        folder.getParentDirectory().createDirectory();
        claim = SingleInstance::claim (folder, "first", [] (const juce::String&) {});
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = folder.getChildFile ("Kestrovane.socket").getFullPathName();
        path.copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        for (int i = 0; i < silentClients; ++i)
        {
            silent.push_back (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            (void) ::connect (silent.back(), reinterpret_cast<const sockaddr*> (&address), sizeof (address));
        }
    }
    ~Instance()
    {
        claim.instance.reset();
        for (const auto fd : silent)
            ::close (fd);
        scratch.getFile().deleteRecursively();
    }

    juce::TemporaryFile scratch;
    juce::File folder = scratch.getFile().getChildFile ("run");
    SingleInstance::Claim claim;
    std::vector<int> silent;
};

void BM_HandOverBesideSilentClients (benchmark::State& state)
{
    Instance instance ((int) state.range (0));
    for (auto _ : state)
    {
        const auto later = SingleInstance::claim (
            instance.folder, "/a.inflexion", [] (const juce::String&) {}, 30000);
        if (later.outcome != SingleInstance::Outcome::handedOver)
            state.SkipWithError ("not handed over");
    }
}
BENCHMARK (BM_HandOverBesideSilentClients)->Arg (0)->Arg (8)->Unit (benchmark::kMillisecond)->Iterations (2);

void BM_InstanceEndsBesideSilentClients (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Instance instance ((int) state.range (0));
        // The instance is serving them when it is asked to end.
        juce::Thread::sleep (50);
        state.ResumeTiming();
        instance.claim.instance.reset();
    }
}
BENCHMARK (BM_InstanceEndsBesideSilentClients)->Arg (0)->Arg (8)->Unit (benchmark::kMillisecond)->Iterations (2);
} // namespace
} // namespace kestrovane
