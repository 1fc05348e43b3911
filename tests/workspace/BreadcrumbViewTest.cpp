/*
 * Exercises the row of path chips at the top of a WorkspaceView and the DepthPicker, which lists
 * the full path when middle levels are folded into a "..." chip. The bar tests build a path with
 * Chain, open its deepest level and then read the chips through the view's Impl. Some work by
 * direct calls on a view or a bare picker, while those with a BarWindow send clicks and keys to a
 * real window. Replaced chips and closed pickers stay in retiredTokens and retiredPickers until
 * the message loop runs, so tests pump messages before expecting them gone.
 */
#include "tests/kit/Pointer.h"
#include "tests/support/TreeBuilder.h"
#include "tests/workspace/MouseEvents.h"
#include "tests/workspace/WorkspaceViewTestAccess.h"

namespace kestrovane
{
namespace
{
using testing::pumpUntil;

// A chain of nested inflexions below the root, each named, each with a child so none is empty.
struct Chain
{
    // The order of these members matters: tree is built on document, and ids starts with the root
    // that tree reports. Index 0 is therefore the root and ids[n] the nth name, so with "Studio"
    // and "Desk" given, ids[2] is Desk.
    Document document;
    testing::TreeBuilder tree { document };
    std::vector<juce::String> ids { tree.root() };

    explicit Chain (const std::vector<juce::String>& names)
    {
        // Each new node hangs below the one added just before it, so ids runs from the root down
        // to the deepest level.
        for (const auto& name : names)
            ids.push_back (tree.addChild (ids.back(), { 1.0, 0.5, 0.0 }, 6.0, name));
    }

    void enterDeepest()
    {
        // Plain fields are written here, so tests that already have a view call documentReplaced()
        // afterwards; the others build the view after this call.
        document.workspaceId = ids.back();
        document.selection = {};
    }
};

// The pointers own nothing. They serve to compare chips by identity, which shows whether the bar
// was rebuilt even when the labels are the same.
std::vector<BreadcrumbToken*> chipsOf (WorkspaceView::Impl& impl)
{
    std::vector<BreadcrumbToken*> chips;
    for (auto& token : impl.breadcrumbTokens)
        chips.push_back (token.get());
    return chips;
}

juce::StringArray chipLabels (WorkspaceView::Impl& impl)
{
    juce::StringArray labels;
    for (auto& token : impl.breadcrumbTokens)
        labels.add (token->getButtonText());
    return labels;
}

TEST (BreadcrumbBar, ShowsThePathAndCollapsesTheMiddle)
{
    Chain chain ({ "Studio", "Desk", "Drawer", "Box", "Tin" });
    chain.enterDeepest();
    WorkspaceView view (chain.document);
    auto& impl = WorkspaceViewTestAccess::impl (view);

    view.setSize (1200, 700);
    EXPECT_EQ (chipLabels (impl), juce::StringArray ({ "Workspace", "Studio", "Desk", "Drawer", "Box", "Tin" }))
        << "an unnamed root reads Workspace";
    EXPECT_TRUE (impl.breadcrumbTokens.back()->isCurrentLevel());
    EXPECT_EQ (impl.collapsedToken, nullptr);
    const auto bar = impl.breadcrumbViewport.getBounds();
    // The bar covers y = 21 up to 21 + 34 = 55.
    EXPECT_EQ (bar.getY(), 21);
    EXPECT_EQ (bar.getHeight(), 34);
    EXPECT_EQ (bar.getWidth(), impl.breadcrumbContent.getWidth()) << "as wide as its chips";
    // One pixel of tolerance, because an odd remainder cannot be split evenly between the two
    // sides.
    EXPECT_NEAR (bar.getCentreX(), 600, 1) << "centred";

    view.setSize (360, 700);
    EXPECT_EQ (impl.breadcrumbWidth, 160) << "a 360 px view leaves the minimum";
    // How many of the last levels fit depends on the font, so only the fixed places are checked:
    // the root first, "..." right after it and the current level at the end.
    const auto labels = chipLabels (impl);
    EXPECT_EQ (labels[0], juce::String ("Workspace"));
    EXPECT_EQ (labels[1], juce::String ("..."));
    EXPECT_EQ (labels[labels.size() - 1], juce::String ("Tin"));
    ASSERT_NE (impl.collapsedToken, nullptr);
    EXPECT_TRUE (impl.collapsedToken->isCollapsedChip());
    EXPECT_EQ (impl.collapsedToken->getTooltip(), juce::String ("Show the full depth path."));
    EXPECT_EQ (impl.breadcrumbTokens.back()->getTooltip(), juce::String ("Current inflexion."));
    EXPECT_EQ (impl.breadcrumbTokens.front()->getTooltip(), juce::String ("Travel to Workspace"));
}

TEST (BreadcrumbBar, RebuildsOnlyWhenThePathOrALabelChanges)
{
    Chain chain ({ "Studio", "Desk", "Drawer" });
    chain.enterDeepest();
    WorkspaceView view (chain.document);
    auto& impl = WorkspaceViewTestAccess::impl (view);
    view.setSize (900, 600);
    // The number of retired chips is compared exactly further down, so those left from building
    // and resizing the view must be gone first.
    ASSERT_TRUE (pumpUntil ([&] { return impl.retiredTokens.empty(); }, 2000)) << "the chips built before the resize";
    const auto before = chipsOf (impl);

    view.mouseMove (testing::mouseEventAt (view, { 450.0f, 300.0f }));
    view.documentChanged();
    EXPECT_EQ (chipsOf (impl), before) << "moving the mouse or refreshing keeps the chips";

    // Nothing is collapsed at this width, so a chip's index equals its index in ids: ids[2] is
    // "Desk" and its label is at 2. A "..." chip would shift the later ones.
    chain.document.state.nodes.edit (chain.ids[2])->properties.name = "Bench";
    view.documentChanged();
    // The old chips have not been deleted yet, so a new chip cannot have taken over an old address
    // and made the two lists look equal.
    EXPECT_NE (chipsOf (impl), before);
    EXPECT_EQ (chipLabels (impl)[2], juce::String ("Bench"));
    // The old chips are off the bar but alive until the message loop deletes them.
    EXPECT_EQ (impl.retiredTokens.size(), before.size());
    ASSERT_TRUE (pumpUntil ([&] { return impl.retiredTokens.empty(); }, 2000));
}

TEST (BreadcrumbBar, TwoLevelsScrollToTheEndInsteadOfCollapsing)
{
    // Both names have 30 characters, wide enough to overflow the bar. With only a first and a last
    // level there is no middle to fold away, so scrolling is what remains.
    Chain chain ({ juce::String::repeatedString ("Long name ", 3) });
    chain.document.state.nodes.edit (chain.ids[0])->properties.name = juce::String::repeatedString ("Root ", 6);
    chain.enterDeepest();
    WorkspaceView view (chain.document);
    auto& impl = WorkspaceViewTestAccess::impl (view);
    view.setSize (300, 400);

    EXPECT_EQ (impl.breadcrumbTokens.size(), 2u);
    EXPECT_EQ (impl.collapsedToken, nullptr);
    const auto content = impl.breadcrumbContent.getWidth();
    // If the chips fitted, the scroll position would be 0 and the last check would prove nothing.
    EXPECT_GT (content, 160);
    EXPECT_EQ (impl.breadcrumbViewport.getWidth(), 160);
    // The right end of the content meets the right end of the viewport. Chips 400 px wide in all
    // would be scrolled by 400 - 160 = 240 px.
    EXPECT_EQ (impl.breadcrumbViewport.getViewPositionX(), content - impl.breadcrumbViewport.getViewWidth())
        << "the current level is in sight";
}

TEST (BreadcrumbBar, HugeNamesStayInsideTheView)
{
    // 23 characters repeated 50,000 times make 1,150,000 characters for each level, the root
    // included.
    const auto huge = juce::String::repeatedString ("An endlessly long name ", 50000);
    Chain chain ({ huge, huge, huge, huge, huge });
    chain.document.state.nodes.edit (chain.ids[0])->properties.name = huge;
    chain.enterDeepest();
    WorkspaceView view (chain.document);
    auto& impl = WorkspaceViewTestAccess::impl (view);
    view.setSize (700, 150);

    for (auto& token : impl.breadcrumbTokens)
    {
        EXPECT_LE (token->getWidth(), breadcrumb::maxChipWidth);
        EXPECT_LE (token->getButtonText().length(), maxDisplayCharacters + 1) << "cut for display";
    }
    EXPECT_TRUE (view.getLocalBounds().contains (impl.breadcrumbViewport.getBounds()));

    ASSERT_NE (impl.collapsedToken, nullptr);
    // triggerClick() only posts a message, so the picker cannot be there until the loop has run.
    impl.collapsedToken->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return impl.depthPicker != nullptr; }, 2000));
    // By the sizes in SizeFromItsRows, six rows need 6 * 28 + 10 = 178 px, while a 150 px view
    // less 8 px at either end leaves 134. At least 44 px must be scrolled away, and the last row,
    // the current level, is the one to keep in sight.
    const auto picker = impl.depthPicker->getBounds();
    EXPECT_TRUE (view.getLocalBounds().reduced (8).contains (picker)) << picker.toString();
    EXPECT_GT (impl.depthPicker->getNaturalHeight(), picker.getHeight()) << "six rows do not fit in 150 px";
    EXPECT_EQ (impl.depthPicker->getScrollOffset(), impl.depthPicker->getNaturalHeight() - picker.getHeight())
        << "scrolled to the current level";
}

// The picker stands alone, without view or window. Keys go straight to keyPressed(), whose result
// says whether the key was consumed, and the callbacks just record what they are told.
TEST (DepthPicker, Keys)
{
    TextWidths widths;
    DepthPicker picker ({ "Workspace", "Studio", "Desk" }, widths);
    std::vector<int> picked;
    int dismissed = 0;
    picker.onPick = [&] (int row) { picked.push_back (row); };
    picker.onDismiss = [&] { ++dismissed; };
    const auto press = [&] (int key) { return picker.keyPressed (juce::KeyPress (key)); };

    // A row's text is its depth, two spaces and the name. The widths in SizeFromItsRows count that
    // prefix too.
    EXPECT_EQ (picker.getRowText (0), juce::String ("0  Workspace"));
    EXPECT_EQ (picker.getHighlightedRow(), 2) << "starts on the current level";
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_EQ (picker.getHighlightedRow(), 0) << "Down on the last row wraps to the first";
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (picker.getHighlightedRow(), 2) << "Up on the first row wraps to the last";
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (picker.getHighlightedRow(), 1);
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (picked, (std::vector<int> { 1 }));
    // An unconsumed key is left for other components to handle.
    EXPECT_FALSE (press ('a')) << "other keys are not consumed";

    // Pointer: rows are 28 px from y = 5; leaving clears the highlight, and then the keys start at an end.
    EXPECT_EQ (picker.rowAt (4.0f), -1);
    // A row owns its top edge but not its bottom one. Row 2 starts at 5 + 2 * 28 = 61, and the
    // three rows end at 5 + 3 * 28 = 89, which is already outside.
    EXPECT_EQ (picker.rowAt (5.0f), 0);
    EXPECT_EQ (picker.rowAt (61.0f), 2);
    EXPECT_EQ (picker.rowAt (89.0f), -1);
    picker.mouseExit (testing::mouseEventAt (picker, {}));
    EXPECT_EQ (picker.getHighlightedRow(), -1);
    // Return is consumed even when there is nothing to pick, so it does not travel on to a parent
    // component.
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (picked.size(), 1u) << "Return picks nothing without a highlight";
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_EQ (picker.getHighlightedRow(), 0) << "Down from none: the first row";
    picker.mouseExit (testing::mouseEventAt (picker, {}));
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (picker.getHighlightedRow(), 2) << "Up from none: the last row";

    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (dismissed, 1);
    // After close() the keys are still consumed but the callbacks stay silent: dismissed remains 1
    // and picked keeps its single row.
    picker.close();
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (dismissed, 1) << "a closed picker reports nothing";
    EXPECT_EQ (picked.size(), 1u);
}

// Width is the widest row's text rounded up, at least 120 px, plus 56. Height is 28 px a row plus
// 10, of which 5 lie above the first row.
TEST (DepthPicker, SizeFromItsRows)
{
    TextWidths widths;
    DepthPicker small ({ "A", "B" }, widths);
    EXPECT_EQ (small.getWidth(), 120 + 56) << "at least 120 px of text";
    EXPECT_EQ (small.getHeight(), 2 * 28 + 10);

    const juce::String name = "A rather long name for one level of the path";
    DepthPicker wide ({ "Workspace", name }, widths);
    const auto text = juce::GlyphArrangement::getStringWidth (breadcrumb::font(), "1  " + name);
    EXPECT_EQ (wide.getWidth(), (int) std::ceil (text) + 56);

    // A deep path: only the widest rows by estimate are measured, and the picker is never too narrow.
    std::vector<juce::String> levels (400, "Level");
    // The long name sits far from both ends, so measuring just the first or last rows would miss
    // it. Its prefix is "300  ", which is wider than a one-digit depth and has to be counted.
    levels[300] = name;
    DepthPicker deep (levels, widths);
    EXPECT_EQ (deep.getWidth(),
               (int) std::ceil (juce::GlyphArrangement::getStringWidth (breadcrumb::font(), "300  " + name)) + 56);
    // These rows differ only in their number, so an estimate can hardly tell which is widest. The
    // picker may come out up to 5% too wide, but not too narrow: for a widest text of 199.5 px the
    // checks accept 256 to 267 px.
    std::vector<juce::String> alike (400, "A level of a rather long path");
    DepthPicker even (alike, widths);
    auto widest = 0.0f;
    for (int i = 0; i < 400; ++i)
        widest = std::max (widest, juce::GlyphArrangement::getStringWidth (breadcrumb::font(), even.getRowText (i)));
    EXPECT_GE (even.getWidth(), (int) std::ceil (widest) + 56);
    EXPECT_LE (even.getWidth(), (int) std::ceil (widest * 1.05f) + 57);
}

TEST (BreadcrumbBar, PickerOpensUnderTheCollapsedChipAndStaysInside)
{
    Chain chain ({ "Studio", "Desk", "Drawer", "Box", "Tin", "Needle" });
    chain.enterDeepest();
    WorkspaceView view (chain.document);
    auto& impl = WorkspaceViewTestAccess::impl (view);
    view.setSize (500, 600);
    ASSERT_NE (impl.collapsedToken, nullptr);

    impl.showDepthPicker();
    ASSERT_NE (impl.depthPicker, nullptr);
    // The chip lies inside the viewport's content while the picker is a child of the view, so the
    // chip's bounds must be converted before the two can be compared.
    const auto chip = view.getLocalArea (impl.collapsedToken, impl.collapsedToken->getLocalBounds());
    EXPECT_EQ (impl.depthPicker->getX(), chip.getX());
    EXPECT_EQ (impl.depthPicker->getY(), chip.getBottom() - 3);
    EXPECT_EQ (impl.depthPicker->getParentComponent(), &view) << "a child of the view, painted through its context";

    // Near the right edge (the sidebar covers most of the view): 8 px inside.
    view.setSidebarInset (320);
    EXPECT_EQ (impl.depthPicker, nullptr) << "a rebuild of the bar closes the picker";
    impl.showDepthPicker();
    ASSERT_NE (impl.depthPicker, nullptr);
    // The limit is viewportWidth rather than the view's own width, because the sidebar now covers
    // part of the view.
    EXPECT_LE (impl.depthPicker->getRight(), impl.viewportWidth - 8);
    EXPECT_GE (impl.depthPicker->getX(), 8);

    view.setTool (WorkspaceView::Tool::pan);
    EXPECT_EQ (impl.depthPicker, nullptr) << "a tool change closes it";
    // Opened again, since the tool change closed it and the resize needs an open picker to close.
    impl.showDepthPicker();
    view.setSize (500, 300);
    EXPECT_EQ (impl.depthPicker, nullptr) << "so does a resize, which could leave it outside";
}

// The bar in a real window, driven by the pointer and keys as the platform delivers them.
struct BarWindow
{
    explicit BarWindow (const std::vector<juce::String>& names, int width = 640, int height = 480)
        : chain (names)
        , view (chain.document)
        , window (view, width, height)
        , pointer (window)
    {
        // Changes that the document reports reach the view through this callback. It captures
        // this, so it must be cleared before the members go.
        chain.document.onChange = [this] { view.documentChanged(); };
    }

    ~BarWindow()
    {
        // The document is destroyed after the view, so a callback left in place could still call
        // into a dead view.
        chain.document.onChange = nullptr;
        // A context torn down while it is still starting leaks the driver's buffers.
        pumpUntil ([this] { return view.getRenderStatus().wasOk(); }, 30000);
    }

    WorkspaceView::Impl& impl() { return WorkspaceViewTestAccess::impl (view); }

    void clickChip (juce::Component& chip) { pointer.click (chip, chip.getLocalBounds().getCentre().toFloat()); }

    // The window as the screen shows it, in both appearances, kept as test output. `prepare` sets up what is
    // shown and says whether it still is after the capture (another window taking the focus closes a picker).
    void screenshot (const juce::String& name, const std::function<bool()>& prepare)
    {
        // A failed ASSERT returns from this function only; the test that called it carries on.
        ASSERT_TRUE (pumpUntil ([this] { return view.getRenderStatus().wasOk(); }, 30000));
        for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
        {
            Theme::setMode (mode);
            juce::Image image;
            // Five attempts for each appearance. One is used up when prepare() refuses or the
            // capture fails, and an image is kept only if prepare() returns true both before and
            // after it was taken.
            for (int attempt = 0; attempt < 5 && !image.isValid(); ++attempt)
            {
                if (!prepare())
                    continue;
                image = showing();
                if (!prepare())
                    image = {};
            }
            ASSERT_TRUE (image.isValid());
            const auto file = testing::outputFolder().getChildFile (
                name + (mode == Theme::ThemeMode::dark ? "-dark.png" : "-light.png"));
            // FileOutputStream writes on at the end of an existing file, so an image from an
            // earlier run has to go first.
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
        }
        // The mode is shared by the whole process, so the tests that follow should find it light
        // again.
        Theme::setMode (Theme::ThemeMode::light);
    }

    juce::Image showing()
    {
        // A frame drawn after now, and then the server showing it.
        const auto drawn = impl().renderer.getFramesDrawn();
        // The count is read before this request. Read afterwards, it might already include the new
        // frame, and the wait would then be for yet another one.
        impl().openGLContext.triggerRepaint();
        // The invalid image returned on a timeout makes screenshot() use its next attempt.
        if (!pumpUntil ([&] { return impl().renderer.getFramesDrawn() > drawn; }, 20000))
            return {};
        juce::Image image;
        pumpUntil (
            [&] {
                // After a change of appearance the screen may still show the old frame. The pixel
                // near the corner tells them apart by matching the background of the current
                // theme. A timeout here is not an error: the capture below is taken regardless.
                image = testing::captureWindow (view);
                return image.isValid() && testing::colourDistance (image.getPixelAt (3, 3), Theme::background()) <= 1;
            },
            10000);
        testing::pumpMessages (150);
        return testing::captureWindow (view);
    }

    // Also true at once when nothing is moving, so a test that needs a real transition asserts
    // transitionRunning() first.
    bool travelled()
    {
        return pumpUntil ([this] { return !impl().transitionRunning(); }, 5000);
    }

    // Each member is built from those above it, and destruction runs the other way: pointer,
    // window, view, then the document that the view refers to.
    Chain chain;
    WorkspaceView view;
    testing::TestWindow window;
    testing::Pointer pointer;
};

TEST (BreadcrumbBar, AChipClickTravelsAndSurvivesItsOwnRebuild)
{
    BarWindow w ({ "Studio", "Desk", "Drawer" });
    w.chain.enterDeepest();
    // The view was built while the root was open, and enterDeepest() does not tell it about the
    // move.
    w.view.documentReplaced();
    auto& impl = w.impl();
    ASSERT_EQ (impl.breadcrumbTokens.size(), 4u);

    // The current chip does nothing.
    auto* current = impl.breadcrumbTokens.back().get();
    w.clickChip (*current);
    EXPECT_EQ (w.chain.document.workspaceId, w.chain.ids[3]);
    EXPECT_FALSE (impl.transitionRunning());

    // The root chip from depth 3: up three levels in one transition, and the bar rebuilt from inside the
    // clicked chip's handler. The chip must outlive its own click (the sanitizer build checks).
    juce::Component::SafePointer<juce::Component> rootChip (impl.breadcrumbTokens.front().get());
    w.clickChip (*rootChip);
    EXPECT_EQ (w.chain.document.workspaceId, w.chain.ids[0]);
    ASSERT_TRUE (impl.transitionRunning());
    // One leg for each level crossed, so 3 - 0 = 3 from "Drawer" up to the root.
    EXPECT_EQ (impl.transition->legs.size(), 3u);
    EXPECT_EQ (impl.breadcrumbTokens.size(), 1u);
    EXPECT_NE (rootChip, nullptr) << "still alive right after its click";
    EXPECT_EQ (rootChip->getParentComponent(), nullptr) << "but off the bar";
    ASSERT_TRUE (w.travelled());
    // Waiting for the transition ran the message loop, which deleted the retired chip. SafePointer
    // turns null at that moment, where a raw pointer would dangle.
    EXPECT_EQ (rootChip, nullptr) << "deleted later";
}

TEST (BreadcrumbBar, SixLongLevelsTravelThroughThePickerWithTheKeys)
{
    std::vector<juce::String> names;
    for (const auto* name :
         { "The first room of a long house", "A second, rather longer corridor of the house",
           "The third landing, with a window", "A fourth study full of papers", "The fifth cupboard under the stairs" })
        names.push_back (name);
    BarWindow w (names, 560, 420);
    w.chain.enterDeepest();
    w.view.documentReplaced();
    auto& impl = w.impl();
    ASSERT_EQ (w.chain.document.getWorkspacePath().size(), 6u);
    ASSERT_NE (impl.collapsedToken, nullptr) << chipLabels (impl).joinIntoString (" | ");

    w.clickChip (*impl.collapsedToken);
    ASSERT_NE (impl.depthPicker, nullptr);
    EXPECT_TRUE (impl.depthPicker->hasKeyboardFocus (false));
    // The path has six levels counting the root, so the current one is row 5.
    EXPECT_EQ (impl.depthPicker->getHighlightedRow(), 5);

    // Down wraps from the current level to the root, Down again is the first room, Return goes there.
    EXPECT_TRUE (w.pointer.key (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (w.pointer.key (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (impl.depthPicker->getHighlightedRow(), 1);
    EXPECT_TRUE (w.pointer.key (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (impl.depthPicker, nullptr);
    EXPECT_TRUE (w.view.hasKeyboardFocus (false)) << "keys go back to the view";
    EXPECT_EQ (w.chain.document.workspaceId, w.chain.ids[1]);
    ASSERT_TRUE (impl.transitionRunning());
    // From depth 5 to depth 1, hence 5 - 1 = 4 legs.
    EXPECT_EQ (impl.transition->legs.size(), 4u) << "four levels up in one transition";
    ASSERT_TRUE (w.travelled());
    EXPECT_EQ (chipLabels (impl), juce::StringArray (juce::String ("Workspace"), names[0]));
    // Return closed the picker from inside its own key handler, so it could not be deleted there;
    // the messages pumped during the travel have removed it since.
    EXPECT_TRUE (impl.retiredPickers.empty());

    // And home from there with the root chip.
    w.clickChip (*impl.breadcrumbTokens.front());
    ASSERT_TRUE (w.travelled());
    EXPECT_EQ (w.chain.document.workspaceId, w.chain.ids[0]);
}

TEST (BreadcrumbBar, ScreenshotOfThePicker)
{
    std::vector<juce::String> names;
    for (const auto* name :
         { "The first room of a long house", "A second, rather longer corridor of the house",
           "The third landing, with a window", "A fourth study full of papers", "The fifth cupboard under the stairs" })
        names.push_back (name);
    BarWindow w (names, 560, 420);
    w.chain.enterDeepest();
    w.view.documentReplaced();
    auto& impl = w.impl();
    w.screenshot ("workspace-depth-picker", [&] {
        if (impl.depthPicker == nullptr)
        {
            // Opening highlights the current level, row 5. The first Down wraps to row 0 and the
            // second reaches row 1. An open picker is left as it is, because two more keys would
            // move the highlight on.
            impl.showDepthPicker();
            impl.depthPicker->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            impl.depthPicker->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        }
        return impl.depthPicker != nullptr && impl.depthPicker->getHighlightedRow() == 1;
    });
}

TEST (BreadcrumbBar, PickerClickAndEscape)
{
    BarWindow w ({ "Studio", "Desk", "Drawer", "Box", "Tin", "Needle" }, 420, 480);
    w.chain.enterDeepest();
    w.view.documentReplaced();
    auto& impl = w.impl();
    ASSERT_NE (impl.collapsedToken, nullptr);

    w.clickChip (*impl.collapsedToken);
    ASSERT_NE (impl.depthPicker, nullptr);
    EXPECT_TRUE (w.pointer.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (impl.depthPicker, nullptr);
    // Escape closes the picker without travelling.
    EXPECT_EQ (w.chain.document.workspaceId, w.chain.ids.back());

    w.clickChip (*impl.collapsedToken);
    ASSERT_NE (impl.depthPicker, nullptr);
    auto& picker = *impl.depthPicker;
    // The middle of row 2: 5 + 2 * 28 + 14 = 75, between its edges at 61 and 89.
    const juce::Point<float> row2 (60.0f, 5.0f + 28.0f * 2.0f + 14.0f);
    w.pointer.moveTo (picker, row2);
    EXPECT_EQ (picker.getHighlightedRow(), 2);
    // The click closes the picker, so the reference above is not used after this line.
    w.pointer.click (picker, row2);
    // Rows list the whole path, folded levels included, so row 2 is ids[2] even though the second
    // chip on the bar is "...".
    EXPECT_EQ (w.chain.document.workspaceId, w.chain.ids[2]);
    ASSERT_TRUE (w.travelled());

    // A press in the workspace closes an open picker.
    impl.showDepthPicker();
    ASSERT_NE (impl.depthPicker, nullptr);
    // Three levels are left, so the picker is 3 * 28 + 10 = 94 px high and hangs just below the
    // bar; y = 400 is well clear of both.
    w.pointer.click (w.view, { 200.0f, 400.0f });
    EXPECT_EQ (impl.depthPicker, nullptr);
    EXPECT_EQ (w.chain.document.workspaceId, w.chain.ids[2]);
}
} // namespace
} // namespace kestrovane
