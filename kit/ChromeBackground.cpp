/*
 * Paints a flat theme colour and over it a cached image that carries the glow in its alpha. The
 * image is rendered on the first paint that finds none and then reused, stretched if the owner's
 * size has changed. A theme change drops it and repaints, which leads back to rendering.
 */
#include "kit/ChromeBackground.h"

#include <cmath>

namespace
{
float fract (float t)
{
    return t - std::floor (t);
}

// Interleaved gradient noise: cheap, and even enough that the dither reads as grain rather than pattern.
float ditherNoise (int x, int y)
{
    return fract (52.982918f * fract (0.06711056f * (float) x + 0.00583715f * (float) y));
}
} // namespace

ChromeBackground::ChromeBackground (juce::Component& ownerToPaint)
    : owner (ownerToPaint)
{
    Theme::addListener (this);
}

ChromeBackground::~ChromeBackground()
{
    Theme::removeListener (this);
}

void ChromeBackground::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background());
    if (!image.isValid())
        render();
    if (!image.isValid())
        return;
    if (image.getWidth() == owner.getWidth() && image.getHeight() == owner.getHeight())
        g.drawImageAt (image, 0, 0);
    else
        g.drawImage (image, owner.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void ChromeBackground::render()
{
    const auto w = owner.getWidth();
    const auto h = owner.getHeight();
    if (w <= 0 || h <= 0)
    {
        image = {};
        return;
    }
    if (image.isValid() && image.getWidth() == w && image.getHeight() == h)
        return;

    const auto glow = Theme::glow();
    const auto strength = Theme::glowStrength();
    const auto& m = Theme::metrics();
    const auto k = m.backgroundGlowFalloff;
    const auto amplitude = m.backgroundDither;
    const auto lowerScale = m.backgroundGlowLowerScale;
    // With k = 2, rim is about 0.135 and norm about 1.156, so a lobe falls from 1 at its centre to
    // 0 at its rim.
    const auto rim = std::exp (-k);
    // Rescales each lobe so that it reaches exactly zero at its ellipse's rim.
    const auto norm = 1.0f / juce::jmax (1.0f - rim, 0.0001f);
    const auto cx = (float) w * 0.5f;
    const auto invW = 1.0f / juce::jmax ((float) w * m.backgroundGlowWidth, 1.0f);
    const auto invH = 1.0f / juce::jmax ((float) h * m.backgroundGlowHeight, 1.0f);

    juce::Image result (juce::Image::ARGB, w, h, true);
    {
        juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
        {
            const auto top = juce::square (((float) y + 0.5f) * invH);
            // The scale multiplies a squared distance, so a value of 4 halves the height of the
            // lower lobe.
            const auto bottom = juce::square (((float) h - ((float) y + 0.5f)) * invH) * lowerScale;
            // Neither lobe reaches this row even at the middle column; its pixels stay
            // transparent, as the image was created cleared.
            if (top >= 1.0f && bottom >= 1.0f)
                continue;
            for (int x = 0; x < w; ++x)
            {
                const auto dx = juce::square (((float) x + 0.5f - cx) * invW);
                auto v = 0.0f;
                if (dx + top < 1.0f)
                    v = juce::jmax (0.0f, (std::exp (-k * (dx + top)) - rim) * norm);
                // The stronger lobe wins instead of the sum, so the glow does not brighten where
                // they overlap.
                if (dx + bottom < 1.0f)
                    v = juce::jmax (v, (std::exp (-k * (dx + bottom)) - rim) * norm);
                if (v <= 0.0f)
                    continue;
                v *= strength;
                // The noise is centred on zero: an amplitude of 1 shifts the alpha by at most half
                // of one 8-bit step.
                if (amplitude > 0.0f)
                    v += (ditherNoise (x, y) - 0.5f) * amplitude / 255.0f;
                pixels.setPixelColour (x, y, glow.withAlpha (juce::jlimit (0.0f, 1.0f, v)));
            }
        }
    }
    image = result;
}

void ChromeBackground::themeChanged()
{
    image = {};
    owner.repaint();
}
