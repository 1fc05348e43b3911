// Another process saving into the maker-wide settings file: argv[1] skipped versions, each under the
// product argv[2] + index, as another of the maker's products would.
#include "updater/UpdaterClient.h"

int main (int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const auto count = juce::String (argv[1]).getIntValue();
    for (int i = 0; i < count; ++i)
    {
        orv::UpdaterClient client (
            { juce::String (argv[2]) + juce::String (i), "linux", "1.0", "https://example.com", 0 }, nullptr);
        client.skipVersion ("1." + juce::String (i));
        if (client.shouldOfferVersion ("1." + juce::String (i)))
            return 1;
    }
    return 0;
}
