/*
 * Checks that a JUCE window can get an OpenGL context of at least 3.2, clear it and read the
 * colour back. ClearingView renders once attached and leaves its findings in atomics, while the
 * test pumps messages until `rendered` is set and then compares them.
 */
#include "tests/support/MessagePump.h"

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using namespace juce::gl;

// A window whose OpenGL context is configured the way the workspace configures its own.
class ClearingView final : public juce::Component, private juce::OpenGLRenderer
{
public:
    ClearingView()
    {
        juce::OpenGLPixelFormat format;
        format.depthBufferBits = 24;
        format.stencilBufferBits = 8;
        format.multisamplingLevel = 4;
        context.setPixelFormat (format);
        context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
        context.setComponentPaintingEnabled (true);
        context.setContinuousRepainting (false);
        context.setRenderer (this);
        setSize (320, 240);
        // Attached last, because the pixel format, version and renderer must be set before the
        // context is created.
        context.attachTo (*this);
    }

    // Detached while the view is still whole, so that no render callback reaches a half-destroyed
    // object.
    ~ClearingView() override { context.detach(); }

    // Written on the OpenGL thread and read on the test's thread.
    std::atomic<int> majorVersion { 0 }, minorVersion { 0 };
    std::atomic<juce::uint32> centrePixel { 0 };
    std::atomic<bool> rendered { false };

private:
    void newOpenGLContextCreated() override {}
    void openGLContextClosing() override {}

    void renderOpenGL() override
    {
        GLint major = 0, minor = 0;
        glGetIntegerv (GL_MAJOR_VERSION, &major);
        glGetIntegerv (GL_MINOR_VERSION, &minor);

        // The viewport is in physical pixels: at scale 2 the 320 x 240 view becomes 640 x 480.
        const auto scale = (float) context.getRenderingScale();
        const auto width = juce::roundToInt (scale * (float) getWidth());
        const auto height = juce::roundToInt (scale * (float) getHeight());
        glViewport (0, 0, width, height);
        glClearColor (0.2f, 0.4f, 0.6f, 1.0f);
        glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

        GLubyte pixel[4] {};
        glReadPixels (width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        // Packed as red, green, blue from the high byte down: 51, 102, 153 gives 0x336699.
        centrePixel = (juce::uint32) pixel[0] << 16 | (juce::uint32) pixel[1] << 8 | pixel[2];
        majorVersion = major;
        minorVersion = minor;
        // Set last, so a reader that sees true also sees the values stored above.
        rendered = true;
    }

    juce::OpenGLContext context;
};

TEST (OpenGLContext, CoreProfileClearsAndReadsBack)
{
    ClearingView view;
    view.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view.setVisible (true);

    ASSERT_TRUE (kestrovane::testing::pumpUntil ([&] { return view.rendered.load(); }, 20000))
        << "the OpenGL context never rendered";

    // Major and minor fold into one number: 3.2 gives 32 and 4.1 gives 41.
    EXPECT_GE (view.majorVersion.load() * 10 + view.minorVersion.load(), 32);
    // 0.2, 0.4 and 0.6 of 255, rounded either way by the driver.
    const auto pixel = view.centrePixel.load();
    EXPECT_NEAR ((int) (pixel >> 16 & 0xff), 51, 1);
    EXPECT_NEAR ((int) (pixel >> 8 & 0xff), 102, 1);
    EXPECT_NEAR ((int) (pixel & 0xff), 153, 1);
}
} // namespace
