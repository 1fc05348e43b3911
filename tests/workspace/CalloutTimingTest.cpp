/*
 * Checks the callout animation and the placement of its label box with plain numbers, without a
 * view or a real clock. A test scripts events at given times, run() plays them into a vector of
 * animations, and find() picks the callout to inspect. The functions under test receive the time
 * as an argument, so a late tick or a return half way through a retraction can be reproduced
 * exactly. Box placement is separate and depends on nothing but the arguments of calloutBox.
 */
#include "workspace/Callouts.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrovane
{
namespace
{
// What the view does to its callouts: hovers and leaves retarget them (as the hover update does, with
// a step before and after), ticks only step them.
enum class Event
{
    hover, // the pointer rests on node "n"
    hoverOther, // ... on node "m"
    leave, // on nothing
    tick
};

struct Step
{
    // Absolute time, not the time since the previous step.
    double ms;
    Event event;
};

std::vector<CalloutAnimation> run (std::vector<CalloutAnimation> callouts, const std::vector<Step>& steps)
{
    for (const auto& step : steps)
    {
        // Bringing the states up to this moment first matters because a change of target starts
        // from the arc as it is now. The second advance, at the same time, settles whatever the
        // change left already finished.
        advanceCallouts (callouts, step.ms);
        if (step.event != Event::tick)
            retargetCallouts (callouts,
                              step.event == Event::hover        ? "n"
                              : step.event == Event::hoverOther ? "m"
                                                                : "",
                              step.ms, true);
        advanceCallouts (callouts, step.ms);
    }
    return callouts;
}

// The pointer refers into the vector passed in, so it is valid only until that vector changes.
const CalloutAnimation* find (const std::vector<CalloutAnimation>& callouts, const juce::String& id)
{
    for (const auto& c : callouts)
        if (c.nodeId == id)
            return &c;
    return nullptr;
}

TEST (Callouts, TimingTable)
{
    using E = Event;
    using S = CalloutState;
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::optional<S> state; // nothing: the callout is gone
        // Rows that omit these still have them checked, as zero.
        double arcStart = 0.0, arcEnd = 0.0, label = 0.0;
    };
    // The rows follow from a wait of 500 ms, a circle of 500 ms and a label fade of 200 ms.
    // Leaving at 750 finds half a circle; 100 ms later arcStart is 100 / 500 = 0.2, and it meets
    // arcEnd at 1000, where the callout goes.
    const Case cases[] = {
        { "a hover waits", { { 0, E::hover }, { 499, E::tick } }, S::waiting },
        { "then the circle starts", { { 0, E::hover }, { 500, E::tick } }, S::growing },
        { "half a circle", { { 0, E::hover }, { 750, E::tick } }, S::growing, 0.0, 0.5 },
        { "the circle is complete", { { 0, E::hover }, { 1000, E::tick } }, S::labelFading, 0.0, 1.0, 0.0 },
        { "the label comes out", { { 0, E::hover }, { 1100, E::tick } }, S::labelFading, 0.0, 1.0, 0.5 },
        { "shown", { { 0, E::hover }, { 1200, E::tick } }, S::shown, 0.0, 1.0, 1.0 },
        { "one late tick runs through every state", { { 0, E::hover }, { 5000, E::tick } }, S::shown, 0.0, 1.0, 1.0 },
        { "a short hover never shows a circle", { { 0, E::hover }, { 400, E::leave } }, std::nullopt },
        { "leaving half way retracts",
          { { 0, E::hover }, { 750, E::leave }, { 850, E::tick } },
          S::retracting,
          0.2,
          0.5 },
        { "until nothing is left", { { 0, E::hover }, { 750, E::leave }, { 1000, E::tick } }, std::nullopt },
        { "coming back grows from where it was, in 250 ms",
          { { 0, E::hover }, { 750, E::leave }, { 750, E::hover }, { 875, E::tick } },
          S::growing,
          0.0,
          0.75 },
        { "... and then shows its label",
          { { 0, E::hover }, { 750, E::leave }, { 750, E::hover }, { 1000, E::tick } },
          S::labelFading,
          0.0,
          1.0,
          0.0 },
        { "a shown label stays out while the circle retracts",
          { { 0, E::hover }, { 1200, E::tick }, { 1300, E::leave }, { 1550, E::tick } },
          S::retracting,
          0.5,
          1.0,
          1.0 },
        { "a label that was out is shown again once the circle is whole",
          { { 0, E::hover }, { 1200, E::tick }, { 1300, E::leave }, { 1400, E::hover }, { 1500, E::tick } },
          S::shown,
          0.0,
          1.0,
          1.0 },
        { "hovering another node retracts this one",
          { { 0, E::hover }, { 1200, E::tick }, { 1300, E::hoverOther }, { 1400, E::tick } },
          S::retracting,
          0.2,
          1.0,
          1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto callouts = run ({}, c.steps);
        const auto* n = find (callouts, "n");
        // Presence is compared first, so beyond the null check below both n and c.state can be
        // dereferenced.
        ASSERT_EQ (n != nullptr, c.state.has_value());
        if (n == nullptr)
            continue;
        EXPECT_EQ (n->state, *c.state);
        EXPECT_NEAR (n->arcStart, c.arcStart, 1e-9);
        EXPECT_NEAR (n->arcEnd, c.arcEnd, 1e-9);
        EXPECT_NEAR (n->labelProgress, c.label, 1e-9);
    }
}

// A hint made at 0 skips the wait, so its circle is whole at 500. Node "m", hovered from 200, has
// then waited just 300 of its 500 ms. Hover changes leave the hint alone, but an explicit
// startRetracting still works on it.
TEST (Callouts, EnterHintGrowsAtOnceAndIgnoresHoverChanges)
{
    std::vector<CalloutAnimation> callouts { makeCallout ("n", false, 0.0, true) };
    callouts = run (std::move (callouts), { { 100, Event::leave }, { 200, Event::hoverOther }, { 500, Event::tick } });
    const auto* hint = find (callouts, "n");
    ASSERT_NE (hint, nullptr);
    EXPECT_EQ (hint->state, CalloutState::labelFading) << "no wait, and no retraction on hover changes";
    EXPECT_FALSE (hint->rightSide);
    const auto* other = find (callouts, "m");
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (other->state, CalloutState::waiting);
    EXPECT_EQ (callouts.front().nodeId, juce::String ("n")) << "order kept: the newer callout is drawn on top";

    startRetracting (callouts.front(), 600.0);
    EXPECT_EQ (callouts.front().state, CalloutState::retracting);
}

TEST (Callouts, RetractionEnds)
{
    auto callouts = run ({}, { { 0, Event::hover }, { 1200, Event::tick }, { 1300, Event::leave } });
    ASSERT_EQ (callouts.size(), 1u);
    EXPECT_DOUBLE_EQ (retractionEnd (callouts[0]), 1800.0) << "a full circle retracts in 500 ms";
    advanceCallouts (callouts, 1400.0);
    // By 1400 arcStart has reached 0.2. The hover lets the circle grow back for 50 ms, to 0.1, so
    // the second leave has 0.9 of a circle to retract: 450 ms, ending at 1900.
    callouts = run (std::move (callouts), { { 1400, Event::hover }, { 1450, Event::leave } });
    ASSERT_EQ (callouts.size(), 1u);
    EXPECT_NEAR (retractionEnd (callouts[0]), 1450.0 + 500.0 * (1.0 - 0.1), 1e-9) << "from what is left of the arc";
    advanceCallouts (callouts, 1899.0);
    EXPECT_EQ (callouts.size(), 1u);
    advanceCallouts (callouts, 1900.0);
    EXPECT_TRUE (callouts.empty());
}

TEST (Callouts, LabelBoxPlacement)
{
    // A wide title is bounded to 260 px, unless the side has less room.
    EXPECT_EQ (calloutBox ({ 100.0f, 300.0f }, true, 300.0f, false, 1000, 600).getWidth(), 260.0f);
    // Here 150 px lie between the point and the edge the label opens towards, and 36 of them are
    // not available to the box: 150 - 36 = 114. The next line is the mirror image.
    EXPECT_EQ (calloutBox ({ 850.0f, 300.0f }, true, 300.0f, false, 1000, 600).getWidth(), 114.0f);
    EXPECT_EQ (calloutBox ({ 150.0f, 300.0f }, false, 300.0f, false, 1000, 600).getWidth(), 114.0f);
    EXPECT_EQ (calloutBox ({ 500.0f, 300.0f }, true, 10.0f, false, 1000, 600).getWidth(), 72.0f) << "the minimum";
    // The view wins over the minimum of 72: 60 px less 14 at either side leaves 32.
    EXPECT_EQ (calloutBox ({ 50.0f, 300.0f }, true, 300.0f, false, 60, 600).getWidth(), 32.0f) << "never past the view";

    // The box stays inside the view on both sides.
    for (auto x = -200.0f; x <= 1200.0f; x += 25.0f)
        for (const auto right : { true, false })
        {
            const auto box = calloutBox ({ x, 300.0f }, right, 150.0f, true, 1000, 600);
            EXPECT_GE (box.getX(), 0.0f);
            EXPECT_LE (box.getRight(), 1000.0f - 14.0f + 1e-3f);
        }

    // In a view 200 px high the box stays in one band, wherever the node is.
    for (auto y = -500.0f; y <= 700.0f; y += 7.0f)
    {
        // Both kinds of box end at 136 at the lowest, 106 + 30 or 90 + 46, so the taller one has
        // less room to move.
        const auto plain = calloutBox ({ 300.0f, y }, true, 50.0f, false, 600, 200);
        EXPECT_EQ (plain.getHeight(), 30.0f);
        EXPECT_GE (plain.getY(), 85.0f);
        EXPECT_LE (plain.getY(), 106.0f);
        const auto detailed = calloutBox ({ 300.0f, y }, true, 50.0f, true, 600, 200);
        EXPECT_EQ (detailed.getHeight(), 46.0f);
        EXPECT_GE (detailed.getY(), 85.0f);
        EXPECT_LE (detailed.getY(), 90.0f);
    }
}
} // namespace
} // namespace kestrovane
