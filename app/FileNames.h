#pragma once

#include <juce_core/juce_core.h>

namespace kestrovane
{
/*  The file name proposed when an inflexion is exported: its name made legal, with ".inflexion". A name that
    leaves nothing usable, that would start with a dot (a hidden file on Linux) or that names a device on
    Windows ("CON", "LPT1", ...) gives "Inflexion.inflexion" instead.
*/
juce::String exportFileName (const juce::String& inflexionName);

// The stored recent-documents text as the list takes it: one full path a line, most recent first, without
// blank lines, lines that are not full paths, or a path a second time.
juce::String cleanRecentDocuments (const juce::String& stored);
} // namespace kestrovane
