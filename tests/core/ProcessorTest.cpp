/*
 * Tests the processor as a host drives it: bus layouts, fixed answers, reported latency against
 * measured delay, how latency changes reach listeners, block sizes, mono against stereo,
 * processing before prepare, extreme input, and reset. A replaced global operator new, or under
 * ThreadSanitizer an allocator hook, counts heap allocations on the current thread while
 * countAllocations is set. This lets processBlock and reset be checked for allocations. Where the
 * processor hands work to the message thread, the tests pump the message loop by hand.
 */
#include "core/Processor.h"
#include "support/ProcessorHarness.h"
#include "support/WaitLimit.h"

#include "support/LatencyCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

using namespace tarvo::test;

// Counts heap allocations made by the current thread while counting is switched on.
namespace
{
// Thread-local, so allocations made by other threads are not counted in this thread's checks.
thread_local bool countAllocations = false;
thread_local int allocationCount = 0;
} // namespace

#if defined(__has_feature)
    #if __has_feature(thread_sanitizer)
        #define TARVO_TEST_THREAD_SANITIZER 1
    #endif
#endif

#if TARVO_TEST_THREAD_SANITIZER
// ThreadSanitizer's runtime defines the global operator new itself and cannot have it replaced;
// its allocator's hook sees every allocation (malloc too) instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
// Assigning the result to a namespace-scope constant installs the hook during static
// initialisation, before any test runs. No free hook is needed.
const int allocationHookInstalled = __sanitizer_install_malloc_and_free_hooks (
    [] (const volatile void*, std::size_t) {
        if (countAllocations)
            ++allocationCount;
    },
    nullptr);
} // namespace
#else
// Kept out of line: inlined into a caller, GCC pairs the malloc or free it sees there with the
// other operator and warns of a mismatch.
[[gnu::noinline]] void* operator new (std::size_t size)
{
    if (countAllocations)
        ++allocationCount;
    // malloc(0) may return null. Asking for at least one byte means a null return always means
    // failure, which is then reported with bad_alloc.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// The array and sized forms all route to the same counting new and to free, matching the malloc
// above.
[[gnu::noinline]] void* operator new[] (std::size_t size) { return operator new (size); }
[[gnu::noinline]] void operator delete (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif

namespace
{
// A Hann-windowed sine of peak 0.25 on both channels, followed by silence up to length. For
// example, 700/48000 cycles per sample gives a 700 Hz tone at 48 kHz.
juce::AudioBuffer<float> burst (int length, double frequencyOverRate, int burstLength)
{
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    for (int i = 0; i < burstLength; ++i)
    {
        // The window is 0 at i = 0, rises to 1 at burstLength/2, and falls back toward 0 at the
        // end, so the burst has no hard edges that could blur the lag search.
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / burstLength);
        const auto s = (float) (0.25 * window * std::sin (juce::MathConstants<double>::twoPi * frequencyOverRate * i));
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, s);
    }
    return buffer;
}

using tarvo::test::LatencyCounter;

/** Turns the message loop until done() holds or the time is up; returns done(). */
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = tarvo::test::waitLimitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // Each turn runs the loop for at most 10 ms, so the deadline is overshot by at most about one
    // turn.
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

/** Long enough for every message the processor might still have on its way. */
void pumpAWhile()
{
    // done() never holds, so this always waits the full 300 ms.
    pumpUntil ([] { return false; }, 300);
}

// Rejects NaN and infinity, and any nonzero sample below the smallest normal float, which is a
// denormal.
bool isClean (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float s = buffer.getSample (c, i);
            if (! std::isfinite (s) || (s != 0.0f && std::abs (s) < std::numeric_limits<float>::min()))
                return false;
        }
    return true;
}
} // namespace

// Only layouts with the same set on input and output, and that set mono or stereo, are accepted.
TEST (Processor, AcceptsStereoAndMonoOnly)
{
    TarvoProcessor processor;
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool supported; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },  { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },   { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::quadraphonic(), Set::quadraphonic(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, IdentityAndFixedAnswers)
{
    TarvoProcessor processor;
    EXPECT_EQ (processor.getName(), "TARVO Quelm");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi() || processor.producesMidi() || processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_GE (processor.getNumPrograms(), 1);
    // A program index far past the end still answers Init.
    EXPECT_EQ (processor.getProgramName (100000), "Init");
}

class ProcessorLatency : public ::testing::TestWithParam<std::tuple<double, int>> {};

// With bypass on, the only delay left is the resampling, so the lag that best aligns input and
// output, searched up to 200 samples, must equal the reported latency.
TEST_P (ProcessorLatency, ReportedLatencyEqualsMeasuredDelay)
{
    const auto [rate, factor] = GetParam();
    TarvoProcessor processor;
    setPlain (processor, "oversampling", (float) factor);
    setPlain (processor, "bypass", 1.0f); // the engine passes the input; only the resampling delays it
    processor.prepareToPlay (rate, 256);

    const auto input = burst (4096, 700.0 / rate, 1024);
    const auto output = runBlocks (processor, input, 256);
    const int measured = bestLag (input.getReadPointer (0), output.getReadPointer (0), 4096, 200);
    EXPECT_EQ (measured, processor.getLatencySamples());
    // Factor 0 adds no delay, while factors 1 and 2 add some.
    if (factor == 0)
        EXPECT_EQ (processor.getLatencySamples(), 0);
    else
        EXPECT_GT (processor.getLatencySamples(), 0);
}

INSTANTIATE_TEST_SUITE_P (RatesAndFactors, ProcessorLatency,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                                              ::testing::Values (0, 1, 2)));

// Processing at the prepared setting reports nothing. A switch is reported exactly once, even
// after further blocks, and setting the same value again reports nothing new.
TEST (Processor, LatencyChangeIsReportedOncePerChange)
{
    TarvoProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    LatencyCounter counter;
    processor.addListener (&counter);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    auto process = [&] { buffer.clear(); processor.processBlock (buffer, midi); };

    process();
    const int latency2x = processor.getLatencySamples();
    pumpAWhile();
    EXPECT_EQ (counter.latencyChanges, 0);

    setPlain (processor, "oversampling", 2.0f);
    // The new latency is reported through the message loop, so the test waits for it before
    // counting.
    process();
    process();
    EXPECT_TRUE (pumpUntil ([&] { return counter.latencyChanges > 0; }));
    pumpAWhile();
    EXPECT_EQ (counter.latencyChanges, 1);
    EXPECT_GT (processor.getLatencySamples(), latency2x);

    setPlain (processor, "oversampling", 2.0f);
    process();
    pumpAWhile();
    EXPECT_EQ (counter.latencyChanges, 1);
    processor.removeListener (&counter);
}

// Two throwaway processors measure the latency at each setting first, so the values compared later
// are known to differ.
TEST (Processor, HostHearsOfALatencyChangeOnTheMessageThreadOnly)
{
    auto latencyAt = [] (float oversampling)
    {
        TarvoProcessor p;
        setPlain (p, "oversampling", oversampling);
        p.prepareToPlay (48000.0, 128);
        return p.getLatencySamples();
    };
    const int latency2x = latencyAt (1.0f), latency4x = latencyAt (2.0f);
    ASSERT_NE (latency2x, latency4x);

    TarvoProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    ASSERT_EQ (processor.getLatencySamples(), latency2x);
    LatencyCounter counter;
    processor.addListener (&counter);

    // The switch happens on an audio thread of its own, as in a host.
    setPlain (processor, "oversampling", 2.0f);
    // The blocks run on a thread other than the message thread, and the listener records any call
    // made off the message thread.
    std::thread audio ([&processor]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    });
    audio.join();
    EXPECT_EQ (counter.callsOffMessageThread, 0);

    // The host hears of it once the message thread has run, and then reads the latency that
    // the processing now has.
    EXPECT_TRUE (pumpUntil ([&] { return counter.latencyChanges > 0; }));
    // After pumping, there is exactly one report, still on the message thread, and the latency
    // then reads as the 4x value.
    EXPECT_EQ (counter.latencyChanges, 1);
    EXPECT_EQ (counter.callsOffMessageThread, 0);
    EXPECT_EQ (processor.getLatencySamples(), latency4x);
    processor.removeListener (&counter);
}

// At 1x with bypass on from the start, the output must equal the input sample for sample, even
// with a low threshold. Gain reduction stays at 0.
TEST (Processor, FirstBlockStartsWithoutRamps)
{
    // Bypass on from the start at 1x: the very first sample is already the untouched input.
    TarvoProcessor processor;
    setPlain (processor, "oversampling", 0.0f);
    setPlain (processor, "bypass", 1.0f);
    setPlain (processor, "threshold", -38.0f);
    processor.prepareToPlay (48000.0, 64);

    const auto input = stereoOf (noise (64, 0.9f, 3), noise (64, 0.9f, 4));
    const auto output = runBlocks (processor, input, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << c << ":" << i;
    EXPECT_EQ (processor.gainReductionDb.load(), 0.0f);
}

// A 1000-sample block, larger than the prepared 64, must give the same output as the same signal
// fed in 64-sample pieces.
TEST (Processor, BlocksLongerThanPreparedAreProcessedLikeShortOnes)
{
    auto make = [] {
        auto p = std::make_unique<TarvoProcessor>();
        setPlain (*p, "threshold", -30.0f);
        setPlain (*p, "oversampling", 1.0f);
        p->prepareToPlay (48000.0, 64);
        return p;
    };
    auto oneBlock = make();
    auto chunked = make();
    const auto input = stereoOf (noise (1000, 0.5f, 7), noise (1000, 0.5f, 8));

    const auto whole = runBlocks (*oneBlock, input, 1000);
    const auto pieces = runBlocks (*chunked, input, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_FLOAT_EQ (whole.getSample (c, i), pieces.getSample (c, i)) << c << ":" << i;

    // Not passed through dry: the resampling delay is there.
    EXPECT_NE (whole.getSample (0, 500), input.getSample (0, 500));
}

// A mono processor must produce the left channel of a stereo processor that was fed the same
// signal on both channels.
TEST (Processor, MonoOutputEqualsLeftOfIdenticalStereo)
{
    const auto signal = noise (2048, 0.7f, 11);

    TarvoProcessor stereo;
    setPlain (stereo, "threshold", -25.0f);
    stereo.prepareToPlay (48000.0, 256);
    const auto stereoOut = runBlocks (stereo, stereoOf (signal, signal), 256);

    TarvoProcessor mono;
    setPlain (mono, "threshold", -25.0f);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (mono.setBusesLayout (layout));
    mono.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> monoIn (1, 2048);
    monoIn.copyFrom (0, 0, signal.data(), 2048);
    const auto monoOut = runBlocks (mono, monoIn, 256);

    for (int i = 0; i < 2048; ++i)
        ASSERT_FLOAT_EQ (monoOut.getSample (0, i), stereoOut.getSample (0, i)) << i;
}

// Before prepareToPlay, a block passes through unchanged. A zero-length block after prepare must
// simply return.
TEST (Processor, PassesBlocksThroughBeforePrepareAndWithNoSamples)
{
    TarvoProcessor processor;
    auto input = stereoOf (noise (32, 0.5f), noise (32, 0.5f, 2));
    auto buffer = input;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));

    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
}

class ProcessorHostileInput : public ::testing::TestWithParam<std::tuple<double, int, int>> {};

// A full second of extreme input at every rate, oversampling factor and character, with high
// drive, makeup and ratio.
TEST_P (ProcessorHostileInput, OutputStaysFiniteAndFreeOfDenormals)
{
    const auto [rate, factor, character] = GetParam();
    TarvoProcessor processor;
    setPlain (processor, "oversampling", (float) factor);
    setPlain (processor, "character", (float) character);
    setPlain (processor, "threshold", -38.0f);
    setPlain (processor, "ratio", 5.0f);
    setPlain (processor, "drive", 10.0f);
    setPlain (processor, "makeup", 22.0f);
    setPlain (processor, "sc_hpf", 1.0f);
    processor.prepareToPlay (rate, 512);

    // The first third is full-scale noise and the middle third is silence. The last third
    // alternates between -1 and +1, because every second sample of the filled 1.0 run is set to
    // -1. At 44100 Hz the last third starts at sample 29400.
    const int length = (int) rate; // one second
    std::vector<float> signal ((size_t) length, 0.0f);
    const auto loud = noise (length / 3, 1.0f, 5);
    std::copy (loud.begin(), loud.end(), signal.begin());                       // noise
    std::fill (signal.begin() + 2 * length / 3, signal.end(), 1.0f);             // full-scale DC after silence
    for (size_t i = (size_t) (2 * length / 3); i < signal.size(); i += 2)
        signal[i] = -1.0f;                                                       // full-scale Nyquist
    const auto output = runBlocks (processor, stereoOf (signal, signal), 512);
    EXPECT_TRUE (isClean (output));
}

INSTANTIATE_TEST_SUITE_P (RatesFactorsCharacters, ProcessorHostileInput,
                          ::testing::Combine (::testing::Values (44100.0, 96000.0, 192000.0),
                                              ::testing::Values (0, 1, 2), ::testing::Values (0, 3)));

// The processor is switched between all oversampling factors and between characters 2, 3, 1 and 2,
// with a counted block on each side of every switch, so the switches themselves are covered.
TEST (Processor, ProcessBlockDoesNotAllocate)
{
    TarvoProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto signal = noise (256, 0.8f);

    auto processCounted = [&] {
        buffer.copyFrom (0, 0, signal.data(), 256);
        buffer.copyFrom (1, 0, signal.data(), 256);
        countAllocations = true;
        processor.processBlock (buffer, midi);
        countAllocations = false;
    };

    allocationCount = 0;
    for (int factor : { 1, 2, 0, 1 })
    {
        processCounted();
        setPlain (processor, "oversampling", (float) factor);
        setPlain (processor, "character", (float) ((factor + 1) % 4));
        processCounted();
    }
    EXPECT_EQ (allocationCount, 0);
}

namespace
{
/** Runs a signal through a processor in blocks of 256, counting the allocations processBlock makes. */
juce::AudioBuffer<float> runCounted (TarvoProcessor& processor, const juce::AudioBuffer<float>& input)
{
    // Each piece is copied into a view over fixed memory that is made before counting starts, so
    // only allocations inside processBlock are counted. The last piece may be short: 22050 samples
    // give 86 full blocks and one of 34.
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> output (input);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        for (int c = 0; c < 2; ++c)
            view.copyFrom (c, 0, output, c, start, n);
        countAllocations = true;
        processor.processBlock (view, midi);
        countAllocations = false;
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, view, c, 0, n);
    }
    return output;
}

// Scans sample by sample across channels, so it returns the earliest time at which any channel
// differs.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (a.getSample (c, i) != b.getSample (c, i))
                return i;
    return -1;
}
} // namespace

class ProcessorReset : public ::testing::TestWithParam<std::tuple<int, int>> {};

// After reset the processor sounds like a freshly prepared one with the same settings: nothing of
// the oversampler, filters, followers, smoothers or a running crossfade survives.
TEST_P (ProcessorReset, OutputEqualsAFreshlyPreparedProcessor)
{
    // The used processor runs loud noise, then 300 samples with character, drive and threshold
    // changed so that ramps are under way. Its settings are then restored before reset.
    const auto [factor, character] = GetParam();
    auto configure = [factor = factor, character = character] (TarvoProcessor& p)
    {
        setPlain (p, "oversampling", (float) factor);
        setPlain (p, "character", (float) character);
        setPlain (p, "threshold", -30.0f);
        setPlain (p, "ratio", 3.0f);
        setPlain (p, "drive", 7.0f);
        setPlain (p, "sc_hpf", 1.0f);
        setPlain (p, "auto_gain", 1.0f);
        setPlain (p, "mix", 70.0f);
        p.prepareToPlay (44100.0, 256);
    };

    TarvoProcessor used;
    configure (used);
    const auto loud = stereoOf (noise (22050, 1.0f, 31), noise (22050, 1.0f, 32));
    runCounted (used, loud);
    // A character change still fading, and the drive and threshold still moving, at the reset.
    setPlain (used, "character", (float) ((character + 1) % 4));
    setPlain (used, "drive", 2.0f);
    setPlain (used, "threshold", -10.0f);
    runCounted (used, stereoOf (noise (300, 1.0f, 33), noise (300, 1.0f, 34)));
    setPlain (used, "character", (float) character);
    setPlain (used, "drive", 7.0f);
    setPlain (used, "threshold", -30.0f);

    // The count is not cleared again before the run after reset, so the check below covers both
    // reset and that processing.
    allocationCount = 0;
    countAllocations = true;
    used.reset();
    countAllocations = false;
    EXPECT_EQ (used.gainReductionDb.load(), 0.0f);

    TarvoProcessor fresh;
    configure (fresh);

    // Quieter noise, then silence: whatever state is left shows in either.
    auto input = stereoOf (noise (8192, 0.3f, 35), noise (8192, 0.3f, 36));
    for (int c = 0; c < 2; ++c)
        input.clear (c, 4096, 4096);
    const auto afterReset = runCounted (used, input);
    EXPECT_EQ (allocationCount, 0);
    // Equality is exact, not within float tolerance.
    EXPECT_EQ (firstDifference (afterReset, runCounted (fresh, input)), -1);
    EXPECT_EQ (used.getLatencySamples(), fresh.getLatencySamples());
}

INSTANTIATE_TEST_SUITE_P (FactorsAndCharacters, ProcessorReset,
                          ::testing::Combine (::testing::Values (0, 1, 2), ::testing::Values (0, 2, 3)));

// Reset before prepare must leave a later block passing through unchanged.
TEST (Processor, ResetBeforePrepareDoesNothing)
{
    TarvoProcessor processor;
    processor.reset();
    auto input = stereoOf (noise (32, 0.5f), noise (32, 0.5f, 2));
    auto buffer = input;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (firstDifference (buffer, input), -1);
}
