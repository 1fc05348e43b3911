/*
 * Holds one table of layout and appearance numbers and hands them out through small free
 * functions. Every accessor goes through metrics(), which asks getStyle() for the current style
 * and picks one of two constant tables, so a style change shows at the next call with nothing to
 * refresh. There is no state here besides the constants; the selected style lives behind
 * getStyle(). A new number needs a member in Metrics, a value in metricsRecord and an accessor of
 * the same shape.
 */
#include "kit/Theme.h"

namespace Theme
{
namespace
{
// The initialisers name their members, and C++ requires them in the order in which Metrics
// declares those members, so a reordered struct has to be matched here. A member left out does not
// stop the build by itself: it silently takes its default, or zero when it has none. Because the
// record is constexpr, it is ready before any code runs and cannot be changed at run time.
constexpr Metrics metricsRecord { .buttonSize = 24,
                                  .iconScale = 0.5f,
                                  .labelScale = 0.85f,
                                  .notchPadding = 6,
                                  .buttonGap = 4,
                                  .notchDepth = 30.0f,
                                  .notchOuterRadius = 7.0f,
                                  .notchInnerRadius = 4.0f,
                                  .cornerRadius = 7.0f,
                                  .groupGap = 9,
                                  .edgeMargin = 8,
                                  .toolbarHeight = 36,
                                  .notchOffset = 0.0f,
                                  .ledGlowRadius = 5.0f,
                                  .ledGlowAlpha = 0.4f,
                                  .ledGlowSaturation = 1.45f,
                                  .badgeHeight = 10.0f,
                                  .badgeFontScale = 0.78f,
                                  .badgeCharWidth = 6.0f,
                                  .badgeMaxWidthScale = 0.8f,
                                  .cogSize = 46,
                                  .cogHoleRadius = 12,
                                  .cogFadeMs = 120,
                                  .cogIdleMs = 200,
                                  .cogTurnMs = 140,
                                  .cogDragGain = 1.2042773f,
                                  .cogWheelStep = 0.048828125f,
                                  .cogDragThreshold = 3,
                                  .cogCaptionGap = 8,
                                  .labelFontHeight = 13.0f,
                                  .backgroundGlowWidth = 0.75f,
                                  .backgroundGlowHeight = 0.32f,
                                  .backgroundGlowFalloff = 3.0f,
                                  .backgroundGlowLowerScale = 4.1f,
                                  .backgroundDither = 1.0f,
                                  .textAlphaStrong = 0.95f,
                                  .textAlphaNormal = 0.85f,
                                  .textAlphaSoft = 0.65f,
                                  .textAlphaMuted = 0.45f,
                                  .textAlphaFaint = 0.25f,
                                  .textAlphaGhost = 0.03f,
                                  .textAlphaHover = 0.1f,
                                  .textAlphaHoverSoft = 0.06f };
// Both styles hold the same values; the application selects the second.
constexpr Metrics metricsStyle0 = metricsRecord;
// A full copy, not an alias of metricsRecord. Editing the record changes both styles together; to
// make one style differ, give that style its own initialiser and leave the other copy alone.
constexpr Metrics metricsStyle1 = metricsRecord;
} // namespace

// Only style 1 selects the second table; 0 and any other value fall back to the first, so an
// unknown style still yields usable numbers. The reference points at a constant that lives as long
// as the program, but it stays with the table chosen at the time of the call. Code that keeps it
// across a style change goes on reading the old style.
const Metrics& metrics()
{
    return getStyle() == 1 ? metricsStyle1 : metricsStyle0;
}

// Whole-number metrics are returned as int, so a caller's division by an int drops the fraction;
// use a float divisor where half pixels matter.
int buttonSize()
{
    return metrics().buttonSize;
}
float iconScale()
{
    return metrics().iconScale;
}
float labelScale()
{
    return metrics().labelScale;
}
int notchPadding()
{
    return metrics().notchPadding;
}
int buttonGap()
{
    return metrics().buttonGap;
}
float notchDepth()
{
    return metrics().notchDepth;
}
float notchOuterRadius()
{
    return metrics().notchOuterRadius;
}
float notchInnerRadius()
{
    return metrics().notchInnerRadius;
}
float cornerRadius()
{
    return metrics().cornerRadius;
}
int groupGap()
{
    return metrics().groupGap;
}
int edgeMargin()
{
    return metrics().edgeMargin;
}
int toolbarHeight()
{
    return metrics().toolbarHeight;
}
// Zero in both styles at present, so adding it to a position moves nothing until a table gives it
// a value.
float notchOffset()
{
    return metrics().notchOffset;
}
float ledGlowRadius()
{
    return metrics().ledGlowRadius;
}
float ledGlowAlpha()
{
    return metrics().ledGlowAlpha;
}
float ledGlowSaturation()
{
    return metrics().ledGlowSaturation;
}
float badgeHeight()
{
    return metrics().badgeHeight;
}
float badgeFontScale()
{
    return metrics().badgeFontScale;
}
float badgeCharWidth()
{
    return metrics().badgeCharWidth;
}
float badgeMaxWidthScale()
{
    return metrics().badgeMaxWidthScale;
}
int cogSize()
{
    return metrics().cogSize;
}
int cogHoleRadius()
{
    return metrics().cogHoleRadius;
}
int cogFadeMs()
{
    return metrics().cogFadeMs;
}
int cogIdleMs()
{
    return metrics().cogIdleMs;
}
int cogTurnMs()
{
    return metrics().cogTurnMs;
}
float cogDragGain()
{
    return metrics().cogDragGain;
}
float cogWheelStep()
{
    return metrics().cogWheelStep;
}
int cogDragThreshold()
{
    return metrics().cogDragThreshold;
}
int cogCaptionGap()
{
    return metrics().cogCaptionGap;
}
float labelFontHeight()
{
    return metrics().labelFontHeight;
}
float backgroundGlowWidth()
{
    return metrics().backgroundGlowWidth;
}
float backgroundGlowHeight()
{
    return metrics().backgroundGlowHeight;
}
float backgroundGlowFalloff()
{
    return metrics().backgroundGlowFalloff;
}
float backgroundGlowLowerScale()
{
    return metrics().backgroundGlowLowerScale;
}
float backgroundDither()
{
    return metrics().backgroundDither;
}
// The first six text alphas fall steadily from 0.95 to 0.03. The two hover values, 0.1 and 0.06,
// stand outside that order and lie between the faint and the ghost value.
float textAlphaStrong()
{
    return metrics().textAlphaStrong;
}
float textAlphaNormal()
{
    return metrics().textAlphaNormal;
}
float textAlphaSoft()
{
    return metrics().textAlphaSoft;
}
float textAlphaMuted()
{
    return metrics().textAlphaMuted;
}
float textAlphaFaint()
{
    return metrics().textAlphaFaint;
}
float textAlphaGhost()
{
    return metrics().textAlphaGhost;
}
float textAlphaHover()
{
    return metrics().textAlphaHover;
}
float textAlphaHoverSoft()
{
    return metrics().textAlphaHoverSoft;
}
} // namespace Theme
