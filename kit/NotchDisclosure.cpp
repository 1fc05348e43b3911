/*
 * Offers a notch's visible buttons again at a larger size and hands presses back to the originals.
 * The constructor copies the buttons, show() lays the pop-up over its target component, and
 * resized() works out the pill's rectangle, on which painting, hit testing and the mirrors'
 * positions rest. A click, Escape and a press outside the pill all end in close(), which leaves
 * deletion to the notch.
 */
#include "kit/NotchDisclosure.h"

#include "kit/Notch.h"

namespace
{
constexpr int mirrorSize = 48;
constexpr int mirrorGap = 8;
constexpr int padding = 12;
constexpr int thickness = 72;
constexpr int reach = 54; // how far the pill stands out beyond the notch's side
constexpr int inset = 4;

// Keeps [start, start + length) inside [lo, hi) by the inset, centred when the room is too small.
int keepInside (int start, int length, int lo, int hi)
{
    const auto room = hi - lo - 2 * inset;
    // Past this room the two limits below would cross. With lo 0 and hi 100, a length of 72 keeps
    // the start within 4 to 24, while 96 exceeds the room of 92 and starts at 2.
    if (length > room)
        return lo + (hi - lo - length) / 2;
    return juce::jlimit (lo + inset, hi - inset - length, start);
}
} // namespace

NotchDisclosure::NotchDisclosure (Notch& owner)
    : notch (&owner)
{
    for (int i = 0; i < owner.getNumButtons(); ++i)
    {
        auto* original = owner.getButton (i);
        // Hidden buttons get no mirror, so a mirror's index can differ from its button's. State is
        // copied once; later changes to the button don't reach the mirror.
        if (!original->isVisible())
            continue;
        auto& mirror =
            *mirrors.emplace_back (std::make_unique<LedToolButton> (original->getName(), original->getLedColour()));
        if (original->showsLabel())
            mirror.setLabelText (original->getLabelText());
        else
            mirror.setIcon (original->getIconFactory());
        mirror.setEnabled (original->isEnabled());
        mirror.setLedOn (original->getToggleState() || original->isLedOn());
        mirror.setTooltip (original->getTooltip());
        // The button may be deleted while the pop-up is open, hence the weak pointer. The lambda
        // belongs to the mirror, so close() must not delete the mirror while it runs.
        mirror.onClick = [this, target = juce::Component::SafePointer<LedToolButton> (original)] {
            if (auto* b = target.getComponent())
                b->triggerClick();
            close();
        };
        addAndMakeVisible (mirror);
    }
    setWantsKeyboardFocus (true);
    Theme::addListener (this);
}

NotchDisclosure::~NotchDisclosure()
{
    Theme::removeListener (this);
}

LedToolButton* NotchDisclosure::getMirror (int index) const
{
    return juce::isPositiveAndBelow (index, (int) mirrors.size()) ? mirrors[(size_t) index].get() : nullptr;
}

void NotchDisclosure::show()
{
    auto* owner = notch.getComponent();
    if (owner == nullptr || owner->getParentComponent() == nullptr)
        return;
    auto* target = owner->getParentComponent()->getParentComponent();
    if (target == nullptr)
        target = owner->getTopLevelComponent();
    if (getParentComponent() != target)
        target->addChildComponent (*this);
    // The parent must be set by now, as resized() converts the notch's area through it. Focus
    // comes last because JUCE gives it only to a component that is showing.
    setBounds (target->getLocalBounds());
    toFront (false);
    setVisible (true);
    grabKeyboardFocus();
}

juce::Rectangle<int> NotchDisclosure::popupFor (int edge, juce::Rectangle<int> n, int count, juce::Rectangle<int> area)
{
    // Three mirrors give 24 + 144 + 16 = 184. Without the zero case the gap term would be -8.
    const auto length = count > 0 ? padding * 2 + count * mirrorSize + (count - 1) * mirrorGap : 2 * padding;
    juce::Rectangle<int> r;
    switch (edge)
    {
        case 0:
            r = { n.getX() - reach, n.getCentreY() - length / 2, thickness, length };
            break;
        case 1:
            r = { n.getCentreX() - length / 2, n.getY() - reach, length, thickness };
            break;
        case 3:
            r = { n.getCentreX() - length / 2, n.getBottom() - (thickness - reach), length, thickness };
            break;
        default:
            r = { n.getRight() - (thickness - reach), n.getCentreY() - length / 2, thickness, length };
            break;
    }
    return r.withPosition (keepInside (r.getX(), r.getWidth(), area.getX(), area.getRight()),
                           keepInside (r.getY(), r.getHeight(), area.getY(), area.getBottom()));
}

void NotchDisclosure::resized()
{
    auto* owner = notch.getComponent();
    if (owner == nullptr)
        return;
    const auto notchArea = getLocalArea (owner, owner->getLocalBounds());
    popup = popupFor (owner->getEdge(), notchArea, (int) mirrors.size(), getLocalBounds());
    const auto alongX = owner->getEdge() == 1 || owner->getEdge() == 3;
    for (size_t i = 0; i < mirrors.size(); ++i)
    {
        // Mirrors start at 12, 68 and 124; the third ends at 172, leaving 12 px of padding in a
        // pill of 184.
        const auto along = padding + (int) i * (mirrorSize + mirrorGap);
        mirrors[i]->setBounds (alongX ? popup.getX() + along : popup.getX() + padding,
                               alongX ? popup.getY() + padding : popup.getY() + along, mirrorSize, mirrorSize);
    }
}

void NotchDisclosure::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void NotchDisclosure::paint (juce::Graphics& g)
{
    g.fillAll (Theme::shade (1.0f));
    const auto pill = popup.toFloat();
    g.setColour (Theme::floatingFill().withAlpha (Theme::floatingAlpha()));
    g.fillRoundedRectangle (pill, juce::jmin (pill.getWidth(), pill.getHeight()) / 2.0f);
}

void NotchDisclosure::mouseDown (const juce::MouseEvent& e)
{
    // Presses on a mirror go to the mirror, so one that arrives here from inside the pill hit the
    // padding or a gap and leaves it open.
    if (!popup.contains (e.getPosition()))
        close();
}

bool NotchDisclosure::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    close();
    return true;
}

void NotchDisclosure::themeChanged()
{
    repaint();
}

void NotchDisclosure::close()
{
    if (auto* owner = notch.getComponent())
        owner->closeDisclosure();
}
