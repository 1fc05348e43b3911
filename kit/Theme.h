#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The kit's appearance service: light, dark or system mode, two palettes, the shared metrics, the colour
// rules of control states and the listeners told of a change. Message thread only; the state is created on
// first use and lives until exit.
namespace Theme
{
enum class ThemeMode : int
{
    light = 0,
    dark = 1,
    system = 2 // follows the operating system; also what any other stored value means
};

enum class ColourRole : int
{
    disabled = 0,
    normal = 1,
    highlighted = 2, // hovered or pressed
    active = 3, // lit
    activeMuted = 4
};

class Listener
{
public:
    virtual ~Listener() = default;
    virtual void themeChanged() = 0;
};

// Ink of a control in its states: idle ink, the extreme (white or black) and the lit colour.
struct RoleColours
{
    juce::Colour base;
    juce::Colour contrast;
    juce::Colour accent;
};

struct Palette
{
    juce::Colour background;
    juce::Colour surfaceTint;
    float surfaceTintAlpha;
    juce::Colour panelBase;
    juce::Colour wellFill;
    juce::Colour floatingFill;
    float floatingAlpha;
    juce::Colour glow;
    float glowStrength;
    juce::Colour accent;
    RoleColours buttonRoles;
    RoleColours cogRoles;
    RoleColours tabRoles;
    juce::Colour backdrop;
    juce::Colour text;
    float shadowAlpha;
};

// Sizes in pixels, times in milliseconds, scales and alphas as fractions.
struct Metrics
{
    int buttonSize;
    float iconScale;
    float labelScale;
    int notchPadding;
    int buttonGap;
    float notchDepth;
    float notchOuterRadius;
    float notchInnerRadius;
    float cornerRadius;
    int groupGap;
    int edgeMargin;
    int toolbarHeight;
    float notchOffset;
    float ledGlowRadius;
    float ledGlowAlpha;
    float ledGlowSaturation;
    float badgeHeight;
    float badgeFontScale;
    float badgeCharWidth;
    float badgeMaxWidthScale;
    int cogSize;
    int cogHoleRadius;
    int cogFadeMs;
    int cogIdleMs;
    int cogTurnMs;
    float cogDragGain;
    float cogWheelStep;
    int cogDragThreshold;
    int cogCaptionGap;
    float labelFontHeight;
    float backgroundGlowWidth;
    float backgroundGlowHeight;
    float backgroundGlowFalloff;
    float backgroundGlowLowerScale;
    float backgroundDither;
    float textAlphaStrong;
    float textAlphaNormal;
    float textAlphaSoft;
    float textAlphaMuted;
    float textAlphaFaint;
    float textAlphaGhost;
    float textAlphaHover;
    float textAlphaHoverSoft;
};

// State. setMode and setStyle notify every listener synchronously when the effective appearance changed.
void setMode (ThemeMode mode);
ThemeMode getMode();
void setStyle (int style);
int getStyle();
bool isDark();
const Palette& palette();
const Metrics& metrics();

// Registers the desktop's dark-mode watcher once a message manager exists; called by the functions that need it.
void ensureOsWatcher();

// Null is ignored, as is adding a listener twice. Removing is safe during a notification: a removed
// listener is not called afterwards.
void addListener (Listener* listener);
void removeListener (Listener* listener);

// Test seam: reads the operating system's dark-mode flag in place of juce::Desktop; an empty function
// restores the desktop.
void setOsDarkReader (std::function<bool()> reader);
// What the watcher does on the desktop's change notification: re-reads the flag and, when it changed
// while the mode is system, notifies every listener.
void osDarkModeChanged();

// The mode saved under appKey + ".themeMode" in the maker-wide settings file; missing or unknown is system.
ThemeMode loadMode (const juce::String& appKey);
// Saves the mode without disturbing the other keys of the file; false when it could not be written.
[[nodiscard]] bool saveMode (const juce::String& appKey, ThemeMode mode);
juce::String modeToString (ThemeMode mode);
ThemeMode modeFromString (const juce::String& text);
// The maker-wide settings file "Orvantle", shared with the update client and the maker's other products
// (kit/MakerSettings.h). The caller owns the file; it holds the file's process lock while it loads and
// saves, but writers that may run beside other threads go through MakerSettings::update.
std::unique_ptr<juce::PropertiesFile> openSettingsFile();

// Colours, read from the current palette at each call: call while painting, never cache across a change.
juce::Colour background();
juce::Colour surfaceTint();
float surfaceTintAlpha();
juce::Colour panelBase();
juce::Colour wellFill();
juce::Colour floatingFill();
float floatingAlpha();
juce::Colour glow();
float glowStrength();
juce::Colour accent();
juce::Colour backdrop();
juce::Colour text();

juce::Colour panelFill (float amount);
juce::Colour textStrong();
juce::Colour textNormal();
juce::Colour textSoft();
juce::Colour textMuted();
juce::Colour textFaint();
juce::Colour textGhost();
juce::Colour textHover();
juce::Colour textHoverSoft();
juce::Colour shade (float amount);

juce::Colour colourForRole (const RoleColours& roles, ColourRole role);
juce::Colour buttonColour (ColourRole role);
juce::Colour cogColour (ColourRole role);
juce::Colour tabColour (ColourRole role);
juce::Colour buttonDisabled();
juce::Colour buttonNormal();
juce::Colour buttonHighlighted();
juce::Colour buttonActive();
juce::Colour cogDisabled();
juce::Colour cogActiveMuted();
juce::Colour tabActive();
juce::Colour tabActiveText();

juce::Colour ledDisabled (juce::Colour c);
juce::Colour ledNormal (juce::Colour c);
juce::Colour ledHighlighted (juce::Colour c);
juce::Colour ledActive (juce::Colour c);
juce::Colour ledGlow (juce::Colour c);

void fillPanel (juce::Graphics& g, const juce::Path& path);
void fillSurface (juce::Graphics& g, const juce::Path& path);

// Metrics, one getter per field of the current record.
int buttonSize();
float iconScale();
float labelScale();
int notchPadding();
int buttonGap();
float notchDepth();
float notchOuterRadius();
float notchInnerRadius();
float cornerRadius();
int groupGap();
int edgeMargin();
int toolbarHeight();
float notchOffset();
float ledGlowRadius();
float ledGlowAlpha();
float ledGlowSaturation();
float badgeHeight();
float badgeFontScale();
float badgeCharWidth();
float badgeMaxWidthScale();
int cogSize();
int cogHoleRadius();
int cogFadeMs();
int cogIdleMs();
int cogTurnMs();
float cogDragGain();
float cogWheelStep();
int cogDragThreshold();
int cogCaptionGap();
float labelFontHeight();
float backgroundGlowWidth();
float backgroundGlowHeight();
float backgroundGlowFalloff();
float backgroundGlowLowerScale();
float backgroundDither();
float textAlphaStrong();
float textAlphaNormal();
float textAlphaSoft();
float textAlphaMuted();
float textAlphaFaint();
float textAlphaGhost();
float textAlphaHover();
float textAlphaHoverSoft();
} // namespace Theme
