/*
 * Centres a box in the dialog's area and divides it into title, pages and button row. addButton
 * fills two parallel vectors, the buttons and their trailing flags, which layoutButtons reads by
 * the same index. New pages and buttons, a button shown or hidden, another content size and
 * another look-and-feel all lead to resized, which works out boxBounds for paint. Keys that no
 * control inside used end in keyPressed, which passes Escape to the owner as onDismiss.
 */
#include "kit/Modal.h"

namespace
{
constexpr int boxMargin = 20;
constexpr int innerSide = 20;
constexpr int innerTop = 16;
constexpr int titleHeight = 28;
constexpr int titleGap = 8;
constexpr int buttonRowHeight = 32;
constexpr int pageGap = 12;
constexpr int buttonGap = 8;
} // namespace

Modal::Modal()
{
    title.setFont (juce::FontOptions (18.0f, juce::Font::bold));
    title.setJustificationType (juce::Justification::centredLeft);
    title.setBorderSize ({ 1, 0, 1, 0 });
    addAndMakeVisible (title);
    addAndMakeVisible (tabs);
    tabs.onChange = [this] (int index) {
        if (onPageChanged)
            onPageChanged (index);
    };
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    // Tab moves between the dialog's own controls, never out to the window behind it.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    applyTheme();
    Theme::addListener (this);
    setVisible (false);
}

Modal::~Modal()
{
    Theme::removeListener (this);
    // The buttons are members and outlive this body, so without this their destruction would still
    // notify a dialog that is partly gone.
    for (auto& button : buttons)
        button->removeComponentListener (this);
}

void Modal::setTitle (const juce::String& text)
{
    title.setText (text, juce::dontSendNotification);
}

juce::String Modal::getTitle() const
{
    return title.getText();
}

int Modal::addPage (const juce::String& name, juce::Component* page)
{
    const auto index = tabs.addPage (name, page);
    if (index >= 0)
        resized();
    return index;
}

void Modal::setCurrentPage (int index)
{
    tabs.setCurrentPage (index);
}

juce::TextButton* Modal::addButton (const juce::String& text, bool isTrailing)
{
    auto button = std::make_unique<juce::TextButton> (text);
    // Neither Tab nor a click gives a row button the focus, so a control on the page keeps it.
    button->setWantsKeyboardFocus (false);
    button->setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (*button);
    // Registered after the button became visible: the callback would otherwise run a layout before
    // the button is in the row.
    button->addComponentListener (this);
    buttons.push_back (std::move (button));
    // Must come before resized, which reads a flag for each visible button.
    trailing.push_back (isTrailing);
    applyTheme();
    resized();
    return buttons.back().get();
}

void Modal::setContentSize (int width, int height)
{
    width = width < 1 ? 0 : width;
    height = height < 1 ? 0 : height;
    if (width == contentWidth && height == contentHeight)
        return;
    contentWidth = width;
    contentHeight = height;
    resized();
}

bool Modal::keyPressed (const juce::KeyPress& key)
{
    // By its code alone: a modifier the window still believes held must not keep the dialog up.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onDismiss)
            onDismiss();
    }
    else if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        // Tab goes forwards and Shift+Tab backwards from the focused control. When the dialog
        // itself has the focus, the key is consumed without a move.
        if (auto* focused = getCurrentlyFocusedComponent();
            focused != nullptr && focused != this && isParentOf (focused))
            focused->moveKeyboardFocusToSibling (!key.getModifiers().isShiftDown());
    }
    return true;
}

void Modal::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bw = juce::jmax (0, juce::jmin (w - 2 * boxMargin, contentWidth));
    const auto bh = juce::jmax (0, juce::jmin (h - 2 * boxMargin, contentHeight));
    boxBounds = { w / 2 - bw / 2, h / 2 - bh / 2, bw, bh };

    const auto iw = bw > 2 * innerSide ? bw - 2 * innerSide : 0;
    const auto ih = bh > 2 * innerTop ? bh - 2 * innerTop : 0;
    const auto inner = juce::Rectangle<int> (boxBounds.getX() + innerSide, boxBounds.getY() + innerTop, iw, ih);

    // Room goes to the title first, then its gap, then the buttons; the pages get the rest. An
    // inner height of 408 gives 28, 8 and 32, and 328 for the pages after a gap of 12. At 60 the
    // buttons shrink to 24 and the pages to 0.
    const auto t = juce::jmin (ih, titleHeight);
    title.setBounds (inner.withHeight (t));
    const auto g1 = juce::jmin (ih - t, titleGap);
    const auto r = ih - t - g1;
    const auto b = juce::jmin (r, buttonRowHeight);
    tabs.setBounds (inner.getX(), inner.getY() + t + g1, iw, r - b - juce::jmin (r - b, pageGap));
    layoutButtons ({ inner.getX(), inner.getBottom() - b, iw, b });
}

int Modal::buttonWidth (juce::TextButton& button, int height)
{
    // Measured in the font the button's look-and-feel draws it with, so that its label is never squeezed.
    const auto font = button.getLookAndFeel().getTextButtonFont (button, height);
    const auto text = (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, button.getButtonText()));
    // A label 40 px wide gets the minimum of 72, one of 61 gets 89.
    return juce::jmax (72, text + 28);
}

void Modal::layoutButtons (juce::Rectangle<int> row)
{
    auto x = row.getX();
    // Counts one gap per trailing button, one more than lies between them, hence the subtraction
    // below. In a row from 0 to 520, trailing widths 72 and 90 sum to 178, so the group starts at
    // 350 and ends at 520.
    int trailingWidth = 0;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& button = *buttons[i];
        if (!button.isVisible())
            continue;
        const auto bw = buttonWidth (button, row.getHeight());
        if (trailing[i])
        {
            trailingWidth += bw + buttonGap;
            continue;
        }
        button.setBounds (x, row.getY(), bw, row.getHeight());
        x += bw + buttonGap;
    }

    // Where the row is too short for both groups, the trailing one follows the leading one.
    x = juce::jmax (x, row.getRight() - (trailingWidth - buttonGap));
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& button = *buttons[i];
        if (!button.isVisible() || !trailing[i])
            continue;
        const auto bw = buttonWidth (button, row.getHeight());
        button.setBounds (x, row.getY(), bw, row.getHeight());
        x += bw + buttonGap;
    }
}

// The button widths depend on the look-and-feel's font.
void Modal::lookAndFeelChanged()
{
    resized();
}

void Modal::paint (juce::Graphics& g)
{
    g.fillAll (Theme::shade (4.0f));
    const auto box = boxBounds.toFloat();
    const auto radius = Theme::cornerRadius();
    g.setColour (Theme::panelFill (1.0f));
    g.fillRoundedRectangle (box, radius);
    g.setColour (Theme::textHover());
    // A 1 px line is centred on its path, so half a pixel of inset keeps it inside the box and on
    // whole pixels.
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (0.0f, box.getWidth() - 1.0f),
                            juce::jmax (0.0f, box.getHeight() - 1.0f), radius, 1.0f);
}

void Modal::themeChanged()
{
    applyTheme();
    if (onThemeChanged)
        onThemeChanged();
}

// The layout changes bounds but no visibility, so it does not call back here.
void Modal::componentVisibilityChanged (juce::Component&)
{
    resized();
}

// Label and buttons store their colours, so these must be set anew for each theme, while paint
// asks Theme as it draws. This covers the whole row, replacing text colours a caller set on a
// button.
void Modal::applyTheme()
{
    title.setColour (juce::Label::textColourId, Theme::textNormal());
    for (auto& button : buttons)
    {
        button->setColour (juce::TextButton::textColourOffId, Theme::textStrong());
        button->setColour (juce::TextButton::textColourOnId, Theme::textStrong());
    }
    repaint();
}
