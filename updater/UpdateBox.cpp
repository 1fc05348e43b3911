#include "updater/UpdateBox.h"

namespace kestrovane
{
void showUpdateBox (const UpdateBox& box, juce::Component* associated, std::function<void (int)> answer)
{
    const auto buttons = box.buttons.isEmpty() ? juce::StringArray { "OK" } : box.buttons;
    // A top-level window on the desktop: with a parent it would be one of the parent's children.
    // Drawn in the default look-and-feel, as JUCE's own boxes are: a box may outlive its owner's.
    auto* window = new juce::AlertWindow (box.title, box.message, box.icon, associated);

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
