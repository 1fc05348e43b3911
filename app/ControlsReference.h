#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace kestrovane
{
// One card of the controls reference: a tool or feature, its keys, its gestures and what it does.
struct HelpCard
{
    const char* title;
    const char* keys;
    const char* gestures;
    const char* description;
};

extern const std::array<HelpCard, 9> helpCards;

// Where each column starts when cards of these heights, in order, are split into one, two or three columns
// 20 pixels apart vertically: the split whose tallest column is lowest, the earliest such split on a tie.
std::vector<int> splitIntoColumns (const std::vector<int>& cardHeights, int columns);

/*  The page of the "Workspace controls" dialog: the help cards in one column below 520 pixels of width,
    two below 760 and three from there, balanced in height, in a vertically scrolling viewport. The texts
    are fixed; their colours are taken from the Theme when the cards are laid out, so the owner calls
    relayout after an appearance change. Message thread only.
*/
class ControlsReference : public juce::Component
{
public:
    class Pages : public juce::Component
    {
    public:
        struct Card
        {
            juce::TextLayout titleLayout, keysLayout, bodyLayout;
            int headerHeight = 0;
        };

        // The next layout is made afresh.
        void invalidate() noexcept { cachedWidth = -1; }
        // Lays the cards out for this width, or reuses the last layout at the same width; returns the height.
        int layoutForWidth (int width);

        int getColumns() const noexcept { return columns; }
        int getColumnWidth() const noexcept { return columnWidth; }
        const std::vector<Card>& getCards() const noexcept { return cards; }
        const std::vector<juce::Point<int>>& getPositions() const noexcept { return positions; }

        void paint (juce::Graphics&) override;

    private:
        int columns = 1;
        int cachedWidth = -1;
        int cachedHeight = 0;
        int columnWidth = 0;
        std::vector<Card> cards;
        std::vector<juce::Point<int>> positions;
    };

    ControlsReference();
    ~ControlsReference() override;

    // Lays the cards out again, with the current colours.
    void relayout();
    void resized() override;

    juce::Viewport viewport;
    Pages pages;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsReference)
};
} // namespace kestrovane
