/*
 * Measures the hint bar and picks its leading hints, with barWidth serving both the test and the
 * result.
 */
#include "app/HintFit.h"

namespace kestrovane
{
int HintWidths::barWidth (int count) const
{
    count = juce::jmin (count, chips.size());
    if (count <= 0)
        return 0;
    // Chips of 40 and 50 with a separator of 10 make 100, so the bar is 128.
    auto width = separator * (float) (count - 1);
    for (int i = 0; i < count; ++i)
        width += chips.getUnchecked (i);
    return juce::roundToInt (width) + ends;
}

HintFit fitHints (const HintWidths& widths, int room)
{
    HintFit fit;
    while (fit.count < widths.chips.size() && widths.barWidth (fit.count + 1) <= room)
        ++fit.count;
    if (fit.count > 0)
        return { fit.count, widths.barWidth (fit.count) };
    if (!widths.chips.isEmpty() && room > HintWidths::ends)
        return { 1, room };
    return {};
}
} // namespace kestrovane
