/*
 * Draws the 2D layer of the workspace view with juce::Graphics: callouts, text labels, movement
 * arrows and the renderer's status panel. paint takes shared pointers to the published snapshots
 * under the scene mutex, then hands each to its own helper with the lock released. The helpers run
 * in a fixed order, and later ones cover earlier ones.
 */
#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
namespace
{
constexpr float strokeWidth = 1.25f;

void paintCallouts (juce::Graphics& g, const CalloutList& list, bool pressing, const juce::String& pressedId)
{
    const juce::Font titleFont (juce::FontOptions (13.0f));
    const juce::Font detailFont (juce::FontOptions (11.0f));
    for (const auto& c : list)
    {
        // Callouts are painted in list order, so a later one lies on top; pickCallout walks the
        // list backwards to match. The arc and leader are drawn even when the label is hidden.
        g.setColour (c.accentColour);
        g.strokePath (c.arc, juce::PathStrokeType (strokeWidth));
        g.drawLine ({ c.leaderStart, c.leaderEnd }, strokeWidth);
        if (!c.labelShown)
            continue;

        g.setColour (c.boxColour);
        g.fillRect (c.box);
        if (c.hovered)
        {
            // The stronger tint needs both the press and the hover, so it goes away while the
            // mouse is off the pressed callout.
            g.setColour (c.accentColour.withAlpha (pressing && pressedId == c.nodeId ? 0.28f : 0.14f));
            g.fillRect (c.box);
        }
        g.setColour (c.accentColour);
        g.drawRect (c.box, strokeWidth);

        // The text is inset by 10 px at the sides and 3 px above and below. A box 15 px wide would
        // give -5, hence the floor at zero.
        const juce::Rectangle<float> area (c.box.getX() + 10.0f, c.box.getY() + 3.0f,
                                           std::max (0.0f, c.box.getWidth() - 20.0f),
                                           std::max (0.0f, c.box.getHeight() - 6.0f));
        g.setColour (c.textColour);
        g.setFont (titleFont);
        if (c.detail.isEmpty())
        {
            g.drawText (c.title, area, juce::Justification::centredLeft, true);
            continue;
        }
        // A box 40 px high leaves 34 px of text area: 20 for the title and 14 for the detail. In a
        // lower box the title takes its share first.
        const auto titleHeight = std::min (area.getHeight(), 20.0f);
        g.drawText (c.title, area.withHeight (titleHeight), juce::Justification::centredLeft, true);
        g.setColour (c.textColour.withAlpha (0.7f));
        g.setFont (detailFont);
        g.drawText (c.detail, area.withTrimmedTop (titleHeight), juce::Justification::centredLeft, true);
    }
}

void paintLabels (juce::Graphics& g, const Scene& scene)
{
    const juce::Font tipFont (juce::FontOptions (12.0f, juce::Font::bold));
    const juce::Font plainFont (juce::FontOptions (11.0f, juce::Font::plain));
    const auto shadow = scene.backgroundColour.withAlpha (0.85f);
    for (const auto& label : scene.labels)
    {
        g.setFont (label.isTip ? tipFont : plainFont);
        // The label's point is the middle of this box. The shadow is drawn first, so the text
        // covers all but its shifted edge.
        const juce::Rectangle<float> box (label.x - 60.0f, label.y - 9.0f, 120.0f, 18.0f);
        g.setColour (shadow);
        g.drawText (label.text, box.translated (0.75f, 0.75f), juce::Justification::centred, false);
        g.setColour (label.colour);
        g.drawText (label.text, box, juce::Justification::centred, false);
    }
}

// Two wings from `tip` back toward `tail`: 4 px along the arrow and 3 px to either side.
void paintArrowhead (juce::Graphics& g, juce::Point<float> tip, juce::Point<float> tail)
{
    const auto along = tip - tail;
    const auto length = along.getDistanceFromOrigin();
    if (!(length > 0.0f))
    {
        // A zero-length arrow has no direction: the wings end at its first point.
        g.drawLine ({ tip, tail }, strokeWidth);
        return;
    }
    // For a tip at (10, 0) and a tail at (0, 0), u is (1, 0) and back is (6, 0), so the wings end
    // at (6, 3) and (6, -3).
    const auto u = along / length;
    const juce::Point<float> across (-u.y, u.x);
    const auto back = tip - u * 4.0f;
    g.drawLine ({ tip, back + across * 3.0f }, strokeWidth);
    g.drawLine ({ tip, back - across * 3.0f }, strokeWidth);
}

void paintMovement (juce::Graphics& g, const MovementDrawing& drawing)
{
    if (drawing.resize)
    {
        g.setColour (drawing.colour.withMultipliedAlpha (0.45f));
        g.drawEllipse (drawing.circle, strokeWidth);
    }
    // Back to the full colour: the circle above may have left the faded one set, and the arrows
    // and the letter both use this.
    g.setColour (drawing.colour);
    for (const auto& arrow : drawing.arrows)
    {
        g.drawLine (arrow, strokeWidth);
        paintArrowhead (g, arrow.getEnd(), arrow.getStart());
        if (drawing.resize)
            paintArrowhead (g, arrow.getStart(), arrow.getEnd());
    }
    if (drawing.lockLetter.isNotEmpty())
    {
        g.setFont (juce::FontOptions (13.0f, juce::Font::bold));
        g.drawText (drawing.lockLetter,
                    juce::Rectangle<float> (drawing.letterX - 10.0f, drawing.letterY - 10.0f, 20.0f, 20.0f),
                    juce::Justification::centred, false);
    }
}

void paintRendererStatus (juce::Graphics& g, const Scene& scene)
{
    // The panel keeps 16 px free at each side and the text another 10 px inside it: a scene 400 px
    // wide gives a panel of 368 and text of 348.
    const auto width = std::max (1, scene.width - 32);
    // Between 50 and 180 px: a scene 200 px high gives 90, one of 600 gives 180, and one of 130
    // gives 50 rather than 20.
    const auto height = std::max (50, std::min (scene.height - 110, 180));
    g.setColour (scene.backgroundColour.withAlpha (0.96f));
    g.fillRect (16, 94, width, height);
    g.setColour (scene.accentColour);
    g.setFont (juce::FontOptions (13.0f));
    g.drawFittedText (scene.rendererStatus, 26, 104, std::max (0, width - 20), std::max (0, height - 20),
                      juce::Justification::centredLeft, 8);
}
} // namespace

// Runs on the render thread while the context holds the message thread's lock: it reads only the
// published snapshots (copied under the mutex) and the press state of the callout under the mouse.
void WorkspaceView::paint (juce::Graphics& g)
{
    std::shared_ptr<const Scene> scene;
    std::shared_ptr<const CalloutList> calloutList;
    std::shared_ptr<const MovementDrawing> movement;
    {
        // The copies keep these objects alive if newer ones are published during painting, so the
        // lock need not be held while drawing.
        const std::scoped_lock lock (impl->sceneMutex);
        scene = impl->scene;
        calloutList = impl->callouts;
        movement = impl->movementDrawing;
    }
    // Without a context (it failed, or none could be made) nothing else fills this opaque component.
    if (!impl->openGLContext.isAttached())
        g.fillAll (scene != nullptr ? scene->backgroundColour : Theme::background());
    if (scene == nullptr)
        return;

    if (calloutList != nullptr)
        paintCallouts (g, *calloutList, impl->gesture == Gesture::calloutPress, impl->calloutTargetId);
    paintLabels (g, *scene);
    if (movement != nullptr)
        paintMovement (g, *movement);
    // Comes last so that its nearly opaque panel covers whatever lies beneath it.
    if (scene->rendererStatus.isNotEmpty())
        paintRendererStatus (g, *scene);
}
} // namespace kestrovane
