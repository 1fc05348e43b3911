/*
 * Turns a yaw, pitch, pivot, zoom and pan into an orthographic mapping between workspace points
 * and view pixels, and edits those values from drags, wheel events and pinches. The input handlers
 * end in orbitBy, panBy or zoomBy, which hold the finite checks and limits, so a new input path
 * should go through them too. The mapping, the pivot moves and the stored form share viewScale,
 * which keeps them in agreement about what a pixel of pan means. A Projection copies the camera it
 * is given, so it must be made again after an edit.
 */
#include "workspace/Camera.h"

#include <algorithm>
#include <cmath>

namespace kestrovane
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double orbitGain = 0.008; // radians per pixel
constexpr double dragZoomGain = 0.01;
constexpr double wheelZoomGain = 2.0;
constexpr double wheelPanGain = 180.0;
constexpr double wheelOrbitGain = 100.0;
} // namespace

CameraBasis cameraBasis (double yaw, double pitch)
{
    // At yaw 0 and pitch 0 this gives right = +x, up = +y and view = +z. Right has no y part at
    // any angle, so the horizon stays level.
    const auto cy = std::cos (yaw), sy = std::sin (yaw);
    const auto cp = std::cos (pitch), sp = std::sin (pitch);
    return { { cy, 0.0, -sy }, { -sp * sy, cp, -sp * cy }, { cp * sy, sp, cp * cy } };
}

double viewScale (int width, int height, double zoom)
{
    // An 800 x 600 view at zoom 1 gives 600 * 0.44 = 264 pixels per workspaceRadius. A zero-sized
    // view counts as one pixel, because callers divide by this scale.
    return std::max (1.0, (double) std::min (width, height)) * 0.44 / workspaceRadius * zoom;
}

Projection::Projection (const ViewState& c, int w, int h)
    : camera (c)
    , width (w)
    , height (h)
    , basis (cameraBasis (c.yaw, c.pitch))
    , scale (viewScale (w, h, c.zoom))
{}

juce::Point<double> Projection::toScreen (const Vec3& point) const
{
    const auto offset = screenOffset (point);
    return { width * 0.5 + offset.x, height * 0.5 + offset.y };
}

juce::Point<double> Projection::screenOffset (const Vec3& point) const
{
    const auto d = point - camera.pivot;
    // Depth along view drops out, so there is no perspective and the pivot itself lands at the pan
    // offset. The up term is subtracted because pixel y grows downward.
    return { camera.panX + scale * dot (basis.right, d), camera.panY - scale * dot (basis.up, d) };
}

Vec3 Projection::fromScreen (juce::Point<double> pixel) const
{
    // Inverts toScreen for the right and up parts; the added view part does not alter the pixel,
    // being perpendicular to both.
    const auto a = (pixel.x - width * 0.5 - camera.panX) / scale;
    const auto b = (height * 0.5 + camera.panY - pixel.y) / scale;
    return camera.pivot + a * basis.right + b * basis.up + rayOriginDistance * basis.view;
}

void orbitBy (ViewState& camera, double dx, double dy)
{
    if (!std::isfinite (dx) || !std::isfinite (dy))
        return;
    // fmod keeps the sign, so yaw stays strictly between -2 pi and 2 pi and loses no precision
    // over long orbits. Dragging 100 pixels right turns it by -0.8 rad.
    camera.yaw = std::fmod (camera.yaw - orbitGain * dx, twoPi);
    camera.pitch = std::clamp (camera.pitch + orbitGain * dy, -maxCameraPitch, maxCameraPitch);
}

void zoomBy (ViewState& camera, double factor)
{
    if (!std::isfinite (factor) || factor <= 0.0)
        return;
    // Adding logs clamps the result before exp, so a huge factor cannot overflow. Pan is
    // untouched, so the picture scales about the pivot's pixel.
    camera.zoom = std::exp (std::clamp (std::log (camera.zoom) + std::log (factor), minLogZoom, maxLogZoom));
}

void panBy (ViewState& camera, double dx, double dy)
{
    if (!std::isfinite (dx) || !std::isfinite (dy))
        return;
    camera.panX += dx;
    camera.panY += dy;
}

void dragCamera (ViewState& camera, CameraDrag drag, double dx, double dy)
{
    switch (drag)
    {
        case CameraDrag::orbit:
            orbitBy (camera, dx, dy);
            break;
        case CameraDrag::pan:
            panBy (camera, dx, dy);
            break;
        case CameraDrag::zoom:
            // Dragging up 100 pixels gives exp (1), about 2.72 times. The clamp limits one event
            // to e^2, about 7.4 times, either way.
            zoomBy (camera, std::exp (std::clamp (-dragZoomGain * dy, -2.0, 2.0)));
            break;
    }
}

void applyWheel (ViewState& camera, double deltaX, double deltaY, bool command, bool shift)
{
    if (command)
    {
        // A command wheel that moves sideways alone still zooms, using deltaX.
        const auto amount = std::abs (deltaY) <= 0.0001 ? deltaX : deltaY;
        zoomBy (camera, std::exp (std::clamp (wheelZoomGain * amount, -2.0, 2.0)));
    }
    else if (shift)
    {
        panBy (camera, wheelPanGain * deltaX, wheelPanGain * deltaY);
    }
    else
    {
        orbitBy (camera, wheelOrbitGain * deltaX, wheelOrbitGain * deltaY);
    }
}

void movePivot (ViewState& camera, int width, int height, const Vec3& point, const juce::String& nodeId,
                bool keepScreen)
{
    if (!isFiniteVector (point))
        return;
    if (keepScreen)
    {
        // Must run before the pivot is replaced: delta is measured from the old one. A point's
        // offset from the pivot shrinks by delta, and the pan grows by the same pixels. Without
        // keepScreen the new pivot appears where the old one stood.
        const auto basis = cameraBasis (camera.yaw, camera.pitch);
        const auto s = viewScale (width, height, camera.zoom);
        const auto delta = point - camera.pivot;
        camera.panX += s * dot (basis.right, delta);
        camera.panY -= s * dot (basis.up, delta);
    }
    camera.pivot = point;
    camera.pivotNodeId = nodeId;
}

bool isEmptyWorkspace (const Document::Node& node)
{
    return node.children.empty() && node.axes.empty();
}

ViewState cameraForWorkspace (const Document& document, const std::map<juce::String, ViewState>& remembered,
                              const juce::String& workspaceId, int width, int height)
{
    const auto found = remembered.find (workspaceId);
    auto camera = found != remembered.end() ? found->second : ViewState {};

    auto target = camera.pivot;
    if (camera.pivotNodeId.isNotEmpty())
    {
        const auto* node = document.findNode (camera.pivotNodeId);
        // A node moved to another workspace counts as gone, since its position belongs to a
        // different space. A pivot without an id is a free point and keeps its place.
        if (node != nullptr && node->parent == workspaceId)
        {
            target = node->position;
        }
        else
        {
            target = {};
            camera.pivotNodeId = {};
        }
    }
    if (const auto* workspace = document.findNode (workspaceId); workspace == nullptr || isEmptyWorkspace (*workspace))
        target = {};

    // Differences below 1e-6 leave the camera exactly as remembered. Larger ones shift pivot and
    // pan together, so the picture does not jump on entry.
    if (vectorLength (target - camera.pivot) >= 1e-6)
        movePivot (camera, width, height, target, camera.pivotNodeId, true);
    return camera;
}

DocumentView toDocumentView (const ViewState& camera, int width, int height)
{
    DocumentView view;
    view.yaw = std::remainder (camera.yaw, twoPi);
    view.pitch = camera.pitch;
    view.zoom = camera.zoom;
    view.pivot = camera.pivot;
    const auto s = viewScale (width, height, camera.zoom);
    // Dividing by the scale frees the pan from the view size: 132 pixels at zoom 1 with a
    // 600-pixel shorter side come back as 66 pixels with a 300-pixel one.
    view.pan = { camera.panX / s, camera.panY / s };
    view.anchor = camera.pivotNodeId;
    return view;
}

ViewState fromDocumentView (const DocumentView& view, int width, int height)
{
    ViewState camera;
    camera.yaw = view.yaw;
    camera.pitch = view.pitch;
    camera.zoom = view.zoom;
    camera.pivot = view.pivot;
    camera.pivotNodeId = view.anchor;
    const auto s = viewScale (width, height, view.zoom);
    camera.panX = view.pan.x * s;
    camera.panY = view.pan.y * s;
    return camera;
}

bool TouchPinch::touchDown (int source, juce::Point<float> position)
{
    touches.push_back ({ source, position.x, position.y });
    // pinching is still false here; it becomes true in startPinch, which the caller runs after
    // settling.
    return touches.size() > 1 && !pinching;
}

void TouchPinch::startPinch()
{
    if (touches.size() < 2)
        return;
    // The pair is the two latest touches, and their midpoint and distance become the baseline for
    // the next move.
    const auto& a = touches[touches.size() - 2];
    const auto& b = touches.back();
    pinchCentre = { (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f };
    pinchDistance = std::hypot ((double) (b.x - a.x), (double) (b.y - a.y));
    pinching = true;
}

bool TouchPinch::touchMoved (int source, juce::Point<float> position, ViewState& camera)
{
    for (auto& touch : touches)
        if (touch.source == source)
            touch.x = position.x, touch.y = position.y;
    if (!pinching || touches.size() < 2)
        return false;

    const auto& a = touches[touches.size() - 2];
    const auto& b = touches.back();
    const juce::Point<float> centre { (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f };
    const auto distance = std::hypot ((double) (b.x - a.x), (double) (b.y - a.y));
    panBy (camera, centre.x - pinchCentre.x, centre.y - pinchCentre.y);
    // Fingers at nearly the same spot would give a zero or enormous ratio, so such a move pans
    // without zooming.
    if (pinchDistance > 0.001 && distance > 0.001)
        zoomBy (camera, distance / pinchDistance);
    // The baseline advances with each move, so the steps multiply up: 100 to 150 to 300 pixels
    // zooms by 1.5, then by 2.
    pinchCentre = centre;
    pinchDistance = distance;
    return true;
}

void TouchPinch::touchUp (int source)
{
    touches.erase (std::remove_if (touches.begin(), touches.end(),
                                   [source] (const TouchPoint& touch) { return touch.source == source; }),
                   touches.end());
    // One finger left cannot pinch; its moves return false until another touch goes down and
    // startPinch runs again.
    if (pinching && touches.size() <= 1)
        pinching = false;
}
} // namespace kestrovane
