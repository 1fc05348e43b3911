// Saves argv[1] modes under the keys argv[2] + index, as another of the maker's products would.
#include "kit/Theme.h"

int main (int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto count = juce::String (argv[1]).getIntValue();
    for (int i = 0; i < count; ++i)
        if (!Theme::saveMode (juce::String (argv[2]) + juce::String (i),
                              i % 2 == 0 ? Theme::ThemeMode::dark : Theme::ThemeMode::light))
            return 1;
    return 0;
}
