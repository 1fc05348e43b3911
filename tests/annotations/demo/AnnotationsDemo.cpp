#include "tests/annotations/demo/AnnotationsDemo.h"

#include "kit/Icons.h"
#include "tests/annotations/demo/DemoModel.h"

namespace annotation_demo
{
namespace
{
// Sizes in pixels. The header's 48 less a margin of 10 above and below leaves 28, which is also
// the width given to each button, so the buttons come out square.
constexpr int headerHeight = 48;
constexpr int sideWidth = 300;
constexpr int bubbleStrip = 44;
constexpr int levelStrip = 34;
constexpr int frequencyStrip = 22;

std::vector<RangeSelector::Tick> frequencyTicks()
{
    std::vector<RangeSelector::Tick> ticks;
    // From 1000 Hz up the label is in thousands, so 500 reads "500" and 2000 reads "2k".
    for (const auto hz : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
        ticks.push_back ({ hz, hz >= 1000.0f ? juce::String (hz / 1000.0f, 0) + "k" : juce::String (hz, 0), 1.0f });
    return ticks;
}

std::vector<RangeSelector::Tick> levelTicks()
{
    std::vector<RangeSelector::Tick> ticks;
    // From the bottom up: a vertical selector skips a label that would overlap the one below it.
    for (auto db = -144.0f; db <= 12.0f; db += 12.0f)
        ticks.push_back ({ db, juce::String ((int) db), 1.0f });
    return ticks;
}
} // namespace

AnnotationsDemo::AnnotationsDemo()
{
    fillDemoModel (model);
    // The visible span is narrower than the level selector's own limits of -148 to 20 dB, which
    // leaves room to move the view both ways.
    range.setLevelRange (-96.0f, 6.0f);

    // The position in this array is the number passed to setTool, so reordering the entries
    // changes which tool a button selects.
    const std::pair<LedToolButton*, LedToolButton::IconFactory> tools[] = { { &measureButton, Icons::tag },
                                                                            { &drawButton, Icons::pencil },
                                                                            { &editButton, Icons::cursor } };
    for (int i = 0; i < 3; ++i)
    {
        auto& [button, icon] = tools[i];
        button->setIcon (icon);
        button->setTooltip (button->getName());
        button->setClickingTogglesState (true);
        button->setRadioGroupId (1);
        // The button is copied into b because a structured binding cannot be captured directly
        // before C++20. A button that the radio group switches off gets a click callback too, so
        // the toggle state is checked to let only the newly lit button choose the tool.
        button->onClick = [this, b = button, i] {
            if (b->getToggleState())
                layer.setTool (i);
        };
        addAndMakeVisible (*button);
    }
    // Lights the button without running onClick, so setTool is not called here and the layer keeps
    // the tool it starts with.
    measureButton.setToggleState (true, juce::dontSendNotification);
    undoButton.setIcon (Icons::undo);
    undoButton.onClick = [this] { model.undo(); };
    redoButton.setIcon (Icons::redo);
    redoButton.onClick = [this] { model.redo(); };
    appearanceButton.setIcon (Icons::themeToggle);
    appearanceButton.onClick = [] {
        Theme::setMode (Theme::isDark() ? Theme::ThemeMode::light : Theme::ThemeMode::dark);
    };
    for (auto* button : { &undoButton, &redoButton, &appearanceButton })
    {
        button->setTooltip (button->getName());
        addAndMakeVisible (*button);
    }

    addAndMakeVisible (spectrum);
    // The layer and the bubbles are children of the spectrum, so their bounds and mouse points are
    // relative to it. The bubbles are added second and therefore lie in front of the layer.
    spectrum.addAndMakeVisible (layer);
    spectrum.addAndMakeVisible (bubbles);
    levelSelector.setTicks (levelTicks());
    frequencySelector.setTicks (frequencyTicks());
    addAndMakeVisible (levelSelector);
    addAndMakeVisible (frequencySelector);
    addAndMakeVisible (layersPanel);
    addAndMakeVisible (snapshotsPanel);
    layersPanel.setCornerRadius (6.0f);
    snapshotsPanel.setCornerRadius (6.0f);
    // Added without being made visible, so it stays hidden until one of its show methods is used.
    addChildComponent (popover);

    wireHooks();
    Theme::addListener (this);
    // Setting the size calls resized() at once, so this comes after the children have been added.
    setSize (1280, 800);
}

AnnotationsDemo::~AnnotationsDemo()
{
    // The theme's listeners outlive this component, so it must leave them before it is destroyed.
    Theme::removeListener (this);
}

void AnnotationsDemo::wireHooks()
{
    // Returning true reports that values were written to the references, which happens here for
    // every frequency. At 1000 Hz the level is about -34 dB, the range about -48 to -30 dB and the
    // weight 1.
    layer.analyserQuery = [] (float hz, float& level, float& weight, float& low, float& high) {
        level = standInLevel (hz);
        weight = standInWeight (hz);
        low = standInRangeLow (hz);
        high = standInRangeHigh (hz);
        return true;
    };
    layer.levelReadout = [] (float hz, float& level, float& from, float& to) {
        level = standInLevel (hz);
        from = standInRangeLow (hz);
        to = standInRangeHigh (hz);
        return true;
    };
    layer.snapBandCount = [] { return StandInAnalyser::bands; };
    layer.rtaBandCount = [] { return StandInAnalyser::bands; };
    layer.timelinePosition = [] { return 12.5; };

    // Callbacks give points relative to the component that sent them, while the popover is placed
    // in this one. The helper is a local variable, so the stored callbacks below must capture it
    // by value.
    const auto inHost = [this] (juce::Component& from, juce::Point<int> at) { return getLocalPoint (&from, at); };
    layer.onMeasurementDoubleClicked = [this, inHost] (AnnotationModel::Measurement* m, juce::Point<int> at) {
        // showPopover runs this inner lambda before it returns, so the captured pointer is not
        // kept by it after the double-click.
        showPopover ([this, m] (auto anchor, auto area) { popover.showForMeasurement (m, anchor, area); },
                     inHost (layer, at));
    };
    layer.onStrokeDoubleClicked = [this, inHost] (AnnotationModel::Stroke* s, juce::Point<int> at) {
        showPopover ([this, s] (auto anchor, auto area) { popover.showForStroke (s, anchor, area); },
                     inHost (layer, at));
    };
    layer.onSnapshotDoubleClicked = [this, inHost] (AnnotationModel::Snapshot* s, juce::Point<int> at) {
        showPopover ([this, s] (auto anchor, auto area) { popover.showForSnapshot (s, anchor, area); },
                     inHost (layer, at));
    };
    bubbles.snapBandCount = [] { return StandInAnalyser::bands; };
    bubbles.snapEnabled = [] { return true; };
    bubbles.onEditNote = [this, inHost] (AnnotationModel::Measurement* m, juce::Point<int> at) {
        showPopover ([this, m] (auto anchor, auto area) { popover.showForMeasurement (m, anchor, area); },
                     inHost (bubbles, at));
    };

    // The panels pass the item but no position, so the popover is anchored at the mouse instead.
    // Capturing the address keeps the lambda pointing at the model's own item, not at a copy.
    layersPanel.onMeasurementDoubleClicked = [this] (AnnotationModel::Measurement& m) {
        showPopover ([this, m = &m] (auto anchor, auto area) { popover.showForMeasurement (m, anchor, area); },
                     mouseInHost());
    };
    layersPanel.onStrokeDoubleClicked = [this] (AnnotationModel::Stroke& s) {
        showPopover ([this, s = &s] (auto anchor, auto area) { popover.showForStroke (s, anchor, area); },
                     mouseInHost());
    };
    layersPanel.onToggleLayersVisible = [this] (bool visible) {
        // The flag is a plain field that tells nobody when it changes, so the listeners have to be
        // notified by hand.
        model.layersVisible = visible;
        model.notifyListeners();
    };
    layersPanel.setMaxLevelProvider ([] (float hz, float& level) {
        level = standInRangeHigh (hz);
        return true;
    });
    snapshotsPanel.onSnapshotDoubleClicked = [this] (AnnotationModel::Snapshot& s) {
        showPopover ([this, s = &s] (auto anchor, auto area) { popover.showForSnapshot (s, anchor, area); },
                     mouseInHost());
    };
    snapshotsPanel.onToggleSnapshotsVisible = [this] (bool visible) {
        model.snapshotsVisible = visible;
        model.notifyListeners();
    };
}

juce::Point<int> AnnotationsDemo::mouseInHost() const
{
    return getMouseXYRelative();
}

void AnnotationsDemo::showPopover (std::function<void (juce::Point<int>, juce::Rectangle<int>)> show,
                                   juce::Point<int> anchor)
{
    // The area passed along is this component's whole bounds. The popover is raised afterwards,
    // and false keeps toFront from also taking the keyboard focus.
    show (anchor, getLocalBounds());
    popover.toFront (false);
}

void AnnotationsDemo::showPopoverAtBubble()
{
    // Without bubbles there is nothing to anchor to, and the popover is left as it was.
    if (bubbles.getBubbles().empty())
        return;
    const auto& bubble = bubbles.getBubbles().back();
    auto* measurement = model.findMeasurement (bubble.measurementId);
    // The anchor is the middle of the bubble's lower edge, converted from the bubble layer's
    // coordinates.
    const auto anchor =
        getLocalPoint (&bubbles, juce::Point<float> (bubble.bounds.getCentreX(), bubble.bounds.getBottom()).toInt());
    showPopover ([this, measurement] (auto a, auto area) { popover.showForMeasurement (measurement, a, area); },
                 anchor);
}

void AnnotationsDemo::hoverSpectrumAt (juce::Point<float> point)
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // Calls the handler directly with a made-up event, so the real cursor does not move. The point
    // is in the layer's coordinates, which equal the spectrum's because the layer fills it from
    // its top left corner. The event has no clicks and no drag.
    layer.mouseMove (
        juce::MouseEvent (mouse, point, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &layer, &layer, now, point, now, 0, false));
}

std::vector<std::pair<juce::String, juce::Component*>> AnnotationsDemo::shownComponents()
{
    // The names appear in failure messages. The pointers are to members and last only as long as
    // the demo. The popover counts as showing only once it has been opened, so open it before
    // checking this list.
    return { { "spectrum", &spectrum },
             { "annotation layer", &layer },
             { "bubbles", &bubbles },
             { "level selector", &levelSelector },
             { "frequency selector", &frequencySelector },
             { "layers panel", &layersPanel },
             { "snapshots panel", &snapshotsPanel },
             { "note popover", &popover },
             { "measure", &measureButton },
             { "appearance", &appearanceButton } };
}

void AnnotationsDemo::paint (juce::Graphics& g)
{
    // The screenshot run compares this count with an earlier one to learn that the demo has
    // painted since the theme was set.
    ++paints;
    background.paint (g);
    g.setColour (Theme::textStrong());
    g.setFont (juce::FontOptions (16.0f, juce::Font::bold));
    g.drawText ("Kestrovane annotation kit", 18, 0, 300, headerHeight, juce::Justification::centredLeft, false);
}

void AnnotationsDemo::resized()
{
    auto area = getLocalBounds();
    auto header = area.removeFromTop (headerHeight).reduced (8, 10);
    appearanceButton.setBounds (header.removeFromRight (28));
    // Keeps the left of the header free for the title, so the first button starts at x = 308.
    header.removeFromLeft (300);
    for (auto* button : { &measureButton, &drawButton, &editButton })
    {
        button->setBounds (header.removeFromLeft (28));
        header.removeFromLeft (6);
    }
    header.removeFromLeft (18);
    for (auto* button : { &undoButton, &redoButton })
    {
        button->setBounds (header.removeFromLeft (28));
        header.removeFromLeft (6);
    }

    area = area.reduced (8, 0).withTrimmedBottom (8);
    auto side = area.removeFromRight (sideWidth);
    area.removeFromRight (8);
    // Multiplying before dividing matters in whole numbers, since 11 / 20 alone would be 0. At the
    // initial size the side is 744 high, so the layers get 409 and the snapshots 327 after the gap
    // of 8.
    layersPanel.setBounds (side.removeFromTop (side.getHeight() * 11 / 20));
    side.removeFromTop (8);
    snapshotsPanel.setBounds (side);

    // The level strip is cut off before the frequency strip, so the frequency selector gets
    // exactly the spectrum's left edge and width.
    auto levels = area.removeFromLeft (levelStrip);
    area.removeFromLeft (4);
    frequencySelector.setBounds (area.removeFromBottom (frequencyStrip));
    area.removeFromBottom (4);
    // Shortened to the height left above the frequency strip, so that both ends of the level axis
    // line up with the spectrum, 718 pixels at the initial size.
    levelSelector.setBounds (levels.withHeight (area.getHeight()));
    spectrum.setBounds (area);
    layer.setBounds (spectrum.getLocalBounds());
    bubbles.setBounds (spectrum.getLocalBounds().removeFromTop (bubbleStrip));
}
} // namespace annotation_demo
