/*
 * Paints the editor's controls from a colour table that is copied out of the Theme and then looked
 * up by JUCE colour id. Buttons are the exception, as they ask the Theme directly at each paint.
 * Menu rows, file rows and tooltips lean on the JUCE base class and add to or replace part of its
 * drawing, so their sizes and offsets have to agree with its layout. Where one method measures and
 * another draws, as with menu items and tooltips, both must change together.
 */
#include "app/AppStyle.h"

#include "kit/Theme.h"

namespace kestrovane
{
namespace
{
const juce::Colour clear { 0x00000000 };

// As wide as JUCE makes an item's icon (or tick) slot for a row of that height.
int tickColumnWidth (int rowHeight)
{
    // The 2 is the row's one-pixel inset at top and bottom. A row 28 high gives 26 / 1.3 = 20
    // pixels.
    return juce::roundToInt ((float) (rowHeight - 2) / 1.3f);
}
} // namespace

AppStyle::AppStyle()
{
    applyThemeColours();
}

// The table holds copies of the colours, so a change of appearance shows only after another call.
// Setting the scheme rewrites JUCE's own ids, which is why all the mappings have to come after it.
void AppStyle::applyThemeColours()
{
    // The base scheme first, so that every id not mapped below follows the appearance too: JUCE's own
    // default is its dark scheme, whose white carets and tick marks vanish on a light panel.
    setColourScheme (Theme::isDark() ? getDarkColourScheme() : getLightColourScheme());

    const auto panel = Theme::panelFill (1.0f);
    const auto strong = Theme::textStrong();
    const auto soft = Theme::textHoverSoft();
    const auto accent = Theme::accent();

    setColour (juce::TextButton::buttonColourId, panel);
    setColour (juce::TextButton::textColourOffId, strong);
    setColour (juce::TextButton::textColourOnId, strong);
    setColour (juce::Label::textColourId, strong);
    setColour (juce::ComboBox::backgroundColourId, panel);
    setColour (juce::ComboBox::textColourId, strong);
    setColour (juce::ComboBox::outlineColourId, clear);
    setColour (juce::TextEditor::backgroundColourId, soft);
    setColour (juce::TextEditor::textColourId, strong);
    setColour (juce::TextEditor::outlineColourId, clear);
    // withMultipliedAlpha scales the alpha the accent already has, while withAlpha on the next
    // line replaces it.
    setColour (juce::TextEditor::focusedOutlineColourId, accent.withMultipliedAlpha (0.35f));
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.3f));
    setColour (juce::Slider::thumbColourId, accent);
    setColour (juce::Slider::trackColourId, accent.withAlpha (0.45f));
    setColour (juce::Slider::backgroundColourId, soft);
    setColour (juce::Slider::textBoxTextColourId, strong);
    setColour (juce::Slider::textBoxBackgroundColourId, soft);
    setColour (juce::Slider::textBoxOutlineColourId, clear);
    setColour (juce::TooltipWindow::backgroundColourId, panel);
    setColour (juce::TooltipWindow::textColourId, strong);
    setColour (juce::PopupMenu::backgroundColourId, Theme::background());
    setColour (juce::PopupMenu::textColourId, strong);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, panel);
    setColour (juce::ScrollBar::thumbColourId, soft);

    // Inks of JUCE's schemes that do not read on the panels: the light scheme's pale grey caret and its white
    // selected, highlighted and "on" texts over pale highlights, and its blue open menu-bar item.
    const auto selection = accent.withAlpha (0.3f);
    setColour (juce::CaretComponent::caretColourId, strong);
    setColour (juce::PopupMenu::highlightedTextColourId, strong);
    // The dark accent's highlight is bright: the strong ink reads only 4.7:1 on it, so selected text takes full ink.
    setColour (juce::TextEditor::highlightedTextColourId, Theme::text());
    setColour (juce::Slider::textBoxHighlightColourId, selection);
    setColour (juce::ToggleButton::textColourId, strong);
    setColour (juce::ToggleButton::tickColourId, strong);
    setColour (juce::ToggleButton::tickDisabledColourId, strong.withMultipliedAlpha (0.4f));
    setColour (juce::ComboBox::arrowColourId, strong);
    setColour (juce::TextButton::buttonOnColourId, selection);
    setColour (juce::DrawableButton::textColourOnId, strong);
    setColour (juce::DrawableButton::backgroundOnColourId, selection);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, selection);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, Theme::text());
}

// The colour JUCE passes in is ignored, so a colour set on a single button does not alter its fill
// here.
void AppStyle::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over, bool down)
{
    // Pressed wins over hovered, since a button held down is normally under the mouse as well.
    const auto overlay = down ? 0.11f : (over ? 0.05f : 0.0f);
    const auto fill = Theme::panelFill (1.0f).overlaidWith (Theme::text().withAlpha (overlay));
    const auto bounds = button.getLocalBounds().toFloat();
    // Taking one pixel off and centring puts each edge on a half pixel, so the one-pixel outline
    // fills whole pixels and stays inside the button: 100 x 30 becomes 99 x 29, starting at 0.5.
    // The lower limit of 0 keeps an empty button from getting a negative size.
    const auto shape = bounds.withSizeKeepingCentre (juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                                     juce::jmax (0.0f, bounds.getHeight() - 1.0f));
    g.setColour (fill);
    g.fillRoundedRectangle (shape, 6.0f);
    g.setColour (Theme::textHover());
    g.drawRoundedRectangle (shape, 6.0f, 1.0f);
}

void AppStyle::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
}

void AppStyle::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The outline marks where typing will go, so a disabled, read-only or unfocused editor gets
    // none. Passing true also counts focus held by a child of the editor.
    if (!editor.isEnabled() || !editor.hasKeyboardFocus (true) || editor.isReadOnly())
        return;
    g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 5.0f, 1.0f);
}

void AppStyle::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);

    // The chevron sits in the rightmost 30 pixels, whatever button rectangle JUCE passes. In a box
    // of 120 x 24, x0 is 90 and m is 12, so it runs from (93, 10) down to (100, 15) and up to
    // (107, 10).
    const auto x0 = (float) (width - 30);
    const auto m = (float) (height / 2);
    juce::Path chevron;
    chevron.startNewSubPath (x0 + 3.0f, m - 2.0f);
    chevron.lineTo (x0 + 10.0f, m + 3.0f);
    chevron.lineTo (x0 + 17.0f, m - 2.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (chevron, juce::PathStrokeType (2.0f));
}

void AppStyle::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (label.getLocalBounds().toFloat(), 5.0f);
    // While the label is edited its text editor shows the text, and drawing it here too would put
    // it on screen twice. The background above is still painted.
    if (label.isBeingEdited())
        return;

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // The line count is how many whole lines fit: an area 40 high with a font 15 high gives 2. A
    // label lower than its font still gets one line, which is then squeezed to fit.
    g.drawFittedText (label.getText(), area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

// The caller takes ownership of the returned label.
juce::Label* AppStyle::createSliderTextBox (juce::Slider& slider)
{
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    // The label passes its own colours to the editor it opens for typing. drawLabel has already
    // painted the rounded background, so a clear colour here keeps the editor from laying a second
    // one over it.
    box->setColour (juce::TextEditor::backgroundColourId, clear);
    return box;
}

void AppStyle::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                  bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                  const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                  const juce::Colour* textColour)
{
    // JUCE draws an item's icon in place of its tick, so a ticked command with an icon would show no tick.
    if (isSeparator || icon == nullptr)
    {
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                           shortcutKeyText, icon, textColour);
        return;
    }
    // From here on the row has an icon. The tick gets a column of its own on the left, and the
    // base class draws the rest of the item in what remains.
    const auto column = tickColumnWidth (area.getHeight());
    const auto lit = isHighlighted && isActive;
    if (lit)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        // The base call below gets only the part right of the tick column, so its highlight would
        // stop short. This one covers the full row, with the same inset of one pixel.
        g.fillRect (area.reduced (1));
    }
    if (isTicked)
    {
        const auto ink = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
        g.setColour (lit ? findColour (juce::PopupMenu::highlightedTextColourId)
                         : ink.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
        // This is the slot where the base class would put the tick: inside the border, then a left
        // margin of a twentieth of the width, at most 5. A row 200 wide gets 5, one 60 wide gets
        // 3.
        const auto slot = area.reduced (1).withTrimmedLeft (juce::jmin (5, area.getWidth() / 20)).withWidth (column);
        auto tick = getTickShape (1.0f);
        // A fifth of the column is left free on each side, so a column of 20 leaves 12 pixels for
        // the tick. Passing true keeps its proportions.
        g.fillPath (tick, tick.getTransformToScaleToFit (slot.toFloat().reduced ((float) column / 5.0f, 0.0f), true));
    }
    // The tick is passed as false because it is already drawn. Only the left edge moves, so the
    // shortcut text and the submenu arrow keep their place at the right.
    LookAndFeel_V4::drawPopupMenuItem (g, area.withTrimmedLeft (column), false, isActive, isHighlighted, false,
                                       hasSubMenu, text, shortcutKeyText, icon, textColour);
}

void AppStyle::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                          int& idealWidth, int& idealHeight)
{
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    // The base call must come first, as it sets the height the column is worked out from. Whether
    // the item has an icon is not known here, so items without one get the extra width too.
    if (!isSeparator)
        idealWidth += tickColumnWidth (idealHeight);
}

void AppStyle::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                   const juce::String& filename, juce::Image* icon,
                                   const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                   bool isDirectory, bool isItemSelected, int itemIndex,
                                   juce::DirectoryContentsDisplayComponent& list)
{
    // JUCE draws the size and date in a fixed dark grey, which does not read on the dark list or on a selected
    // row: it draws the rest, and those two columns follow here, where it puts them, in the name's own ink.
    LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, {}, {}, isDirectory, isItemSelected,
                                        itemIndex, list);
    // The same test as in the base class, which sets these columns aside only in file rows wider
    // than 450 pixels. A different limit here would draw them over the name.
    if (width <= 450 || isDirectory)
        return;
    const auto id = isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                   : juce::DirectoryContentsDisplayComponent::textColourId;
    // The list is passed as an interface that is not itself a component. The cast reaches colours
    // set on that very list; if it fails, this look-and-feel's own table is used.
    auto* component = dynamic_cast<juce::Component*> (&list);
    const auto ink = component != nullptr ? component->findColour (id) : findColour (id);
    // In a row 1000 wide the size ends at 792 and the date runs from 800 to 992, both aligned
    // right with a gap of 8.
    const auto sizeX = juce::roundToInt ((float) width * 0.7f);
    const auto dateX = juce::roundToInt ((float) width * 0.8f);
    g.setColour (ink);
    g.setFont ((float) height * 0.5f);
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

juce::Rectangle<int> AppStyle::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                 juce::Rectangle<int> parentArea)
{
    // The separator is measured as one space, but layoutShortcutTooltip puts two there; the 10
    // pixels added below give room for that.
    const auto base =
        LookAndFeel_V4::getTooltipBounds (tipText.replaceCharacter (shortcutSeparator, ' '), screenPos, parentArea);
    const auto wider = base.withWidth (juce::jmax (0, base.getWidth() + 10));
    // Widened after the base class fitted it, so it is fitted again: a tip at the screen's edge stays on it.
    return wider.getWidth() <= parentArea.getWidth() ? wider.constrainedWithin (parentArea) : wider;
}

juce::TextLayout AppStyle::layoutShortcutTooltip (const juce::String& text, juce::Colour textColour)
{
    // The text must hold the separator, which drawTooltip checks before it calls this. Without
    // one, split is -1, the label comes out empty and the whole text is drawn dimmed. Only the
    // first separator splits the text.
    const auto split = text.indexOfChar (shortcutSeparator);
    const juce::Font font (juce::FontOptions (13.0f, juce::Font::bold));
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    // Breaking at any character lets a long word without spaces still wrap within the width.
    s.setWordWrap (juce::AttributedString::byChar);
    s.append (text.substring (0, split), font, textColour);
    s.append ("  " + text.substring (split + 1), font, textColour.withMultipliedAlpha (0.5f));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

void AppStyle::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Plain tips keep JUCE's drawing. The others are painted in full below, since the base class
    // would draw the separator as part of the text.
    if (!text.containsChar (shortcutSeparator))
    {
        LookAndFeel_V4::drawTooltip (g, text, width, height);
        return;
    }
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
    layoutShortcutTooltip (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}
} // namespace kestrovane
