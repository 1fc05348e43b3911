#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
namespace
{
void paintLabels (juce::Graphics& g, const Scene& scene)
{
    const juce::Font tipFont (juce::FontOptions (12.0f, juce::Font::bold));
    const juce::Font plainFont (juce::FontOptions (11.0f, juce::Font::plain));
    const auto shadow = scene.backgroundColour.withAlpha (0.85f);
    for (const auto& label : scene.labels)
    {
        g.setFont (label.isTip ? tipFont : plainFont);
        const juce::Rectangle<float> box (label.x - 60.0f, label.y - 9.0f, 120.0f, 18.0f);
        g.setColour (shadow);
        g.drawText (label.text, box.translated (0.75f, 0.75f), juce::Justification::centred, false);
        g.setColour (label.colour);
        g.drawText (label.text, box, juce::Justification::centred, false);
    }
}

void paintRendererStatus (juce::Graphics& g, const Scene& scene)
{
    const auto width = std::max (1, scene.width - 32);
    const auto height = std::max (50, std::min (scene.height - 110, 180));
    g.setColour (scene.backgroundColour.withAlpha (0.96f));
    g.fillRect (16, 94, width, height);
    g.setColour (scene.accentColour);
    g.setFont (juce::FontOptions (13.0f));
    g.drawFittedText (scene.rendererStatus, 26, 104, std::max (0, width - 20), std::max (0, height - 20),
                      juce::Justification::centredLeft, 8);
}
} // namespace

void WorkspaceView::paint (juce::Graphics& g)
{
    std::shared_ptr<const Scene> scene;
    {
        const std::scoped_lock lock (impl->sceneMutex);
        scene = impl->scene;
    }
    // Without a context (it failed, or none could be made) nothing else fills this opaque component.
    if (!impl->openGLContext.isAttached())
        g.fillAll (scene != nullptr ? scene->backgroundColour : Theme::background());
    if (scene == nullptr)
        return;

    paintLabels (g, *scene);
    if (scene->rendererStatus.isNotEmpty())
        paintRendererStatus (g, *scene);
}
} // namespace kestrovane
