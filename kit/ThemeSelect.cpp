/*
 * Ties a three-entry wheel to the global theme mode in both directions. A pick goes through
 * applyIndex() to Theme::setMode() and then to the owner, while a theme notification comes in
 * through themeChanged() and only turns the wheel.
 */
#include "kit/ThemeSelect.h"

ThemeSelect::ThemeSelect (LedToolButton& button)
    : select (button, 3)
{
    select.setItemTexts ({ "Light", "Dark", "System" });
    select.onChange = [this] (int id) { applyIndex (id); };
    select.onActivity = [this] {
        if (onActivity)
            onActivity();
    };
    select.setSelectedId ((int) Theme::getMode());
    Theme::addListener (this);
}

ThemeSelect::~ThemeSelect()
{
    Theme::removeListener (this);
}

void ThemeSelect::setIcon (CogWheel::IconFactory factory)
{
    select.setIcon (std::move (factory));
}

void ThemeSelect::attachPopup (juce::Component* parent, int order)
{
    select.attachPopup (parent, order);
}

void ThemeSelect::positionPopup()
{
    select.positionPopup();
}

void ThemeSelect::setCaptionPosition (int position)
{
    select.setCaptionPosition (position);
}

void ThemeSelect::close()
{
    select.close();
}

void ThemeSelect::applyIndex (int id)
{
    const auto mode = (Theme::ThemeMode) juce::jlimit (0, 2, id);
    // Ends the round trip: should turning the wheel to the current mode come back here, nothing is
    // set or reported again. An id of 5 is clamped to 2, System, before the comparison.
    if (mode == Theme::getMode())
        return;
    Theme::setMode (mode);
    if (onChange)
        onChange (mode);
}

void ThemeSelect::themeChanged()
{
    select.setSelectedId ((int) Theme::getMode());
}
