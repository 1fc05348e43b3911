#pragma once

#include "app/HintFit.h"
#include "app/StatusLine.h"

#include <juce_graphics/juce_graphics.h>

namespace kestrovane
{
// What the main window's layout depends on besides its size.
struct MainLayoutInput
{
    int width = 0;
    int height = 0;
    bool compact = false; // the owner is narrower than MainLayout::compactBelow
    float progress = 1.0f; // the sidebar's slide, 0 closed to 1 open
    int toolbarThickness = 36;
    HintWidths hints; // the hint bar's chips
    bool doneBarShown = false;
    int railPreferredLength = 0;
    int topMargin = 0;
};

// Where everything goes: the menu bar and the workspace in the owner's coordinates, the rest in the
// workspace's. Integer pixels.
struct MainLayout
{
    static constexpr int sidebarWidth = 286;
    static constexpr int menuBarHeight = 24;
    static constexpr int compactBelow = 768;

    bool compact = false;
    juce::Rectangle<int> menuBar, view;
    int slid = 0; // the panel's visible width
    int viewInset = 0; // what the view leaves free at its right for the panel
    bool panelVisible = false;
    juce::Rectangle<int> panel;
    juce::Rectangle<int> leftToolbar, rightToolbar;
    juce::Rectangle<int> editBar, viewBar, doneBar, hintBar;
    int hintChips = 0; // how many of the hint bar's leading chips show
    // Above the hint bar, between the toolbars: the area the status line's pill may use.
    juce::Rectangle<int> statusLine;
    juce::Range<int> breadcrumbSpan; // between the edit and view bars, which share the depth-path bar's height
    bool overlay = false; // the compact sidebar covers the workspace: scrim and rail are shown
    juce::Rectangle<int> scrim, rail;
    juce::Rectangle<int> dialogs; // the modal dialogs and the in-window menu
};

// Pure: the layout of the main component for that input.
MainLayout computeMainLayout (const MainLayoutInput& input);

// The hint bar at x on the done bar's row: every chip, or, where it would run into the shown done bar, only the
// leading chips that end before that bar (fitHints).
HintFit fitHintBar (const HintWidths& hints, int x, juce::Rectangle<int> doneBar, bool doneBarShown);
} // namespace kestrovane
