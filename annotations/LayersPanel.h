#pragma once

#include "annotations/AnnotationModel.h"
#include "annotations/AnnotationPanelParts.h"
#include "kit/ChromePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/*  A side panel that lists the model's measurements and strokes (the layers drawn over the spectrum),
    each as a row with its note (or its frequency), a visibility eye, a remove button and, for strokes,
    a check box that marks the drawing completed; measurements can show a live maximum level. The
    header holds the title, an eye that shows and hides all layers and, with a live level provider, a
    refresh button. Clicks are reported through the hooks. The model is referenced and must outlive the
    panel. Message thread only.
*/
class LayersPanel : public ChromePanel, public AnnotationModel::Listener, public juce::Timer
{
public:
    std::function<void (AnnotationModel::Measurement&)> onMeasurementClicked;
    std::function<void (AnnotationModel::Stroke&)> onStrokeClicked;
    std::function<void (AnnotationModel::Measurement&)> onMeasurementDoubleClicked;
    std::function<void (AnnotationModel::Stroke&)> onStrokeDoubleClicked;
    std::function<void()> onItemRemoved;
    std::function<void()> onStrokeCompletedToggled;
    std::function<void (bool visible)> onToggleLayersVisible; // the opposite of the model's flag
    std::function<void()> onRefresh;

    // The rows under the header, in the panel's viewport.
    class Content : public AnnotationPanels::RowList
    {
    public:
        struct Row
        {
            int y = 0, height = 0;
            bool isHeader = false;
            juce::String title; // section headers only
            juce::StringArray lines;
            AnnotationModel::Measurement* measurement = nullptr;
            AnnotationModel::Stroke* stroke = nullptr;
        };

        explicit Content (LayersPanel& owner);

        // Row records point into the model until the next rebuild, which every model notification brings.
        void rebuildRows() override;
        int rowAt (int y) const override;
        void refreshIcons();

        const std::vector<Row>& getRows() const noexcept { return rows; }

        void paint (juce::Graphics& g) override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

    private:
        int zoneAt (float x) const;

        LayersPanel& owner;
        std::vector<Row> rows;
        std::unique_ptr<juce::Drawable> eye, eyeSlash, remove, removeHot;
        juce::Colour iconColour { 0 };
    };

    explicit LayersPanel (AnnotationModel& model);
    ~LayersPanel() override;

    // While set, measurement rows show their live maximum level, refreshed 10 times a second.
    void setMaxLevelProvider (std::function<bool (float frequency, float& level)> provider);

    Content& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void annotationsChanged() override;
    void timerCallback() override;
    void themeChanged() override;

protected:
    void paintContent (juce::Graphics& g) override;

private:
    void refreshIcons();

    AnnotationModel& model;
    juce::Viewport viewport;
    Content content { *this };
    std::unique_ptr<juce::Drawable> eye, eyeSlash;
    bool eyeHovered = false;
    std::function<bool (float, float&)> maxLevelAt;
    std::unique_ptr<juce::Drawable> refreshIcon;
    bool refreshHovered = false;
    juce::Colour iconColour { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayersPanel)
};
