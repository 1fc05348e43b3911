#include "tests/workspace/WorkspaceViewTestAccess.h"

namespace kestrovane
{
namespace
{
// Run with the driver offering OpenGL 3.1 only (MESA_GL_VERSION_OVERRIDE=3.1): JUCE then hands over a
// context whose version text is null and never calls the renderer.
TEST (WorkspaceView, ContextBelow32IsReportedNotFatal)
{
    ASSERT_EQ (juce::SystemStats::getEnvironmentVariable ("MESA_GL_VERSION_OVERRIDE", {}), juce::String ("3.1"));
    testing::ShownView s;
    s.show();
    testing::expectRendererFailureShown (s, rendererText::tooOld, "workspace-failure-opengl-3.1.png");
}
} // namespace
} // namespace kestrovane
