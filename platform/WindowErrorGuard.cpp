#include "platform/WindowErrorGuard.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/juce_events.h>
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <mutex>
 #include <set>
 #include <utility>

 #include <X11/Xlib.h>
#endif

namespace olvo::platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
class OwnConnectionErrors
{
public:
    static OwnConnectionErrors& get()
    {
        static OwnConnectionErrors instance;
        return instance;
    }

    ~OwnConnectionErrors()
    {
        uninstall();
    }

    void retain()
    {
        ++users;
        install();
        noteConnection();
    }

    void release()
    {
        if (--users > 0)
            return;

        // The editor's windows go after it, each with a round trip to the server, so their
        // errors have been handled once the loop turns.
        const auto posted = juce::MessageManager::callAsync ([]
        {
            if (auto& self = get(); self.users == 0)
                self.uninstall();
        });

        if (! posted)
            uninstall();
    }

    /** JUCE's connection is one of the descriptors its loop watches. */
    void noteConnection()
    {
        const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        const std::lock_guard<std::mutex> lock (mutex);
        connections.insert (fds.begin(), fds.end());
    }

private:
    using Handler = int (*) (Display*, XErrorEvent*);
    using SetHandler = Handler (*) (Handler);

    // Xlib as JUCE loads it: the module does not link it.
    OwnConnectionErrors() : library ("libX11.so.6")
    {
        setHandler = reinterpret_cast<SetHandler> (library.getFunction ("XSetErrorHandler"));
    }

    void install()
    {
        if (installed || setHandler == nullptr)
            return;

        const auto before = setHandler (handle);
        const std::lock_guard<std::mutex> lock (mutex);
        previous = before;
        installed = true;
    }

    void uninstall()
    {
        if (! installed)
            return;

        Handler before = nullptr;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            before = std::exchange (previous, nullptr);
            connections.clear();
            installed = false;
        }

        // A handler installed after this one stays where it is.
        if (const auto current = setHandler (before); current != handle)
            setHandler (current);
    }

    // Any thread that reads an X connection.
    static int handle (Display* display, XErrorEvent* error)
    {
        auto& self = get();
        Handler next = nullptr;
        {
            const std::lock_guard<std::mutex> lock (self.mutex);
            if (self.connections.count (ConnectionNumber (display)) != 0)
                return 0;
            next = self.previous;
        }
        return next != nullptr ? next (display, error) : 0;
    }

    juce::DynamicLibrary library;
    SetHandler setHandler = nullptr;
    int users = 0;
    bool installed = false;
    std::mutex mutex;
    Handler previous = nullptr;
    std::set<int> connections;
};
} // namespace

WindowErrorGuard::WindowErrorGuard()   { OwnConnectionErrors::get().retain(); }
WindowErrorGuard::~WindowErrorGuard()  { OwnConnectionErrors::get().release(); }
void WindowErrorGuard::noteConnection() { OwnConnectionErrors::get().noteConnection(); }
#else
WindowErrorGuard::WindowErrorGuard() = default;
WindowErrorGuard::~WindowErrorGuard() = default;
void WindowErrorGuard::noteConnection() {}
#endif
} // namespace olvo::platform
