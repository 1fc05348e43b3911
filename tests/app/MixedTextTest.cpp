#include "tests/app/EditorHarness.h"
#include "tests/app/ScreenCapture.h"
#include "tests/app/Screenshots.h"
#include "tests/kit/Painting.h"
#include "tests/support/TreeBuilder.h"
#include "tests/support/VisualOrder.h"
#include "workspace/Breadcrumb.h"

#include <gtest/gtest.h>

namespace kestrovane::testing
{
namespace
{
/*  Names of either direction, each shown beside its visual twin: the same characters already in the order a
    left-to-right paragraph shows them, under a left-to-right override. Hebrew takes no joining forms, so a
    layout that orders the name right draws exactly the twin's pixels. The last is a control.
*/
const char* const names[] = {
    "שפות Languages 2024", "קשר link 7", "link קשר strong", "עברית 3", "abc (אב גד) 12", "Plain name 12",
};

const juce::String summaryTail = juce::String::fromUTF8 ("  →  End");

// The workspace named, a child inflexion and the edge from it to "End" named too; the edge selected and its name
// shown beside the span.
struct NamedDocument
{
    explicit NamedDocument (Editor& e)
        : editor (e)
    {
        auto& document = editor.impl().document;
        TreeBuilder tree { document };
        from = tree.addChild (tree.root(), { -5.0, 0.0, 0.0 }, 1.5);
        const auto to = tree.addChild (tree.root(), { 5.0, 0.0, 0.0 }, 1.5, "End");
        Document::Edge edge;
        edge.id = edgeId = juce::Uuid().toString();
        edge.from = from;
        edge.to = to;
        document.state.nodes.edit (tree.root())->edges.push_back (edge);
        editor.impl().workspaceView.setEdgeLabelsVisible (true);
    }

    void show (const juce::String& name)
    {
        auto& impl = editor.impl();
        auto& document = impl.document;
        document.state.nodes.edit (document.state.rootId)->properties.name = name;
        document.state.nodes.edit (from)->properties.name = name;
        document.state.nodes.edit (document.state.rootId)->edges.front().properties.name = name;
        document.select ({ Selection::Kind::edge, edgeId });
        impl.documentChanged();
        impl.workspaceView.grabKeyboardFocus();
    }

    Editor& editor;
    juce::String from, edgeId;
};

juce::Rectangle<int> rootChipOnScreen (WorkspaceView& view)
{
    std::function<BreadcrumbToken*(juce::Component&)> find = [&] (juce::Component& c) -> BreadcrumbToken* {
        for (auto* child : c.getChildren())
        {
            if (auto* token = dynamic_cast<BreadcrumbToken*> (child); token != nullptr && token->isVisible())
                return token;
            if (auto* token = find (*child))
                return token;
        }
        return nullptr;
    };
    auto* chip = find (view);
    return chip == nullptr ? juce::Rectangle<int>() : chip->getScreenBounds();
}

struct Places
{
    juce::Image breadcrumb, summary, nameBox, workspace, window;
};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || a.getBounds() != b.getBounds())
        return -1;
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// Pixels well off the place's background: text was drawn there.
int inkedPixels (const juce::Image& image)
{
    if (!image.isValid())
        return 0;
    const auto background = image.getPixelAt (image.getWidth() - 2, 1).getPerceivedBrightness();
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += std::abs (image.getPixelAt (x, y).getPerceivedBrightness() - background) > 0.3f ? 1 : 0;
    return count;
}

// The places a name shows, once the window has drawn text in each and two captures of them all agree. (A slow
// build can show the window on the screen some while after the workspace's first frame.)
Places capture (Editor& editor)
{
    auto& impl = editor.impl();
    const auto& panel = impl.propertiesPanel;
    const auto take = [&] {
        const auto view = impl.workspaceView.getScreenBounds();
        // Below the breadcrumb bar: the span, its label and the two inflexions.
        const auto workspace = view.withTrimmedTop (70).withTrimmedBottom (view.getHeight() / 3).withTrimmedRight (300);
        Places places;
        places.workspace = captureScreen (workspace);
        places.breadcrumb = captureScreen (rootChipOnScreen (impl.workspaceView));
        places.summary = captureScreen (panel.summaryLabel.getScreenBounds());
        places.nameBox = captureScreen (panel.nameEditor.getScreenBounds());
        return places;
    };
    const auto same = [] (const Places& a, const Places& b) {
        return differingPixels (a.workspace, b.workspace) == 0 && differingPixels (a.breadcrumb, b.breadcrumb) == 0 &&
               differingPixels (a.summary, b.summary) == 0 && differingPixels (a.nameBox, b.nameBox) == 0;
    };
    Places places, last;
    EXPECT_TRUE (pumpUntil (
        [&] {
            pumpMessages (300);
            places = take();
            const auto settled = inkedPixels (places.breadcrumb) > 20 && inkedPixels (places.summary) > 20 &&
                                 inkedPixels (places.nameBox) > 20 && same (places, last);
            last = places;
            return settled;
        },
        30000))
        << "the places never settled with text in each";
    places.window = captureScreen (editor.window->getScreenBounds());
    return places;
}
} // namespace

TEST (MixedText, ANameDrawsAsItsVisualTwinInEveryPlace)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        Editor editor;
        editor.window->setSize (1200, 800);
        NamedDocument document (editor);
        // The pointer away from the workspace: no callout comes and goes between the two captures.
        runWhilePumping ({ "xdotool", "mousemove", "0", "0" });
        pumpMessages (200);

        for (const auto* n : names)
        {
            const auto name = juce::String::fromUTF8 (n);
            const auto twin = visualTwinOf (name);
            SCOPED_TRACE (name + " / " + appearanceName (mode));
            // The summary follows the name with an arrow and the other end: they keep their places in either.
            ASSERT_EQ (visualTwinOf (name + summaryTail),
                       twin.dropLastCharacters (1) + summaryTail + twin.getLastCharacters (1));

            document.show (name);
            const auto shown = capture (editor);
            document.show (twin);
            const auto twinShown = capture (editor);

            EXPECT_GT (inkedPixels (shown.breadcrumb), 20);
            EXPECT_GT (inkedPixels (shown.summary), 20);
            EXPECT_GT (inkedPixels (shown.nameBox), 20);
            EXPECT_EQ (differingPixels (shown.breadcrumb, twinShown.breadcrumb), 0) << "breadcrumb";
            EXPECT_EQ (differingPixels (shown.summary, twinShown.summary), 0) << "summary";
            EXPECT_EQ (differingPixels (shown.nameBox, twinShown.nameBox), 0) << "Name box";
            EXPECT_EQ (differingPixels (shown.workspace, twinShown.workspace), 0) << "edge label";

            if (name == juce::String::fromUTF8 (names[0]))
            {
                saveScreenshot (shown.window, "app-mixed-name-" + appearanceName (mode) + ".png");
                saveScreenshot (twinShown.window, "app-mixed-name-twin-" + appearanceName (mode) + ".png");
            }
        }
    }
}
} // namespace kestrovane::testing
