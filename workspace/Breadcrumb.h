#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kestrovane
{
class TextWidths;

namespace breadcrumb
{
constexpr float fontHeight = 13.0f;
constexpr int chipPadding = 34; // a chip is its text width plus this
constexpr int chipHeight = 28;
constexpr int barTop = 21;
constexpr int barHeight = 34;
constexpr int minAvailable = 160;
// Names have no length limit; a chip is never wider than this, and its label ends in an ellipsis.
constexpr int maxChipWidth = 240;
constexpr int rowHeight = 28;
constexpr int rowsTop = 5;
constexpr int pickerMargin = 8;

juce::Font font();
// The width the chips may take in a view of this width.
int availableWidth (int viewWidth);
} // namespace breadcrumb

// One chip of the laid-out bar: a level of the path, or the "..." chip (level -1).
struct BreadcrumbChip
{
    int level = -1;
    int x = 0, width = 0;
};

// Which chips the bar shows and where, for labels from the root to the current workspace.
struct BreadcrumbLayout
{
    std::vector<BreadcrumbChip> chips; // left to right
    int contentWidth = 0;
    bool collapsed = false;
};

/*  The collapse rule: when the chips do not fit and there are at least three levels, the root, a
    "..." chip and as many of the last levels as fit stay. `chipWidth` gives a label's chip width (the
    view passes its measured, bounded width; tests pass their own). Only the widths the rule needs
    are asked for, so a deep path costs what its shown part costs.
*/
BreadcrumbLayout layoutBreadcrumb (const std::vector<juce::String>& labels, int available,
                                   const std::function<int (const juce::String&)>& chipWidth);

// A chip of the depth-path bar. Its click is the button's onClick; the owner must not delete a chip
// from inside that call (the view retires chips and deletes them later).
class BreadcrumbToken final : public juce::Button
{
public:
    BreadcrumbToken (const juce::String& label, bool isCurrent, bool isCollapsed);

    bool isCurrentLevel() const noexcept { return current; }
    bool isCollapsedChip() const noexcept { return collapsed; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool current, collapsed;
};

/*  The list of every level of the path, opened from the "..." chip. Rows are "index  label"; the
    current level is the last. Keyboard: Up and Down move the highlight (wrapping), Return picks,
    Escape dismisses; a click picks; losing focus dismisses. Taller lists than fit scroll (wheel, and
    to keep the highlight in sight). After close() it reports nothing more.
*/
class DepthPicker final : public juce::Component
{
public:
    DepthPicker (std::vector<juce::String> labels, TextWidths& widths);

    std::function<void (int)> onPick;
    std::function<void()> onDismiss;

    // The size the rows ask for, bounded to fit inside a view of this size with the margin around it.
    void fitWithin (int viewWidth, int viewHeight);
    void close() noexcept { closed = true; }

    int getHighlightedRow() const noexcept { return highlighted; }
    int getCurrentRow() const noexcept { return current; }
    int getScrollOffset() const noexcept { return scroll; }
    int getNaturalWidth() const noexcept { return naturalWidth; }
    int getNaturalHeight() const noexcept { return naturalHeight; }
    int rowAt (float y) const noexcept;
    const juce::String& getRowText (int row) const { return rows[(size_t) row]; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

private:
    int widestRow (TextWidths& widths) const;
    void setHighlight (int row);
    void scrollTo (int offset);
    void scrollToShow (int row);
    int maxScroll() const noexcept;
    void pick (int row);
    void dismiss();

    std::vector<juce::String> rows;
    int current = -1, highlighted = -1;
    int naturalWidth = 0, naturalHeight = 0;
    int scroll = 0; // pixels of the rows scrolled off the top
    bool closed = false;
};
} // namespace kestrovane
