#pragma once

#include "document/DocumentView.h"
#include "document/Selection.h"
#include "document/SharedMap.h"
#include "document/Vec3.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kestrovane
{
constexpr double workspaceRadius = 12.0;
constexpr double defaultInflexionRadius = 0.45;
constexpr double axisHalfLength = workspaceRadius - defaultInflexionRadius; // 11.55 at full gamut
constexpr juce::uint32 defaultElementColour = 0xFF75C8DD;

// 0, 1 or 2: a surface style for inflexions, a line style for axes and edges.
bool isValidStyle (int style);

// A fresh random 32-digit hexadecimal id not in `used`; it is added to `used`.
juce::String makeUniqueId (std::set<juce::String>& used);

struct ChildSphere;

/*  The one editable document: the inflexion tree, the entered workspace, the selection, undo,
    revisions and the file. Message thread only. Edits are all or nothing: a refused edit leaves
    no undo step, no revision and no onChange call.
*/
class Document
{
public:
    struct Properties
    {
        juce::String name;
        juce::String description;
        juce::Colour colour { defaultElementColour };
        int style = 0;

        bool operator== (const Properties& other) const;
    };

    // A line through the owning node's inner origin.
    struct Axis
    {
        juce::String id;
        Vec3 direction { 1.0, 0.0, 0.0 }; // unit length
        double gamut = 1.0; // [0, 1]
        double warp = 0.0; // [-1, 1]
        double bias = 0.0; // [-1, 1]
        juce::String radiusLabel, positiveLabel, negativeLabel;
        bool usePercentage = false;
        Properties properties;

        // Signed distance along the direction of the point at axis position 0.
        double getCentre() const;
        double getPositiveSpan() const;
        double getNegativeSpan() const;
        // The point for an axis position in [-1, 1].
        Vec3 pointAt (double axisPosition) const;
        // The axis position, in [-1, 1], of a signed distance along the direction.
        double positionOf (double distance) const;

        bool operator== (const Axis&) const = default;
    };

    // A connection between two children of the owning node.
    struct Edge
    {
        juce::String id, from, to;
        Properties properties;

        bool operator== (const Edge&) const = default;
    };

    // One inflexion; position and radius are in the parent's inner frame.
    struct Node
    {
        juce::String id;
        juce::String parent; // empty for the root
        Vec3 position;
        double radius = defaultInflexionRadius; // [0.01, 12]
        juce::String axisId; // empty when free
        double axisPosition = 0.0; // [-1, 1]; exactly 0 when free
        juce::String chiralMirrorId;
        Properties properties;
        std::vector<Axis> axes;
        std::vector<Edge> edges;
        std::vector<juce::String> children; // insertion order

        const Axis* findAxis (const juce::String& axisId) const;
        Axis* findAxis (const juce::String& axisId);
        const Edge* findEdge (const juce::String& edgeId) const;
        Edge* findEdge (const juce::String& edgeId);
        bool hasChild (const juce::String& childId) const;

        // Validates a child placement inside this node; `resolved` receives the stored point.
        bool resolvePlacement (const Vec3& position, const juce::String& axisId, double axisPosition, double radius,
                               Vec3& resolved) const;

        bool operator== (const Node&) const = default;
    };

    // Nodes by id in id order; copies share unchanged nodes, so undo steps cost what they change.
    using NodeMap = SharedMap<Node>;

    // The whole tree; also what the undo and redo stacks hold.
    struct State
    {
        juce::String rootId;
        NodeMap nodes;
        std::uint64_t revision = 0;

        bool operator== (const State&) const = default;
    };

    static constexpr size_t maxUndoSteps = 128;

    Document();

    // Called after every accepted change.
    std::function<void()> onChange;
    // Supplies the live camera when saving; set by the shell.
    std::function<DocumentView()> viewProvider;

    State state;
    int defaultStyle = 0; // given to new inflexions; written by the shell from its settings
    juce::String workspaceId;
    Selection selection;
    std::optional<DocumentView> storedView;
    juce::File file;
    std::uint64_t nextRevision = 1;
    std::uint64_t savedRevision = 0;
    std::vector<State> undoStack, redoStack; // oldest first
    juce::String mergeKey; // element of the running gesture
    bool merging = false; // the running gesture has recorded its step
    std::map<juce::String, double> gestureEdgeLengths;

    // A new, empty document with one root named "Workspace".
    void reset();

    // Lookups; pointers stay valid until the next change of the tree.
    const Node& getWorkspaceNode() const;
    const Node* findNode (const juce::String& id) const;
    const Axis* findAxis (const juce::String& id) const;
    const Edge* findEdge (const juce::String& id) const;
    std::vector<const Node*> getNonRootNodes() const;
    std::vector<juce::String> getWorkspacePath() const;
    const Properties& getSelectedProperties() const;
    Vec3 getSelectedChildPosition() const;
    // The node if it is not the root and is the workspace or a child of it.
    const Node* findEditableNode (const juce::String& id) const;
    bool hasUnsavedChanges() const;

    // Workspace and selection.
    void select (const Selection& selection);
    void selectWorkspaceNode();
    bool setWorkspace (const juce::String& id);
    bool leaveWorkspace();
    void repairSelection();
    void notifyChanged();

    // May a new child sphere of this radius be placed in the workspace.
    bool canPlaceInflexion (const Vec3& position, const juce::String& axisId, double axisPosition, double radius) const;

    // Structural edits.
    juce::String addInflexion (const Vec3& position, const juce::String& axisId, double axisPosition);
    juce::String addAxis (const Vec3& direction);
    juce::String addEdge (const juce::String& fromId, const juce::String& toId);
    bool linkAxis (const juce::String& nodeId, const juce::String& axisId);
    bool unlinkAxis (const juce::String& nodeId);
    juce::String createChiralMirror (const juce::String& nodeId);
    bool linkChiralMirror (const juce::String& nodeId, const juce::String& partnerId);
    bool unlinkChiralMirror (const juce::String& nodeId);
    void deleteSelection();

    // Value edits; true when the value is stored or already was.
    bool setInflexionRadius (const juce::String& id, double radius);
    bool moveInflexion (const juce::String& id, const Vec3& position);
    bool moveAlongAxis (const juce::String& id, double axisPosition);
    bool setAxisDirection (const juce::String& axisId, const Vec3& direction);
    bool setAxisGamut (const juce::String& axisId, double value);
    bool setAxisWarp (const juce::String& axisId, double value);
    bool setAxisBias (const juce::String& axisId, double value);
    bool setAxisRadiusLabel (const juce::String& axisId, const juce::String& label);
    bool setAxisPolarityLabels (const juce::String& axisId, const juce::String& positiveLabel,
                                const juce::String& negativeLabel);
    bool setAxisUsePercentage (const juce::String& axisId, bool flag);
    void setSelectedProperties (const Properties& properties);
    bool applyStyle (Selection::Kind kind, const juce::String& id, juce::Colour colour, int style);

    // Gestures and edge relaxation.
    void beginGesture (const juce::String& key);
    void endGesture();
    void relaxEdges (bool gather);
    bool nudgeNode (const juce::String& id, const Vec3& point);

    // Undo and redo of whole-tree states.
    void pushUndo();
    void checkpoint (const juce::String& key);
    void undo();
    void redo();

    // File: whole document (empty subtreeId) or export of one subtree; load; import into the workspace.
    juce::Result save (const juce::File& target, const juce::String& subtreeId = {});
    juce::Result load (const juce::File& source);
    juce::Result importSubtree (const juce::File& source, const Vec3& position, const juce::String& axisId,
                                double axisPosition);

private:
    class SiblingIndex;
    // A sibling index is this document's alone: a copy of the document starts without one.
    struct SiblingCache
    {
        std::shared_ptr<SiblingIndex> index;

        SiblingCache() = default;
        SiblingCache (const SiblingCache&) {}
        SiblingCache& operator= (const SiblingCache&)
        {
            index.reset();
            return *this;
        }
    };

    void takeNewRevision();
    void endAnyGesture();

    // childrenFitTogether for children of a node of this tree; for a node with many children
    // through the sibling index, made for it when the tree holds no current one.
    bool childrenFit (const Node& parent, const std::vector<ChildSphere>& spheres) const;
    // Whether the sibling index describes the children of that node in the tree as it stands.
    bool siblingIndexDescribes (const juce::String& parentId) const;
    // After an edit stored new spheres for children of that node (and changed nothing else of
    // them): keeps the sibling index, if it described the tree before the edit.
    void keepSiblingIndex (const juce::String& parentId, const std::vector<ChildSphere>& spheres, bool described);
    // Around an edit that moves no child and changes no children list (names, styles, labels,
    // links, axes and edges): the sibling index keeps describing the tree, if it did before.
    bool siblingIndexCurrent() const;
    void keepSiblingIndex (bool wasCurrent);
    // After addInflexion appended a child to the workspace.
    void keepSiblingIndexAdding (const Node& child, bool wasCurrent);

    // Value edits' shared steps: a child and its mirror slid along an axis (empty when they do not
    // resolve or fit), storing them, and storing a changed workspace axis with its moved children.
    std::vector<ChildSphere> slideAlongAxis (const Node& parent, const Node& node, const Axis& axis,
                                             double axisPosition) const;
    void storeSlide (const juce::String& parentId, const std::vector<ChildSphere>& spheres, double axisPosition);
    bool storeAxis (const Axis& changed, bool movesChildren);
    bool setAxisNumber (const juce::String& axisId, double value, bool (*isValid) (double), double Axis::*field);

    // Makes the last state of `source` current and keeps the current one on `keeper`.
    void restoreFrom (std::vector<State>& source, std::vector<State>& keeper);
    // Every node, axis and edge id in use, for makeUniqueId.
    std::set<juce::String> collectUsedIds() const;
    bool isWorkspaceOrChild (const Node& node) const;

    mutable SiblingCache siblingCache;
};
} // namespace kestrovane
