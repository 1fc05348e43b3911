/*
 * Pairs tab buttons with pages by index and keeps toggle states, page visibility and the painted
 * pills in step with one current index. A click toggles its button within the radio group, and the
 * button turned on calls setCurrentPage, the same route callers take from code. resized works out
 * the strip and button bounds that paint then fills, so the layout has to run before a paint can
 * show new tabs. A null entry in the page list is a page its owner has deleted.
 */
#include "kit/Tabs.h"

namespace
{
constexpr int tabRadioGroup = 1;
constexpr int stripTop = 8;
constexpr int stripHeight = 28;
constexpr int tabTop = 10;
constexpr int tabHeight = 24;
constexpr int tabGap = 4;
constexpr int pageInset = 10;
constexpr int pageTop = 46;
} // namespace

juce::Font Tabs::TabButtonStyle::getTextButtonFont (juce::TextButton&, int)
{
    return buttonFont();
}

Tabs::Tabs()
{
    Theme::addListener (this);
}

Tabs::~Tabs()
{
    Theme::removeListener (this);
    // The buttons use the style by reference; they must let go of it before it dies.
    for (auto& b : buttons)
        b->setLookAndFeel (nullptr);
}

juce::Font Tabs::buttonFont()
{
    return juce::Font (juce::FontOptions (13.0f));
}

int Tabs::textButtonWidth (const juce::String& text)
{
    // Text 60 px wide gives 88; text 30 px wide gives 58 and is raised to 72.
    return juce::jmax (72, juce::GlyphArrangement::getStringWidthInt (buttonFont(), text) + 28);
}

int Tabs::addPage (const juce::String& name, juce::Component* page)
{
    if (page == nullptr)
        return -1;

    const auto index = (int) pages.size();
    auto button = std::make_unique<juce::TextButton> (name);
    button->setLookAndFeel (&tabButtonStyle);
    button->setClickingTogglesState (true);
    // JUCE applies a radio group among the children of one parent, so several Tabs can share this
    // id.
    button->setRadioGroupId (tabRadioGroup, juce::dontSendNotification);
    button->setWantsKeyboardFocus (false);
    button->setMouseClickGrabsKeyboardFocus (false);
    // The current index starts at 0, so the first page added comes up selected without onChange
    // being called.
    button->setToggleState (index == currentPage, juce::dontSendNotification);
    auto* raw = button.get();
    // A click also calls onClick of the tab it turns off; only the tab turned on selects.
    button->onClick = [this, raw, index] {
        if (raw->getToggleState())
            setCurrentPage (index);
    };
    // The strip paints the hover pill behind the buttons, so it repaints when a button's state changes.
    button->onStateChange = [this] { repaint(); };
    addAndMakeVisible (*raw);
    buttons.push_back (std::move (button));

    pages.emplace_back (page);
    addChildComponent (page);
    page->setVisible (index == currentPage);

    applyTheme();
    // Adding a child does not resize the parent, so the layout is run by hand. The second page is
    // the one that brings the strip in and moves the first page from the full bounds to the inset
    // area.
    resized();
    return index;
}

juce::Component* Tabs::getPage (int index) const
{
    // Null means either an index out of range or a page that has since been deleted.
    return juce::isPositiveAndBelow (index, (int) pages.size()) ? pages[(size_t) index].getComponent() : nullptr;
}

juce::TextButton* Tabs::getTabButton (int index) const
{
    return juce::isPositiveAndBelow (index, (int) buttons.size()) ? buttons[(size_t) index].get() : nullptr;
}

void Tabs::setCurrentPage (int index)
{
    if (!juce::isPositiveAndBelow (index, (int) pages.size()))
        return;
    currentPage = index;
    showOnlyCurrentPage();
    // Silent, because a notifying toggle would call onClick and come back into this method.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState ((int) i == currentPage, juce::dontSendNotification);
    repaint();
    if (onChange)
        onChange (index);
}

void Tabs::showOnlyCurrentPage()
{
    for (size_t i = 0; i < pages.size(); ++i)
        if (auto* page = pages[i].getComponent())
            page->setVisible ((int) i == currentPage);
}

void Tabs::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (pages.size() < 2)
    {
        for (auto& b : buttons)
            b->setVisible (false);
        // Emptied so that getStripBounds does not report a strip that is not drawn.
        stripBounds = {};
        for (auto& page : pages)
            if (page != nullptr)
                page->setBounds (getLocalBounds());
        return;
    }

    int sum = 0;
    for (auto& b : buttons)
        sum += textButtonWidth (b->getButtonText());
    // One gap is counted per button, one more than lies between them; the extra 4 px become 2 px
    // at each end. Two 72-px tabs give 144 + 8 = 152, so at width 400 the strip starts at 124 and
    // the buttons at 126 and 202, the last ending at 274, 2 px before the strip does.
    const auto stripWidth = juce::jmin (w - 20, sum + tabGap * (int) buttons.size());
    stripBounds = { (float) (w - stripWidth) / 2.0f, (float) stripTop, (float) stripWidth, (float) stripHeight };

    auto x = juce::roundToInt (stripBounds.getX()) + 2;
    for (auto& b : buttons)
    {
        const auto bw = textButtonWidth (b->getButtonText());
        b->setBounds (x, tabTop, bw, tabHeight);
        b->setVisible (true);
        x += bw + tabGap;
    }

    // At height 300 the pages start at 46 and are 244 high, leaving 10 below. At height 30 the top
    // moves up to 20 and the height is 0, never negative.
    const auto top = juce::jmin (h - pageInset, pageTop);
    const auto pageArea =
        juce::Rectangle<int> (pageInset, top, juce::jmax (w - 2 * pageInset, 0), juce::jmax (h - pageInset - top, 0));
    for (auto& page : pages)
        if (page != nullptr)
            page->setBounds (pageArea);
}

void Tabs::paint (juce::Graphics& g)
{
    if (pages.size() < 2)
        return;

    // The half-pixel inset puts the 1-px stroke on whole pixels inside the bounds.
    const auto outline = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f),
                                                 juce::jmax (0.0f, (float) getHeight() - 1.0f));
    g.setColour (Theme::textHover());
    g.drawRoundedRectangle (outline, Theme::cornerRadius(), 1.0f);

    g.setColour (Theme::panelFill (2.0f));
    g.fillRoundedRectangle (stripBounds, stripBounds.getHeight() * 0.5f);

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto& b = *buttons[i];
        const auto pill = b.getBounds().toFloat();
        // The current tab keeps the accent even under the mouse; a disabled tab gets no hover
        // pill.
        if ((int) i == currentPage)
            g.setColour (Theme::accent());
        else if (b.isEnabled() && b.isMouseOver())
            g.setColour (Theme::textHoverSoft());
        else
            continue;
        g.fillRoundedRectangle (pill, pill.getHeight() * 0.5f);
    }
}

void Tabs::themeChanged()
{
    applyTheme();
}

void Tabs::applyTheme()
{
    for (auto& b : buttons)
    {
        // Buttons store their text colours, so a theme change has to write them again; the colours
        // in paint are read afresh and need only the repaint.
        b->setColour (juce::TextButton::textColourOffId, Theme::textMuted());
        b->setColour (juce::TextButton::textColourOnId, Theme::tabActiveText());
    }
    repaint();
}
