#include "updater/UpdateBox.h"

#include "kit/Theme.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <optional>

using kestrovane::UpdateBox;
using kestrovane::testing::pumpMessages;
using kestrovane::testing::pumpUntil;

namespace
{
UpdateBox offerBox()
{
    UpdateBox box;
    box.title = "Kestrovane update available";
    box.message = "Kestrovane 0.2.0 is available. Install and restart? Your current application will be kept as a "
                  "recovery backup.";
    // The callback reports an index into this list, and the tests click by the same index: 0 is
    // Later, 1 Install, 2 Skip. Reordering it changes the expected answers.
    box.buttons = { "Later", "Install", "Skip" };
    box.dismissal = 0;
    return box;
}

// Searches only top-level desktop windows, so a box added as a child of the editor would not be
// found. Returns null while none is showing, which lets callers poll it.
juce::AlertWindow* shownBox()
{
    auto& desktop = juce::Desktop::getInstance();
    for (auto i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
            alert != nullptr && alert->isShowing())
            return alert;
    return nullptr;
}

// What the X server shows in that screen area: what a person would see, whatever JUCE believes.
juce::Image screenArea (juce::Rectangle<int> area)
{
    // A connection of its own, apart from JUCE's. The area must lie wholly on the screen, or
    // XGetImage fails; the largest one used here, the owner's bounds plus 20 on each side, needs
    // at least 1820 by 820 pixels. JUCE coordinates serve as X pixels, which holds at a display
    // scale of 1.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    auto* grabbed = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                               (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image;
    if (grabbed != nullptr)
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (auto y = 0; y < area.getHeight(); ++y)
            for (auto x = 0; x < area.getWidth(); ++x)
            {
                // Expects red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF00FF
                // gives 255, 0, 255, the owner's magenta.
                const auto pixel = XGetPixel (grabbed, x, y);
                image.setPixelAt (
                    x, y, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel));
            }
        XDestroyImage (grabbed);
    }
    XCloseDisplay (display);
    return image;
}

bool runTool (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    // Blocks this thread for up to 10 seconds, so the box handles the key or click only when
    // messages are pumped afterwards. True means the tool started, finished in time and returned
    // 0.
    return tool.start (command, 0) && tool.waitForProcessToFinish (10000) && tool.getExitCode() == 0;
}

// A window standing in for the editor's, filled with magenta, which the box is centred on. The look the
// editor sets as the default is given back at the end.
struct Owner
{
    struct Filled : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::magenta); }
    };

    Owner()
    {
        component.setOpaque (true);
        component.setBounds (1000, 200, 800, 600);
        component.addToDesktop (0);
        component.setVisible (true);
    }
    // Runs before the component is destroyed. In the offer test the owner is declared after the
    // two looks, so it goes first and the default no longer points at a look about to die.
    ~Owner() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    Filled component;
};

// Waits until the box is on the screen and the X server sends it the keys. Without a window manager
// nothing gives a newly mapped window the focus, and JUCE's own request fails while the window is not yet
// viewable, so it is asked again.
bool focused (juce::Component::SafePointer<juce::AlertWindow> alert)
{
    return pumpUntil ([&] {
        if (alert == nullptr || alert->getPeer() == nullptr)
            return false;
        if (alert->getPeer()->isFocused())
            return true;
        alert->toFront (true);
        return false;
    });
}

// Waits until the box is closed and deleted.
bool gone (juce::Component::SafePointer<juce::AlertWindow> alert)
{
    // Checks for other boxes too, so that the next shownBox call cannot pick up an old one.
    return pumpUntil ([&] { return alert == nullptr && shownBox() == nullptr; });
}
} // namespace

TEST (UpdateBox, TheOfferIsAVisibleDesktopWindowAndEscapeMeansLater)
{
    juce::LookAndFeel_V4 light (juce::LookAndFeel_V4::getLightColourScheme());
    juce::LookAndFeel_V4 dark (juce::LookAndFeel_V4::getDarkColourScheme());
    const auto mode = Theme::getMode();
    Owner owner;
    pumpMessages (200);

    for (const auto& [name, style] : { std::pair { "light", &light }, std::pair { "dark", &dark } })
    {
        SCOPED_TRACE (name);
        juce::LookAndFeel::setDefaultLookAndFeel (style);
        // The box takes its colours from the appearance, so the screenshot shows the one it is named for.
        Theme::setMode (juce::String (name) == "dark" ? Theme::ThemeMode::dark : Theme::ThemeMode::light);
        // Optional, because 0 is a real answer and has to differ from no answer yet.
        std::optional<int> answer;
        kestrovane::showUpdateBox (offerBox(), &owner.component, [&] (int choice) { answer = choice; });

        ASSERT_TRUE (pumpUntil ([] { return shownBox() != nullptr; }));
        juce::Component::SafePointer<juce::AlertWindow> alert (shownBox());
        EXPECT_TRUE (alert->isOnDesktop()) << "a window of its own, not a child of the editor's";
        EXPECT_EQ (alert->getParentComponent(), nullptr);
        EXPECT_TRUE (owner.component.getScreenBounds().contains (alert->getScreenBounds().getCentre()))
            << "centred on the editor";
        EXPECT_EQ (alert->getNumButtons(), 3);
        EXPECT_EQ (alert->getButton (0)->getButtonText(), "Later");
        EXPECT_EQ (alert->getButton (2)->getButtonText(), "Skip");
        pumpMessages (500);

        // On the screen itself: what the box paints, not what lies beneath it.
        const auto area = alert->getScreenBounds();
        const auto seen = screenArea (area);
        ASSERT_TRUE (seen.isValid());
        const auto painted = alert->createComponentSnapshot (alert->getLocalBounds());
        // Counts the pixels whose three channel differences add up to at most 12: differences of
        // 3, 4 and 5 still match, 5, 4 and 4 do not. More than 95 percent must match, so a box of
        // 400 by 200 needs over 76000 of its 80000 pixels.
        auto same = 0;
        for (auto y = 0; y < area.getHeight(); ++y)
            for (auto x = 0; x < area.getWidth(); ++x)
            {
                const auto a = seen.getPixelAt (x, y);
                const auto b = painted.getPixelAt (x, y);
                // Both come from the same software renderer; a few levels allow for the server's rounding.
                same += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
                                    std::abs (a.getBlue() - b.getBlue()) <=
                                12
                            ? 1
                            : 0;
            }
        EXPECT_GT (same, area.getWidth() * area.getHeight() * 95 / 100) << "the box is above the editor's window";
        // The strip covers y 780 to 799 from x 1000, so the pixel read is at 1010, 790 on the
        // screen, well below the centred box.
        EXPECT_EQ (screenArea (owner.component.getScreenBounds().removeFromBottom (20)).getPixelAt (10, 10),
                   juce::Colours::magenta)
            << "the editor's window is drawn";
        // The stream opens an existing file at its end, so without going back to 0 and truncating,
        // a second run would append its picture to the first.
        juce::FileOutputStream png (
            kestrovane::testing::outputFolder().getChildFile (juce::String ("update-offer-box-") + name + ".png"));
        png.setPosition (0);
        png.truncate();
        // The box over the editor stand-in's window, as a person sees both.
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (
            screenArea (owner.component.getScreenBounds().getUnion (area).expanded (20)), png));

        // A real Escape key, through the X server.
        ASSERT_TRUE (focused (alert));
        // The key goes to whichever window has the focus, hence the wait for it just before.
        ASSERT_TRUE (runTool ({ "xdotool", "key", "Escape" }));
        ASSERT_TRUE (pumpUntil ([&] { return answer.has_value(); }));
        EXPECT_EQ (*answer, 0) << "Escape is Later, never Skip";
        EXPECT_TRUE (gone (alert));
    }
    Theme::setMode (mode);
}

TEST (UpdateBox, EveryWayOfClosingGivesTheSafeChoiceAndButtonsTheirIndex)
{
    Owner owner;
    struct Case
    {
        const char* what;
        std::function<void (juce::AlertWindow&)> close;
        int expected;
    };
    // Makes a closing action for one button. A failed assertion in it leaves only the lambda; the
    // test goes on and then fails waiting for the answer.
    const auto click = [] (int index) {
        return [index] (juce::AlertWindow& alert) {
            const auto centre = alert.getButton (index)->getScreenBounds().getCentre();
            ASSERT_TRUE (
                runTool ({ "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" }));
        };
    };
    // Clicks report their own button. The other three ways choose nothing, so they must give the
    // dismissal index 0, and the callback has to run even when the box is deleted outright.
    const Case cases[] = {
        { "click Later", click (0), 0 },
        { "click Install", click (1), 1 },
        { "click Skip", click (2), 2 },
        { "the close button", [] (juce::AlertWindow& alert) { alert.getPeer()->handleUserClosingWindow(); }, 0 },
        { "hidden by the program",
          [] (juce::AlertWindow&) { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); }, 0 },
        { "deleted with the window", [] (juce::AlertWindow& alert) { delete &alert; }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::optional<int> answer;
        auto box = offerBox();
        kestrovane::showUpdateBox (box, &owner.component, [&] (int choice) { answer = choice; });
        ASSERT_TRUE (pumpUntil ([] { return shownBox() != nullptr; }));
        // Closing deletes the box, so a plain pointer would dangle; this one turns null, which is
        // what gone waits for.
        juce::Component::SafePointer<juce::AlertWindow> alert (shownBox());
        ASSERT_TRUE (focused (alert));
        pumpMessages (100);
        c.close (*alert);
        ASSERT_TRUE (pumpUntil ([&] { return answer.has_value(); }));
        EXPECT_EQ (*answer, c.expected);
        EXPECT_TRUE (gone (alert));
    }

    // A message box: its one button, Return and Escape all just close it.
    for (const auto* key : { "Return", "Escape" })
    {
        SCOPED_TRACE (key);
        // Sets neither buttons nor a dismissal, so the single OK button and the answer 0 checked
        // below come from the defaults.
        UpdateBox message;
        message.icon = juce::MessageBoxIconType::WarningIcon;
        message.title = "Kestrovane updates";
        message.message = "Could not connect securely to the update server.";
        std::optional<int> answer;
        kestrovane::showUpdateBox (message, &owner.component, [&] (int choice) { answer = choice; });
        ASSERT_TRUE (pumpUntil ([] { return shownBox() != nullptr; }));
        EXPECT_EQ (shownBox()->getNumButtons(), 1);
        EXPECT_EQ (shownBox()->getButton (0)->getButtonText(), "OK");
        pumpMessages (200);
        juce::Component::SafePointer<juce::AlertWindow> alert (shownBox());
        ASSERT_TRUE (focused (alert));
        ASSERT_TRUE (runTool ({ "xdotool", "key", key }));
        ASSERT_TRUE (pumpUntil ([&] { return answer.has_value(); }));
        EXPECT_EQ (*answer, 0);
        EXPECT_TRUE (gone (alert));
    }
}

// The warning and question icons whole inside the box: the pixels along its top and left edges are the
// box's own fill, and the icon shows below and right of them. Painted in both appearances.
TEST (UpdateBox, IconsAreDrawnWholeInsideTheBox)
{
    Owner owner;
    for (const auto dark : { false, true })
        for (const auto type : { juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::QuestionIcon })
        {
            const auto name = juce::String (type == juce::MessageBoxIconType::WarningIcon ? "warning" : "question") +
                              (dark ? "-dark" : "-light");
            SCOPED_TRACE (name);
            Theme::setMode (dark ? Theme::ThemeMode::dark : Theme::ThemeMode::light);
            UpdateBox box;
            box.icon = type;
            box.title = "Kestrovane";
            box.message = "The document could not be saved.";
            kestrovane::showUpdateBox (box, &owner.component, nullptr);
            ASSERT_TRUE (pumpUntil ([] { return shownBox() != nullptr; }));
            juce::Component::SafePointer<juce::AlertWindow> alert (shownBox());
            // Paints the box straight into an image at scale 1, so the coordinates below are the
            // box's own and the screen plays no part.
            const auto image = alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f);
            const auto fill = alert->findColour (juce::AlertWindow::backgroundColourId);
            const auto near = [] (juce::Colour a, juce::Colour b) {
                return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
                           std::abs (a.getBlue() - b.getBlue()) <=
                       6;
            };
            // Samples 94 points each along row 4 and column 4, from 6 to 99; one that differs from
            // the fill fails the test. The icon is sought in the 60 by 60 square from 10, 20,
            // where more than 400 of the 3600 pixels must differ.
            int edgeInk = 0, iconInk = 0;
            for (int i = 6; i < 100; ++i)
            {
                edgeInk += near (image.getPixelAt (i, 4), fill) ? 0 : 1;
                edgeInk += near (image.getPixelAt (4, i), fill) ? 0 : 1;
            }
            for (int y = 20; y < 80; ++y)
                for (int x = 10; x < 70; ++x)
                    iconInk += near (image.getPixelAt (x, y), fill) ? 0 : 1;
            EXPECT_EQ (edgeInk, 0) << "the icon runs into the box's edge";
            EXPECT_GT (iconInk, 400) << "no icon";
            juce::FileOutputStream out (
                kestrovane::testing::outputFolder().getChildFile ("update-box-icon-" + name + ".png"));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
            // No callback was given, so the box is closed from here, and the wait for its deletion
            // keeps it out of the next round.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            ASSERT_TRUE (gone (alert));
        }
    Theme::setMode (Theme::ThemeMode::light);
}
