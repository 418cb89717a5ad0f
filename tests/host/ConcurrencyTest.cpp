// The threads a host runs a plug-in on, all at once on one processor with its window open: the
// audio thread processes, a host thread automates parameters and switches programs, the message
// thread does the window's refresh and the user's preset, A/B, undo and save work, and the update
// check answers from its own thread. Each test is short; its worth is in running under
// ThreadSanitizer (tools/run-tsan-tests.sh), which reports any unsynchronised access.

#include "core/Processor.h"
#include "editor/Editor.h"
#include "editor/NoticePopup.h"
#include "editor/Overlay.h"

#include "core/SettingsTestSupport.h"
#include "services/CheckerTestSupport.h"
#include "services/LoopbackServer.h"
#include "support/ProcessorHarness.h"
#include "support/WaitLimit.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace tarvo::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Turns the message loop until done() holds or the time is up; returns done(). */
template <typename Condition>
bool pumpUntil (Condition done, int timeoutMs = waitLimitMs)
{
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
         ! done() && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return done();
}

/** Joins a host thread, turning the message loop meanwhile: its last call may be waiting for
    the message thread. */
void joinWhilePumping (std::thread& thread)
{
    std::atomic<bool> joined { false };
    std::thread joiner ([&] { thread.join(); joined = true; });
    EXPECT_TRUE (pumpUntil ([&] { return joined.load(); }));
    joiner.join();
}

/** Processes noise block after block on a thread of its own until stopped, as a host's audio
    thread does, counting the blocks and any sample that is not a finite number. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioProcessor& processorToRun)
        : processor (processorToRun), thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 }, badSamples { 0 };

private:
    void run()
    {
        const auto input = noise (blockSize, 0.7f, 11);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (! stopping)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.data(), blockSize);

            processor.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        ++badSamples;

            ++blocks;
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

/** Settings and presets in a private folder, no automatic update check. */
struct Concurrency : public ::testing::Test
{
    Concurrency() { olvo::settings::settingsFile()->setValue ("checkForUpdates", false); }

    ScopedTestFolders folders;
};
} // namespace

// The host automates every stored parameter and switches programs while the audio runs and the
// user loads presets, switches A/B, undoes and the host saves the state. Afterwards the last
// program the host asked for is current, the window shows it and a saved state restores it.
TEST_F (Concurrency, AudioHostAndMessageThreadsShareOneProcessor)
{
    TarvoProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    auto editor = std::make_unique<TarvoEditor> (processor);
    const auto numPrograms = processor.getNumPrograms();
    ASSERT_GT (numPrograms, 4);

    AudioThread audio (processor);

    std::atomic<bool> hostStopping { false };
    std::atomic<int> hostRounds { 0 };
    constexpr int lastHostProgram = 3;
    std::thread host ([&]
    {
        juce::Random random (5);
        for (int round = 0; ! hostStopping; ++round)
        {
            // Automation as the VST3 wrapper applies it: the value, then the listeners; change
            // gestures are the window's, never the host's.
            for (auto* parameter : processor.getParameters())
            {
                const auto value = random.nextFloat();
                parameter->setValue (value);
                parameter->sendValueChangedMessageToListeners (value);
            }

            // As the VST3 wrapper does: it asks for the current program before switching.
            if (round % 4 == 0)
            {
                const auto next = random.nextInt (numPrograms);
                if (next != processor.getCurrentProgram())
                    processor.setCurrentProgram (next);
            }

            ++hostRounds;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        processor.setCurrentProgram (lastHostProgram);
    });

    juce::MemoryBlock saved;
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    for (int round = 0; juce::Time::getMillisecondCounter() < end || round < 20; ++round)
    {
        switch (round % 4)
        {
            case 0: processor.presets.loadByIndex ((round / 4) % numPrograms, processor.parameters, processor.undoManager, processor.mixLock); break;
            case 1: processor.selectSlot (processor.abSlot ^ 1); break;
            case 2: processor.undoManager.undo(); break;
            default: processor.getStateInformation (saved); break;
        }

        // The window's 33 ms refresh and whatever the other threads posted run here.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    hostStopping = true;
    joinWhilePumping (host);
    audio.stop();

    EXPECT_GT (audio.blocks.load(), 20);
    EXPECT_EQ (audio.badSamples.load(), 0);
    EXPECT_GT (hostRounds.load(), 20);

    const auto expectedName = processor.getProgramName (lastHostProgram);
    ASSERT_TRUE (pumpUntil ([&] { return processor.getCurrentProgram() == lastHostProgram
                                         && editor->getTopBar().getPresetName() == expectedName; }))
        << processor.getCurrentProgram() << " " << editor->getTopBar().getPresetName();

    processor.getStateInformation (saved);
    TarvoProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.getCurrentProgram(), lastHostProgram);
    for (int i = 0; i < tarvo::numParameters; ++i)
        EXPECT_FLOAT_EQ (restored.paramValue (i), processor.paramValue (i)) << tarvo::parameterIds()[(size_t) i];
}

// A host thread restores and saves states, switches programs and reads program names while
// the message thread loads presets, saves user presets (rebuilding the list), switches A/B, undoes
// and refreshes the window. Each restore leaves exactly the restored values: every other restore
// asks the message thread to do nothing but turn its loop until the host has checked them.
TEST_F (Concurrency, HostStateAndProgramCallsMeetTheMessageThreadsWork)
{
    struct Saved { juce::MemoryBlock state; std::array<float, tarvo::numParameters> values; };
    std::vector<Saved> states;
    {
        TarvoProcessor source;
        for (const auto program : { 7, 19, 33 })
        {
            source.setCurrentProgram (program);
            source.parameters.getParameter (tarvo::ParamIds::mix)->setValueNotifyingHost (0.1f * (float) program / 10.0f);
            Saved saved;
            source.getStateInformation (saved.state);
            for (int i = 0; i < tarvo::numParameters; ++i)
                saved.values[(size_t) i] = source.paramValue (i);
            states.push_back (std::move (saved));
        }
    }

    TarvoProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    auto editor = std::make_unique<TarvoEditor> (processor);
    AudioThread audio (processor);

    // A quiet turn: the host asks for one by number, the message thread grants it and turns only
    // its loop until the host releases that number.
    std::atomic<int> quietAsked { 0 }, quietGranted { 0 }, quietReleased { 0 };
    std::atomic<bool> hostStopping { false };
    std::atomic<int> restores { 0 }, checkedRestores { 0 }, wrongRestores { 0 }, badNames { 0 };
    std::thread host ([&]
    {
        juce::Random random (9);
        juce::MemoryBlock saved;
        for (int round = 0; ! hostStopping; ++round)
        {
            switch (round % 4)
            {
                case 0:
                {
                    const auto& restore = states[(size_t) (round / 4) % states.size()];
                    const auto quiet = (round / 4) % 2 == 0 ? quietAsked.load() + 1 : 0;
                    if (quiet > 0)
                    {
                        quietAsked = quiet;
                        while (quietGranted.load() != quiet && ! hostStopping)
                            std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    }

                    processor.setStateInformation (restore.state.getData(), (int) restore.state.getSize());
                    std::array<float, tarvo::numParameters> values;
                    for (int i = 0; i < tarvo::numParameters; ++i)
                        values[(size_t) i] = processor.paramValue (i);
                    ++restores;

                    if (quiet > 0 && quietGranted.load() == quiet)
                    {
                        ++checkedRestores;
                        if (values != restore.values)
                            ++wrongRestores;

                        // Only a quiet restore releases: the message thread may look for its
                        // number only after the calls that follow it, a later restore among them.
                        quietReleased = quiet;
                    }
                    break;
                }
                case 1: processor.getStateInformation (saved); break;
                case 2: processor.setCurrentProgram (random.nextInt (processor.getNumPrograms())); break;
                default:
                {
                    // A few names a round, the last ones among them: each call waits for a turn
                    // of the message loop, which is slow on a loaded machine.
                    const auto count = processor.getNumPrograms();
                    for (const auto i : { random.nextInt (count), count - 2, count - 1 })
                        if (processor.getProgramName (i).isEmpty())
                            ++badNames;
                    break;
                }
            }
        }
    });

    // At least 3 s, and on until the host thread has made enough calls to tell (each of its
    // calls waits for a turn of this loop, which is slow under Wine).
    const auto start = juce::Time::getMillisecondCounter();
    const auto enough = [&]
    {
        const auto elapsed = juce::Time::getMillisecondCounter() - start;
        return elapsed > 60000 || (elapsed > 3000 && restores.load() > 10 && checkedRestores.load() > 5);
    };
    for (int round = 0, quietServed = 0; ! enough() || round < 20; ++round)
    {
        if (const auto quiet = quietAsked.load(); quiet != quietServed)
        {
            quietGranted = quiet;
            while (quietReleased.load() != quiet && ! enough())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            quietServed = quiet;
        }

        switch (round % 5)
        {
            case 0: processor.presets.loadByIndex (round % 30, processor.parameters, processor.undoManager, processor.mixLock); break;
            case 1:
            {
                // A dozen user presets are enough to rebuild the list under the host's reads.
                if (round / 5 >= 12)
                    break;

                PresetLibrary::Entry entry;
                entry.name = "Race " + juce::String (round);
                entry.category = "User";
                entry.values = PresetLibrary::captureValues (processor.parameters);
                entry.factory = false;
                juce::String error;
                EXPECT_TRUE (processor.presets.saveUserPreset (entry, error)) << error;
                break;
            }
            case 2: processor.selectSlot (processor.abSlot ^ 1); break;
            case 3: processor.undoManager.undo(); break;
            default: editor->getTopBar().repaint(); break;
        }

        // The window's 33 ms refresh and the host thread's calls run here.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    hostStopping = true;
    joinWhilePumping (host);
    audio.stop();

    EXPECT_GT (restores.load(), 10);
    EXPECT_GT (checkedRestores.load(), 5);
    EXPECT_EQ (wrongRestores.load(), 0);
    EXPECT_EQ (badNames.load(), 0);
    EXPECT_EQ (audio.badSamples.load(), 0);
    EXPECT_GT (processor.getNumPrograms(), 38) << "the user presets saved meanwhile are programs";
}

// Manual update checks fetch a feed from a local server on the job thread and post their result
// to the message thread, while the audio runs and the window refreshes. Each result reaches the
// window: the badge, then a notice for every check the user asked for.
TEST_F (Concurrency, UpdateResultsReachAnOpenWindowWhileAudioRuns)
{
    LoopbackServer server ([] (juce::StreamingSocket& socket, auto&, auto&)
    {
        LoopbackServer::respond (socket, 200, signedFeed ("1.1.0"));
    });
    ASSERT_TRUE (server.isListening());
    olvo::settings::settingsFile()->setValue ("updateUrl", server.url ("/feed.json"));

    auto& checker = olvo::online::UpdateChecker::instance();
    const auto builtInKey = checker.publicKey;
    checker.publicKey = FeedKeys::signer().publicKey;

    TarvoProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    auto editor = std::make_unique<TarvoEditor> (processor);
    AudioThread audio (processor);

    constexpr int checks = 5;
    for (int check = 1; check <= checks; ++check)
    {
        const auto before = checker.getCompletedChecks();
        editor->getOverlay().onCheckForUpdates();
        EXPECT_TRUE (pumpUntil ([&] { return editor->getOverlay().isShowingSomething(); })) << "check " << check;
        EXPECT_EQ (checker.getCompletedChecks(), before + 1);
        EXPECT_EQ (editor->getTopBar().getBadge(), "UPDATE 1.1.0");
        // The next request comes at once: the last check's thread may not have ended yet.
        editor->getOverlay().dismiss();
    }

    audio.stop();
    EXPECT_EQ (server.requests().size(), (size_t) checks);
    EXPECT_EQ (audio.badSamples.load(), 0);

    editor.reset();
    olvo::online::stopOnlineJobs();
    checker.publicKey = builtInKey;
}
