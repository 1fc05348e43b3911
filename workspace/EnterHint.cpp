#include "workspace/EnterHint.h"

#include "workspace/Picking.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane
{
namespace
{
// Pixels added around a disc before it is put in the grid: the ray test and the screen projection
// round differently, and a child left out of a cell it touches would change the choice.
constexpr double gridMargin = 1.0;
// A disc covering more cells than this is asked at every point instead.
constexpr long maxCellsPerChild = 256;

struct Child
{
    const Document::Node* node = nullptr;
    juce::Point<double> centre;
};

struct Candidate
{
    double distance = 0.0; // squared pixels from the viewport centre
    size_t index = 0; // into the children
    juce::Point<double> point; // its centre clamped into the viewport, as a mouse position gives it
};

/*  Which children's discs may reach each cell of the viewport, in the children's order, so that the
    first sphere along the ray at a point can be found among a few children instead of all.
*/
class CoverGrid
{
public:
    CoverGrid (const std::vector<Child>& children, double s, int width, int height)
    {
        const auto area = (double) width * height;
        cell = std::max (4.0, std::sqrt (area / (double) std::max<size_t> (1, children.size())));
        columns = std::max (1, (int) std::ceil (width / cell));
        rows = std::max (1, (int) std::ceil (height / cell));

        // Two passes: count per cell, then fill, so each cell is one run of one array.
        std::vector<Span> spans (children.size());
        starts.assign ((size_t) columns * (size_t) rows + 1, 0);
        for (size_t i = 0; i < children.size(); ++i)
        {
            spans[i] = spanOf (children[i], s, width, height);
            const auto& span = spans[i];
            if (span.empty())
                continue;
            if ((long) (span.x1 - span.x0 + 1) * (span.y1 - span.y0 + 1) > maxCellsPerChild)
            {
                wide.push_back ((std::uint32_t) i);
                spans[i] = {};
                continue;
            }
            for (auto y = span.y0; y <= span.y1; ++y)
                for (auto x = span.x0; x <= span.x1; ++x)
                    ++starts[(size_t) y * (size_t) columns + (size_t) x + 1];
        }
        for (size_t c = 1; c < starts.size(); ++c)
            starts[c] += starts[c - 1];
        entries.resize (starts.back());
        auto fill = starts;
        for (size_t i = 0; i < children.size(); ++i)
        {
            const auto& span = spans[i];
            if (span.empty())
                continue;
            for (auto y = span.y0; y <= span.y1; ++y)
                for (auto x = span.x0; x <= span.x1; ++x)
                    entries[fill[(size_t) y * (size_t) columns + (size_t) x]++] = (std::uint32_t) i;
        }
    }

    // Calls visit with every child that may cover the point, in the children's order.
    template <typename Visit> void forEachAt (juce::Point<double> point, Visit visit) const
    {
        const auto x = std::clamp ((int) std::floor (point.x / cell), 0, columns - 1);
        const auto y = std::clamp ((int) std::floor (point.y / cell), 0, rows - 1);
        const auto c = (size_t) y * (size_t) columns + (size_t) x;
        auto a = entries.begin() + (std::ptrdiff_t) starts[c];
        const auto aEnd = entries.begin() + (std::ptrdiff_t) starts[c + 1];
        auto b = wide.begin();
        while (a != aEnd || b != wide.end())
            visit (b == wide.end() || (a != aEnd && *a < *b) ? *a++ : *b++);
    }

private:
    struct Span
    {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool empty() const { return x1 < x0 || y1 < y0; }
    };

    Span spanOf (const Child& child, double s, int width, int height) const
    {
        const auto reach = std::abs (s * child.node->radius) * (1.0 + 1e-7) + gridMargin;
        const auto& c = child.centre;
        if (!std::isfinite (reach) || !std::isfinite (c.x) || !std::isfinite (c.y) || c.x + reach < 0.0 ||
            c.y + reach < 0.0 || c.x - reach > width || c.y - reach > height)
            return {};
        const auto cellOf = [this] (double v, int count) {
            return (int) std::clamp (std::floor (v / cell), 0.0, (double) (count - 1));
        };
        return { cellOf (c.x - reach, columns), cellOf (c.y - reach, rows), cellOf (c.x + reach, columns),
                 cellOf (c.y + reach, rows) };
    }

    double cell = 1.0;
    int columns = 1, rows = 1;
    std::vector<size_t> starts;
    std::vector<std::uint32_t> entries, wide;
};
} // namespace

juce::String chooseEnterHintChild (const Document& document, const Document::Node& workspace,
                                   const Projection& projection, const ChildNodes::List* childNodes)
{
    const auto w = projection.getWidth(), h = projection.getHeight();
    const auto s = projection.getScale();
    const juce::Point<double> viewCentre (w * 0.5, h * 0.5);

    std::vector<Child> children;
    children.reserve (workspace.children.size());
    std::vector<Candidate> candidates;
    const auto consider = [&] (const Document::Node* node) {
        const auto centre = projection.toScreen (node->position);
        children.push_back ({ node, centre });
        const auto radius = s * node->radius;
        if (!(radius >= 0.6))
            return;
        const juce::Point<double> clamped (std::clamp (centre.x, 0.0, w - 1.0), std::clamp (centre.y, 0.0, h - 1.0));
        if (!(centre.getDistanceFrom (clamped) <= radius))
            return;
        candidates.push_back (
            { centre.getDistanceSquaredFrom (viewCentre), children.size() - 1, clamped.toFloat().toDouble() });
    };
    if (childNodes != nullptr)
        for (const auto* node : *childNodes)
            consider (node);
    else
        for (const auto& id : workspace.children)
            if (const auto* node = document.findNode (id))
                consider (node);
    if (candidates.empty())
        return {};
    std::sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
    });

    const CoverGrid grid (children, s, w, h);
    const auto& view = projection.getBasis().view;
    for (const auto& candidate : candidates)
    {
        // The pick at that point, as the view makes it: the first entry along the ray, the earlier child on ties.
        const auto origin = projection.fromScreen (candidate.point);
        const Document::Node* first = nullptr;
        auto nearest = std::numeric_limits<double>::infinity();
        grid.forEachAt (candidate.point, [&] (std::uint32_t i) {
            const auto* node = children[i].node;
            if (const auto entry = rayEntry (origin, view, *node); entry < nearest)
            {
                nearest = entry;
                first = node;
            }
        });
        const auto* node = children[candidate.index].node;
        if (first != nullptr && first == node)
            return node->id;
    }
    return {};
}
} // namespace kestrovane
