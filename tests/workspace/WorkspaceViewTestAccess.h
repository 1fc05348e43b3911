#pragma once

#include "tests/support/MessagePump.h"
#include "tests/workspace/WindowCapture.h"
#include "workspace/WorkspaceViewImpl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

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
    }

    ~ShownView()
    {
        view.onStatusChanged = nullptr;
        view.removeFromDesktop();
    }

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

    Document document;
    WorkspaceView view;
    juce::StringArray statuses;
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
