#pragma once

#include "app/AppStyle.h"
#include "app/PropertiesPanel.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace kestrovane::testing
{
/*  The inspector as the editor holds it: a child of the workspace view at its right edge, the look-and-feel
    installed above them, the document's change hook refreshing view and panel, notices and default styles
    recorded. With a window, the whole is on screen for real input.
*/
struct PanelHarness
{
    explicit PanelHarness (bool inWindow, int width = 700, int height = 800)
    {
        host.setLookAndFeel (&style);
        host.setSize (width, height);
        view = std::make_unique<WorkspaceView> (document);
        host.addAndMakeVisible (*view);
        view->setBounds (host.getLocalBounds());
        panel = std::make_unique<PropertiesPanel> (document, *view);
        view->addAndMakeVisible (*panel);
        panel->setBounds (width - 286, 0, 286, height);
        document.onChange = [this] {
            ++changes;
            view->documentChanged();
            if (panel != nullptr)
                panel->refresh();
        };
        view->onLinkPickChanged = [this] {
            if (panel != nullptr)
                panel->refresh();
        };
        panel->onNotice = [this] (juce::String text) { notices.add (text); };
        panel->onDefaultStyleChanged = [this] (int s) { defaultStyles.push_back (s); };
        panel->applyTheme();
        if (inWindow)
        {
            window = std::make_unique<TestWindow> (host, width, height);
            pointer = std::make_unique<Pointer> (*window);
            // The view's context starts on its render thread; one drawn frame means it is fully up, so that
            // tearing the window down never catches it halfway (the driver would keep what it had allocated).
            EXPECT_TRUE (pumpUntil ([this] { return view->getRenderStatus().wasOk(); }, 30000));
        }
    }

    ~PanelHarness()
    {
        document.onChange = nullptr;
        view->onLinkPickChanged = nullptr;
        pointer.reset();
        window.reset();
        panel.reset();
        view.reset();
        host.setLookAndFeel (nullptr);
    }

    // After writing the tree directly: the view and the panel catch up, as after an edit.
    void treeChanged()
    {
        view->documentChanged();
        panel->refresh();
    }

    void select (Selection::Kind kind, const juce::String& id)
    {
        document.select ({ kind, id });
        panel->refresh();
    }

    // Types the text into a slider's value box and confirms it, as Return does.
    void typeValue (ContinuousValueSlider& slider, const juce::String& text)
    {
        auto* box = slider.getValueBox();
        ASSERT_NE (box, nullptr);
        box->setText (text, juce::sendNotificationSync);
    }

    // Key presses for each character, into whatever has the keyboard focus.
    void typeKeys (const juce::String& text)
    {
        for (auto c : text)
            pointer->key (juce::KeyPress ((int) c, {}, c));
    }

    size_t undoDepth() const { return document.undoStack.size(); }

    AppStyle style;
    Document document;
    TreeBuilder tree { document };
    juce::Component host;
    std::unique_ptr<WorkspaceView> view;
    std::unique_ptr<PropertiesPanel> panel;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Pointer> pointer;
    juce::StringArray notices;
    std::vector<int> defaultStyles;
    int changes = 0;
};

// What a refused edit must leave alone: the tree, the undo depth and the change hook's count.
struct Unchanged
{
    explicit Unchanged (const PanelHarness& h)
        : harness (h)
        , state (h.document.state)
        , depth (h.document.undoStack.size())
        , changes (h.changes)
    {}

    ::testing::AssertionResult check() const
    {
        if (!(harness.document.state == state))
            return ::testing::AssertionFailure() << "the tree changed";
        if (harness.document.undoStack.size() != depth)
            return ::testing::AssertionFailure() << "the undo depth changed";
        if (harness.changes != changes)
            return ::testing::AssertionFailure() << "the change hook ran";
        return ::testing::AssertionSuccess();
    }

    const PanelHarness& harness;
    Document::State state;
    size_t depth;
    int changes;
};
} // namespace kestrovane::testing
