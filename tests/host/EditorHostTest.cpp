// The real editor as hosts open it: the VST3 through JUCE's VST3 hosting and the CLAP through
// the test host, each embedded in a window of the test display at its own size, opened and
// closed again and again while audio and host automation run, and unloaded right after it closes.

#include "ClapTestHost.h"

#include "core/ParameterLayout.h"
#include "core/SettingsStore.h"
#include "support/HostedVst3.h"
#include "support/PrivateHome.h"
#include "support/QuietHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "ProcessLook.h"
#include "Vst3Frame.h"

using namespace tarvo::test;

namespace
{
constexpr int openings = 50;
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** Calls render with the block number over and over on its own thread, about as often as a
    host's audio thread would, until it is destroyed. */
class AudioThread
{
public:
    explicit AudioThread (std::function<void (int)> renderBlock)
        : render (std::move (renderBlock)),
          thread ([this]
          {
              for (int block = 0; ! stop; ++block)
              {
                  render (block);
                  ++blocks;
                  std::this_thread::sleep_for (std::chrono::milliseconds (2));
              }
          })
    {
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    int blocksDone() const { return blocks; }

private:
    std::function<void (int)> render;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

/** Host automation: for step n, a normalised value for each automated parameter (every one but
    bypass and oversampling, by host index), all different and moving from step to step. */
float automationValue (int parameterIndex, int step)
{
    const auto v = 0.37 * parameterIndex + 0.13 * step;
    return (float) (v - std::floor (v));
}

constexpr int automatedParameters = tarvo::numParameters - 2;

#if ! JUCE_WINDOWS
/** Threads that run now and did not run before, by name; empty when there are none. */
std::string newThreads (const std::map<std::string, std::string>& before)
{
    std::string names;
    for (const auto& [id, name] : threads())
        if (before.count (id) == 0)
            names += "'" + (name.empty() ? id : name) + "' ";
    return names;
}
#endif

/** No thread that started after `before` runs on. Under Wine one thread that starts with the
    first embedded window stays once the module is gone; threads have no names there to tell the
    system's from ours, so the wait after the unload is the check. */
void expectNoThreadLeftBehind (const std::map<std::string, std::string>& before)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (before);
   #else
    EXPECT_EQ (newThreads (before), "");
   #endif
}

/** True once the skin's warm-up thread shows: on a busy machine it may not have started, or not
    yet taken its name, when the window is up. Where threads have no names (Windows), any thread
    that did not run before the window opened stands for it. */
bool warmUpThreadRuns (const std::map<std::string, std::string>& before)
{
    for (const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitLimitMs;
         juce::Time::getMillisecondCounter() < deadline;)
    {
        for (const auto& [id, name] : threads())
           #if JUCE_WINDOWS
            if (before.count (id) == 0)
           #else
            if (name == "TARVO warm-up")
           #endif
                return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    juce::ignoreUnused (before);
    return false;
}

bool isMapped (const char* path)
{
    return isLoaded (juce::File (path));
}

/** The hosted VST3's parameter with this host index. */
juce::AudioProcessorParameter& hosted (juce::AudioPluginInstance& plugin, int index)
{
    return *plugin.getParameters()[index];
}

//==============================================================================
/** The CLAP module loaded by the test itself, so that it can unload it as a host does. */
class OwnClapModule
{
public:
    OwnClapModule()
    {
        if (library.open (builtClapPath()))
            entry = static_cast<const clap_plugin_entry_t*> (library.getFunction ("clap_entry"));
        if (entry != nullptr && ! entry->init (builtClapPath().toRawUTF8()))
            entry = nullptr;
    }

    ~OwnClapModule() { unload(); }

    const clap_plugin_t* create (const clap_host_t* host) const
    {
        if (entry == nullptr)
            return nullptr;
        auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        const auto* descriptor = factory != nullptr ? factory->get_plugin_descriptor (factory, 0) : nullptr;
        return descriptor != nullptr ? factory->create_plugin (factory, host, descriptor->id) : nullptr;
    }

    /** clap_entry's deinit, then the module is closed. */
    void unload()
    {
        if (entry != nullptr)
            entry->deinit();
        library.close();
        entry = nullptr;
    }

private:
    juce::DynamicLibrary library;
    const clap_plugin_entry_t* entry = nullptr;
};

/** Host automation as CLAP value events at two places in each block, in plain values. */
class ClapAutomation
{
public:
    explicit ClapAutomation (const ClapTestHost& host)
    {
        for (int i = 0; i < automatedParameters; ++i)
        {
            clap_param_info_t info {};
            host.params()->get_info (host.plugin, (uint32_t) i, &info);
            ranges.push_back (info);
        }

        for (int step = 0; step < 16; ++step)
        {
            std::vector<Change> block;
            for (int n = 0; n < 2; ++n)
            {
                const auto index = (2 * step + n) % automatedParameters;
                block.push_back ({ 10 + 120 * n, tarvo::parameterIds()[(size_t) index], plain (index, step) });
            }
            steps.push_back (block);
        }
    }

    const std::vector<Change>& forBlock (int block) const { return steps[(size_t) block % steps.size()]; }

private:
    double plain (int index, int step) const
    {
        const auto& info = ranges[(size_t) index];
        const auto value = info.min_value + automationValue (index, step) * (info.max_value - info.min_value);
        return (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? std::round (value) : value;
    }

    std::vector<clap_param_info_t> ranges;
    std::vector<std::vector<Change>> steps;
};

bool clapEditorShows (const HostWindow& parent)
{
    const auto children = parent.children();
    return children.size() == 1 && children[0].viewable && children[0].width == (int) editorWidth
           && children[0].height == (int) editorHeight;
}
} // namespace

//==============================================================================
// In the opening and closing tests a second instance keeps its window open throughout, as in a
// session with two buses: the skin stays decoded, so each opening costs what it costs once the
// plug-in has shown a window. Closing the last window while the skin is still decoding is the
// case of the unload tests below.

TEST (EditorHost, Vst3EditorOpensAndClosesWhileAudioAndAutomationRun)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    QuietHome home;
    auto plugin = loadBuiltVst3 (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->setPlayConfigDetails (2, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);

    auto keeper = loadBuiltVst3 (rate, blockSize);
    ASSERT_NE (keeper, nullptr);
    Vst3Frame keeperFrame;
    std::unique_ptr<juce::AudioProcessorEditor> keeperEditor (keeper->createEditorIfNeeded());
    ASSERT_NE (keeperEditor, nullptr);
    ASSERT_TRUE (keeperFrame.embed (*keeperEditor));

    const auto signal = noise (2, blockSize, 0.7f, 5);
    Vst3Frame frame;
    {
        AudioThread audio ([&] (int)
        {
            juce::AudioBuffer<float> buffer (signal);
            juce::MidiBuffer midi;
            plugin->processBlock (buffer, midi);
        });

        for (int i = 0; i < openings; ++i)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr) << i;
            EXPECT_EQ (editor->getWidth(), (int) editorWidth) << i;
            EXPECT_EQ (editor->getHeight(), (int) editorHeight) << i;
            EXPECT_TRUE (frame.embed (*editor)) << "opening " << i;

            for (int p = 0; p < automatedParameters; ++p)
                hosted (*plugin, p).setValueNotifyingHost (automationValue (p, i));
            // Audio renders while each window is open, however busy the machine keeps its thread.
            const auto blocks = audio.blocksDone();
            EXPECT_TRUE (pumpUntil ([&] { return audio.blocksDone() > blocks; })) << "opening " << i;

            editor.reset();
            EXPECT_TRUE (pumpUntil ([&] { return frame.isEmpty(); })) << "closing " << i;
        }
    }
    plugin->releaseResources();
}

TEST (EditorHost, ClapEditorOpensAndClosesWhileAudioAndAutomationRun)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    QuietHome home;
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    auto* gui = host.gui();
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (host.activate (rate, blockSize));

    HostWindow keeperParent (editorWidth, editorHeight); // outlives the editor inside it
    ClapTestHost keeper;
    ASSERT_TRUE (keeper.createPlugin());
    ASSERT_TRUE (keeper.gui()->create (keeper.plugin, hostWindowApi, false));
    ASSERT_TRUE (embedClapEditor (keeper, keeperParent));

    const ClapAutomation automation (host);
    const auto signal = noise (2, blockSize, 0.7f, 5);
    HostWindow parent (editorWidth, editorHeight);
    {
        AudioThread audio ([&] (int block) { host.run (signal, blockSize, automation.forBlock (block)); });

        for (int i = 0; i < openings; ++i)
        {
            ASSERT_TRUE (gui->create (host.plugin, hostWindowApi, false)) << i;
            uint32_t width = 0, height = 0;
            ASSERT_TRUE (gui->get_size (host.plugin, &width, &height));
            EXPECT_EQ (width, editorWidth);
            EXPECT_EQ (height, editorHeight);
            ASSERT_TRUE (embedClapEditor (host, parent));
            EXPECT_TRUE (host.runLoopUntil ([&] { return clapEditorShows (parent); })) << "opening " << i;
            const auto blocks = audio.blocksDone();
            EXPECT_TRUE (host.runLoopUntil ([&] { return audio.blocksDone() > blocks; })) << "opening " << i;

            gui->destroy (host.plugin);
            EXPECT_TRUE (host.runLoopUntil ([&] { return parent.children().empty(); })) << "closing " << i;
        }
    }
    host.destroyPlugin();
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.fds.empty());
}

// A window closed at once leaves the skin's warm-up thread in the middle of its pictures; the
// module that holds its code is unloaded right after. Nothing of the plug-in may run on.
TEST (EditorHost, Vst3ModuleUnloadsRightAfterTheEditorCloses)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    QuietHome home;
    const auto threadsBefore = threads();
    {
        auto plugin = loadBuiltVst3 (rate, blockSize);
        ASSERT_NE (plugin, nullptr);
        Vst3Frame frame;
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        frame.put (*editor);
        EXPECT_TRUE (warmUpThreadRuns (threadsBefore));
    }
    ASSERT_TRUE (isMapped (TARVO_VST3_PATH));

    // JUCE's VST3 hosting keeps every module it opened until the framework shuts down; emptying
    // its caches now runs the module's exit function and closes it, as a host that unloads does.
    juce::DeletedAtShutdown::deleteAll();

    EXPECT_FALSE (isMapped (TARVO_VST3_PATH)) << "the module is still loaded";
    expectNoThreadLeftBehind (threadsBefore);
    // Any plug-in code still running would now fault in the unmapped module.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
}

TEST (EditorHost, ClapModuleUnloadsRightAfterTheEditorCloses)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";
    if (isMapped (TARVO_CLAP_PATH))
        GTEST_SKIP() << "another test of this process holds the module; run this one alone";

    QuietHome home;
    const auto threadsBefore = threads();
    OwnClapModule module;
    {
        HostWindow parent (editorWidth, editorHeight);
        ClapTestHost host;
        ASSERT_TRUE (host.adoptPlugin (module.create (host.host())));
        ASSERT_TRUE (host.gui()->create (host.plugin, hostWindowApi, false));
        ASSERT_TRUE (embedClapEditor (host, parent));
        EXPECT_TRUE (warmUpThreadRuns (threadsBefore));
        host.gui()->destroy (host.plugin);
        host.destroyPlugin();
    }
    module.unload();

    EXPECT_FALSE (isMapped (TARVO_CLAP_PATH)) << "the module is still loaded";
    expectNoThreadLeftBehind (threadsBefore);
    // Any plug-in code still running would now fault in the unmapped module.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
}
