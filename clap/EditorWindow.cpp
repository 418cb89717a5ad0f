#include "clap/EditorWindow.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <mutex>
 #include <set>
 #include <utility>

 #include <X11/Xlib.h>
#endif

namespace tarvo::clap
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
/** Drops the X errors of JUCE's own X connection while an editor lives. A host may destroy the
    window it gave an editor, and with it the editor's window inside, before it closes the
    editor: JUCE then still draws into, and at last destroys, a window that is gone, and each of
    those requests fails. Xlib's default handler ends the process at the first error, and JUCE
    installs no handler inside a plug-in, as it does in an application of its own (where it
    drops every error). Errors of the host's connections go on to the handler that was there
    before. */
class OwnConnectionErrors
{
public:
    static OwnConnectionErrors& get()
    {
        static OwnConnectionErrors instance;
        return instance;
    }

    /** Main thread. */
    void retain()
    {
        if (users++ > 0 || setHandler == nullptr)
            return;

        const auto before = setHandler (handle);
        const std::lock_guard<std::mutex> lock (mutex);
        previous = before;
    }

    /** Main thread, once the editor's window has been destroyed (JUCE waits for the server when
        it destroys a window, so its errors have been handled by then). */
    void release()
    {
        if (--users > 0 || setHandler == nullptr)
            return;

        Handler before = nullptr;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            before = std::exchange (previous, nullptr);
            connections.clear();
        }

        // A handler installed after this one stays where it is.
        if (const auto current = setHandler (before); current != handle)
            setHandler (current);
    }

    /** Takes note of JUCE's connection once an editor window exists: it is one of the
        descriptors JUCE's loop watches. Main thread. */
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
    std::mutex mutex;
    Handler previous = nullptr;
    std::set<int> connections;
};
} // namespace
#endif

/** The top-level component given to the host's window: the editor is its only child, so the
    editor's own scale (a transform) shows as the holder's size. */
class EditorWindow::Holder : public juce::Component
{
public:
    Holder (juce::AudioProcessor& processorToUse, std::function<void (uint32_t, uint32_t)> onResizedFn)
        : processor (processorToUse), onResized (std::move (onResizedFn))
    {
        setOpaque (true);
        editor.reset (processor.createEditorIfNeeded());
        if (editor == nullptr)
            return;

        addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
        fitToEditor();
    }

    ~Holder() override
    {
        if (editor != nullptr)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    bool hasEditor() const noexcept { return editor != nullptr; }

    void setHostScale (double scale)
    {
        hostScale = scale;
        applyHostScale();
    }

    /** The editor takes the host's scale as JUCE's VST3 wrapper gives it a host's content scale:
        as its scale factor. The peer's own platform scale is taken out, so that the host's
        figure is the whole of it. */
    void applyHostScale()
    {
        if (editor == nullptr || hostScale <= 0.0)
            return;
        const auto platform = physicalScale();
        editor->setScaleFactor ((float) (hostScale / (platform > 0.0 ? platform : 1.0)));
    }

    void physicalSize (uint32_t& width, uint32_t& height) const
    {
        const auto scale = physicalScale();
        width = (uint32_t) juce::jmax (1, juce::roundToInt (getWidth() * scale));
        height = (uint32_t) juce::jmax (1, juce::roundToInt (getHeight() * scale));
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }

    void childBoundsChanged (juce::Component*) override
    {
        // Before it is embedded the host asks for the size itself.
        if (! fitToEditor() || ! isOnDesktop() || onResized == nullptr)
            return;

        uint32_t width = 0, height = 0;
        physicalSize (width, height);
        onResized (width, height);
    }

private:
    /** Physical pixels per component pixel: the platform's display scale. */
    double physicalScale() const
    {
        if (auto* peer = getPeer())
            return peer->getPlatformScaleFactor() * juce::Desktop::getInstance().getGlobalScaleFactor();
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->scale;
        return 1.0;
    }

    /** Sizes the holder to the editor's transformed bounds; true when that changed the size. */
    bool fitToEditor()
    {
        const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
        if (area.getWidth() == getWidth() && area.getHeight() == getHeight())
            return false;
        setSize (area.getWidth(), area.getHeight());
        return true;
    }

    juce::AudioProcessor& processor;
    std::function<void (uint32_t, uint32_t)> onResized;
    double hostScale = 0.0; // none given
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

EditorWindow::EditorWindow (juce::AudioProcessor& processor, std::function<void (uint32_t, uint32_t)> onResized)
    : holder (std::make_unique<Holder> (processor, std::move (onResized)))
{
   #if JUCE_LINUX || JUCE_BSD
    OwnConnectionErrors::get().retain();
   #endif
}

EditorWindow::~EditorWindow()
{
    if (holder->isOnDesktop())
        holder->removeFromDesktop();

    holder.reset();
   #if JUCE_LINUX || JUCE_BSD
    OwnConnectionErrors::get().release();
   #endif
}

bool EditorWindow::isValid() const noexcept
{
    return holder->hasEditor();
}

void EditorWindow::getSize (uint32_t& width, uint32_t& height) const
{
    holder->physicalSize (width, height);
}

bool EditorWindow::attachTo (void* nativeParent)
{
    if (nativeParent == nullptr || ! isValid())
        return false;

    holder->addToDesktop (0, nativeParent);
    if (holder->getPeer() == nullptr)
        return false;

   #if JUCE_LINUX || JUCE_BSD
    OwnConnectionErrors::get().noteConnection();
   #endif

    // The peer may have a platform scale of its own, which the host's scale stands in for.
    holder->applyHostScale();
    return true;
}

void EditorWindow::setHostScale (double scale)
{
    holder->setHostScale (scale);
}

void EditorWindow::leaveHostWindow()
{
    holder->setVisible (false);
    if (holder->isOnDesktop())
        holder->removeFromDesktop();
}

bool EditorWindow::setVisible (bool shouldBeVisible)
{
    if (! holder->isOnDesktop())
        return false;

    holder->setVisible (shouldBeVisible);
    return true;
}
} // namespace tarvo::clap
