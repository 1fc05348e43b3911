/*
 * Decides how Tab moves through the panel and where each row is placed. getFocusOrder lists the
 * visible controls, and TabCycleTraverser::step walks that list for both JUCE's focus traversal
 * and the panel's own Tab handling in keyPressed. resized places the header and the viewport, then
 * layoutContent stacks the rows inside the scrolled content from top to bottom. Both halves go by
 * the components' visibility, so that has to be settled before they run.
 */
#include "app/PropertiesPanel.h"

#include <algorithm>

namespace kestrovane
{
// Tab and Shift-Tab through the panel's own order; a slider, or the editor open in its value box, stands for
// the value box. Clicks on captions or empty space ask for a default component: there is none, so such a
// click never puts the keyboard focus into the name field.
class PropertiesPanel::TabCycleTraverser : public juce::ComponentTraverser
{
public:
    explicit TabCycleTraverser (const PropertiesPanel& p)
        : panel (p)
    {}

    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
    juce::Component* getNextComponent (juce::Component* current) override { return step (current, true); }
    juce::Component* getPreviousComponent (juce::Component* current) override { return step (current, false); }
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return panel.getFocusOrder(); }

    // Asks the panel for its order on each call, so controls shown or hidden since the last Tab
    // are taken into account.
    juce::Component* step (juce::Component* current, bool forward) const
    {
        const auto order = panel.getFocusOrder();
        if (order.empty())
            return nullptr;
        const auto it = std::find (order.begin(), order.end(), standIn (current));
        // From a component outside the list, Tab enters at the first entry and Shift-Tab at the
        // last.
        if (it == order.end())
            return forward ? order.front() : order.back();
        const auto index = (int) std::distance (order.begin(), it);
        const auto count = (int) order.size();
        // Wraps at both ends. Adding count - 1 steps back without a negative index: with five
        // entries, forward from 4 gives 5 % 5 = 0 and back from 0 gives 4 % 5 = 4.
        return order[(size_t) ((index + (forward ? 1 : count - 1)) % count)];
    }

private:
    static juce::Component* standIn (juce::Component* current)
    {
        if (auto* slider = dynamic_cast<ContinuousValueSlider*> (current))
            if (auto* box = slider->getValueBox())
                return box;
        // While a value box is open the focus sits in its text editor, which is not in the order;
        // its label is.
        if (current != nullptr)
            if (auto* box = dynamic_cast<juce::Label*> (current->getParentComponent()))
                if (box->getCurrentTextEditor() == current)
                    return box;
        return current;
    }

    const PropertiesPanel& panel;
};

// Returns the value boxes of sliders, not the sliders themselves. The list can be empty, which
// step answers with nullptr.
std::vector<juce::Component*> PropertiesPanel::getFocusOrder() const
{
    std::vector<juce::Component*> order;
    const auto addBox = [&order] (const juce::Slider& slider) {
        if (!slider.isVisible())
            return;
        // The first label among the slider's children is taken as its value box, and the search
        // stops there whether or not it is visible.
        for (auto* child : slider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
            {
                if (box->isVisible())
                    order.push_back (box);
                return;
            }
    };
    // On any page but the first, the colour selector's sliders are the only stops.
    if (page != 0)
    {
        for (auto* child : colourSelector.getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                addBox (*slider);
        return order;
    }
    const auto addEditor = [&order] (const juce::TextEditor& editor) {
        if (editor.isVisible())
            order.push_back (const_cast<juce::TextEditor*> (&editor));
    };
    // Follows the top-to-bottom order of layoutContent; a row moved there has to move here too, or
    // Tab will jump about.
    addEditor (nameEditor);
    addBox (gamutSlider);
    addBox (warpSlider);
    addBox (biasSlider);
    addEditor (radiusLabelEditor);
    addEditor (positiveLabelEditor);
    addEditor (negativeLabelEditor);
    addBox (radiusSlider);
    addBox (positionSlider);
    addEditor (descriptionEditor);
    return order;
}

std::unique_ptr<juce::ComponentTraverser> PropertiesPanel::createKeyboardFocusTraverser()
{
    return std::make_unique<TabCycleTraverser> (*this);
}

// Returns true only when the focus was moved; otherwise the key is left for others to handle.
bool PropertiesPanel::keyPressed (const juce::KeyPress& key)
{
    // JUCE's value box would hand Tab to its own traverser, which ignores the panel's order.
    if (!key.isKeyCode (juce::KeyPress::tabKey) || key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || !isParentOf (focused))
        return false;
    // Worked out before the open box is closed below, because closing it removes the editor that
    // focused points to.
    auto* target = TabCycleTraverser (*this).step (focused, !key.getModifiers().isShiftDown());
    if (target == nullptr)
        return false;
    // An open value box is modal: it is closed (its text confirmed) before the focus moves on, or it would stay
    // modal beneath the next one and take its keys.
    if (auto* openBox = dynamic_cast<juce::Label*> (focused->getParentComponent());
        openBox != nullptr && openBox->getCurrentTextEditor() == focused)
        openBox->hideEditor (false);
    // A value box is opened for editing rather than just focused, so that typing can start at
    // once.
    if (auto* box = dynamic_cast<juce::Label*> (target))
        box->showEditor();
    else
        target->grabKeyboardFocus();
    return true;
}

// Every removal is limited to what is left, so a tiny panel gives empty rectangles, not negative
// ones. At 300 by 600 with no right inset, the header takes 30 from y = 12, and after the 16 gap
// the viewport starts at y = 58 with a height of 530.
void PropertiesPanel::resized()
{
    auto inner = getLocalBounds();
    inner = { inner.getX() + 16, inner.getY() + 12, juce::jmax (0, inner.getWidth() - 32),
              juce::jmax (0, inner.getHeight() - 24) };
    inner.removeFromRight (juce::jmin (rightInset, inner.getWidth()));

    headerLabel.setBounds (inner.removeFromTop (juce::jmin (inner.getHeight(), 30)));
    inner.removeFromTop (juce::jmin (inner.getHeight(), 16));
    // Wider than the header by both side margins, which puts the scroll bar near the panel's edge;
    // layoutContent applies the left margin again through x.
    viewport.setBounds (0, inner.getY(), inner.getWidth() + 32, inner.getHeight());
    layoutContent();
}

// Walks down the page with y as the next free position, placing the groups whose lead component is
// visible. The order of the blocks is the order on screen.
void PropertiesPanel::layoutContent()
{
    // Room for the scroll bar is set aside whether or not it shows, so its appearance does not
    // change the width of the rows.
    const auto contentWidth = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    const auto fieldWidth = juce::jmax (0, contentWidth - 32);
    const auto viewportHeight = viewport.getHeight();
    constexpr int x = 16;

    // Hidden components lose their old bounds, since the blocks below skip them.
    for (auto* c : allPageComponents())
        if (!c->isVisible())
            c->setBounds ({});

    auto y = 0;
    auto budget = 2000;
    // A row gets at most what is left of the budget; fixed rows take their full height.
    const auto take = [&] (int wanted) {
        // With 10 left in the budget, a row asking for 32 gets 10 and the ones after it get 0.
        const auto height = juce::jmax (0, juce::jmin (budget, wanted));
        budget -= height;
        const auto top = y;
        y += height;
        return std::pair { top, height };
    };
    const auto row = [&] (juce::Component& c, int wanted) {
        const auto [top, height] = take (wanted);
        c.setBounds (x, top, fieldWidth, height);
    };
    const auto gap = [&] (int wanted) { take (wanted); };
    const auto fixed = [&] (juce::Component& c, int height) {
        c.setBounds (x, y, fieldWidth, height);
        y += height;
        budget -= height;
    };
    const auto buttonWidth = juce::jmin (fieldWidth, 32);
    // The inner limit keeps the width from going negative: a field of 260 leaves 260 - 32 - 6 =
    // 222 beside the button, and one of 34 leaves 0.
    const auto besideWidth = fieldWidth - buttonWidth - juce::jmin (fieldWidth - buttonWidth, 6);
    const auto buttonRow = [&] (juce::Component& label, juce::Component& button) {
        const auto [top, height] = take (32);
        label.setBounds (x, top, besideWidth, height);
        button.setBounds (x + fieldWidth - buttonWidth, top, buttonWidth, height);
    };

    if (nameEditor.isVisible())
    {
        fixed (nameCaption, 20);
        fixed (nameEditor, 28);
        y += 8;
        budget -= 8;
    }
    if (styleWell.isVisible())
    {
        fixed (styleCaption, 20);
        fixed (styleWell, 64);
        y += 8;
        budget -= 8;
    }
    if (colourSelector.isVisible())
    {
        row (colourCaption, 20);
        row (colourSelector, 234);
        gap (8);
    }
    if (paletteCaption.isVisible())
    {
        const auto top = y;
        row (paletteCaption, 20);
        const auto captionHeight = paletteCaption.getHeight();
        // Twelve swatches with eleven gaps of 4 fill the width: for a field of 260, (260 - 44) /
        // 12 = 18, and 12 * 18 + 44 = 260. Swatch 13 lands in the second column of the second row.
        const auto s = juce::jmax (8, (fieldWidth - 44) / 12);
        for (int i = 0; i < swatches.size(); ++i)
            swatches[i]->setBounds (x + (s + 4) * (i % 12), top + captionHeight + (s + 4) * (i / 12), s, s);
        // The swatches were placed directly, so their height is claimed here: four rows and three
        // gaps, enough for 48 swatches.
        take (4 * s + 12);
        gap (12);
    }
    for (auto [caption, slider] : { std::pair<juce::Component*, juce::Component*> { &gamutCaption, &gamutSlider },
                                    { &warpCaption, &warpSlider },
                                    { &biasCaption, &biasSlider } })
        if (slider->isVisible())
        {
            row (*caption, 20);
            row (*slider, 32);
            gap (12);
        }
    if (radiusLabelEditor.isVisible())
    {
        row (radiusLabelCaption, 20);
        row (radiusLabelEditor, 28);
        gap (8);
        row (usePercentageToggle, 24);
        gap (12);
    }
    if (polarityCaption.isVisible())
    {
        row (polarityCaption, 20);
        row (positiveLabelEditor, 28);
        gap (8);
        row (negativeLabelEditor, 28);
        gap (12);
    }
    if (radiusSlider.isVisible())
    {
        row (radiusCaption, 20);
        row (radiusSlider, 32);
        gap (12);
    }
    if (axisHeader.isVisible())
    {
        row (axisHeader, 24);
        row (axisContextLabel, 20);
        gap (6);
        // A visible axis name stands for a linked node, which gets position and chirality rows;
        // otherwise the only row is the one for linking an axis.
        if (linkedAxisNameLabel.isVisible())
        {
            row (linkedAxisCaption, 20);
            buttonRow (linkedAxisNameLabel, unlinkAxisButton);
            gap (8);
            row (positionCaption, 20);
            row (positionSlider, 32);
            gap (12);
            row (chiralityHeader, 24);
            // Without a mirror the rows offer making or linking one; with a mirror they show its
            // name and the unlink button.
            if (makeChiralButton.isVisible())
            {
                row (makeChiralButton, 32);
                gap (8);
                buttonRow (linkChiralCaption, linkChiralButton);
            }
            else
            {
                row (chiralMirrorCaption, 20);
                buttonRow (mirrorNameLabel, unlinkChiralButton);
            }
        }
        else
        {
            buttonRow (linkAxisCaption, linkAxisButton);
        }
        gap (16);
    }
    if (descriptionEditor.isVisible())
    {
        // The description takes up the spare height. In a viewport of 530 with top at 148 it gets
        // 530 - (148 + 20 + 64) = 298, which makes the content exactly 530 high; on a fuller page
        // it keeps at least 112, budget allowing, and the page scrolls.
        const auto top = y;
        row (descriptionCaption, 20);
        // What follows it (gap, summary, the bottom margin) is 64 high, so that a page which fits shows no
        // scroll bar.
        const auto wanted = juce::jmax (112, viewportHeight - (top + descriptionCaption.getHeight() + 64));
        row (descriptionEditor, wanted);
        gap (8);
    }
    auto lastBottom = y;
    if (summaryLabel.isVisible())
    {
        row (summaryLabel, 44);
        // Taken before the gap that follows, so that the 12 added at the end is the whole bottom
        // margin.
        lastBottom = y;
        gap (8);
    }

    // At least as high as the viewport, so a short page still fills it.
    content.setSize (contentWidth, juce::jmax (viewportHeight, lastBottom + 12));
}
} // namespace kestrovane
