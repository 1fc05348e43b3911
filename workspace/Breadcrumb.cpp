#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
void WorkspaceView::Impl::syncBreadcrumb() {}

void WorkspaceView::Impl::hideDepthPicker() {}
} // namespace kestrovane
