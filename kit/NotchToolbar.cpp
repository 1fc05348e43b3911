/*
 * Lays out notches and single buttons in three groups along the toolbar and paints the body around
 * them. Each entry keeps what the caller wants apart from what currently fits: the setters change
 * the wish or a measure, and relayout() lets resized() decide what is shown and where. Painting
 * reads the result back from the notches' positions, so the recesses follow the last layout.
 * Entries only point at components; the notches and buttons vectors own them.
 */
#include "kit/NotchToolbar.h"

#include <algorithm>
#include <cmath>

namespace
{
// A group laid out: its entries in order and where it starts along the length.
struct Placed
{
    std::vector<NotchToolbar::Entry*> entries;
    int start = 0;
    int length = 0;
    // False while the group is empty, dropped or not yet handled; its start must not be used then.
    bool placed = false;

    int end() const { return start + length; }
};
} // namespace

NotchToolbar::NotchToolbar (int orientationToUse, bool isAttachedAtStart)
    : orientation (orientationToUse)
    , attachedAtStart (isAttachedAtStart)
{
    // The bare body lets clicks through to whatever lies behind it; the children still receive
    // theirs.
    setInterceptsMouseClicks (false, true);
    Theme::addListener (this);
    TouchInput::addWatcher (this);
}

NotchToolbar::~NotchToolbar()
{
    TouchInput::removeWatcher (this);
    Theme::removeListener (this);
}

Notch* NotchToolbar::addNotch (int placement, int group, bool solid)
{
    auto& notch = *notches.emplace_back (std::make_unique<Notch> (placement, solid));
    notch.setOrientation (isVertical(), attachedAtStart);
    addAndMakeVisible (notch);
    // The group is clamped because resized() uses it as an index into an array of three. The
    // stored pointer stays valid as the vectors grow, since each component is allocated
    // separately.
    entries.push_back ({ &notch, nullptr, juce::jlimit (0, 2, group), true, true });
    relayout();
    return &notch;
}

LedToolButton* NotchToolbar::addButton (int group, const juce::String& name)
{
    auto& button = *buttons.emplace_back (std::make_unique<LedToolButton> (name));
    addAndMakeVisible (button);
    entries.push_back ({ nullptr, &button, juce::jlimit (0, 2, group), true, true });
    relayout();
    return &button;
}

Notch* NotchToolbar::getNotch (int index) const
{
    return juce::isPositiveAndBelow (index, (int) notches.size()) ? notches[(size_t) index].get() : nullptr;
}

NotchToolbar::Entry* NotchToolbar::entryFor (const juce::Component* c)
{
    // Each entry has one null pointer, so a null argument would match without the check. The
    // result points into the vector and is invalid once another entry is added.
    for (auto& e : entries)
        if (c != nullptr && (e.notch == c || e.button == c))
            return &e;
    return nullptr;
}

void NotchToolbar::setEntryVisible (Notch* notch, bool shouldBeVisible)
{
    auto* e = entryFor (notch);
    if (e == nullptr || e->notch == nullptr || e->wanted == shouldBeVisible)
        return;
    e->wanted = shouldBeVisible;
    relayout();
}

void NotchToolbar::setComponentVisible (juce::Component* component, bool shouldBeVisible)
{
    if (component == nullptr)
        return;
    if (auto* e = entryFor (component); e != nullptr && e->button != nullptr)
    {
        if (e->wanted != shouldBeVisible)
        {
            e->wanted = shouldBeVisible;
            relayout();
        }
        return;
    }
    // What remains is a button inside a notch. Hiding one of three shortens the notch from 92 to
    // 64, so the whole toolbar is laid out again. The notch is then resized explicitly, because
    // JUCE calls resized() by itself only when the size changes. Whole notches go through
    // setEntryVisible() instead: resized() resets their visibility from the stored wish.
    if (component->isVisible() != shouldBeVisible)
        component->setVisible (shouldBeVisible);
    resized();
    for (auto& n : notches)
        if (n->containsButton (component))
            n->resized();
    repaint();
}

void NotchToolbar::setGroupOrder (int first, int second, int third)
{
    const std::array<int, 3> order { first, second, third };
    if (order == groupOrder)
        return;
    groupOrder = order;
    relayout();
}

void NotchToolbar::setAttachedEdge (bool isAttachedAtStart)
{
    attachedAtStart = isAttachedAtStart;
    // The notches need their new edge before the repaint, which cuts each recess on the side
    // getEdge() names.
    for (auto& n : notches)
        n->setOrientation (isVertical(), attachedAtStart);
    relayout();
}

void NotchToolbar::setOutlineCorners (float radius, std::optional<int> side)
{
    radius = juce::jmax (0.0f, radius);
    if (juce::exactlyEqual (radius, outlineRadius) && side == outlineCornerSide)
        return;
    outlineRadius = radius;
    outlineCornerSide = side;
    repaint();
}

void NotchToolbar::setOutlineVisible (bool shouldBeVisible)
{
    if (outlineVisible == shouldBeVisible)
        return;
    outlineVisible = shouldBeVisible;
    repaint();
}

void NotchToolbar::setEdgeInsetOverride (int inset)
{
    if (edgeInsetOverride == inset)
        return;
    edgeInsetOverride = inset;
    relayout();
}

void NotchToolbar::setEdgeMargins (int leading, int trailing)
{
    leading = juce::jmax (0, leading);
    trailing = juce::jmax (0, trailing);
    if (leading == leadingMargin && trailing == trailingMargin)
        return;
    leadingMargin = leading;
    trailingMargin = trailing;
    relayout();
}

void NotchToolbar::setReservedLength (int length, bool tint)
{
    length = length < 1 ? 0 : length;
    if (length == reservedLength && tint == tintReserved)
        return;
    reservedLength = length;
    tintReserved = tint;
    relayout();
}

int NotchToolbar::defaultThickness()
{
    return Theme::toolbarHeight();
}

int NotchToolbar::edgeInset() const
{
    // A negative override means none is set, while 0 is a real override that switches the touch
    // inset off.
    if (edgeInsetOverride >= 0)
        return edgeInsetOverride;
    return Notch::touchInset();
}

int NotchToolbar::leadingMarginNow() const
{
    // The inset and the caller's margin overlap rather than add up: a margin of 10 with an inset
    // of 24 gives 24, plus the theme's margin.
    return juce::jmax (leadingMargin, edgeInset()) + Theme::edgeMargin();
}

int NotchToolbar::trailingMarginNow() const
{
    return juce::jmax (trailingMargin, edgeInset()) + Theme::edgeMargin();
}

int NotchToolbar::entryLength (const Entry& e) const
{
    return e.notch != nullptr ? e.notch->preferredLength() : Theme::buttonSize();
}

int NotchToolbar::preferredLength() const
{
    const auto gap = Theme::groupGap();
    int total = 0;
    int groupsUsed = 0;
    for (int group = 0; group < 3; ++group)
    {
        int length = 0, count = 0;
        // Counts wanted entries, not shown ones, so the answer doesn't depend on the current size.
        // The gap is added from the second entry on, and likewise between groups that have
        // entries: lengths 92 and 36 with a gap of 8 make 136 before margins.
        for (const auto& e : entries)
            if (e.wanted && e.group == group)
                length += entryLength (e) + (count++ > 0 ? gap : 0);
        if (count > 0)
            total += length + (groupsUsed++ > 0 ? gap : 0);
    }
    return total + leadingMarginNow() + trailingMarginNow();
}

bool NotchToolbar::centredBeforeTrailing() const
{
    const auto indexOf = [this] (int value) {
        // A value absent from the order gets index 3, behind those present. The position of 0 has
        // no effect, as resized() places that group first.
        return (int) (std::find (groupOrder.begin(), groupOrder.end(), value) - groupOrder.begin());
    };
    return indexOf (2) < indexOf (1);
}

void NotchToolbar::relayout()
{
    // Called directly because the size is usually unchanged and JUCE would not call it then.
    resized();
    repaint();
}

void NotchToolbar::resized()
{
    const auto gap = Theme::groupGap();
    const auto length = isVertical() ? getHeight() : getWidth();
    const auto thickness = isVertical() ? getWidth() : getHeight();
    // The reserved strip lies along the attached side. With a thickness of 60 and 20 reserved, the
    // children span 20 to 60 when attached at the start and 0 to 40 otherwise.
    const auto crossSize = juce::jmax (thickness - reservedLength, 0);
    const auto crossStart = attachedAtStart ? reservedLength : 0;
    const auto lead = leadingMarginNow();
    const auto trail = trailingMarginNow();

    std::array<Placed, 3> groups;
    for (auto& e : entries)
    {
        // Each layout starts again from the wish, so entries dropped for lack of room return when
        // the toolbar grows.
        e.shown = e.wanted;
        if (e.wanted)
            groups[(size_t) e.group].entries.push_back (&e);
    }
    const auto measure = [this, gap] (Placed& p) {
        p.length = 0;
        for (size_t i = 0; i < p.entries.size(); ++i)
            p.length += entryLength (*p.entries[i]) + (i > 0 ? gap : 0);
    };
    const auto drop = [] (Placed& p) {
        for (auto* e : p.entries)
            e->shown = false;
        p.entries.clear();
        p.placed = false;
    };

    auto& leading = groups[0];
    measure (leading);
    // The leading group loses entries one by one from its end, whereas the other two are dropped
    // whole. With 180 px between the margins, three entries of 64 and gaps of 8 need 208, so the
    // last goes and 136 remain.
    while (!leading.entries.empty() && leading.length + lead > length - trail)
    {
        leading.entries.back()->shown = false;
        leading.entries.pop_back();
        measure (leading);
    }
    leading.start = lead;
    leading.placed = !leading.entries.empty();
    // Neither of the other groups may start inside the leading margin or the leading group.
    const auto lowerBound = leading.placed ? leading.end() + gap : lead;

    auto& centred = groups[1];
    auto& trailing = groups[2];
    const auto placeCentred = [&] {
        measure (centred);
        if (centred.entries.empty())
            return;
        const auto limit = trailing.placed ? trailing.start - gap : length - trail;
        // Centred on the whole length, not on the free room, then pushed behind the leading group
        // or pulled back before the limit. With length 400 and a group of 100 the start is 150; a
        // limit of 230 pulls it to 130, which holds for a lower bound of 40 but drops the group
        // for one of 140.
        auto start = juce::jmax ((length - centred.length) / 2, lowerBound);
        if (start + centred.length > limit)
            start = limit - centred.length;
        if (start < lowerBound || start + centred.length > limit)
            return drop (centred);
        centred.start = start;
        centred.placed = true;
    };
    const auto placeTrailing = [&] {
        measure (trailing);
        if (trailing.entries.empty())
            return;
        // This group has a single possible position, flush with the trailing margin, so it is
        // dropped rather than moved.
        const auto start = length - trail - trailing.length;
        if (start < lowerBound || (centred.placed && start < centred.end() + gap))
            return drop (trailing);
        trailing.start = start;
        trailing.placed = true;
    };
    // The group placed first claims its room; the second has to fit around it or vanish.
    if (centredBeforeTrailing())
    {
        placeCentred();
        placeTrailing();
    }
    else
    {
        placeTrailing();
        placeCentred();
    }

    for (auto& e : entries)
    {
        auto* c = e.notch != nullptr ? static_cast<juce::Component*> (e.notch) : e.button;
        // Entries that didn't fit are hidden and keep their old bounds. notchBoxes() skips hidden
        // notches, so no recess is painted there.
        const auto show = e.wanted && e.shown;
        if (c->isVisible() != show)
            c->setVisible (show);
    }

    const auto size = Theme::buttonSize();
    for (auto& group : groups)
    {
        auto along = group.start;
        for (auto* e : group.entries)
        {
            const auto entryLen = entryLength (*e);
            juce::Rectangle<int> r;
            if (e->notch != nullptr)
                r = isVertical() ? juce::Rectangle<int> (crossStart, along, crossSize, entryLen)
                                 : juce::Rectangle<int> (along, crossStart, entryLen, crossSize);
            else
            {
                const auto across = crossStart + (crossSize - size) / 2;
                r = isVertical() ? juce::Rectangle<int> (across, along, size, size)
                                 : juce::Rectangle<int> (along, across, size, size);
            }
            if (e->notch != nullptr)
                e->notch->setBounds (r);
            else
                e->button->setBounds (r);
            along += entryLen + gap;
        }
    }
}

juce::Rectangle<float> NotchToolbar::badgeBounds (const juce::String& text, juce::Rectangle<float> button)
{
    const auto h = Theme::badgeHeight();
    const auto characters = juce::jmax (1, text.length());
    // One character gives a circle, each further one adds its width up to the cap: with height 10
    // and character width 5, "123" is 20 wide.
    const auto w = juce::jmin (button.getWidth() * Theme::badgeMaxWidthScale(),
                               h + (float) (characters - 1) * Theme::badgeCharWidth());
    // Centres the badge on the top edge of a centred icon. In a button 24 high with an icon scale
    // of 0.5, that is 6 px below the button's top.
    const auto top = button.getY() + button.getHeight() * (1.0f - Theme::iconScale()) / 2.0f - h / 2.0f;
    return { button.getRight() - w, top, w, h };
}

void NotchToolbar::drawBadge (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> button)
{
    const auto pill = badgeBounds (text, button);
    g.setColour (Theme::tabActive());
    g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);
    g.setColour (Theme::tabActiveText());
    g.setFont (juce::FontOptions (pill.getHeight() * Theme::badgeFontScale(), juce::Font::bold));
    g.drawText (text, pill, juce::Justification::centred, false);
}

void NotchToolbar::paintOverChildren (juce::Graphics& g)
{
    const auto drawFor = [&] (const LedToolButton& b) {
        if (b.isVisible() && b.getBadge().isNotEmpty())
            drawBadge (g, b.getBadge(), getLocalArea (&b, b.getLocalBounds()).toFloat());
    };
    // The notch must be tested as well, since a button in a hidden notch still reports itself
    // visible.
    for (const auto& n : notches)
        if (n->isVisible())
            for (int i = 0; i < n->getNumButtons(); ++i)
                drawFor (*n->getButton (i));
    for (const auto& b : buttons)
        drawFor (*b);
}

std::vector<NotchToolbar::NotchBox> NotchToolbar::notchBoxes() const
{
    std::vector<NotchBox> boxes;
    // contentBounds() is local to the notch; adding its position gives the toolbar coordinates
    // that the outline is built in.
    for (const auto& n : notches)
        if (n->isVisible())
            boxes.push_back ({ n->getEdge(), n->contentBounds() + n->getPosition().toFloat(), n->isSolid() });
    return boxes;
}

NotchToolbar::Radii NotchToolbar::outlineRadii() const
{
    return { outlineRadius, Theme::notchInnerRadius(), Theme::notchOuterRadius(), cornerMaskFor (outlineCornerSide) };
}

juce::Rectangle<float> NotchToolbar::tintArea() const
{
    auto area = getLocalBounds().toFloat();
    if (!tintReserved || reservedLength <= 0)
        return area;
    // The strip is capped at the toolbar's own size below, so an oversized one leaves an empty
    // area, not one beyond the bounds.
    const auto strip = (float) reservedLength;
    if (isVertical())
        return attachedAtStart ? area.withTrimmedLeft (juce::jmin (strip, area.getWidth()))
                               : area.withTrimmedRight (juce::jmin (strip, area.getWidth()));
    return attachedAtStart ? area.withTrimmedTop (juce::jmin (strip, area.getHeight()))
                           : area.withTrimmedBottom (juce::jmin (strip, area.getHeight()));
}

void NotchToolbar::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto boxes = notchBoxes();
    const auto hasArea = [] (const NotchBox& b) { return b.box.getWidth() > 0.0f && b.box.getHeight() > 0.0f; };

    if (!outlineVisible)
    {
        const auto r = Theme::notchOuterRadius();
        g.setColour (Theme::panelBase());
        for (const auto& b : boxes)
        {
            if (!b.solid || !hasArea (b))
                continue;
            // The two corners away from the notch's edge are rounded: the tab stands out of the body's side.
            juce::Path tab;
            // The flags run top left, top right, bottom left, bottom right, so edge 0 rounds the
            // two right corners.
            tab.addRoundedRectangle (b.box.getX(), b.box.getY(), b.box.getWidth(), b.box.getHeight(), r, r,
                                     b.edge == 2 || b.edge == 3, b.edge == 0 || b.edge == 3, b.edge == 1 || b.edge == 2,
                                     b.edge == 0 || b.edge == 1);
            g.fillPath (tab);
        }
        return;
    }

    const auto radii = outlineRadii();
    // The order of the three layers matters. The base leaves solid notches uncut, so their wells
    // have body behind them. The wells are plain rectangles over it, and the surface comes last
    // with all notches cut out, so that it overlaps the wells' square corners where its outline is
    // rounded.
    g.setColour (Theme::panelBase());
    g.fillPath (createRoundedPath (buildOutline (getLocalBounds().toFloat(), boxes, false), radii));

    g.setColour (Theme::wellFill());
    for (const auto& b : boxes)
        if (hasArea (b))
            g.fillRect (b.box);

    Theme::fillSurface (g, createRoundedPath (buildOutline (tintArea(), boxes, true), radii));
}

void NotchToolbar::themeChanged()
{
    repaint();
}

void NotchToolbar::touchSourcesChanged()
{
    // The touch inset is part of both end margins, so a change can alter what fits.
    relayout();
}
