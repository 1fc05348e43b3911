// Drawing the 100-child scene with the workspace renderer on this machine's OpenGL (Mesa's software
// rasteriser under Xvfb here): time per frame from the upload to glFinish, in a 1200 x 800 window with
// the view's pixel format. Needs a display; reports an error without one.

#include "bench/BenchTime.h"
#include "bench/workspace/BenchDocuments.h"
#include "tests/support/MessagePump.h"
#include "workspace/Renderer.h"
#include "workspace/WorkspaceView.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace kestrovane
{
namespace
{
using namespace juce::gl;

// Shows one fixed scene in a desktop window and times each frame. The renderer callbacks run on
// the context's render thread while the benchmark waits on the message thread, so the two meet
// through the atomics.
class FrameProbe final : public juce::Component, private juce::OpenGLRenderer
{
public:
    explicit FrameProbe (std::shared_ptr<const Scene> s)
        : scene (std::move (s))
    {
        context.setPixelFormat (WorkspaceView::defaultPixelFormat());
        context.setMultisamplingEnabled (true);
        context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
        // Frames come on request, so a waiting benchmark can ask for one and see it counted.
        context.setContinuousRepainting (false);
        context.setComponentPaintingEnabled (false);
        context.setRenderer (this);
        setSize (scene->width, scene->height);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        // Attached last, since the pixel format, version and renderer must be set before the
        // context is.
        context.attachTo (*this);
    }

    // Detaching ends rendering and releases the GL objects while the renderer and scene still
    // exist.
    ~FrameProbe() override { context.detach(); }

    void newOpenGLContextCreated() override
    {
        status = renderer.create (context);
        // Set after status, so a thread that sees true can read the finished text.
        created = true;
    }
    void openGLContextClosing() override { renderer.release(); }
    void renderOpenGL() override
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        renderer.render (scene.get(), context.getRenderingScale());
        // Waits for the drawing to complete; otherwise the time would cover little more than
        // issuing the commands.
        glFinish();
        // Stored before the count rises, so whoever sees the new count reads this frame's time.
        lastFrameMs = juce::Time::getMillisecondCounterHiRes() - start;
        ++frames;
    }

    juce::OpenGLContext context;
    Renderer renderer;
    std::shared_ptr<const Scene> scene;
    std::atomic<bool> created { false };
    juce::String status;
    std::atomic<int> frames { 0 };
    std::atomic<double> lastFrameMs { 0.0 };
};

void Draw100ChildScene (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display: run under xvfb-run");
        return;
    }
    // Static because the library may call this function several times while it settles the
    // iteration count.
    static const auto document = bench::makeWorkspace (100, 0.6, 50);
    SceneBuilder builder;
    std::shared_ptr<const Scene> scene = builder.build (document, bench::defaultInputs (document));
    FrameProbe probe (scene);
    // Waiting for a first frame keeps context creation and the first draw out of the measurements.
    if (!testing::pumpUntil ([&] { return probe.created.load() && probe.frames.load() > 0; }, 20000) ||
        probe.status.isNotEmpty())
    {
        state.SkipWithError (("no OpenGL 3.2 context: " + probe.status).toRawUTF8());
        return;
    }
    for (auto _ : state)
    {
        // Read before the request, or a quick frame could already be counted and the wait would
        // miss it.
        const auto before = probe.frames.load();
        probe.context.triggerRepaint();
        testing::pumpUntil ([&] { return probe.frames.load() > before; }, 20000);
        // Manual time is in seconds: a 16 ms frame is reported as 0.016.
        state.SetIterationTime (probe.lastFrameMs.load() / 1000.0);
    }
    state.counters["triangles"] = (double) scene->getTriangleCount();
}

BENCHMARK (Draw100ChildScene)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (bench::minTime (2.0));

} // namespace
} // namespace kestrovane
