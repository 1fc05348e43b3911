#include "updater/UpdateBox.h"

#include "kit/Theme.h"

namespace kestrovane
{
namespace
{
// JUCE's box drawing, with its warning, question and information icons whole inside the icon column:
// JUCE draws them larger than the column and pushed past the top-left corner, where the box cuts them.
class BoxStyle final : public juce::LookAndFeel_V4
{
public:
    static constexpr int iconColumn = 80; // what AlertWindow leaves free left of the text
    static constexpr int iconSize = 52;

    static juce::Rectangle<int> iconArea() { return { (iconColumn - iconSize) / 2, 24, iconSize, iconSize }; }

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                       juce::TextLayout& textLayout) override
    {
        const auto cornerSize = 4.0f;
        g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
        g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);
        const auto bounds = alert.getLocalBounds().reduced (1);
        g.reduceClipRegion (bounds);
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

        auto iconSpaceUsed = 0;
        if (const auto type = alert.getAlertType(); type != juce::MessageBoxIconType::NoIcon)
        {
            const auto area = iconArea().toFloat();
            juce::Path icon;
            auto character = '!';
            juce::Colour colour (0x66ff2a00);
            if (type == juce::MessageBoxIconType::WarningIcon)
            {
                icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                                  area.getBottom());
                icon = icon.createPathWithRoundedCorners (5.0f);
            }
            else
            {
                colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
                character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
                icon.addEllipse (area);
            }
            // The mark sits low in the triangle, where it is widest.
            const auto mark =
                type == juce::MessageBoxIconType::WarningIcon ? area.withTrimmedTop (area.getHeight() * 0.25f) : area;
            juce::GlyphArrangement glyphs;
            glyphs.addFittedText (juce::Font (juce::FontOptions (mark.getHeight() * 0.8f, juce::Font::bold)),
                                  juce::String::charToString ((juce::juce_wchar) (juce::uint8) character), mark.getX(),
                                  mark.getY(), mark.getWidth(), mark.getHeight(), juce::Justification::centred, 1);
            glyphs.createPath (icon);
            icon.setUsingNonZeroWinding (false);
            g.setColour (colour);
            g.fillPath (icon);
            iconSpaceUsed = iconColumn;
        }

        g.setColour (alert.findColour (juce::AlertWindow::textColourId));
        const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                               bounds.getHeight() - getAlertWindowButtonHeight() - 20);
        textLayout.draw (g, textBounds.toFloat());
    }
};

// A box in JUCE's own drawing, in the scheme of the appearance it opens in. It owns its look-and-feel, as a
// box may outlive the window it was opened over; JUCE's default scheme is dark whatever the appearance.
class AppearanceAlertWindow final : public juce::AlertWindow
{
public:
    AppearanceAlertWindow (const UpdateBox& box, juce::Component* associated)
        : juce::AlertWindow (box.title, box.message, box.icon, associated)
    {
        style.setColourScheme (Theme::isDark() ? juce::LookAndFeel_V4::getDarkColourScheme()
                                               : juce::LookAndFeel_V4::getLightColourScheme());
        setLookAndFeel (&style);
    }

    ~AppearanceAlertWindow() override { setLookAndFeel (nullptr); }

private:
    BoxStyle style;
};
} // namespace

void showUpdateBox (const UpdateBox& box, juce::Component* associated, std::function<void (int)> answer)
{
    const auto buttons = box.buttons.isEmpty() ? juce::StringArray { "OK" } : box.buttons;
    // A top-level window on the desktop: with a parent it would be one of the parent's children.
    auto* window = new AppearanceAlertWindow (box, associated);

    // Button i returns i + 1, so that 0 stands for every way of closing the box without a button.
    for (auto i = 0; i < buttons.size(); ++i)
        window->addButton (buttons[i], i + 1);
    window->setEscapeKeyCancels (true);

    const auto count = buttons.size();
    const auto dismissal = box.dismissal;
    window->enterModalState (
        true, juce::ModalCallbackFunction::create ([answer = std::move (answer), count, dismissal] (int code) {
            if (answer)
                answer (code >= 1 && code <= count ? code - 1 : dismissal);
        }),
        true);
}
} // namespace kestrovane
