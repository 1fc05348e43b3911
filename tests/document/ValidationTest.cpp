/*
 * Holds two fast checks to the answers of plain pairwise comparison. anySpheresOverlap is compared
 * on random sets of spheres, and on a lattice around one large sphere whose answer is known
 * beforehand. AxisDirections is compared while directions are entered one at a time. The random
 * input is concentrated near the limits, where a shortcut would most easily differ from the exact
 * predicate.
 */
#include "document/DocumentValidation.h"

#include <gtest/gtest.h>

#include <random>

namespace kestrovane
{
namespace
{
// Visits each unordered pair once. An empty list or a single sphere has no pair and so no overlap.
bool overlapByAllPairs (const std::vector<ChildSphere>& spheres)
{
    for (size_t i = 0; i < spheres.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (spheresOverlap (spheres[i].centre, spheres[i].radius, spheres[j].centre, spheres[j].radius))
                return true;
    return false;
}

struct Random
{
    std::mt19937_64 engine { 5 };
    double uniform (double low, double high) { return std::uniform_real_distribution<double> (low, high) (engine); }
    Vec3 point (double reach) { return { uniform (-reach, reach), uniform (-reach, reach), uniform (-reach, reach) }; }
    // Uniform in the logarithm, so small radii come up as often as large ones in ratio: between
    // 0.01 and 6 half of the draws fall below about 0.245.
    double radius (double largest) { return std::exp (uniform (std::log (0.01), std::log (largest))); }
};

// Non-overlapping spheres inside the ball, some of them touching a sibling exactly, then often
// one sphere moved to just overlap another.
std::vector<ChildSphere> randomSpheres (Random& random, size_t count, double largest)
{
    std::vector<ChildSphere> spheres;
    // The list is free of overlaps before each push, so a hit can come from the new sphere alone,
    // and dropping it restores the rule. A dropped sphere does not count, and another is drawn.
    while (spheres.size() < count)
    {
        ChildSphere sphere { {}, {}, random.radius (largest) };
        if (!spheres.empty() && random.uniform (0, 1) < 0.2)
        {
            const auto& other = spheres[(size_t) random.uniform (0, (double) spheres.size())];
            sphere.radius = other.radius;
            sphere.centre = other.centre + Vec3 { 2 * other.radius, 0.0, 0.0 };
        }
        else
        {
            sphere.centre = random.point (12.0 - sphere.radius);
        }
        spheres.push_back (sphere);
        if (overlapByAllPairs (spheres))
            spheres.pop_back();
    }
    // Has to follow the loop, which would throw such a sphere out again. The distance falls short
    // of the sum of the radii by one part in 1e12.
    if (random.uniform (0, 1) < 0.5)
    {
        auto& moved = spheres[(size_t) random.uniform (0, (double) count)];
        const auto& other = spheres[(size_t) random.uniform (0, (double) count)];
        // Both draws can land on the same sphere, which is then left where it is.
        if (&moved != &other)
            moved.centre = other.centre + Vec3 { 0.0, (moved.radius + other.radius) * (1 - 1e-12), 0.0 };
    }
    return spheres;
}
} // namespace

TEST (Validation, GridFindsExactlyTheOverlapsThatAllPairsFind)
{
    Random random;
    int overlapping = 0;
    for (int round = 0; round < 400; ++round)
    {
        // The count is cut to a whole number from 2 to 119. Even rounds keep radii up to 0.3, odd
        // rounds go up to 6 and mix very different sizes.
        const auto spheres = randomSpheres (random, (size_t) random.uniform (2, 120), round % 2 == 0 ? 0.3 : 6.0);
        const auto expected = overlapByAllPairs (spheres);
        overlapping += expected ? 1 : 0;
        ASSERT_EQ (anySpheresOverlap (spheres), expected) << "round " << round;
    }
    EXPECT_GT (overlapping, 100);
    EXPECT_LT (overlapping, 300);
}

TEST (Validation, OneLargeSphereAmongManySmallOnes)
{
    // The small spheres sit on a lattice around a sphere of radius 6 at the centre.
    std::vector<ChildSphere> spheres { { {}, {}, 6.0 } };
    // Steps of 0.5 are exact in binary, so the loops do reach 11. A centre at 6.02 or more clears
    // the large sphere, since 6 + 0.01 is 6.01, and neighbours 0.5 apart clear each other.
    for (auto x = -11.0; x <= 11.0; x += 0.5)
        for (auto y = -11.0; y <= 11.0; y += 0.5)
            for (auto z = -11.0; z <= 11.0; z += 0.5)
                if (const auto c = Vec3 { x, y, z }; vectorLength (c) >= 6.02 && vectorLength (c) <= 11.9)
                    spheres.push_back ({ {}, c, 0.01 });
    EXPECT_FALSE (anySpheresOverlap (spheres));

    // At 6.005 the small sphere reaches into the large one, whose limit is 6.01. The swap then
    // puts the large sphere last, as the answer must not depend on order.
    spheres.push_back ({ {}, { 6.005, 0.0, 0.0 }, 0.01 });
    EXPECT_TRUE (anySpheresOverlap (spheres));
    std::swap (spheres.front(), spheres.back());
    EXPECT_TRUE (anySpheresOverlap (spheres));
}

TEST (Validation, AxisDirectionsFindExactlyTheParallelOnes)
{
    Random random;
    for (int round = 0; round < 200; ++round)
    {
        AxisDirections directions;
        std::vector<Vec3> entered;
        for (int i = 0; i < 60; ++i)
        {
            Vec3 direction;
            if (!entered.empty() && random.uniform (0, 1) < 0.3)
            {
                // Near an entered direction or its opposite, on either side of the 1e-5 limit.
                const auto& near = entered[(size_t) random.uniform (0, (double) entered.size())];
                // The cross product is perpendicular to the entered unit vector, so the length of
                // the offset is very nearly the angle between the two directions.
                const auto offset =
                    normalizedVector (cross (near, random.point (1.0))) * random.uniform (0.5e-5, 1.5e-5);
                direction = normalizedVector ((random.uniform (0, 1) < 0.5 ? near : -near) + offset);
            }
            else
            {
                direction = normalizedVector (random.point (1.0));
            }
            // Worked out before the call, and entered grows only on acceptance, so both sides hold
            // the same directions at each step.
            const auto expected = std::none_of (entered.begin(), entered.end(),
                                                [&] (const Vec3& e) { return areParallel (e, direction); });
            ASSERT_EQ (directions.enterUnlessParallel (direction), expected) << "round " << round << ", axis " << i;
            if (expected)
                entered.push_back (direction);
        }
    }
}
} // namespace kestrovane
