#pragma once

#include "tests/support/MessagePump.h"
#include "tests/workspace/WindowCapture.h"
#include "workspace/WorkspaceViewImpl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace kestrovane
{
struct WorkspaceViewTestAccess
{
    static WorkspaceView::Impl& impl (WorkspaceView& view) { return *view.impl; }
};

namespace testing
{
// A document and its view in a window of its own on the desktop, with every status change recorded.
struct ShownView
{
    explicit ShownView (const juce::OpenGLPixelFormat& format = WorkspaceView::defaultPixelFormat(), int width = 640,
                        int height = 480)
        : view (document, format)
    {
        view.onStatusChanged = [this] (const juce::String& status) { statuses.add (status); };
        view.setBounds (80, 60, width, height);
        impl().afterFrameForTesting = [this, width, height] { readBackOnRenderThread (width, height); };
    }

    ~ShownView()
    {
        view.onStatusChanged = nullptr;
        view.removeFromDesktop();
    }

    ShownView (const ShownView&) = delete;
    ShownView& operator= (const ShownView&) = delete;

    WorkspaceView::Impl& impl() { return WorkspaceViewTestAccess::impl (view); }

    void show()
    {
        view.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        view.setVisible (true);
    }

    bool waitUntilHealthy (int timeoutMs = 30000)
    {
        return pumpUntil ([this] { return view.getRenderStatus().wasOk(); }, timeoutMs);
    }

    // Waits for a frame drawn after now, and for it to reach the screen.
    bool waitForNewFrame (int timeoutMs = 20000)
    {
        const auto drawn = impl().renderer.getFramesDrawn();
        impl().openGLContext.triggerRepaint();
        const auto ok = pumpUntil ([&] { return impl().renderer.getFramesDrawn() > drawn; }, timeoutMs);
        pumpMessages (150);
        return ok;
    }

    juce::Image capture() { return captureWindow (view); }

    // The window's pixels once they show this colour at (x, y), or the last capture after the timeout:
    // the server shows a frame a little after it was drawn.
    juce::Image captureShowing (juce::Colour colour, int x = 3, int y = 3, int timeoutMs = 10000)
    {
        juce::Image image;
        pumpUntil (
            [&] {
                image = capture();
                return image.isValid() && colourDistance (image.getPixelAt (x, y), colour) <= 1;
            },
            timeoutMs);
        return image;
    }

    // The OpenGL frame itself, read back on the render thread right after the next frame is drawn (the
    // painted layer is not in it). Null when no frame came.
    juce::Image readFrame (int timeoutMs = 20000)
    {
        frameRead = false;
        readRequested = true;
        impl().openGLContext.triggerRepaint();
        if (!pumpUntil ([this] { return frameRead.load(); }, timeoutMs))
            return {};
        const std::scoped_lock lock (readMutex);
        return readImage;
    }

    void readBackOnRenderThread (int width, int height)
    {
        if (!readRequested.exchange (false))
            return;
        // The frame is multisampled: resolve it into a plain framebuffer first, as the swap does.
        using namespace juce::gl;
        GLint drawn = 0;
        glGetIntegerv (GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
        GLuint resolved = 0, colour = 0;
        glGenFramebuffers (1, &resolved);
        glGenRenderbuffers (1, &colour);
        glBindRenderbuffer (GL_RENDERBUFFER, colour);
        glRenderbufferStorage (GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer (GL_DRAW_FRAMEBUFFER, resolved);
        glFramebufferRenderbuffer (GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glBindFramebuffer (GL_READ_FRAMEBUFFER, (GLuint) drawn);
        glBlitFramebuffer (0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer (GL_READ_FRAMEBUFFER, resolved);
        std::vector<juce::uint8> rgba ((size_t) (width * height * 4));
        glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) drawn);
        glBindRenderbuffer (GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers (1, &colour);
        glDeleteFramebuffers (1, &resolved);
        juce::Image image (juce::Image::RGB, width, height, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* p = rgba.data() + 4 * ((size_t) (height - 1 - y) * (size_t) width + (size_t) x);
                image.setPixelAt (x, y, juce::Colour (p[0], p[1], p[2]));
            }
        {
            const std::scoped_lock lock (readMutex);
            readImage = image;
        }
        frameRead = true;
    }

    Document document;
    WorkspaceView view;
    juce::StringArray statuses;
    std::atomic<bool> readRequested { false }, frameRead { false };
    std::mutex readMutex;
    juce::Image readImage;
};

// The failure is told through the status hook and the status query, and painted without OpenGL.
inline void expectRendererFailureShown (ShownView& s, const juce::String& text, const juce::String& screenshotName)
{
    ASSERT_TRUE (pumpUntil ([&] { return s.statuses.contains (text); }, 30000)) << s.statuses.joinIntoString (" | ");
    EXPECT_EQ (s.view.getRenderStatus().getErrorMessage(), text);
    EXPECT_EQ (s.view.getStatusText(), text);
    EXPECT_FALSE (s.impl().openGLContext.isAttached());

    s.view.setTool (WorkspaceView::Tool::axis);
    EXPECT_EQ (s.view.getStatusText(), text) << "a renderer failure stays whatever the tool";

    // Painted in software once the context is gone: the background, and the status box's text in the
    // accent colour inside the box.
    const auto accentPixels = [] (const juce::Image& image) {
        int count = 0;
        for (int y = 104; y < 104 + 160; ++y)
            for (int x = 26; x < image.getWidth() - 26; ++x)
                count += colourDistance (image.getPixelAt (x, y), Theme::accent()) < 40 ? 1 : 0;
        return count;
    };
    juce::Image image;
    pumpUntil (
        [&] {
            image = s.capture();
            return image.isValid() && colourDistance (image.getPixelAt (5, 5), Theme::background()) <= 1 &&
                   accentPixels (image) > 30;
        },
        10000);
    ASSERT_TRUE (image.isValid());
    EXPECT_LE (colourDistance (image.getPixelAt (5, 5), Theme::background()), 1);
    EXPECT_GT (accentPixels (image), 30);

    const auto file = outputFolder().getChildFile (screenshotName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace testing
} // namespace kestrovane
