// Two instances of the built plug-in in one host, as in a session with two buses, each with its
// window open; the host closes one of the windows. The window left open goes on serving its user:
// a click on it still reaches the plug-in, and the host hears of the change it makes.
//
// JUCE's VST3 hosting hands every plug-in window the same run loop (one RunLoop that all its
// windows share), as any host may. JUCE 7.0.5's VST3 wrapper forgot that run loop for every window
// as soon as one of them closed, and the other window stopped for good: no click, timer or repaint
// of the plug-in's ran again until some window opened (cmake/Vst3WrapperCopy.cmake mends it). The
// CLAP wrapper asks each instance's host to serve JUCE's loop for as long as the instance lives;
// here only the host of the window left open turns its loop.
//
// X11 only: there the plug-in's windows live on loops the host lends them; on Windows the host's
// message loop serves every window of its thread.

#include "ClapTestHost.h"

#include "core/ParameterLayout.h"
#include "support/QuietHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>

#include "HostedEditor.h"
#include "WindowInput.h"

#if ! JUCE_WINDOWS

using namespace tarvo::test;

namespace
{
enum class Format { vst3, clap };

struct TwoWindows
{
    Format format;
    int closedWindow; // 0: the window opened first, 1: the one opened second
    const char* name;
};

void PrintTo (const TwoWindows& windows, std::ostream* out)
{
    *out << windows.name;
}

class TwoWindowsInOneHost : public ::testing::TestWithParam<TwoWindows>
{
protected:
    std::unique_ptr<HostedEditor> openInstance() const
    {
        if (GetParam().format == Format::vst3)
            return std::make_unique<HostedVst3Editor>();
        return std::make_unique<HostedClapEditor>();
    }

    /** Clicks the side-chain filter switch of the editor and turns the host's loop until the
        host reads the switch turned over. */
    static bool clickReachesThePlugin (HostedEditor& hosted)
    {
        const auto before = hosted.hostValue (tarvo::ParamIds::scHpf);
        const WindowInput input (hosted.x);
        input.click (hosted.window(), windowPointOf ("schpf"));
        return hosted.loopUntil ([&] { return hosted.hostValue (tarvo::ParamIds::scHpf) != before; }, waitLimitMs);
    }
};
} // namespace

TEST_P (TwoWindowsInOneHost, TheWindowLeftOpenStillTakesClicks)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    QuietHome home;
    std::array<std::unique_ptr<HostedEditor>, 2> instances;
    for (auto& instance : instances)
    {
        instance = openInstance();
        ASSERT_TRUE (instance->loopUntil ([&] { return instance->window() != WindowId {}; }, waitLimitMs))
            << "a window did not show";
    }

    auto& closed = *instances[(size_t) GetParam().closedWindow];
    auto& leftOpen = *instances[(size_t) (1 - GetParam().closedWindow)];
    ASSERT_TRUE (clickReachesThePlugin (leftOpen)) << "with both windows open";

    ASSERT_TRUE (closed.closeWindow()) << "the closed window is still in the host's";
    EXPECT_TRUE (clickReachesThePlugin (leftOpen)) << "the window left open no longer takes clicks";
}

INSTANTIATE_TEST_SUITE_P (ClosingOrders, TwoWindowsInOneHost,
                          ::testing::Values (TwoWindows { Format::vst3, 0, "Vst3ClosesTheFirstWindow" },
                                             TwoWindows { Format::vst3, 1, "Vst3ClosesTheSecondWindow" },
                                             TwoWindows { Format::clap, 0, "ClapClosesTheFirstWindow" },
                                             TwoWindows { Format::clap, 1, "ClapClosesTheSecondWindow" }),
                          [] (const auto& test) { return std::string (test.param.name); });

#endif
