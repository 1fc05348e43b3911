#include "updater/UpdateBox.h"

#include "kit/Theme.h"

namespace kestrovane
{
namespace
{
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
    juce::LookAndFeel_V4 style;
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
