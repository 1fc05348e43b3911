#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
void WorkspaceView::Impl::updateModifierState (const juce::ModifierKeys&) {}
} // namespace kestrovane
