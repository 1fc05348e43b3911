/*
 * Draws the icon set as a grid in a real window, once per appearance, and checks by pixels that
 * each icon marks its own box and nothing just outside it. The sheet registers for theme changes
 * and rebuilds its drawables in the new text colour. The test switches the mode, waits for a real
 * paint, then takes a snapshot, saves it as a PNG and measures it. Painting and measuring share
 * one box calculation, so the two cannot drift apart.
 */
#include "kit/Theme.h"
#include "tests/kit/IconSet.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using kestrovane::testing::iconSet;

constexpr int columns = 9;
constexpr int cellWidth = 132;
constexpr int cellHeight = 100;
constexpr int iconSizes[] = { 48, 24, 18 };

// Every icon at three sizes with its name, in the theme's text colour, rebuilt on a theme change as a
// kit control rebuilds its icon.
class IconSheet final : public juce::Component, private Theme::Listener
{
public:
    IconSheet()
    {
        Theme::addListener (this);
        rebuild();
        // Rounds up so that a part-filled last row still gets its height: 45 icons give 53 / 9 = 5
        // rows, 46 would give 6.
        const auto rows = ((int) iconSet().size() + columns - 1) / columns;
        setSize (columns * cellWidth, rows * cellHeight);
    }

    // The theme is handed a plain pointer to this sheet, so it must be taken back before the sheet
    // is gone.
    ~IconSheet() override { Theme::removeListener (this); }

    static juce::Rectangle<int> iconBox (int index, int sizeIndex)
    {
        const auto cell = juce::Point<int> (index % columns * cellWidth, index / columns * cellHeight);
        // The three boxes start 10, 70 and 104 pixels into the cell and end at 58, 94 and 122. The
        // gaps leave room for the one-pixel ring that the test inspects around each box.
        const auto x = 10 + (sizeIndex == 0 ? 0 : 48 + 12 + (sizeIndex - 1) * (24 + 10));
        // Centres the smaller sizes on the 48-pixel one: size 24 starts 22 pixels down, size 18
        // starts 25 down.
        return { cell.x + x, cell.y + 10 + (48 - iconSizes[sizeIndex]) / 2, iconSizes[sizeIndex],
                 iconSizes[sizeIndex] };
    }

    // Raised by each paint, snapshots included, so a waiting test must compare with a count it has
    // just read.
    int paints = 0;

private:
    void themeChanged() override
    {
        rebuild();
        repaint();
    }

    // A drawable gets its colour when it is built, so a new theme needs new drawables, not just a
    // repaint.
    void rebuild()
    {
        icons.clear();
        for (const auto& entry : iconSet())
            icons.push_back (entry.factory (Theme::text()));
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (Theme::background());
        g.setFont (juce::FontOptions (12.0f));
        for (int i = 0; i < (int) icons.size(); ++i)
        {
            for (int s = 0; s < 3; ++s)
                if (icons[(size_t) i] != nullptr)
                    icons[(size_t) i]->drawWithin (g, iconBox (i, s).toFloat(), juce::RectanglePlacement::centred,
                                                   1.0f);
            g.setColour (Theme::textSoft());
            g.drawText (iconSet()[(size_t) i].name, i % columns * cellWidth + 10, i / columns * cellHeight + 70,
                        cellWidth - 20, 18, juce::Justification::centredLeft);
        }
    }

    std::vector<std::unique_ptr<juce::Drawable>> icons;
};

bool isBackground (juce::Colour pixel, juce::Colour background)
{
    // Allow one step of rounding in the image's channels.
    return std::abs (pixel.getRed() - background.getRed()) <= 1 &&
           std::abs (pixel.getGreen() - background.getGreen()) <= 1 &&
           std::abs (pixel.getBlue() - background.getBlue()) <= 1;
}

int inkInside (const juce::Image& image, juce::Rectangle<int> box, juce::Colour background)
{
    int ink = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            ink += isBackground (image.getPixelAt (x, y), background) ? 0 : 1;
    return ink;
}

// Pixels of the one-pixel ring just outside the box that are not background.
int inkAround (const juce::Image& image, juce::Rectangle<int> box, juce::Colour background)
{
    const auto ring = box.expanded (1);
    int ink = 0;
    for (int x = ring.getX(); x < ring.getRight(); ++x)
        ink += (isBackground (image.getPixelAt (x, ring.getY()), background) ? 0 : 1) +
               (isBackground (image.getPixelAt (x, ring.getBottom() - 1), background) ? 0 : 1);
    // Leaves out the corners, which the rows above have counted. A 48-pixel box has a ring of 2 *
    // 50 + 2 * 48 = 196 pixels.
    for (int y = ring.getY() + 1; y < ring.getBottom() - 1; ++y)
        ink += (isBackground (image.getPixelAt (ring.getX(), y), background) ? 0 : 1) +
               (isBackground (image.getPixelAt (ring.getRight() - 1, y), background) ? 0 : 1);
    return ink;
}
} // namespace

TEST (IconSheet, EveryIconInksOnlyItsBoxInBothAppearances)
{
    IconSheet sheet;
    sheet.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    sheet.setVisible (true);

    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        const auto name = Theme::modeToString (mode);
        SCOPED_TRACE (name);
        Theme::setMode (mode);
        // Read after the mode switch and after the previous round's snapshot, so only a paint in
        // the new mode can end the wait.
        const auto before = sheet.paints;
        sheet.repaint();
        ASSERT_TRUE (kestrovane::testing::pumpUntil ([&] { return sheet.paints > before; }))
            << "the window never painted";

        // At scale 1 the image's pixels are the sheet's coordinates, so iconBox applies to it
        // unchanged.
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 1.0f);
        const auto file = kestrovane::testing::outputFolder().getChildFile ("kit-icon-sheet-" + name + ".png");
        // A FileOutputStream appends to a file that exists, which would leave the old picture in
        // front.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

        const auto background = Theme::background();
        for (int i = 0; i < (int) iconSet().size(); ++i)
        {
            SCOPED_TRACE (iconSet()[(size_t) i].name);
            for (int s = 0; s < 3; ++s)
            {
                const auto box = IconSheet::iconBox (i, s);
                // The threshold grows with the size: more than 24, 12 and 9 pixels must be marked
                // at sizes 48, 24 and 18.
                EXPECT_GT (inkInside (image, box, background), box.getWidth() / 2) << "size " << box.getWidth();
                EXPECT_EQ (inkAround (image, box, background), 0) << "size " << box.getWidth();
            }
        }
    }
    // The mode is shared by the whole process, so later tests must not inherit the dark one.
    Theme::setMode (Theme::ThemeMode::system);
}
