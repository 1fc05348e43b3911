#pragma once

#include "kit/LedToolButton.h"
#include "kit/Notch.h"
#include "kit/Theme.h"
#include "kit/TouchInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// A strip along one edge of its parent, holding notches and loose buttons in three groups laid along its
// length: group 0 from the leading end, group 1 centred, group 2 at the trailing end. What does not fit is
// hidden: the leading group loses entries from its end one by one, the others go as a whole. The body is
// painted as one rounded outline that detours around every notch, and button badges are drawn over it.
// The toolbar owns its notches and loose buttons; entries are hidden and shown again, never removed.
class NotchToolbar : public juce::Component, private Theme::Listener, private TouchInput::Watcher
{
public:
    struct Entry
    {
        Notch* notch = nullptr;
        juce::Component* button = nullptr;
        int group = 0; // 0 leading, 1 centred, 2 trailing
        bool wanted = true; // the owner wants it shown
        bool shown = true; // it fitted at the last layout
    };

    // Orientation 1 is vertical (the length runs down the height), anything else horizontal. Attached at
    // the start means along the parent's left (vertical) or top (horizontal) edge.
    NotchToolbar (int orientation, bool attachedAtStart);
    ~NotchToolbar() override;

    // Groups outside 0..2 are clamped.
    Notch* addNotch (int placement, int group, bool solid);
    LedToolButton* addButton (int group, const juce::String& name);

    void setEntryVisible (Notch* notch, bool shouldBeVisible);
    // A loose button's entry, or any other component (a notch's button) directly, relaying the notches.
    void setComponentVisible (juce::Component* component, bool shouldBeVisible);
    // When the value 2 comes before the value 1, the centred group is placed before the trailing group and
    // the trailing group gives way; otherwise the other way round. Initially 1, 2, 0.
    void setGroupOrder (int first, int second, int third);
    void setAttachedEdge (bool attachedAtStart);
    // Rounds the outline's bounding corners by the radius (negative gives 0): side 0 the left two, 1 the
    // right two, 2 the top two, 3 the bottom two, anything else or none all four.
    void setOutlineCorners (float radius, std::optional<int> side);
    // Without the outline only solid notches are painted, each as its own rounded tab.
    void setOutlineVisible (bool shouldBeVisible);
    // Used in place of the touch inset when not negative.
    void setEdgeInsetOverride (int inset);
    // Kept free at the leading and trailing ends (at least the edge inset, plus edgeMargin).
    void setEdgeMargins (int leading, int trailing);
    // A strip of this thickness along the attached edge that no entry occupies; with tintReserved the
    // tint leaves it out too.
    void setReservedLength (int length, bool tintReserved);

    static int defaultThickness();
    // The length that shows every wanted entry, margins included.
    int preferredLength() const;
    // The override when set, else 24 while the platform has a touch input source, else 0.
    int edgeInset() const;
    int leadingMarginNow() const;
    int trailingMarginNow() const;

    bool isVertical() const noexcept { return orientation == 1; }
    bool isAttachedAtStart() const noexcept { return attachedAtStart; }
    bool isOutlineVisible() const noexcept { return outlineVisible; }
    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    int getNumNotches() const noexcept { return (int) notches.size(); }
    Notch* getNotch (int index) const;

    // A badge pill over a button: 10 high, 10 wide plus 6 per character after the first, at most 0.8 of the
    // button's width, right-aligned to it, its middle on the top edge of the icon box.
    static juce::Rectangle<float> badgeBounds (const juce::String& text, juce::Rectangle<float> button);
    static void drawBadge (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> button);

    // The body's geometry. Pure functions of their arguments; public so that they can be checked directly.
    struct NotchBox
    {
        int edge = 2;
        juce::Rectangle<float> box; // content box in toolbar coordinates
        bool solid = false;
    };
    struct OutlinePoint
    {
        float x = 0.0f, y = 0.0f;
        int kind = 0; // 0 corner of the rectangle, 1 and 2 mouth of a recess, 3 and 4 its floor
    };
    struct Radii
    {
        float corner = 0.0f; // kind 0, on the bounding corners in the mask
        float inner = 4.0f; // kinds 1 and 2
        float outer = 7.0f; // kinds 3 and 4
        int cornerMask = 15; // 1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left
    };

    // The rectangle walked clockwise from its top-left corner, with a recess cut inward for every box on
    // its side (solid boxes only when includeSolid).
    static std::vector<OutlinePoint> buildOutline (juce::Rectangle<float> rect, const std::vector<NotchBox>& boxes,
                                                   bool includeSolid);
    // Each point's radius, shrunk pairwise (at most 8 passes) until neighbouring corners do not overlap.
    static std::vector<float> cornerRadii (const std::vector<OutlinePoint>& points, const Radii& radii);
    // Lines between the points and a cubic Bezier at every rounded corner; empty below 3 points.
    static juce::Path createRoundedPath (const std::vector<OutlinePoint>& points, const Radii& radii);
    static int cornerMaskFor (std::optional<int> side);

    // The content boxes of the visible notches, in the order they were added.
    std::vector<NotchBox> notchBoxes() const;
    Radii outlineRadii() const;
    // The local bounds less the reserved strip when the tint leaves it out.
    juce::Rectangle<float> tintArea() const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    void themeChanged() override;
    void touchSourcesChanged() override;
    void relayout();
    Entry* entryFor (const juce::Component* c);
    int entryLength (const Entry& e) const;
    bool centredBeforeTrailing() const;

    int orientation;
    bool attachedAtStart;
    std::array<int, 3> groupOrder { 1, 2, 0 };
    float outlineRadius = 0.0f;
    std::optional<int> outlineCornerSide;
    bool outlineVisible = true;
    int edgeInsetOverride = -1;
    int leadingMargin = 0;
    int trailingMargin = 0;
    int reservedLength = 0;
    bool tintReserved = false;
    std::vector<std::unique_ptr<Notch>> notches;
    std::vector<std::unique_ptr<LedToolButton>> buttons;
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotchToolbar)
};
