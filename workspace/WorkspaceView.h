#pragma once

#include "document/Document.h"
#include "workspace/WorkspaceModes.h"

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>

namespace kestrovane
{
/*  The workspace component: the entered inflexion's inside in 3-D, through an orthographic orbit
    camera, drawn by an OpenGL 3.2 context whose render thread only draws finished scenes.

    Message thread only, apart from the renderer (JUCE's render thread) and the component painting
    that the context runs while it holds the message thread's lock. The document is referenced, never
    owned, and must outlive the view. If the renderer cannot start, the view says so through
    onStatusChanged and getRenderStatus and paints its status without OpenGL.
*/
class WorkspaceView final : public juce::Component
{
public:
    using Tool = kestrovane::Tool;
    using LinkMode = kestrovane::LinkMode;

    explicit WorkspaceView (Document& document);
    // The same with another pixel format asked of the display (the editor uses defaultPixelFormat()).
    WorkspaceView (Document& document, const juce::OpenGLPixelFormat& pixelFormat);
    ~WorkspaceView() override;

    // 8 bits per channel and alpha, 24-bit depth, 8-bit stencil, 4 samples.
    static juce::OpenGLPixelFormat defaultPixelFormat();

    // Called when a link-pick mode starts or ends.
    std::function<void()> onLinkPickChanged;
    // Called with the new status text whenever the status line changes, and when the hint behind a
    // renderer failure changes (a tool or mode change) while the failure holds the line.
    std::function<void (const juce::String&)> onStatusChanged;
    // On the message thread, soon after the render thread has drawn a frame (several frames may be told once).
    std::function<void()> onFrameDrawn;

    // The shell places its top floating bars at this value + 14 px from the top of the view.
    static int getTopMargin();

    void setTool (Tool tool);
    Tool getTool() const;
    void beginLinkPick (LinkMode mode, const juce::String& nodeId);
    LinkMode getLinkPickKind() const;
    void setSnapToAxis (bool snap);
    bool getSnapToAxis() const;
    void setEdgeLabelsVisible (bool visible);
    bool areEdgeLabelsVisible() const;
    void setAxisLabelsVisible (bool visible);
    bool areAxisLabelsVisible() const;

    // After every document change and theme change.
    void documentChanged();
    // Pixels on the right covered by the open sidebar.
    void setSidebarInset (int pixels);
    // The span of x the depth-path bar keeps to, clear of what the owner floats over the view's top; an
    // empty range gives it the whole width.
    void setBreadcrumbSpan (juce::Range<int> span);
    bool enterWorkspace (const juce::String& nodeId);
    bool leaveWorkspace();
    // After a document was opened: forgets every camera and restores the document's stored view.
    void documentReplaced();
    // The view to store in the file.
    DocumentView captureView() const;
    void centreView();
    void resetView();

    // Ok once a frame was drawn; else the renderer's failure, or "The workspace has not rendered a frame."
    juce::Result getRenderStatus() const;

    // The latest insertion point found under the mouse that is still free (the origin, no axis and 0
    // before there is one).
    Vec3 getPlacementPoint() const;
    juce::String getPlacementAxisId() const;
    double getPlacementAxisPosition() const;

    // A message from elsewhere (the inspector, the updater): it stays in the status line until the next action.
    void showHint (const juce::String& text);
    // The status line: the renderer's failure, a standing result or message, else the current hint.
    juce::String getStatusText() const;
    // What the status line says beyond the hints: the renderer's failure, or the last result, refusal or
    // message while no later action replaced it; else empty.
    juce::String getStatusMessage() const;
    juce::StringArray getControlHints() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void resized() override;
    // A drag whose release cannot come any more ends its gesture here.
    void focusLost (FocusChangeType) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    class Impl;

private:
    friend struct WorkspaceViewTestAccess;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceView)
};
} // namespace kestrovane
