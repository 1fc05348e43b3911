/*
 * Lays out and paints the gallery's boxes: SectionGrid wraps titled frames into rows, and
 * ButtonRows puts buttons on a fixed pitch beside a label column. Both own their children and call
 * resized() themselves after each addition, since adding a child does not change their own size.
 * Their paint methods read the theme's colours afresh, so a theme change needs no more than a
 * repaint.
 */
#include "tests/kit/gallery/SectionGrid.h"

namespace kestrovane::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int padding = 12;
constexpr int titleHeight = 20;
constexpr int labelWidth = 120;

juce::Font titleFont()
{
    return juce::Font (juce::FontOptions (12.0f, juce::Font::bold));
}
} // namespace

SectionGrid::SectionGrid()
{
    Theme::addListener (this);
}

SectionGrid::~SectionGrid()
{
    Theme::removeListener (this);
}

void SectionGrid::addSection (const juce::String& title, std::unique_ptr<juce::Component> content, int width,
                              int height)
{
    // Must come before the push_back, which moves the pointer away and leaves content empty.
    addAndMakeVisible (*content);
    sections.push_back ({ title, std::move (content), width, height, {} });
    resized();
}

juce::StringArray SectionGrid::sectionsCutOff() const
{
    juce::StringArray cut;
    for (const auto& s : sections)
    {
        // Compared in the page's coordinates; the loop below uses the content's own and looks at
        // direct children only.
        auto inside = getLocalBounds().contains (s.frame);
        // A popped-up wheel, a glow or a caption reaching past its section is clipped there.
        for (auto* child : s.content->getChildren())
            if (child->isVisible() && !s.content->getLocalBounds().contains (child->getBounds()))
                inside = false;
        if (!inside)
            cut.add (s.title);
    }
    return cut;
}

void SectionGrid::resized()
{
    auto x = margin;
    auto y = margin;
    auto rowHeight = 0;
    for (auto& s : sections)
    {
        const auto w = s.width + 2 * padding;
        const auto h = s.height + titleHeight + 2 * padding;
        // On a page 800 wide, a 360 section has w = 384 and moves x to 416. A 480 section then
        // needs 416 + 504 = 920, more than 784, and wraps. The test on x keeps a section wider
        // than the page at the start of its row, where wrapping would gain nothing.
        if (x > margin && x + w > getWidth() - margin)
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        s.frame = { x, y, w, h };
        s.content->setBounds (x + padding, y + padding + titleHeight, s.width, s.height);
        x += w + margin;
        // The tallest frame sets the step to the next row.
        rowHeight = juce::jmax (rowHeight, h);
    }
}

void SectionGrid::paint (juce::Graphics& g)
{
    for (const auto& s : sections)
    {
        const auto frame = s.frame.toFloat().reduced (0.5f);
        g.setColour (Theme::textGhost());
        g.fillRoundedRectangle (frame, Theme::cornerRadius());
        g.setColour (Theme::textHover());
        g.drawRoundedRectangle (frame, Theme::cornerRadius(), 1.0f);
        g.setColour (Theme::textSoft());
        g.setFont (titleFont());
        g.drawText (s.title, s.frame.getX() + padding, s.frame.getY() + padding - 2, s.width, titleHeight - 4,
                    juce::Justification::centredLeft, true);
    }
}

void SectionGrid::themeChanged()
{
    repaint();
}

ButtonRows::ButtonRows (int buttonSize)
    : size (buttonSize)
{
    Theme::addListener (this);
}

ButtonRows::~ButtonRows()
{
    Theme::removeListener (this);
}

std::vector<juce::Component*> ButtonRows::addRow (const juce::String& label,
                                                  std::vector<std::unique_ptr<juce::Component>> row)
{
    // These plain pointers stay good after the row is moved and when rows grows, since only the
    // owning pointers move and not the components.
    std::vector<juce::Component*> added;
    for (auto& b : row)
    {
        addAndMakeVisible (*b);
        added.push_back (b.get());
    }
    rows.push_back ({ label, std::move (row) });
    resized();
    return added;
}

// With size 32 and three buttons in the longest row this gives 120 + 3 * 48 + 16 = 280. The last
// button ends at 256, which leaves 24 for its glow.
int ButtonRows::preferredWidth() const
{
    size_t most = 0;
    for (const auto& r : rows)
        most = juce::jmax (most, r.buttons.size());
    // Room on the right and below for the glow of a lit button in the last column or row.
    return labelWidth + (int) most * (size + size / 2) + size / 2;
}

int ButtonRows::preferredHeight() const
{
    return (int) rows.size() * (size + size / 2) + size / 2;
}

void ButtonRows::resized()
{
    // Half a button of space between neighbours, with a quarter before the first. The sums here,
    // in paint() and in the preferred sizes must agree.
    const auto pitch = size + size / 2;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < rows[r].buttons.size(); ++i)
            rows[r].buttons[i]->setBounds (labelWidth + (int) i * pitch + size / 4, (int) r * pitch + size / 4, size,
                                           size);
}

void ButtonRows::paint (juce::Graphics& g)
{
    const auto pitch = size + size / 2;
    g.setFont (juce::FontOptions (12.0f));
    g.setColour (Theme::textSoft());
    for (size_t r = 0; r < rows.size(); ++r)
        g.drawText (rows[r].label, 0, (int) r * pitch, labelWidth - 8, pitch, juce::Justification::centredLeft, true);
}

void ButtonRows::themeChanged()
{
    repaint();
}
} // namespace kestrovane::gallery
