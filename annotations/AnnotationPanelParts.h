#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the Layers and Snapshots panels share: the 44 px header with its title, icon boxes and separator,
// the icon colour check, and the list of rows in a viewport under the header.
namespace AnnotationPanels
{
constexpr int headerHeight = 44;
constexpr int headerEyeOffset = 24; // the eye's box starts this far from the right edge
constexpr int headerRefreshOffset = 44;

// The title in bold 12 px and the separator under the header.
void paintHeader (juce::Graphics& g, const juce::String& title, int width, int height);
// A header icon fitted into its 12 px box, dimmed unless hovered.
void paintHeaderIcon (juce::Graphics& g, juce::Drawable* icon, int width, int offset, bool hovered);
// Whether a mouse position lies in the header box that starts offset px from the right edge.
bool inHeaderBox (juce::Point<int> position, int width, int offset);

// True, and the colour updated, when the theme's normal text colour is no longer the icons' colour.
bool iconColourChanged (juce::Colour& iconColour);

// A panel's rows, rebuilt from the model for the width they get; the rows set the list's height.
class RowList : public juce::Component
{
public:
    virtual void rebuildRows() = 0;
    virtual int rowAt (int y) const = 0;

    // Sets the width and rebuilds the rows.
    void layoutFor (int width);
    int getHoverRow() const noexcept { return hoverRow; }
    int getHoverZone() const noexcept { return hoverZone; }

    void resized() override;
    void mouseExit (const juce::MouseEvent& e) override;

protected:
    // The pointing hand over a zone; repaints when the hovered row or zone changed.
    void setHover (int row, int zone);
    // Ends a rebuild: the list's height from its rows, and the row under the mouse.
    void finishRebuild (int rowsHeight);

    int hoverRow = -1;
    int hoverZone = 0;
    // Set while the rows are rebuilt: setting the height resizes the list, and that nested call has
    // nothing left to do.
    bool rebuilding = false;
};

// The viewport a panel shows its list in: vertical scrollbar only, shown when needed, in the theme's
// colour; the list is not owned.
void setUpViewport (juce::Viewport& viewport, RowList& list);
void tintScrollbar (juce::Viewport& viewport);
// The viewport under the header, and the list fitted to it.
void layOutBelowHeader (juce::Rectangle<int> panelBounds, juce::Viewport& viewport, RowList& list);
// Lays the list out at the viewport's full width and, when its vertical scrollbar then shows, again at
// the width left beside the bar, so that no row reaches under it.
void fitListToViewport (juce::Viewport& viewport, RowList& list);
} // namespace AnnotationPanels
