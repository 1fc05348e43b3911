#pragma once

#include "annotations/AnnotationModel.h"
#include "annotations/AnnotationPanelParts.h"
#include "kit/ChromePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/*  A side panel that lists the model's snapshots (frozen analyser states). Each is a card: a summary row
    (its note, a caption naming its channel and contents, and export, eye and remove buttons) followed by
    one indented row per layer it holds (the FFT curve, the band display, each frozen drawing, each
    meter), each with its own eye. The header holds the title and an eye that shows and hides all
    snapshots. Clicks are reported through the hooks. The model is referenced and must outlive the
    panel. Message thread only.
*/
class SnapshotsPanel : public ChromePanel, public AnnotationModel::Listener
{
public:
    std::function<void (AnnotationModel::Snapshot&)> onSnapshotClicked;
    std::function<void (AnnotationModel::Snapshot&)> onSnapshotDoubleClicked;
    std::function<void (AnnotationModel::Snapshot&)> onExportSnapshot;
    std::function<void()> onSnapshotRemoved;
    std::function<void (bool visible)> onToggleSnapshotsVisible; // the opposite of the model's flag

    class Content : public AnnotationPanels::RowList
    {
    public:
        static constexpr int summaryRow = 0, fftRow = 1, bandRow = 2, drawingRow = 3, meterRow = 4;

        struct Row
        {
            int y = 0, height = 0;
            int kind = summaryRow;
            juce::StringArray lines;
            juce::String summary; // summary rows only
            AnnotationModel::Snapshot* snapshot = nullptr;
            int index = -1; // the drawing's or meter's index
        };

        // Bits of rowHitFlags.
        static constexpr int removeHit = 1, eyeHit = 2, extraHit = 4, stripHit = 8;

        explicit Content (SnapshotsPanel& owner);

        // Row records point into the model until the next rebuild, which every model notification brings.
        void rebuildRows() override;
        int rowAt (int y) const override;
        static int rowHitFlags (float x, int width, bool withExtra);
        void refreshIcons();

        // "M · FFT · 31-band RTA · 2 drawings · 1 meter": the channel tag and what the snapshot holds.
        static juce::String summaryOf (const AnnotationModel::Snapshot& snapshot);
        static juce::String channelTag (int source);

        const std::vector<Row>& getRows() const noexcept { return rows; }

        void paint (juce::Graphics& g) override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

    private:
        int blockEnd (size_t summaryIndex) const;
        bool* layerFlag (const Row& row) const;

        SnapshotsPanel& owner;
        std::vector<Row> rows;
        std::unique_ptr<juce::Drawable> eye, eyeSlash, download, remove, removeHot;
        juce::Colour iconColour { 0 };
    };

    explicit SnapshotsPanel (AnnotationModel& model);
    ~SnapshotsPanel() override;

    Content& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void annotationsChanged() override;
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
    juce::Colour iconColour { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotsPanel)
};
