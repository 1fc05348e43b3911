#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kestrovane::gallery
{
// One page of the gallery: titled sections, each a framed box around one component, laid out left to right
// and wrapped into rows. A page adds its sections in its constructor.
class SectionGrid : public juce::Component, private Theme::Listener
{
public:
    SectionGrid();
    ~SectionGrid() override;

    // The content belongs to the grid and gets exactly width x height.
    template <typename Content>
    Content& add (const juce::String& title, std::unique_ptr<Content> content, int width, int height)
    {
        auto& c = *content;
        addSection (title, std::move (content), width, height);
        return c;
    }
    void addSection (const juce::String& title, std::unique_ptr<juce::Component> content, int width, int height);

    // Titles of the sections that do not lie wholly inside the page at its current size, or that have a
    // visible child reaching outside the section.
    juce::StringArray sectionsCutOff() const;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    struct Section
    {
        juce::String title;
        std::unique_ptr<juce::Component> content;
        int width, height;
        juce::Rectangle<int> frame;
    };

    void themeChanged() override;

    std::vector<Section> sections;
};

// Rows of tool buttons under a label column, one row a state or a kind.
class ButtonRows : public juce::Component, private Theme::Listener
{
public:
    explicit ButtonRows (int buttonSize);
    ~ButtonRows() override;

    // The buttons belong to the rows; returns the row's buttons for the caller to set up.
    std::vector<juce::Component*> addRow (const juce::String& label, std::vector<std::unique_ptr<juce::Component>> row);
    int preferredWidth() const;
    int preferredHeight() const;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override;

    struct Row
    {
        juce::String label;
        std::vector<std::unique_ptr<juce::Component>> buttons;
    };
    int size;
    std::vector<Row> rows;
};
} // namespace kestrovane::gallery
