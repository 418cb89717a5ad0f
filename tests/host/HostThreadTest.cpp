// Host calls made on a host thread of their own while the plug-in's window is open, so that the
// plug-in's message thread is the host's: the host's message thread meanwhile turns its loop, is
// held by the host's lock on it that the calling thread took (JUCE's own hosting does so around
// its preparing and state calls), or simply waits for the calling thread. Every call completes,
// what the host reads back right after a call is true, a restore wins over an earlier program
// change, and the latency reaches the host.

#include "ClapTestHost.h"

#include "core/Processor.h"
#include "support/QuietHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
// The interfaces the host calls; JUCE's hosting, which the test links, compiles their code.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "HostedEditor.h"

using namespace tarvo::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

enum class MessageThread { turnsItsLoop, lockedByTheCaller, waitsForTheCaller };

const char* nameOf (MessageThread mode)
{
    switch (mode)
    {
        case MessageThread::turnsItsLoop:      return "the message thread turns its loop";
        case MessageThread::lockedByTheCaller: return "the calling thread holds the host's lock on the message thread";
        case MessageThread::waitsForTheCaller: return "the message thread waits for the calling thread";
    }
    return "";
}

/** Whether the plug-in can tell the host's message loop from its own work: on Linux the host's
    loop hands JUCE's messages over in calls the plug-in sees; on Windows the host's window loop
    dispatches them itself, and a host that keeps its message thread waiting for a thread that
    calls the plug-in still freezes. */
constexpr bool hostLoopIsSeen()
{
   #if JUCE_WINDOWS
    return false;
   #else
    return true;
   #endif
}

constexpr const char* hostLoopUnseen = "on Windows the host's window loop dispatches the plug-in's messages unseen";

/** Ends the test program with a message when a host thread's calls have not returned within the
    wait limit: the message thread may be waiting for them, so nothing else would end the freeze. */
class FreezeWatch
{
public:
    explicit FreezeWatch (std::string whatRuns)
        : what (std::move (whatRuns)),
          watcher ([this]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (! ended.wait_for (lock, std::chrono::milliseconds (waitLimitMs), [this] { return done; }))
              {
                  std::fprintf (stderr, "A host thread's call froze: %s\n", what.c_str());
                  std::fflush (stderr);
                  std::_Exit (1);
              }
          })
    {
    }

    ~FreezeWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        ended.notify_all();
        watcher.join();
    }

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;
};

/** Runs calls on a host thread of their own while the test's thread, the plug-in's message
    thread, does what mode says; turnLoop is one turn of the host's loop. */
void callFromAHostThread (MessageThread mode, const std::function<void()>& calls, const std::function<void()>& turnLoop)
{
    const FreezeWatch watch (nameOf (mode));
    std::atomic<bool> done { false };
    std::mutex mutex;
    std::condition_variable finished;

    std::thread host ([&]
    {
        {
            std::optional<juce::MessageManagerLock> lock;
            if (mode == MessageThread::lockedByTheCaller)
                lock.emplace();
            calls();
        }
        const std::lock_guard<std::mutex> guard (mutex);
        done = true;
        finished.notify_all();
    });

    if (mode == MessageThread::waitsForTheCaller)
    {
        std::unique_lock<std::mutex> lock (mutex);
        finished.wait (lock, [&] { return done.load(); });
    }

    while (! done)
        turnLoop();
    host.join();
}

//==============================================================================
/** States of the plug-in's own, made in process: each a program with its own threshold and an
    oversampling factor. */
struct OwnState
{
    int program;
    float thresholdDb;
    int oversampling;
    juce::MemoryBlock bytes;
    int latency;
};

std::vector<OwnState> ownStates()
{
    std::vector<OwnState> states { { 5, -31.0f, 2, {}, 0 }, { 12, -17.0f, 0, {}, 0 }, { 27, -24.0f, 1, {}, 0 } };
    for (auto& state : states)
    {
        TarvoProcessor source;
        source.setCurrentProgram (state.program);
        setPlainValue (source, "threshold", state.thresholdDb);
        setPlainValue (source, "oversampling", state.oversampling);
        source.getStateInformation (state.bytes);
        source.prepareToPlay (rate, blockSize);
        state.latency = source.getLatencySamples();
    }
    return states;
}

/** What a state holds of what the host and the user see: program, threshold, oversampling. */
struct StateLook
{
    juce::String presetName;
    float thresholdDb = 0.0f;
    int oversampling = -1;

    bool operator== (const StateLook& other) const
    {
        return presetName == other.presetName && thresholdDb == other.thresholdDb && oversampling == other.oversampling;
    }
};

std::ostream& operator<< (std::ostream& stream, const StateLook& look)
{
    return stream << look.presetName << ", " << look.thresholdDb << " dB, oversampling " << look.oversampling;
}

StateLook lookAt (const juce::MemoryBlock& state)
{
    TarvoProcessor reader;
    reader.setStateInformation (state.getData(), (int) state.getSize());
    return { reader.presets.current.name, reader.paramValue (0), reader.choiceValue (tarvo::numParameters - 1) };
}

StateLook lookAt (const OwnState& state)
{
    TarvoProcessor reference;
    return { reference.getProgramName (state.program), state.thresholdDb, state.oversampling };
}

//==============================================================================
/** The hosted VST3's component, as the host calls it. */
class Vst3Component
{
public:
    explicit Vst3Component (juce::AudioPluginInstance& plugin)
    {
        struct Visitor : public juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        plugin.getExtensions (visitor);
        component = visitor.component;
    }

    bool isValid() const { return component != nullptr; }

    juce::MemoryBlock getState() const
    {
        Steinberg::MemoryStream stream;
        if (component->getState (&stream) != Steinberg::kResultOk)
            return {};
        return { stream.getData(), (size_t) stream.getSize() };
    }

    bool setState (const juce::MemoryBlock& state) const
    {
        auto copy = state;
        Steinberg::MemoryStream stream (copy.getData(), (Steinberg::TSize) copy.getSize());
        return component->setState (&stream) == Steinberg::kResultOk;
    }

    /** setActive off and on again: the plug-in prepares anew. */
    bool prepare() const
    {
        return component->setActive (false) == Steinberg::kResultOk && component->setActive (true) == Steinberg::kResultOk;
    }

    /** The program names the component offers, in order. */
    juce::StringArray programNames() const
    {
        Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (component);
        Steinberg::Vst::ProgramListInfo list {};
        if (units == nullptr || units->getProgramListInfo (0, list) != Steinberg::kResultOk)
            return {};

        juce::StringArray names;
        for (Steinberg::int32 i = 0; i < list.programCount; ++i)
        {
            Steinberg::Vst::String128 name {};
            units->getProgramName (list.id, i, name);
            names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
        }
        return names;
    }

private:
    Steinberg::Vst::IComponent* component = nullptr;
};
} // namespace

//==============================================================================
class HostThreadCalls : public ::testing::TestWithParam<MessageThread>
{
};

TEST_P (HostThreadCalls, Vst3WithItsWindowOpen)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";
    if (! hostLoopIsSeen() && GetParam() != MessageThread::turnsItsLoop)
        GTEST_SKIP() << hostLoopUnseen;

    QuietHome home;
    const auto states = ownStates();
    HostedVst3Editor hosted;
    auto& plugin = hosted.plugin;
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (hosted.window(), WindowId {});
    plugin->setPlayConfigDetails (2, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);
    const Vst3Component component (*plugin);
    ASSERT_TRUE (component.isValid());

    const auto turnLoop = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); };
    const auto expectedName = TarvoProcessor().getProgramName (3);
    // JUCE's host hands a program change to the plug-in in its next state call, under its lock
    // on the message thread; while the host waits for its thread that call would wait for the
    // host itself, and where the host's loop is unseen the plug-in would wait for the lock.
    const bool hostPassesPrograms = GetParam() != MessageThread::waitsForTheCaller && hostLoopIsSeen();

    for (const auto& state : states)
    {
        SCOPED_TRACE (lookAt (state).presetName);
        juce::MemoryBlock readBack, hostState;
        juce::StringArray names;
        bool restored = false, prepared = false;

        callFromAHostThread (GetParam(), [&]
        {
            if (hostPassesPrograms)
            {
                plugin->setCurrentProgram (state.program + 1);
                plugin->getStateInformation (hostState);
            }
            restored = component.setState (state.bytes);
            readBack = component.getState();
            prepared = component.prepare();
            names = component.programNames();
        }, turnLoop);

        EXPECT_TRUE (restored);
        EXPECT_TRUE (prepared);
        EXPECT_EQ (lookAt (readBack), lookAt (state)) << "read back right after the restore";
        ASSERT_GT (names.size(), 30);
        EXPECT_EQ (names[3], expectedName);

        // What the calls left for the message thread follows once it turns: the host hears of the
        // new latency, and the restore still stands.
        EXPECT_TRUE (pumpUntil ([&] { return plugin->getLatencySamples() == state.latency; }))
            << plugin->getLatencySamples() << " instead of " << state.latency;
        pumpUntil ([] { return false; }, 300);
        EXPECT_EQ (lookAt (vst3ComponentState (*plugin)), lookAt (state)) << "after the message thread turned";
    }

    // The window still turns its loop.
    EXPECT_NE (hosted.window(), WindowId {});
    EXPECT_TRUE (hosted.closeWindow());
    plugin->releaseResources();
}

// The CLAP's calls belong on the host's main thread; a host that breaks that rule while its
// main thread waits for it must not freeze either.
TEST_P (HostThreadCalls, ClapWithItsWindowOpen)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";
    if (GetParam() == MessageThread::lockedByTheCaller)
        GTEST_SKIP() << "a CLAP host has no lock on the plug-in's message thread";
    if (! hostLoopIsSeen() && GetParam() != MessageThread::turnsItsLoop)
        GTEST_SKIP() << hostLoopUnseen;

    QuietHome home;
    const auto states = ownStates();
    HostedClapEditor hosted;
    auto& host = hosted.host;
    ASSERT_NE (hosted.window(), WindowId {});

    auto* latency = host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);

    for (const auto& state : states)
    {
        SCOPED_TRACE (lookAt (state).presetName);
        juce::MemoryBlock readBack;
        bool restored = false, activated = false;
        uint32_t reportedLatency = 0;

        callFromAHostThread (GetParam(), [&]
        {
            restored = host.loadState (state.bytes);
            readBack = host.saveState();
            activated = host.activate (rate, blockSize);
            reportedLatency = latency->get (host.plugin);
            host.deactivate();
        }, [&] { host.runLoopOnce(); });

        EXPECT_TRUE (restored);
        EXPECT_TRUE (activated);
        EXPECT_EQ (lookAt (readBack), lookAt (state)) << "read back right after the restore";
        EXPECT_EQ (reportedLatency, (uint32_t) state.latency);

        host.runLoopTurns (30);
        EXPECT_EQ (lookAt (host.saveState()), lookAt (state)) << "after the main thread turned";
    }

    EXPECT_NE (hosted.window(), WindowId {});
    EXPECT_TRUE (hosted.closeWindow());
}

INSTANTIATE_TEST_SUITE_P (MessageThread, HostThreadCalls,
                          ::testing::Values (MessageThread::turnsItsLoop, MessageThread::lockedByTheCaller,
                                             MessageThread::waitsForTheCaller),
                          [] (const ::testing::TestParamInfo<MessageThread>& test) -> std::string
                          {
                              switch (test.param)
                              {
                                  case MessageThread::turnsItsLoop:      return "TurnsItsLoop";
                                  case MessageThread::lockedByTheCaller: return "LockedByTheCaller";
                                  case MessageThread::waitsForTheCaller: return "WaitsForTheCaller";
                              }
                              return "";
                          });
