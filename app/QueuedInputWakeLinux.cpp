// JUCE's declarations of its X11 layer come with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/QueuedInputWake.h"

namespace kestrovane
{
class QueuedInputWake::Impl : private juce::Timer
{
public:
    explicit Impl (juce::Component& w)
        : window (w)
    {}
    ~Impl() override { stopTimer(); }

    void frameDrawn()
    {
        // The frame is still being presented when this is heard of: its swap can read the connection later.
        ticksLeft = ticksAfterFrame;
        if (!isTimerRunning())
            startTimer (10);
    }

    bool watching() const { return isTimerRunning(); }

private:
    static constexpr int ticksAfterFrame = 10;

    void timerCallback() override
    {
        if (--ticksLeft <= 0)
            stopTimer();
        wakeIfWaiting();
    }

    void wakeIfWaiting()
    {
        auto* peer = window.getPeer();
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
            return;
        auto* display = system->getDisplay();
        auto& x = *juce::X11Symbols::getInstance();

        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Reading moves events another user of the connection left in its queue into the one JUCE takes from.
        if (x.xEventsQueued (display, QueuedAfterReading) == 0)
            return;
        if (wakeAtom == 0)
            wakeAtom = x.xInternAtom (display, "_KESTROVANE_WAKE", False);

        // A client message of a type JUCE does not know, to our own window: it arrives as new data and is ignored.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (::Window) peer->getNativeHandle();
        event.xclient.message_type = wakeAtom;
        event.xclient.format = 32;
        x.xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
        x.xFlush (display);
    }

    juce::Component& window;
    Atom wakeAtom = 0;
    int ticksLeft = 0;
};

QueuedInputWake::QueuedInputWake (juce::Component& window)
    : impl (std::make_unique<Impl> (window))
{}

QueuedInputWake::~QueuedInputWake() = default;

void QueuedInputWake::frameDrawn()
{
    impl->frameDrawn();
}

bool QueuedInputWake::isWatching() const
{
    return impl->watching();
}
} // namespace kestrovane
