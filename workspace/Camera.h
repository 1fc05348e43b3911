#pragma once

#include "document/Document.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace kestrovane
{
// Pitch stops 0.002 rad short of either pole, so the view never flips over.
constexpr double maxCameraPitch = 1.5687963267948966;
// Zoom is kept within e^-4 .. e^24.
constexpr double minLogZoom = -4.0;
constexpr double maxLogZoom = 24.0;
// The view ray starts this many units in front of the pivot plane.
constexpr double rayOriginDistance = 48.0;

// The orbit camera of one workspace: yaw and pitch (radians) around a pivot (workspace units), a zoom
// factor and a pan in view pixels. The pivot may follow a child (pivotNodeId) or be a free point.
struct ViewState
{
    double yaw = 0.55;
    double pitch = 0.35;
    double zoom = 1.0;
    Vec3 pivot;
    double panX = 0.0, panY = 0.0;
    juce::String pivotNodeId;

    friend bool operator== (const ViewState&, const ViewState&) = default;
};

// Unit vectors of the camera in workspace coordinates; view points from the scene toward the viewer.
struct CameraBasis
{
    Vec3 right, up, view;
};

CameraBasis cameraBasis (double yaw, double pitch);

// Pixels per workspace unit: at zoom 1 the workspace sphere's radius is 44% of the shorter side.
// Never 0, however small the view.
double viewScale (int width, int height, double zoom);

/*  The mapping between workspace points and view pixels for one camera and view size. A value type
    made on demand; everything the pickers and the scene project goes through it.
*/
class Projection
{
public:
    Projection (const ViewState& camera, int width, int height);

    juce::Point<double> toScreen (const Vec3& point) const;
    // The origin of the view ray through a pixel: on the plane through the pivot facing the viewer,
    // moved 48 units toward the viewer. The ray runs along -view.
    Vec3 fromScreen (juce::Point<double> pixel) const;
    // A point's offset from the view centre in pixels (pan included).
    juce::Point<double> screenOffset (const Vec3& point) const;

    const ViewState& getCamera() const noexcept { return camera; }
    const CameraBasis& getBasis() const noexcept { return basis; }
    double getScale() const noexcept { return scale; }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

private:
    ViewState camera;
    int width, height;
    CameraBasis basis;
    double scale;
};

// Orbit by a pixel delta; a non-finite delta is ignored, so one bad event cannot poison the camera.
void orbitBy (ViewState& camera, double dx, double dy);
// Multiply the zoom; ignored unless the factor is finite and positive.
void zoomBy (ViewState& camera, double factor);
// Move the picture by a pixel delta; a non-finite delta is ignored.
void panBy (ViewState& camera, double dx, double dy);

// The three camera drags: orbit, pan, and zoom (dragging upward zooms in).
enum class CameraDrag
{
    orbit,
    pan,
    zoom
};
void dragCamera (ViewState& camera, CameraDrag drag, double dx, double dy);

// A wheel event: zoom with Cmd/Ctrl, pan with Shift, orbit otherwise.
void applyWheel (ViewState& camera, double deltaX, double deltaY, bool command, bool shift);

// Moves the pivot. With keepScreen the pan absorbs the move so that every point stays on its pixel.
// A non-finite point is ignored.
void movePivot (ViewState& camera, int width, int height, const Vec3& point, const juce::String& nodeId,
                bool keepScreen);

// The camera a workspace shows when entered: its remembered camera (or the defaults) with the pivot
// moved onto its pivot node, or onto the origin when that node is gone or the workspace is empty.
ViewState cameraForWorkspace (const Document& document, const std::map<juce::String, ViewState>& remembered,
                              const juce::String& workspaceId, int width, int height);

// Whether a node has neither children nor axes (its workspace then pivots on the origin).
bool isEmptyWorkspace (const Document::Node& node);

// The camera as a document stores it: pan in units (divided by the scale), yaw wrapped into [-pi, pi]
// (orbiting lets it run to +-2 pi, and a stored view needs |yaw| <= pi).
DocumentView toDocumentView (const ViewState& camera, int width, int height);
// The camera a stored view restores in a view of this size.
ViewState fromDocumentView (const DocumentView& view, int width, int height);

/*  Two-finger pinch from touch sources: pans with the fingers' midpoint and zooms with their
    distance. Records every touch that is down, in the order they went down.
*/
class TouchPinch
{
public:
    struct TouchPoint
    {
        int source = 0;
        float x = 0.0f, y = 0.0f;
    };

    // A touch went down; true when this starts a pinch (the caller then settles its interaction).
    bool touchDown (int source, juce::Point<float> position);
    void startPinch();
    // A touch moved; while pinching the camera follows. True when the camera changed.
    bool touchMoved (int source, juce::Point<float> position, ViewState& camera);
    void touchUp (int source);

    bool isPinching() const noexcept { return pinching; }
    size_t touchCount() const noexcept { return touches.size(); }

private:
    std::vector<TouchPoint> touches;
    bool pinching = false;
    juce::Point<float> pinchCentre;
    double pinchDistance = 0.0;
};
} // namespace kestrovane
