#pragma once

#include "workspace/ChildNodes.h"
#include "workspace/MeshEmitters.h"
#include "workspace/Picking.h"
#include "workspace/WorkspaceModes.h"

#include <memory>
#include <unordered_map>

namespace kestrovane
{
// The walk descends at most this many levels below the walked workspace: a document may nest
// children as large as their parent to any depth, and each level adds a shell to the frame.
constexpr int maxWalkDepth = 24;
// Children whose opacity would round every colour they draw to zero alpha are not walked.
constexpr double invisibleOpacity = 0.5 / 255.0;
// Triangles of the budget that children never take: what the user acts on (tool previews, the pivot
// cross, the selected, hovered and entered inflexions) is drawn whatever the crowd.
constexpr size_t sceneReservedTriangles = 100'000;
// Children a few pixels wide show only their shells; this many siblings at a time share one block of
// triangles, so that a crowd costs few blocks and a change of one child re-draws only its neighbours.
constexpr std::uint32_t shellBatchSize = 64;

// What a scene build reads from the view besides the document. Plain values, so that tests and
// benchmarks build scenes without a window.
struct SceneInputs
{
    int width = 1, height = 1; // view pixels
    FrameCamera frame; // the camera the frame is drawn from
    ViewState liveCamera; // labels and tool previews follow the live camera
    bool transitionRunning = false;
    Selection selection; // during a transition, the one saved when it started
    juce::String hoveredInflexionId; // likewise
    Tool tool = Tool::interact;
    LinkMode linkMode = LinkMode::none;
    Gesture gesture = Gesture::none;
    bool resizing = false, dragged = false, movedDuringDrag = false, mouseInside = false;
    juce::String hoveredAxisId, hoveredEdgeId;
    Placement hoverGhost;
    Vec3 axisAim;
    bool axisAimValid = false;
    juce::String edgeStartId;
    bool edgeLabels = false, axisLabels = false;
    juce::String rendererStatus; // a renderer failure, or empty
    Slice activeSlice;
    juce::Colour text, accent, background; // the Theme's colours at build time
};

/*  Builds the immutable Scene of one frame from the document and the view's state: the grid or
    slice ring, the walk of the workspace and its visible descendants with their fades, the tool
    previews, the pivot cross, the labels, and the back-to-front sort.

    The walk copies nothing from the document: it follows pointers into the node map, which must not
    change during a build. What it draws is bounded: children under 0.6 px or off screen are not
    walked, nor anything below maxWalkDepth levels or too faint to show, and the mesh emitter stops at
    sceneTriangleBudget triangles, so no document can exhaust memory or stall the view.

    Keeps its working buffers between builds; one builder serves one thread (the message thread).
*/
class SceneBuilder
{
public:
    std::shared_ptr<Scene> build (const Document& document, const SceneInputs& inputs);

    // Child records from a lookup the caller also uses, instead of the builder's own.
    void shareChildNodes (ChildNodes& shared) noexcept { childNodes = &shared; }

    // The most triangles a scene may hold (sceneTriangleBudget unless a test or benchmark asks for less).
    void setTriangleBudget (size_t triangles) noexcept { triangleBudget = triangles; }

    // A scene no reader holds any more may hand its vertex storage back for the next build.
    void recycle (std::shared_ptr<Scene>&& scene);

    // What the last build emitted, for tests and measurements.
    const MeshEmitter& getEmitter() const noexcept { return emitter; }
    int getDeepestLevel() const noexcept { return deepestLevel; }
    // The detail children were drawn at in the last build, and whether some were left out to stay in budget.
    Detail getChildDetail() const noexcept { return childDetail; }
    bool childrenLeftOut() const noexcept { return leftOut; }

private:
    struct WalkFrame
    {
        const Document::Node* node = nullptr;
        Vec3 centre;
        double radius = workspaceRadius;
        double opacity = 1.0;
        double entered = 0.0;
        bool isWorkspace = false;
        int level = 0;
        const Document::Node* parent = nullptr;
        std::uint32_t index = 0; // among the parent's child records
    };

    // The nodes the frame draws apart, as records: compared by address, as the walk finds them.
    struct Marked
    {
        const Document::Node *selected = nullptr, *hovered = nullptr, *inner = nullptr;
    };

    void addGrid (const SceneInputs& inputs);
    void walk (const Document& document, const SceneInputs& inputs);
    void walkEntry (const Document& document, const SceneInputs& inputs, const WalkFrame& entry);
    void pushChildren (const Document& document, const SceneInputs& inputs, const WalkFrame& entry);
    bool isPriority (const WalkFrame& entry) const;
    bool showsOnlyItsShell (const WalkFrame& entry) const;
    Detail planChildDetail (size_t room) const;
    void addToolPreviews (const Document& document, const SceneInputs& inputs);
    void addPivotCross (const Document& document, const SceneInputs& inputs);
    void addLabels (const Document& document, const SceneInputs& inputs, Scene& scene) const;

    // Everything a node's shell (its sphere and rings) is drawn from, besides the camera.
    struct ShellKey
    {
        Vec3 centre;
        double radius = 0.0, opacity = 0.0, entered = 0.0, highlight = 0.0;
        juce::Colour colour, text, accent;
        int style = 0;
        Detail detail = Detail::full;
        bool isWorkspace = false, selected = false, hovered = false;

        bool operator== (const ShellKey&) const = default;
    };

    // A node's shell as the last build drew it, added again whole while neither it nor the picture changed.
    struct CachedShell
    {
        ShellKey key;
        std::shared_ptr<const MeshBlock> block;
        std::uint64_t build = 0; // the last build that used it
        std::uint64_t picture = 0; // the picture it was drawn for
    };

    // Shells of siblings drawn together, as the last build drew them, kept like a single shell.
    struct CachedBatch
    {
        std::vector<std::pair<const Document::Node*, ShellKey>> members;
        std::shared_ptr<const MeshBlock> block;
        std::uint64_t build = 0;
        std::uint64_t picture = 0;
    };
    struct BatchId
    {
        const Document::Node* parent = nullptr;
        std::uint32_t first = 0; // index of the first member walked
        bool operator== (const BatchId&) const = default;
    };
    struct BatchIdHash
    {
        size_t operator() (const BatchId& id) const noexcept
        {
            return std::hash<const void*>() (id.parent) ^
                   (std::hash<std::uint32_t>() (id.first) * 0x9e3779b97f4a7c15ull);
        }
    };

    ShellKey shellKey (const SceneInputs& inputs, const WalkFrame& entry) const;
    void emitShell (const SceneInputs& inputs, const WalkFrame& entry, const ShellKey& key);
    // The shells of walked entries first .. end - 1, siblings that show nothing else.
    void emitBatch (const SceneInputs& inputs, size_t first, size_t end);

    MeshEmitter emitter;
    std::vector<WalkFrame> stack, walked;
    size_t triangleBudget = sceneTriangleBudget;
    Detail childDetail = Detail::reduced;
    bool leftOut = false;
    // By node record: the key holds all a shell is drawn from, so a record that a later document reuses
    // for another node can never bring back a wrong shell, and a pointer is cheaper to find than an id.
    std::unordered_map<const Document::Node*, CachedShell> shells;
    std::unordered_map<BatchId, CachedBatch, BatchIdHash> batches;
    std::vector<std::pair<const Document::Node*, ShellKey>> batchKeys;
    ChildNodes ownChildNodes;
    ChildNodes* childNodes = &ownChildNodes;
    Marked marked;
    std::uint64_t buildNumber = 0, pictureNumber = 0;
    int deepestLevel = 0;
};
} // namespace kestrovane
