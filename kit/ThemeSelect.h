#pragma once

#include "kit/CogSelect.h"
#include "kit/Theme.h"

#include <functional>

// The CogSelect of the three appearance modes, "Light", "Dark" and "System" (ids 0, 1, 2, the ThemeMode
// values). A mode picked on the wheel is applied at once and reported, so that the owner can save it; a mode
// set elsewhere turns the wheel to match and is not reported.
class ThemeSelect : private Theme::Listener
{
public:
    // Called after a mode chosen on the wheel has been applied.
    std::function<void (Theme::ThemeMode)> onChange;
    std::function<void()> onActivity;

    explicit ThemeSelect (LedToolButton& button);
    ~ThemeSelect() override;

    void setIcon (CogWheel::IconFactory factory);
    void attachPopup (juce::Component* parent, int order);
    void positionPopup();
    void setCaptionPosition (int position);
    void close();

    // Applies the mode of this id (clamped to 0..2) unless it is already the mode.
    void applyIndex (int id);

    CogSelect& getSelect() noexcept { return select; }

private:
    void themeChanged() override;

    CogSelect select;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeSelect)
};
