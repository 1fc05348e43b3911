#include "app/ControlsReference.h"

#include <gtest/gtest.h>

TEST (ColumnSplit, BalancesTheTallestColumn)
{
    struct Case
    {
        const char* name;
        std::vector<int> heights;
        int columns;
        std::vector<int> starts;
    };
    const Case cases[] = {
        { "one column holds everything", { 100, 50, 70 }, 1, { 0 } },
        { "two: the heavy first card stands alone", { 300, 50, 50, 50, 50 }, 2, { 0, 1 } },
        { "two: equal splits take the fewer first cards", { 100, 100, 100, 100 }, 2, { 0, 2 } },
        // 50 | 10 50 and 50 10 | 50 both leave a column of 80 once the 20 px gap counts: the first wins.
        { "two: a tie keeps the smaller first column", { 50, 10, 50 }, 2, { 0, 1 } },
        { "three: equal cards in threes", { 60, 60, 60, 60, 60, 60, 60, 60, 60 }, 3, { 0, 3, 6 } },
        // Every split that leaves the tall card alone is 400 high: the first pair tried wins.
        { "three: a tall last card stands alone", { 20, 20, 20, 20, 20, 20, 20, 20, 400 }, 3, { 0, 1, 8 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (kestrovane::splitIntoColumns (c.heights, c.columns), c.starts);
    }
}
