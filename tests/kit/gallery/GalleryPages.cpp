/*
 * Builds the sample content of the gallery, one factory function per page. Each factory fills a
 * SectionGrid with titled sections and hands over a component together with the size it needs. The
 * small component classes put controls into states worth seeing, such as opened wheels or a dialog
 * over content, and own whatever the controls only point to. galleryPages() at the end ties names
 * to factories, and nothing is built until a factory is called.
 */
#include "kit/ChromeBackground.h"
#include "kit/ChromePanel.h"
#include "kit/CogSelect.h"
#include "kit/CogWheel.h"
#include "kit/Icons.h"
#include "kit/LedToolButton.h"
#include "kit/Modal.h"
#include "kit/Tabs.h"
#include "kit/ThemeSelect.h"
#include "kit/ToolHelpTip.h"
#include "tests/kit/gallery/Gallery.h"

namespace kestrovane::gallery
{
namespace
{
using Factory = LedToolButton::IconFactory;

// Lines of text in the theme's ink: the stand-in content of pages and panels.
class TextBlock final : public juce::Component, private Theme::Listener
{
public:
    explicit TextBlock (juce::String textToShow)
        : text (std::move (textToShow))
    {
        // Neither this block nor any child takes clicks, so the mouse reaches whatever lies behind
        // it.
        setInterceptsMouseClicks (false, false);
        Theme::addListener (this);
    }
    ~TextBlock() override { Theme::removeListener (this); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (Theme::textNormal());
        g.setFont (juce::FontOptions (13.0f));
        // At most eight lines are used; text that still does not fit is squeezed or shortened by
        // JUCE.
        g.drawFittedText (text, getLocalBounds().reduced (8), juce::Justification::topLeft, 8);
    }

private:
    void themeChanged() override { repaint(); }
    juce::String text;
};

// Makes a button that keeps its toggle state when clicked, so people can try it. Without a second
// argument it is created with no LED colour, and one can be given later with setLedColour().
std::unique_ptr<juce::Component> makeButton (const juce::String& name, std::optional<juce::Colour> led = {})
{
    auto b = std::make_unique<LedToolButton> (name, led);
    b->setClickingTogglesState (true);
    b->setTooltip (name);
    return b;
}

LedToolButton& asButton (juce::Component* c)
{
    // The cast is unchecked. It holds because the rows passed through here are filled by
    // makeButton() alone; another component type in such a row would be undefined behaviour.
    return *static_cast<LedToolButton*> (c);
}

// One row of buttons in a state, each with the next icon or label.
template <typename Setup> void addStateRow (ButtonRows& rows, const juce::String& label, int count, Setup setup)
{
    // The buttons are set up after addRow() because the vector is moved into it. From then on they
    // are reached through the pointers it returns, which are in the same order: index 0 is the
    // button named "idle 1" in the idle row.
    std::vector<std::unique_ptr<juce::Component>> row;
    for (int i = 0; i < count; ++i)
        row.push_back (makeButton (label + " " + juce::String (i + 1)));
    const auto added = rows.addRow (label, std::move (row));
    for (int i = 0; i < count; ++i)
        setup (asButton (added[(size_t) i]), i);
}

// Turns a row's label into button state, so the label and the look cannot drift apart. "disabled,
// LED on" matches two of the tests and gets both a lit LED and the disabled state, while "idle"
// matches none and leaves the button as made.
void setState (LedToolButton& b, const juce::String& state)
{
    if (state == "toggled")
        b.setToggleState (true, juce::dontSendNotification);
    if (state == "LED on" || state == "disabled, LED on")
        b.setLedOn (true);
    if (state.startsWith ("disabled"))
        b.setEnabled (false);
}

// These texts serve as row captions and as keys for setState(), so a reworded entry needs the same
// change there.
const juce::StringArray buttonStates { "idle", "toggled", "LED on", "disabled", "disabled, LED on" };

std::unique_ptr<SectionGrid> buttonsPage()
{
    auto page = std::make_unique<SectionGrid>();
    const std::vector<Factory> icons { Icons::plus,  Icons::pencil, Icons::cursor, Icons::camera, Icons::layers,
                                       Icons::brush, Icons::undo,   Icons::redo,   Icons::compass };

    auto iconRows = std::make_unique<ButtonRows> (24);
    for (const auto& state : buttonStates)
        addStateRow (*iconRows, state, (int) icons.size(), [&] (LedToolButton& b, int i) {
            // The button index picks the icon, which stays in range because the row count passed
            // above is the size of the icon list.
            b.setIcon (icons[(size_t) i]);
            setState (b, state);
        });
    // The sizes are read in a statement of their own. Inside the add() call the pointer might
    // already have been moved from, since the order in which arguments are evaluated is not fixed.
    auto w = iconRows->preferredWidth(), h = iconRows->preferredHeight();
    page->add ("Icon buttons, 24 px", std::move (iconRows), w, h);

    const juce::StringArray labels { "EDGE", "AXIS", "DONE", "LINK", "SNAP" };
    auto labelRows = std::make_unique<ButtonRows> (24);
    for (const auto& state : buttonStates)
        addStateRow (*labelRows, state, labels.size(), [&] (LedToolButton& b, int i) {
            b.setLabelText (labels[i]);
            setState (b, state);
        });
    w = labelRows->preferredWidth(), h = labelRows->preferredHeight();
    page->add ("Label buttons", std::move (labelRows), w, h);

    const std::vector<juce::Colour> leds { juce::Colour (0xffff4d4d), juce::Colour (0xffffb020),
                                           juce::Colour (0xff3ddc84), juce::Colour (0xffa070ff) };
    auto ledRows = std::make_unique<ButtonRows> (24);
    for (const auto& state : buttonStates)
    {
        std::vector<std::unique_ptr<juce::Component>> row;
        for (size_t i = 0; i < leds.size(); ++i)
            row.push_back (makeButton ("LED", leds[i]));
        // addRow() returns the new buttons, so the icon and state can be applied although the row
        // itself has been given away.
        for (auto* c : ledRows->addRow (state, std::move (row)))
        {
            asButton (c).setIcon (Icons::dot);
            setState (asButton (c), state);
        }
    }
    w = ledRows->preferredWidth(), h = ledRows->preferredHeight();
    page->add ("LED colours", std::move (ledRows), w, h);

    auto large = std::make_unique<ButtonRows> (48);
    for (const auto* state : { "idle", "toggled" })
    {
        std::vector<std::unique_ptr<juce::Component>> row;
        for (int i = 0; i < 4; ++i)
            row.push_back (makeButton ("Large"));
        const auto added = large->addRow (state, std::move (row));
        // Each row has exactly four buttons, matching the fixed indices 0 to 3.
        asButton (added[0]).setIcon (Icons::layers);
        asButton (added[1]).setIcon (Icons::themeToggle);
        asButton (added[2]).setLabelText ("EDGE");
        asButton (added[3]).setIcon (Icons::dot);
        // makeButton() was called without a colour, so the last button gets its LED colour here,
        // before setState() runs.
        asButton (added[3]).setLedColour (leds[2]);
        for (auto* c : added)
            setState (asButton (c), state);
    }
    w = large->preferredWidth(), h = large->preferredHeight();
    page->add ("At 48 px", std::move (large), w, h);
    return page;
}

// Wheels shown as they pop up, one per caption place, over a strip of buttons.
class WheelStage final : public juce::Component
{
public:
    WheelStage()
    {
        // For the first two wheels the side alone decides where the caption goes. The other two
        // share side 0 and carry an explicit caption position, 2 for above and 3 for below.
        const struct
        {
            const char* caption;
            int side;
            std::optional<int> position;
            juce::Point<int> centre;
        } wheels[] = {
            { "Right", 0, std::nullopt, { 40, 60 } },
            { "Left", 1, std::nullopt, { 250, 60 } },
            { "Above", 0, 2, { 330, 60 } },
            { "Below", 0, 3, { 420, 60 } },
        };
        for (const auto& setup : wheels)
        {
            auto& w = *cogs.emplace_back (std::make_unique<CogWheel>());
            // The wheel is added without being made visible; setShown() at the end of the loop
            // brings it up once its icon, caption and centre are in place.
            addChildComponent (w);
            w.setIcon (Icons::cog);
            w.setNumPositions (3);
            w.setSide (setup.side);
            if (setup.position.has_value())
                w.setCaptionPosition (*setup.position);
            w.setCaption (setup.caption);
            // Index 1 is the middle of the three positions, so there is a neighbour on both sides.
            w.setSelectedIndex (1, false);
            w.setCentre (setup.centre);
            w.setShown (true);
        }
    }

private:
    std::vector<std::unique_ptr<CogWheel>> cogs;
};

// A button with its select, opened as by a click, so that its wheel shows beside it.
class SelectStage final : public juce::Component
{
public:
    SelectStage()
    {
        addAndMakeVisible (sizeButton);
        sizeButton.setIcon (Icons::frameCorners);
        sizeSelect.setIcon (Icons::cog);
        sizeSelect.setItemTexts ({ "Small", "Medium", "Large", "Huge" });
        // Index 2 selects "Large", which leaves entries on both sides of it.
        sizeSelect.setSelectedIndex (2);
        sizeSelect.attachPopup (this, 1);

        addAndMakeVisible (modeButton);
        modeButton.setIcon (Icons::themeToggle);
        modeSelect.setIcon (Icons::cog);
        modeSelect.attachPopup (this, 1);

        addAndMakeVisible (emptyButton);
        emptyButton.setIcon (Icons::sparkles);
        emptySelect.setIcon (Icons::cog);
        // This select is given no items, so the placeholder is what it has to show.
        emptySelect.setPlaceholder ("Nothing to choose");
        emptySelect.attachPopup (this, 1);

        // Opened as a click on each button opens it; the clicks arrive once the window is up.
        for (auto* b : { &sizeButton, &modeButton, &emptyButton })
            b->triggerClick();
    }

    void resized() override
    {
        sizeButton.setBounds (40, 48, 24, 24);
        modeButton.setBounds (180, 48, 24, 24);
        emptyButton.setBounds (320, 48, 24, 24);
        // The popups are children of this stage and do not move with their buttons, so they are
        // placed after the buttons have their bounds. ThemeSelect wraps its select, hence the
        // extra getSelect().
        sizeSelect.positionPopup();
        modeSelect.getSelect().positionPopup();
        emptySelect.positionPopup();
    }

private:
    // Each button comes before the select that refers to it. Members are built in this order and
    // destroyed in reverse, so the reference stays valid for the select's whole life.
    LedToolButton sizeButton { "Size" };
    CogSelect sizeSelect { sizeButton, 4 };
    LedToolButton modeButton { "Appearance" };
    ThemeSelect modeSelect { modeButton };
    LedToolButton emptyButton { "Effects" };
    CogSelect emptySelect { emptyButton, 1 };
};

std::unique_ptr<SectionGrid> selectorsPage()
{
    auto page = std::make_unique<SectionGrid>();
    page->add ("CogWheel: caption right, left, above, below", std::make_unique<WheelStage>(), 500, 130);
    page->add ("CogSelect and ThemeSelect, opened by a click", std::make_unique<SelectStage>(), 500, 130);
    return page;
}

// A panel that prints its own style number and corner radius, so the samples can be told apart on
// screen.
class StylePanel final : public ChromePanel
{
public:
    StylePanel (int style, float radius)
        : ChromePanel (style)
    {
        setCornerRadius (radius);
        label = "style " + juce::String (style) + ", radius " + juce::String (radius, 0);
    }

private:
    void paintContent (juce::Graphics& g) override
    {
        g.setColour (Theme::textNormal());
        g.setFont (juce::FontOptions (13.0f));
        g.drawText (label, getLocalBounds(), juce::Justification::centred, false);
    }
    juce::String label;
};

class Panels final : public juce::Component
{
public:
    Panels()
    {
        // The first element is spelled out as a pair so that the type of the list can be deduced
        // for the rest. Style 2 appears twice, with rounded and with square corners.
        for (const auto& [style, radius] : { std::pair { 0, 7.0f }, { 1, 7.0f }, { 2, 7.0f }, { 2, 0.0f } })
            addAndMakeVisible (*panels.emplace_back (std::make_unique<StylePanel> (style, radius)));
    }
    void resized() override
    {
        auto area = getLocalBounds();
        // Each panel takes a 150 px slot and leaves 12 px of it as a gap, so it is 138 px wide.
        // Four slots fill the 600 px that panelsPage() asks for.
        for (auto& p : panels)
            p->setBounds (area.removeFromLeft (150).withTrimmedRight (12));
    }

private:
    std::vector<std::unique_ptr<StylePanel>> panels;
};

// Gives the background a component to belong to and to be painted in, in the way the gallery
// window does for itself.
class BackgroundOwner final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { background.paint (g); }

private:
    ChromeBackground background { *this };
};

std::unique_ptr<SectionGrid> panelsPage()
{
    auto page = std::make_unique<SectionGrid>();
    page->add ("ChromePanel", std::make_unique<Panels>(), 600, 90);
    page->add ("ChromeBackground", std::make_unique<BackgroundOwner>(), 480, 260);

    auto tip = std::make_unique<ToolHelpTip>();
    tip->setContent ("Edge tool", "Drag from one inflexion to another to join them with an edge. Hold Shift to "
                                  "keep the tool after the first edge; press Escape to stop.");
    // The height is measured for the same 260 px width the section gets, and before the tip is
    // moved away.
    const auto height = tip->getIdealHeight (260);
    page->add ("ToolHelpTip", std::move (tip), 260, height);
    return page;
}

// Pages for the tabs; they belong to the section.
class TabsDemo final : public juce::Component
{
public:
    explicit TabsDemo (const juce::StringArray& names)
    {
        for (const auto& name : names)
        {
            pages.push_back (std::make_unique<TextBlock> (name + " page.\nThe current tab is filled with the accent."));
            tabs.addPage (name, pages.back().get());
        }
        addAndMakeVisible (tabs);
    }
    void resized() override { tabs.setBounds (getLocalBounds()); }

private:
    // The tabs hold plain pointers to these pages. Declared after them, the tabs are destroyed
    // first and do not outlive what they point to.
    std::vector<std::unique_ptr<TextBlock>> pages;
    Tabs tabs;
};

// A stand-in window area with a dialog over it.
class ModalStage final : public juce::Component
{
public:
    ModalStage()
    {
        addAndMakeVisible (behind);
        summary = std::make_unique<TextBlock> ("2 inflexions, 1 axis and 3 edges will be deleted.");
        details = std::make_unique<TextBlock> ("Deleting an inflexion deletes everything inside it.");
        modal.setTitle ("Delete the selection?");
        modal.addPage ("Summary", summary.get());
        modal.addPage ("Details", details.get());
        modal.addButton ("Help", false);
        modal.addButton ("Cancel", true);
        modal.addButton ("Delete", true);
        modal.setContentSize (440, 260);
        // Added after the content behind it, the dialog lies on top in JUCE's drawing order.
        addAndMakeVisible (modal);
    }
    void resized() override
    {
        // Both get the full area, so the scrim covers all of the content underneath.
        behind.setBounds (getLocalBounds());
        modal.setBounds (getLocalBounds());
    }

private:
    TextBlock behind { "The window's own content lies under the dialog's scrim.\nIt is dimmed, not hidden." };
    // The dialog is given raw pointers to these two blocks. They stand before it so that it is
    // destroyed first.
    std::unique_ptr<TextBlock> summary, details;
    Modal modal;
};

std::unique_ptr<SectionGrid> dialogsPage()
{
    auto page = std::make_unique<SectionGrid>();
    page->add ("Tabs", std::make_unique<TabsDemo> (juce::StringArray { "Data", "Style", "Links" }), 400, 180);
    // The single name shows how the tab control looks when there is nothing to switch between.
    page->add ("Tabs with one page", std::make_unique<TabsDemo> (juce::StringArray { "Data" }), 240, 180);
    page->add ("Modal", std::make_unique<ModalStage>(), 560, 380);
    return page;
}
} // namespace

const std::vector<GalleryPage>& galleryPages()
{
    // The table is built on the first call and lives until the program ends, so the returned
    // reference stays valid. Its order is the order of the tabs and of the page indices used by
    // Gallery.
    static const std::vector<GalleryPage> pages {
        { "Buttons", buttonsPage }, { "Selectors", selectorsPage }, { "Panels", panelsPage },
        { "Dialogs", dialogsPage }, { "Toolbars", toolbarsPage },   { "Menu", menuPage },
    };
    return pages;
}
} // namespace kestrovane::gallery
