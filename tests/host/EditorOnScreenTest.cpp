// The VST3's window as it reaches the screen: its pixels read back from the display (what the
// user sees, not a snapshot of its components, which never goes through the window's own repaint
// path), while the system's own mouse input drives it. The window must show what the editor draws
// after it opens, after a knob is dragged and after the preset browser opens.
//
// Windows (and Wine) only: there the window holds each repaint until the system says the display
// is ready for the next picture, and only the screen shows whether that picture ever came.

#include "core/Processor.h"
#include "editor/Editor.h"
#include "editor/SharedAssets.h"
#include "support/HostedVst3.h"
#include "support/QuietHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include "Vst3Frame.h"
#include "WindowsHeaders.h"

#if JUCE_WINDOWS

using namespace tarvo::test;

namespace
{
/** A rectangle of the screen as the display shows it: read from the screen's own device context,
    which under Wine reads the X server's pixels. */
juce::Image screenPixels (juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    auto* screen = GetDC (nullptr);
    auto* memory = CreateCompatibleDC (screen);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight(); // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    auto* bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

    if (bitmap != nullptr)
    {
        auto* previous = SelectObject (memory, bitmap);
        BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY);
        GdiFlush();

        const auto* pixels = static_cast<const juce::uint32*> (bits);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                data.setPixelColour (x, y, juce::Colour (0xff000000u | pixels[y * area.getWidth() + x]));

        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }

    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}

/** The pixels of `area` that differ between two pictures by more than a rounding step in any
    channel; `area` is in the first picture, at `offset` in the second. */
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, juce::Point<int> offset = {})
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = first.getPixelColour (x, y);
            const auto q = second.getPixelColour (x + offset.x, y + offset.y);
            const auto apart = [] (juce::uint8 u, juce::uint8 v) { return std::abs ((int) u - (int) v) > 8; };
            if (apart (p.getRed(), q.getRed()) || apart (p.getGreen(), q.getGreen()) || apart (p.getBlue(), q.getBlue()))
                ++count;
        }
    }

    return count;
}

/** The mouse as the system's input queue gets it from the user's hand: it moves the pointer and
    the system hands the events to the window under it. */
void sendMouse (juce::Point<int> screenPoint, DWORD buttonFlags = 0)
{
    // Absolute positions run 0 to 65535 across the screen; rounding up lands on the pixel itself.
    const auto normalised = [] (int pixel, int size) { return (LONG) (((LONGLONG) pixel * 65536 + size - 1) / size); };

    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dx = normalised (screenPoint.x, GetSystemMetrics (SM_CXSCREEN));
    input.mi.dy = normalised (screenPoint.y, GetSystemMetrics (SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttonFlags;
    SendInput (1, &input, sizeof (input));
}

/** Turns the message loop for a while, as a hand's moves come some milliseconds apart. */
void wait (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

/** A press of the left button at `from`, a move in steps to `to` and a release there. */
void dragOnScreen (juce::Point<int> from, juce::Point<int> to, int steps)
{
    sendMouse (from);
    wait (100);
    sendMouse (from, MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= steps; ++step)
    {
        wait (30);
        sendMouse (from + (to - from) * step / steps);
    }
    wait (30);
    sendMouse (to, MOUSEEVENTF_LEFTUP);
}

void clickOnScreen (juce::Point<int> at)
{
    dragOnScreen (at, at, 0);
}

/** A host's plug-in window with the hosted VST3's editor inside, alone on the screen: the window
    manager of the test display fills the screen with the window shown last, and any other window
    of the test's would be in the way. */
class ScreenFrame
{
public:
    explicit ScreenFrame (juce::AudioProcessorEditor& editor)
    {
        frame.setOpaque (true);
        frame.setSize ((int) editorWidth, (int) editorHeight);
        frame.addToDesktop (0);
        frame.setVisible (true);
        frame.addAndMakeVisible (editor);
        pumpUntil ([this] { return pluginWindow() != nullptr; });
    }

    /** The plug-in's own window, below the host's embedding window, once it shows at its size. */
    HWND pluginWindow() const
    {
        struct Search
        {
            HWND frame, found;
        } search { static_cast<HWND> (frame.getPeer()->getNativeHandle()), nullptr };

        EnumChildWindows (search.frame, [] (HWND child, LPARAM context) -> BOOL
        {
            auto& s = *reinterpret_cast<Search*> (context);
            RECT r {};
            GetWindowRect (child, &r);
            if (GetParent (child) != s.frame && IsWindowVisible (child) && r.right - r.left == (LONG) editorWidth
                && r.bottom - r.top == (LONG) editorHeight)
                s.found = child;
            return s.found == nullptr;
        }, reinterpret_cast<LPARAM> (&search));
        return search.found;
    }

private:
    // Opaque, as a host's window is: JUCE gives a window that is not a layered one, whose own
    // picture is all that shows, the windows inside it left out.
    struct Frame : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    } frame;
};

/** The editor as it draws itself, off screen, in this process: the picture the window on the
    screen must show for the same parameter values. */
class ReferenceEditor
{
public:
    ReferenceEditor()
    {
        // The knob strips decode in the background; until they are, a paint leaves knobs out.
        pumpUntil ([this] { return ! assets->isWarmingUp(); });
    }

    void setNormalised (const juce::String& id, float value)
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (value);
    }

    juce::Image picture()
    {
        editor.getPanel().refresh();
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }

private:
    std::shared_ptr<tarvo::ui::SharedAssets> assets = tarvo::ui::SharedAssets::get();
    TarvoProcessor processor;
    TarvoEditor editor { processor };
};

/** A knob's area in the window at 100 %: the panel sits below the 40 px top bar. */
juce::Rectangle<int> knobArea (const tarvo::ui::SharedAssets::KnobSpec& knob)
{
    return knob.dest.toNearestInt().translated (0, 40);
}

/** Pixels of a knob's area two pictures may differ by and still show the same knob: the window
    draws with the same code as the reference, and none differ; a turn of the ratio knob from its
    default to the dragged value changes about 200. */
constexpr int sameKnob = 10;
} // namespace

TEST (EditorOnScreen, Vst3WindowShowsWhatTheEditorDrawsAfterOpeningADragAndTheBrowser)
{
    QuietHome home;
    auto plugin = loadBuiltVst3();
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ScreenFrame frame (*editor);
    ASSERT_NE (frame.pluginWindow(), nullptr) << "the editor did not show";

    RECT bounds {};
    ASSERT_TRUE (GetWindowRect (frame.pluginWindow(), &bounds));
    const juce::Rectangle<int> window ((int) bounds.left, (int) bounds.top, (int) editorWidth, (int) editorHeight);
    const auto onScreen = [window] (juce::Point<float> p) { return window.getPosition() + p.roundToInt(); };

    ReferenceEditor reference;
    const auto& knobs = tarvo::ui::SharedAssets::get()->knobs;
    ASSERT_EQ (knobs.size(), 8);

    // Every knob, its pointer included, reaches the screen once its strip has decoded.
    auto expected = reference.picture();
    for (const auto& knob : knobs)
    {
        auto differing = 0;
        const auto shown = pumpUntil ([&]
        {
            differing = differingPixels (expected, screenPixels (window), knobArea (knob));
            return differing <= sameKnob;
        });
        EXPECT_TRUE (shown) << knob.id << ": " << differing << " of " << knobArea (knob).getWidth() * knobArea (knob).getHeight()
                            << " pixels differ from the editor's own picture";
    }

    // A drag up the ratio knob with the system's mouse turns it, in the host and on the screen.
    const auto& ratio = *tarvo::ui::SharedAssets::get()->findKnob ("ratio");
    const auto before = screenPixels (window);
    const auto start = onScreen (ratio.centre.translated (0.0f, 40.0f));
    dragOnScreen (start, start.translated (0, -80), 10);

    auto* hostRatio = hostedParameter (*plugin, "ratio");
    ASSERT_NE (hostRatio, nullptr);
    const auto defaultRatio = reference.picture();
    ASSERT_TRUE (pumpUntil ([&] { return hostRatio->getValue() > 0.4f; })) << "the drag did not reach the knob: "
                                                                            << hostRatio->getValue();
    reference.setNormalised ("ratio", hostRatio->getValue());
    expected = reference.picture();
    const auto turned = differingPixels (defaultRatio, expected, knobArea (ratio));
    ASSERT_GT (turned, 10 * sameKnob) << "the reference knob did not turn";

    auto differing = 0;
    EXPECT_TRUE (pumpUntil ([&]
    {
        differing = differingPixels (expected, screenPixels (window), knobArea (ratio));
        return differing <= sameKnob;
    })) << differing << " pixels of the ratio knob differ from the editor's picture; " << turned
        << " change with the turn; " << differingPixels (before, screenPixels (window), knobArea (ratio))
        << " changed on the screen";

    // A click on the preset name opens the browser over most of the window.
    const auto shownBefore = screenPixels (window);
    const auto presetLabel = onScreen ({ 280.0f, 19.0f });
    clickOnScreen (presetLabel);

    const auto all = window.withZeroOrigin();
    const auto most = all.getWidth() * all.getHeight() / 2;
    auto changed = 0;
    EXPECT_TRUE (pumpUntil ([&]
    {
        changed = differingPixels (shownBefore, screenPixels (window), all);
        return changed >= most;
    })) << "the browser did not reach the screen: " << changed << " of " << all.getWidth() * all.getHeight()
        << " pixels changed";
}

#endif
