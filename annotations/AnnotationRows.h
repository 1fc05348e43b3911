#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The row look shared by the Layers and Snapshots panels: a rounded card, an optional check box, the
    record's note wrapped into lines in the record's colour, an optional caption under the lines, a
    detail text after the first line and up to three icons at the right edge (an extra action, an eye
    and a remove button). Sizes are pixels in the panel's list component. Message thread only.
*/
namespace AnnotationPanels
{
struct RowSpec
{
    int y = 0, width = 0, height = 44;
    bool hovered = false; // in the Snapshots panel: the mouse is over any row of the same snapshot
    bool completed = false; // checked off: box ticked, lines struck through and dimmed
    bool visible = true; // shown on the spectrum: full-strength text
    bool showCheckbox = true;
    int inset = 0; // left indent
    bool allowHoverFill = true;
    bool card = true;
    int hoverZone = 0; // 0 none, 1 extra icon, 2 eye, 3 remove
    juce::Colour colour { 0xff00c9db };
    const juce::StringArray* lines = nullptr; // wrapped note lines; null means none
    juce::String caption; // small text under the lines
    juce::String detail; // small text after the first line
    juce::Drawable* eyeIcon = nullptr; // not owned; null icons are not drawn
    juce::Drawable* removeIcon = nullptr;
    juce::Drawable* extraIcon = nullptr;
};

// Icon columns from the row's right edge, and the click zones that match them.
namespace Zones
{
constexpr int remove = 24; // x > width - 24
constexpr int eye = 42; // width - 42 < x <= width - 24
constexpr int extra = 60; // width - 60 < x <= width - 42
constexpr int checkbox = 28; // x < 28
} // namespace Zones

// Rows of the panels' lists: a measurement or drawing, a snapshot's summary and one of its layers.
int itemRowHeight (int lineCount);
int snapshotRowHeight (int lineCount);
int snapshotLayerRowHeight (int lineCount);

void paintRow (juce::Graphics& g, const RowSpec& painting);

// " · ": joins the parts of a summary.
const juce::String& separatorText();
} // namespace AnnotationPanels

// A note wrapped into lines for a row of rowWidth px: the width left of the icons (42 px, or 60 with
// the extra icon) and right of the check-box strip (28 px when inset is negative, else the inset),
// measured in the rows' bold 11 px font. "(no note)" for an empty note; an empty line of the note stays
// an empty entry; a word wider than a line is broken by characters only when it starts a line.
juce::StringArray wrapNoteLines (const juce::String& note, int rowWidth, bool hasExtraIcon, int inset);
