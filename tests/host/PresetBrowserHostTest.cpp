// The preset browser of the built plug-ins, used as a user uses it: clicks and keys go to the
// plug-in's own window on the test display, and the test looks at what a host and the user
// see afterwards, the parameter values the host reads and the preset files on disk.

#include "ClapTestHost.h"

#include "core/PresetFile.h"
#include "core/PresetLibrary.h"
#include "core/Processor.h"
#include "core/SettingsStore.h"
#include "editor/PopupTestSupport.h"
#include "support/HostedVst3.h"
#include "support/PrivateHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <memory>

#include "HostedEditor.h"
#include "WindowInput.h"

#if ! JUCE_WINDOWS
 #include <unistd.h>

 #include <X11/Xatom.h>
 #include <X11/Xutil.h>
 #include <X11/keysym.h>
#endif

using namespace tarvo::test;

namespace
{
#if JUCE_WINDOWS
constexpr UINT downKey = VK_DOWN, returnKey = VK_RETURN;

/** The top-level windows of this process whose title is `title`. */
std::vector<HWND> ownWindowsTitled (const HostWindow&, const juce::String& title)
{
    struct Search
    {
        juce::String title;
        std::vector<HWND> found;
    } search { title, {} };

    EnumWindows ([] (HWND window, LPARAM context) -> BOOL
    {
        auto& s = *reinterpret_cast<Search*> (context);
        DWORD process = 0;
        GetWindowThreadProcessId (window, &process);
        wchar_t text[256] = {};
        if (process == GetCurrentProcessId() && GetWindowTextW (window, text, 256) > 0 && s.title == juce::String (text))
            s.found.push_back (window);
        return TRUE;
    }, reinterpret_cast<LPARAM> (&search));
    return search.found;
}

/** True once the system has handed `window` the keys, which JUCE gives the field inside it. */
bool hasKeys (const HostWindow&, HWND window)
{
    return GetFocus() == window;
}
#else
constexpr KeySym downKey = XK_Down, returnKey = XK_Return;

/** Runs `look` with the errors of windows that go while it looks dropped: other tests' windows
    on the display may go at any time. */
template <typename Look>
void lookAtWindows (Display* display, Look&& look)
{
    XSync (display, False);
    const auto previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    look();
    XSync (display, False);
    XSetErrorHandler (previousHandler);
}

/** The windows of this process on the display whose title is `title`. */
std::vector<Window> ownWindowsTitled (const HostWindow& connection, const juce::String& title)
{
    auto* display = connection.display;
    std::vector<Window> found;
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);

    std::function<void (Window, int)> visit = [&] (Window parent, int depth)
    {
        Window root = 0, grandParent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        if (depth > 4 || XQueryTree (display, parent, &root, &grandParent, &list, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
        {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            const auto hasPid = XGetWindowProperty (display, list[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                                    &items, &after, &data) == Success && data != nullptr && items == 1;
            const auto ours = hasPid && (pid_t) *reinterpret_cast<unsigned long*> (data) == getpid();
            if (data != nullptr)
                XFree (data);

            XTextProperty name {};
            if (ours && XGetWMName (display, list[i], &name) != 0 && name.value != nullptr)
            {
                if (title == juce::String::fromUTF8 ((const char*) name.value, (int) name.nitems))
                    found.push_back (list[i]);
                XFree (name.value);
            }

            visit (list[i], depth + 1);
        }

        if (list != nullptr)
            XFree (list);
    };

    lookAtWindows (display, [&] { visit (DefaultRootWindow (display), 1); });
    return found;
}

/** True once the window manager has handed `window` (or a window inside it) the keys, which JUCE
    gives the field inside it. */
bool hasKeys (const HostWindow& connection, Window window)
{
    auto* display = connection.display;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);

    lookAtWindows (display, [&]
    {
        for (int depth = 0; depth < 8 && focus != window && focus != None && focus != PointerRoot; ++depth)
        {
            Window root = 0, parent = 0;
            Window* list = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, focus, &root, &parent, &list, &count) == 0)
                break;
            if (list != nullptr)
                XFree (list);
            focus = parent == root ? None : parent;
        }
    });
    return focus == window;
}
#endif

//==============================================================================
/** A private home with three user presets of "Mix Bus", no update check and no window scale. */
struct HomeWithPresets : PrivateHome
{
    HomeWithPresets()
    {
        juce::PropertiesFile settings (olvo::settings::defaultSettingsFile(), olvo::settings::settingsOptions());
        settings.setValue ("checkForUpdates", false);
        settings.saveIfNeeded();

        PresetLibrary library;
        for (const auto& [name, values] : presets)
        {
            PresetLibrary::Entry entry;
            entry.name = name;
            entry.category = "Mix Bus";
            entry.factory = false;
            for (const auto& [id, value] : values)
                entry.values.set (id, value);
            juce::String error;
            EXPECT_TRUE (library.saveUserPreset (entry, error)) << error;
        }
    }

    /** The row of a user preset under "User": the library's order, which is the order in which
        the preset folder lists the files. */
    static int userRow (const juce::String& name)
    {
        PresetLibrary library;
        int row = 0;
        for (const auto& entry : library.items)
            if (! entry.factory && entry.name != name)
                ++row;
            else if (! entry.factory)
                return row;
        ADD_FAILURE() << "no user preset " << name;
        return 0;
    }

    juce::File presetFile (const juce::String& name) const
    {
        return tarvo::PresetFile::fileIn (PresetLibrary::userPresetFolder().getChildFile ("Mix Bus"), name);
    }

    juce::File trashed (const juce::String& name) const
    {
        return root.getChildFile (".local/share/Trash/files").getChildFile (presetFile (name).getFileName());
    }

    using Values = std::vector<std::pair<juce::String, double>>;
    const std::vector<std::pair<juce::String, Values>> presets {
        { "Amber Glue", { { "threshold", -21.0 }, { "ratio", 3 }, { "attack", 2 }, { "release", 4 }, { "mix", 80.0 },
                          { "makeup", 3.5 }, { "drive", 2.0 }, { "character", 2 }, { "sc_hpf", 1 }, { "sc_freq", 4 },
                          { "auto_gain", 1 } } },
        { "Brass Tight", { { "threshold", -9.0 }, { "ratio", 4 } } },
        { "Cobalt Soft", { { "threshold", -30.0 }, { "ratio", 0 } } },
    };
};

// Where things are in the window at 100 %. The browser (1526 x 528) is drawn on the glass
// overlay zoomed by 332 / 528, its top left at (64, 22) of the overlay.
const juce::Point<float> presetLabel { 280.0f, 19.0f };

juce::Point<float> inBrowser (float x, float y)
{
    constexpr float zoom = 332.0f / 528.0f;
    return { (64.0f + x) * zoom, (22.0f + y) * zoom };
}

const auto userFilter = inBrowser (133.0f, 108.0f + 31.0f * 10.0f + 14.0f); // the last of 11 filters

juce::Point<float> listRow (int r)
{
    return inBrowser (310.0f, 140.0f + 40.0f * (float) r + 19.0f);
}

enum class Format { vst3, clap };

class PresetBrowserInHost : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (PresetBrowserInHost, LoadsRenamesAndDeletesUserPresetsByMouseAndKeys)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    HomeWithPresets home;
    std::unique_ptr<HostedEditor> hosted;
    if (GetParam() == Format::vst3)
        hosted = std::make_unique<HostedVst3Editor>();
    else
        hosted = std::make_unique<HostedClapEditor>();

    const auto window = hosted->window();
    ASSERT_NE (window, WindowId {}) << "the editor did not show";
    const WindowInput input (hosted->x);
    hosted->settle (500);

    // Open the browser from the preset label, show the user presets, click the first one.
    const auto openUserList = [&]
    {
        input.click (window, presetLabel);
        hosted->settle();
        input.click (window, userFilter);
        hosted->settle();
    };

    openUserList();
    input.click (window, listRow (home.userRow ("Amber Glue")));
    const auto& amber = home.presets[0].second;
    EXPECT_TRUE (hosted->loopUntil ([&] { return std::abs (hosted->hostValue ("threshold") - -21.0) < 1e-3; }));
    for (const auto& [id, value] : amber)
        EXPECT_NEAR (hosted->hostValue (id), value, 1e-3) << id;
    hosted->settle();

    // A right-click on a row opens its menu; the arrows reach the entry, Return chooses it and
    // its dialog opens.
    const auto chooseFromRowMenu = [&] (const juce::String& preset, int entry, const juce::String& dialogTitle)
    {
        const auto& display = hosted->x;
        input.click (window, listRow (home.userRow (preset)), 3);
        EXPECT_TRUE (hosted->loopUntil ([&] { return ! ownWindowsTitled (display, "menu").empty(); }));
        for (int i = 0; i < entry; ++i)
            input.key (window, downKey);
        input.key (window, returnKey);
        EXPECT_TRUE (hosted->loopUntil ([&] { return ! ownWindowsTitled (display, dialogTitle).empty(); }));
        const auto dialogs = ownWindowsTitled (display, dialogTitle);
        if (dialogs.empty())
            return WindowId {};
        // Keys that come before the dialog has them go to the editor.
        EXPECT_TRUE (hosted->loopUntil ([&] { return hasKeys (display, dialogs.front()); }, waitLimitMs))
            << dialogTitle << " never got the keys";
        return dialogs.front();
    };

    // The entries below the name: Load, Add to favourites, Rename..., Delete..., Show in folder.
    openUserList();
    const auto renameDialog = chooseFromRowMenu ("Brass Tight", 3, "Rename preset");
    ASSERT_NE (renameDialog, WindowId {});
    input.type (renameDialog, "Brass Tighter");
    input.key (renameDialog, returnKey);
    EXPECT_TRUE (hosted->loopUntil ([&] { return home.presetFile ("Brass Tighter").existsAsFile(); }));
    EXPECT_FALSE (home.presetFile ("Brass Tight").exists());

    const auto deleteDialog = chooseFromRowMenu ("Cobalt Soft", 4, "Delete preset");
    ASSERT_NE (deleteDialog, WindowId {});
    input.key (deleteDialog, returnKey);
   #if JUCE_WINDOWS
    // The Recycle Bin is Wine's or the shell's, not below the private home.
    EXPECT_TRUE (hosted->loopUntil ([&] { return ! home.presetFile ("Cobalt Soft").exists(); }));
   #else
    EXPECT_TRUE (hosted->loopUntil ([&] { return home.trashed ("Cobalt Soft").existsAsFile(); }));
    EXPECT_FALSE (home.presetFile ("Cobalt Soft").exists());
   #endif
    EXPECT_TRUE (home.presetFile ("Amber Glue").existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (Formats, PresetBrowserInHost, ::testing::Values (Format::vst3, Format::clap),
                          [] (const auto& test) { return test.param == Format::vst3 ? "Vst3" : "Clap"; });
