/*
 * Drives the editor panel with hand-built mouse, wheel and hover events and a millisecond clock
 * that only the test moves. It then checks parameter values, host gesture pairs, undo steps,
 * repainted areas and rendered pixels against the skin's film strips. One SharedAssets is built on
 * first use and serves every PanelTest fixture, and a gtest environment drops it after the run.
 * Each fixture builds a fresh processor, a PanelUnderTest that exposes the panel's display state
 * and replaces its clock, and a GestureLog attached to that processor. Peak hold and the value
 * pill advance only when a test adds to `clock` and calls refresh().
 */
#include "editor/Panel.h"

#include "core/Processor.h"
#include "kit/Palette.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using tarvo::ui::Panel;
using tarvo::ui::SharedAssets;

namespace
{
// The prefix the panel puts before negative values, as the threshold, meter and undo cases below
// expect. It is built from its code point so the comparison does not depend on how the source file
// is encoded.
const juce::String minus = juce::String::charToString (juce::juce_wchar (0x2212));
// Joins the old and new value in undo names, with its spaces included.
const juce::String arrow (juce::CharPointer_UTF8 (" \xe2\x86\x92 "));
// Separator used in the character knob's value text.
const juce::String middleDot (juce::CharPointer_UTF8 ("\xc2\xb7"));

// A function-local static, so nothing is created during static initialisation, and the
// environment's TearDown can still reset it.
std::shared_ptr<SharedAssets>& skinHolder()
{
    static std::shared_ptr<SharedAssets> holder;
    return holder;
}

/** Kept for the whole run, so the strips are decoded once for all these tests, and let go
    before JUCE shuts down, so its typefaces do not outlive the leak checks. */
SharedAssets& skin()
{
    // Builds the assets on the first call. Later calls return the same object until ReleaseSkin
    // clears the holder.
    if (skinHolder() == nullptr)
        skinHolder() = std::make_shared<SharedAssets>(); // not the process-wide one other tests count

    return *skinHolder();
}

// gtest calls TearDown once after all tests have run, which releases the shared assets while JUCE
// is still up.
struct ReleaseSkin : ::testing::Environment
{
    void TearDown() override { skinHolder().reset(); }
};

// Registered during static initialisation. gtest takes ownership of the environment, and the
// pointer only exists so the call runs.
[[maybe_unused]] const auto* const releaseSkin = ::testing::AddGlobalTestEnvironment (new ReleaseSkin());

// Looks up a knob's layout in the shared skin. An unknown id records a failure that names it.
const SharedAssets::KnobSpec& knob (const char* id)
{
    auto* k = skin().findKnob (id);
    EXPECT_NE (k, nullptr) << id;
    return *k;
}

/** A point at `distance` px from a knob's centre in direction `degrees` (0 up, clockwise). */
juce::Point<float> atAngle (const SharedAssets::KnobSpec& k, float degrees, float distance)
{
    // Screen y grows downwards, so the vertical part subtracts the cosine: 90 degrees gives the
    // centre plus (distance, 0), and 180 gives the centre plus (0, distance).
    const auto a = juce::degreesToRadians (degrees);
    return { k.centre.x + distance * std::sin (a), k.centre.y - distance * std::cos (a) };
}

/** Centre of the character step label i, from the label rectangles' known top-left corners. */
juce::Point<float> stepLabel (int i)
{
    // The 13 and 12 px offset is half of a 26 by 24 px label, so a point 14 px right of a centre
    // lies 1 px outside the label, as the character test checks.
    const juce::Point<float> corners[] = { { 914.85f, 226.58f }, { 932.64f, 209.40f },
                                           { 957.36f, 209.40f }, { 975.15f, 226.58f } };
    return corners[i] + juce::Point<float> (13.0f, 12.0f);
}

// Panel-local points: inside the two toggle buttons, inside the logo, and one on no control at
// all, as the hover and right-click tests show.
const juce::Point<float> schpfButton { 958.0f, 66.0f };
const juce::Point<float> autogainButton { 958.0f, 154.0f };
const juce::Point<float> logo { 100.0f, 100.0f };
const juce::Point<float> nothing { 10.0f, 300.0f };

// Modifier sets for presses. The helpers strip the mouse buttons from them for mouse-up events.
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto shiftLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

/** The panel with a clock the test turns and its display state in view. */
class PanelUnderTest : public Panel
{
public:
    using Panel::Panel;

    // Returned by millisecondCounter(). The panel sees time pass only when a test adds to this, so
    // hold and timeout checks land on exact milliseconds.
    juce::uint32 clock = 100000;

    using Panel::dragId;
    using Panel::hoverId;
    using Panel::knobsAwaitingStrips;
    using Panel::litCount;
    using Panel::meterDb;
    using Panel::peakLed;
    using Panel::readoutText;
    using Panel::shownId;

protected:
    // Replaces the panel's time source, so the real clock never reaches these tests.
    juce::uint32 millisecondCounter() const override { return clock; }
};

/** Host gestures as the wrappers see them: "+id" at the start, "-id" at the end. */
class GestureLog : private juce::AudioProcessorListener
{
public:
    // Both users declare the log after the processor, so it is destroyed first and unregisters
    // while the processor still exists.
    explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    // Gesture starts and ends in arrival order. Tests clear it before the action they check.
    std::vector<juce::String> events;

private:
    // Maps a parameter index to its ID. A parameter that is not a RangedAudioParameter falls back
    // to its index as text.
    juce::String idOf (int index) const
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        return p != nullptr ? p->getParameterID() : juce::String (index);
    }

    // Value changes are not logged; only gesture boundaries matter here.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("+" + idOf (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("-" + idOf (index));
    }

    juce::AudioProcessor& processor;
};

using Events = std::vector<juce::String>;

/** Records every area the panel asks to have repainted. */
struct RepaintRecorder : juce::CachedComponentImage
{
    // Every invalidation in call order, duplicates kept, so a test can count how often one area
    // was asked for.
    std::vector<juce::Rectangle<int>> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // A whole-component invalidation is recorded as the full 1040 by 320 bounds, which is the
        // rectangle the bypass and high-contrast cases expect.
        areas.push_back ({ 0, 0, 1040, 320 });
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}
};

juce::Image render (Panel& panel, float scale)
{
    // Snapshot of the whole panel. A scale of 2 gives a 2080 by 640 image.
    return panel.createComponentSnapshot (panel.getLocalBounds(), true, scale);
}

/** The panel background alone, at 1x, as the panel draws it. */
juce::Image backgroundOnly()
{
    // A transparent image the panel's size, so the comparison sees the background with nothing
    // drawn over it.
    juce::Image image (juce::Image::ARGB, 1040, 320, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.drawImage (skin().panelBackground (false), { 0.0f, 0.0f, 1040.0f, 320.0f },
                 juce::RectanglePlacement::stretchToFit);
    return image;
}

// Exact pixel-by-pixel comparison over the area that stops at the first difference. Both images
// must be at the same scale for the area to mean the same pixels.
bool sameArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** Opaque pixels of frame `frame` of a film strip that differ from a 2x rendering of the panel.
    At 2x a frame lands pixel for pixel on the rendering, so the frame drawn matches exactly. */
int mismatchesWithFrame (const juce::Image& panel2x, const juce::Image& strip, juce::Rectangle<float> dest,
                         int frames, int frame)
{
    // The strip is one frame wide and stacks its frames vertically, so each frame is width by
    // (height / frames) px.
    const auto size = strip.getWidth();
    const auto frameHeight = strip.getHeight() / frames;
    // The destination's top-left corner, doubled to land on the 2x rendering.
    const auto origin = (dest.getPosition() * 2.0f).toInt();
    int mismatches = 0;

    // Samples every second pixel in each direction and skips any strip pixel that is not fully
    // opaque, because partly transparent pixels blend with the background and cannot equal the
    // strip. For example, a frame 20 px wide is checked at columns 0, 2 and so on up to 18.
    for (int y = 0; y < frameHeight; y += 2)
        for (int x = 0; x < size; x += 2)
            if (const auto c = strip.getPixelAt (x, frame * frameHeight + y); c.getAlpha() == 255)
                mismatches += panel2x.getPixelAt (origin.x + x, origin.y + y) != c ? 1 : 0;

    return mismatches;
}

/** The panel at its size under the editor, on a fresh processor, with host gestures logged. */
class PanelTest : public ::testing::Test
{
protected:
    // The panel sits at y = 40 in its parent. Events are built in panel-local coordinates, so this
    // offset does not shift them.
    PanelTest()
    {
        panel.setBounds (0, 40, 1040, 320);
        panel.setVisible (true);
        // Counts preset-change notifications, so a test can tell whether an edit reported a preset
        // change.
        processor.presets.onChange = [this] { ++presetChanges; };
    }

    // Dereferences the lookup without checking it, so every id passed must name one of the
    // processor's parameters.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }
    float normalised (const char* id) { return param (id).getValue(); }
    // The plain value recovered from the normalised one through the parameter's own range.
    float plain (const char* id) { return param (id).convertFrom0to1 (normalised (id)); }
    void setNormalised (const char* id, float v) { param (id).setValueNotifyingHost (v); }
    void setPlain (const char* id, float v) { tarvo::test::setPlain (processor, id, v); }

    // Tests compare this count before and after one action, so earlier changes made through the
    // set helpers do not affect the result.
    int undoSteps() { return processor.undoManager.getUndoDescriptions().size(); }
    juce::String lastUndoText()
    {
        // An undo description holds the edit's name, a tab, then a time. This keeps only the name.
        return processor.undoManager.getUndoDescription().upToFirstOccurrenceOf ("\t", false, false);
    }

    // Builds an event on the main mouse source, aimed at the panel, with default pressure and zero
    // orientation, rotation and tilt. `downAt` is the press position the panel measures drags
    // from. The final false never claims a drag, which leaves the panel's own distance rule to
    // decide.
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, juce::Point<float> downAt, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel, now, downAt, now, clicks, false };
    }

    // Calls the handlers directly instead of going through JUCE's dispatch, so no enter or move
    // events arrive in between.
    void press (juce::Point<float> at, juce::ModifierKeys mods = left) { panel.mouseDown (event (at, mods, at)); }
    void click (juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        press (at, mods);
        // Releases with the same modifiers minus the buttons, the way a real mouse-up arrives.
        panel.mouseUp (event (at, mods.withoutMouseButtons(), at));
    }
    // Sends a single drag event straight to the end point, so the result depends only on the total
    // offset from `from`.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = left)
    {
        press (from, mods);
        panel.mouseDrag (event (to, mods, from));
        panel.mouseUp (event (to, mods.withoutMouseButtons(), from));
    }
    // The event carries no buttons unless `mods` adds some. `reversed` sets the wheel's
    // reversed-direction flag.
    void wheel (juce::Point<float> at, float deltaY, float deltaX = 0.0f, bool reversed = false,
                juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w {};
        w.deltaX = deltaX;
        w.deltaY = deltaY;
        w.isReversed = reversed;
        panel.mouseWheelMove (event (at, mods, at), w);
    }
    void hover (juce::Point<float> at) { panel.mouseMove (event (at, {}, at)); }

    // Declared before the panel and the log, so it is built first and destroyed last.
    TarvoProcessor processor;
    PanelUnderTest panel { processor, skin() };
    GestureLog gestures { processor };
    int presetChanges = 0;
};
} // namespace

//==============================================================================
TEST_F (PanelTest, EachKnobShowsTheFrameOfItsValue)
{
    // Worked examples of the frame rule: 0.6 x 127 = 76.2 gives 76, 0.5 x 127 = 63.5 rounds away
    // from zero to 64, and 0.1 x 127 = 12.7 gives 13. The character at 2/3 of its range sits on
    // index 2 of 0 to 3.
    struct Case
    {
        const char* id;
        float normalisedValue;
        int frame;
    };

    // Frame = nearest of value x 127, halves away from zero; the character knob shows its index.
    const Case scenes[][8] = {
        { { "threshold", 0.0f, 0 }, { "ratio", 0.2f, 25 }, { "attack", 1.0f, 127 }, { "release", 0.6f, 76 },
          { "mix", 0.5f, 64 }, { "makeup", 0.25f, 32 }, { "drive", 0.3f, 38 }, { "character", 0.0f, 0 } },
        { { "threshold", 1.0f, 127 }, { "ratio", 1.0f, 127 }, { "attack", 0.0f, 0 }, { "release", 0.2f, 25 },
          { "mix", 0.1f, 13 }, { "makeup", 1.0f, 127 }, { "drive", 0.0f, 0 }, { "character", 2.0f / 3.0f, 2 } },
        { { "threshold", 0.25f, 32 }, { "ratio", 0.0f, 0 }, { "attack", 0.4f, 51 }, { "release", 1.0f, 127 },
          { "mix", 0.0f, 0 }, { "makeup", 0.0f, 0 }, { "drive", 1.0f, 127 }, { "character", 1.0f, 3 } },
    };

    // Each scene sets all eight knobs before a single 2x render, so no value carries over from the
    // scene before.
    for (auto& scene : scenes)
    {
        for (auto& c : scene)
            setNormalised (c.id, c.normalisedValue);

        const auto image = render (panel, 2.0f);
        ASSERT_EQ (image.getWidth(), 2080);

        for (auto& c : scene)
        {
            SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalisedValue));
            auto& k = knob (c.id);
            const auto& strip = skin().image (k.image);
            EXPECT_EQ (mismatchesWithFrame (image, strip, k.dest, k.frames, c.frame), 0);

            // The neighbouring frames must differ somewhere, which shows the match picks out one
            // frame and not a run of lookalikes. Neighbours outside 0 to frames - 1 are skipped.
            for (auto other : { c.frame - 1, c.frame + 1 })
            {
                if (other >= 0 && other < k.frames)
                {
                    EXPECT_GT (mismatchesWithFrame (image, strip, k.dest, k.frames, other), 0) << "frame " << other;
                }
            }
        }
    }
}

TEST_F (PanelTest, MeterLightsLedsAndReadsOutTheGainReduction)
{
    struct Case
    {
        float reductionDb;
        int lit, peak;
        const char* stored;
        juce::String shown;
    };

    // A reduction below one display step reads 0.0 with no minus sign. litCount tops out at 24
    // with the peak on index 23, so 20 dB and 30 dB give the same display.
    const Case cases[] = {
        { 0.0f, 0, -1, "0.0", "0.0" },
        { 0.04f, 0, -1, "0.0", "0.0" },
        { 3.2f, 6, 5, "3.2", minus + "3.2" },   // LEDs 0..5 (0.5 to 3 dB)
        { 4.24f, 8, 7, "4.2", minus + "4.2" },  // up to 4 dB
        { 20.0f, 24, 23, "20.0", minus + "20.0" },
        { 30.0f, 24, 23, "30.0", minus + "30.0" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.reductionDb);
        // A fresh panel for each case, so the peak held from one case cannot raise the next case's
        // peak.
        PanelUnderTest fresh (processor, skin());
        processor.gainReductionDb = c.reductionDb;
        fresh.refresh();
        EXPECT_EQ (fresh.litCount, c.lit);
        EXPECT_EQ (fresh.peakLed, c.peak);
        EXPECT_EQ (fresh.readoutText, c.stored);
        // readoutValueText adds the sign that the stored readout leaves out.
        EXPECT_EQ (Panel::readoutValueText (fresh.meterDb), c.shown);
    }
}

TEST_F (PanelTest, PaintBeforeTheFirstRefreshShowsNoLeds)
{
    // Before any refresh, none of these LEDs may differ from the untouched background.
    const auto image = render (panel, 1.0f);
    const auto background = backgroundOnly();
    EXPECT_TRUE (sameArea (image, background, skin().leds[20].dest.toNearestInt()));
    EXPECT_TRUE (sameArea (image, background, skin().leds[12].dest.toNearestInt()));
}

TEST_F (PanelTest, PeakHoldsForOneAndAHalfSecondsThenFalls)
{
    processor.gainReductionDb = 3.2f;
    panel.refresh();
    // The hold is timed from this refresh's clock value.
    const auto start = panel.clock;
    processor.gainReductionDb = 0.0f;

    struct Step
    {
        juce::uint32 afterMs;
        int peak;
    };

    // Held at LED 5 (3 dB) through 1500 ms, then 0.26666668 dB lower at each refresh:
    // 2.93, 2.67, 2.40 ... 0.53, 0.27 (below 0.3 dB: no peak LED).
    const Step steps[] = { { 33, 5 }, { 1500, 5 }, { 1501, 4 }, { 1534, 4 }, { 1567, 3 } };

    // At 1500 ms the peak is still held, and 1501 ms starts the fall: 3.2 - 0.27 = 2.93 dB shows
    // LED 4, and the third fall, 2.40 dB, shows LED 3. litCount stays 0 because the current
    // reduction is 0.
    for (auto& s : steps)
    {
        panel.clock = start + s.afterMs;
        panel.refresh();
        EXPECT_EQ (panel.litCount, 0) << s.afterMs;
        EXPECT_EQ (panel.peakLed, s.peak) << s.afterMs;
    }

    // Seven more falls take the hold from 2.40 dB to about 0.53 dB, which is still LED 0.
    for (int i = 0; i < 7; ++i)
    {
        panel.clock += 33;
        panel.refresh();
    }
    EXPECT_EQ (panel.peakLed, 0); // 0.53 dB

    // One more fall leaves about 0.27 dB, below the level where any peak LED shows.
    panel.clock += 33;
    panel.refresh();
    EXPECT_EQ (panel.peakLed, -1);

    // A new peak above the falling hold takes over at once.
    processor.gainReductionDb = 1.2f;
    // 1.2 dB lights two LEDs and puts the peak on the higher one.
    panel.refresh();
    EXPECT_EQ (panel.litCount, 2);
    EXPECT_EQ (panel.peakLed, 1);
}

TEST_F (PanelTest, VerticalDragsCoverTheRangeOverTheirDistance)
{
    struct Case
    {
        const char* id;
        float startNormalised;
        float dy;
        juce::ModifierKeys mods;
        float expected;
    };

    // Worked numbers: 110 of 220 px is 0.5. With shift, 220 of 1000 px is 0.22. For ratio, 75 of
    // 150 px is 0.5, halfway between steps 2 and 3 of 0 to 5, and it rounds up to 0.6. 40 px is
    // 0.27, whose nearest step is 1, giving 0.2. Attack follows the stepped rule: 60 of 150 px
    // down from 1.0 gives 0.6.
    const Case cases[] = {
        { "threshold", 0.0f, -220.0f, left, 1.0f }, // continuous: 220 px for the whole range
        { "mix", 0.0f, -110.0f, left, 0.5f },
        { "mix", 1.0f, 110.0f, left, 0.5f },       // downwards decreases
        { "mix", 0.0f, -220.0f, shiftLeft, 0.22f }, // fine: 1000 px
        { "threshold", 0.0f, -1000.0f, shiftLeft, 1.0f },
        { "mix", 1.0f, 400.0f, left, 0.0f },       // clamped at the end
        { "ratio", 0.0f, -150.0f, left, 1.0f },    // stepped: 150 px, six positions only
        { "ratio", 0.0f, -75.0f, left, 0.6f },     // 0.5 rounds to step 3 of 5
        { "ratio", 0.0f, -40.0f, left, 0.2f },
        { "attack", 1.0f, 60.0f, left, 0.6f },
        { "mix", 0.5f, -2.0f, left, 0.5f },        // 2 px is no drag yet
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.dy) + (c.mods.isShiftDown() ? " shift" : ""));
        setNormalised (c.id, c.startNormalised);
        const auto steps = undoSteps();
        gestures.events.clear();

        const auto from = knob (c.id).centre;
        drag (from, from + juce::Point<float> (0.0f, c.dy), c.mods);

        EXPECT_NEAR (normalised (c.id), c.expected, 1.0e-5f);
        // Each drag, including the 2 px one that moves nothing, opens and closes exactly one host
        // gesture.
        EXPECT_EQ (gestures.events, (Events { "+" + juce::String (c.id), "-" + juce::String (c.id) }));
        // An undo step is expected only when the value actually changed.
        EXPECT_EQ (undoSteps() - steps, std::abs (c.expected - c.startNormalised) > 1.0e-6f ? 1 : 0);
    }
}

TEST_F (PanelTest, CircularDragFollowsThePointersAngle)
{
    // Switches this fixture's panel to angle-following drags. The vertical test above leaves this
    // flag at its default.
    panel.circularDrag = true;

    struct Case
    {
        const char* id;
        float degrees;
        float expected;
    };

    // The arc from -135 to +135 degrees covers the full range: 67.5 gives (67.5 + 135) / 270 =
    // 0.75, and 170 is past the end, so it clamps to 1. The character knob reaches its four steps
    // at -66, -22, 22 and 66 degrees, and -100 stays on the first.
    const Case cases[] = {
        { "threshold", 0.0f, 0.5f }, { "threshold", -135.0f, 0.0f }, { "threshold", 135.0f, 1.0f },
        { "mix", 67.5f, 0.75f }, { "mix", 170.0f, 1.0f },
        { "ratio", -90.0f, 0.2f }, // 45/270 of the travel lands on the nearest of six steps
        { "character", -66.0f, 0.0f }, { "character", -22.0f, 1.0f / 3.0f },
        { "character", 22.0f, 2.0f / 3.0f }, { "character", 66.0f, 1.0f }, { "character", -100.0f, 0.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.degrees));
        setNormalised (c.id, 0.3f);
        auto& k = knob (c.id);
        // The press sits 1 px off the centre in each axis. Every case starts at 0.3 yet ends at
        // its own expected value, so the result depends on the final angle alone.
        drag (k.centre + juce::Point<float> (1.0f, 1.0f), atAngle (k, c.degrees, 40.0f));
        EXPECT_NEAR (normalised (c.id), c.expected, 1.0e-5f);
    }
}

TEST_F (PanelTest, WheelStepsChoicesAndNudgesContinuousKnobs)
{
    struct Case
    {
        const char* id;
        float start;
        float deltaY, deltaX;
        bool reversed;
        juce::ModifierKeys mods;
        float expected;
    };

    // Continuous knobs move 0.08 of the range per unit of deltaY: 1.0 gives 0.58, 0.25 gives 0.52,
    // shift cuts a 1.0 delta to 0.02, and 0.98 + 0.08 clamps at 1. Ratio and character move
    // exactly one step per event, in the delta's direction.
    const Case cases[] = {
        { "ratio", 0.2f, 0.2f, 0.0f, false, {}, 0.4f },  // one step up, whatever the size of the delta
        { "ratio", 0.2f, -0.01f, 0.0f, false, {}, 0.0f },
        { "ratio", 0.2f, 0.0f, 0.5f, false, {}, 0.0f },  // sideways: right turns it down
        { "ratio", 0.2f, 0.2f, 0.0f, true, {}, 0.0f },   // reversed
        { "ratio", 1.0f, 0.2f, 0.0f, false, {}, 1.0f },  // at the end: nothing to record
        { "character", 1.0f / 3.0f, 0.5f, 0.0f, false, {}, 2.0f / 3.0f },
        { "threshold", 0.5f, 1.0f, 0.0f, false, {}, 0.58f },
        { "threshold", 0.5f, 0.25f, 0.0f, false, {}, 0.52f },
        { "threshold", 0.5f, 1.0f, 0.0f, false, juce::ModifierKeys::shiftModifier, 0.52f },
        { "threshold", 0.98f, 1.0f, 0.0f, false, {}, 1.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.deltaY) + "/" + juce::String (c.deltaX));
        setNormalised (c.id, c.start);
        const auto steps = undoSteps();
        gestures.events.clear();

        wheel (knob (c.id).centre, c.deltaY, c.deltaX, c.reversed, c.mods);

        EXPECT_NEAR (normalised (c.id), c.expected, 1.0e-5f);
        // A gesture pair is logged even when the value is already at its end and nothing changes;
        // only the undo step depends on a real change.
        EXPECT_EQ (gestures.events, (Events { "+" + juce::String (c.id), "-" + juce::String (c.id) }));
        EXPECT_EQ (undoSteps() - steps, std::abs (c.expected - c.start) > 1.0e-6f ? 1 : 0);
        // Each wheel event on a knob shows that knob's value pill.
        EXPECT_EQ (panel.shownId, c.id);
    }
}

TEST_F (PanelTest, WheelThatMovesNothingIsNoEdit)
{
    for (auto* id : { "ratio", "threshold" })
    {
        const auto before = normalised (id);
        // Zero deltas, plain and reversed, must open no gesture, record no undo step and show no
        // pill.
        wheel (knob (id).centre, 0.0f, 0.0f);
        wheel (knob (id).centre, 0.0f, 0.0f, true);
        EXPECT_EQ (normalised (id), before) << id;
    }

    EXPECT_TRUE (gestures.events.empty());
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_TRUE (panel.shownId.isEmpty());

    // Off the knobs the wheel does nothing either.
    wheel (schpfButton, 1.0f);
    wheel (nothing, 1.0f);
    EXPECT_TRUE (gestures.events.empty());
}

TEST_F (PanelTest, WheelDuringADragLeavesTheDragsGestureAlone)
{
    auto& k = knob ("threshold");
    press (k.centre);
    // 22 px of the 220 px throw, so the threshold moves by 0.1 inside the drag's gesture.
    panel.mouseDrag (event (k.centre + juce::Point<float> (0.0f, -22.0f), left, k.centre));
    // Ratio starts at plain 1 and is still there afterwards, and no ratio gesture appears: the
    // wheel is ignored while a drag is open.
    wheel (knob ("ratio").centre, 1.0f);
    panel.mouseUp (event (k.centre + juce::Point<float> (0.0f, -22.0f), {}, k.centre));

    EXPECT_EQ (gestures.events, (Events { "+threshold", "-threshold" }));
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_NEAR (plain ("ratio"), 1.0f, 1.0e-6f);
}

TEST_F (PanelTest, DoubleClickResetsKnobsButNotTheCharacter)
{
    setPlain ("threshold", -30.0f);
    setPlain ("character", 3.0f);

    // A double click on a continuous knob restores its default, -14 dB here. It is one undo step
    // and shows the pill.
    panel.mouseDoubleClick (event (knob ("threshold").centre, {}, knob ("threshold").centre, 2));
    EXPECT_FLOAT_EQ (plain ("threshold"), -14.0f);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (panel.shownId, "threshold");

    // The character knob ignores a double click: its value and the undo count stay unchanged.
    panel.mouseDoubleClick (event (knob ("character").centre, {}, knob ("character").centre, 2));
    EXPECT_FLOAT_EQ (plain ("character"), 3.0f);
    EXPECT_EQ (undoSteps(), 1);

    // From the control menu the character resets too.
    panel.resetToDefault ("character");
    EXPECT_FLOAT_EQ (plain ("character"), 1.0f);
    EXPECT_EQ (undoSteps(), 2);
}

TEST_F (PanelTest, CharacterClicksStepAndLabelsChooseDirectly)
{
    const auto centre = knob ("character").centre;
    ASSERT_FLOAT_EQ (plain ("character"), 1.0f); // GLOSS

    // Each click steps the character up by one and wraps from 3 to 0, and each click is its own
    // undo step.
    for (auto expected : { 2.0f, 3.0f, 0.0f, 1.0f })
    {
        click (centre);
        EXPECT_FLOAT_EQ (plain ("character"), expected);
    }
    EXPECT_EQ (undoSteps(), 4);
    EXPECT_TRUE (panel.shownId.isEmpty()); // the character knob has no pill while clicked

    // A drag of more than 2 px follows the drag rules: 50 px of 150 is one step up, and
    // mouse-up adds no step of its own.
    drag (centre, centre + juce::Point<float> (0.0f, -50.0f));
    EXPECT_FLOAT_EQ (plain ("character"), 2.0f);
    EXPECT_EQ (undoSteps(), 5);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel.characterStepAt (stepLabel (i)), i);
    EXPECT_EQ (panel.characterStepAt (centre), -1);
    EXPECT_EQ (panel.characterStepAt (stepLabel (0) + juce::Point<float> (14.0f, 0.0f)), -1);

    click (stepLabel (3));
    EXPECT_FLOAT_EQ (plain ("character"), 3.0f);
    EXPECT_EQ (undoSteps(), 6);

    gestures.events.clear();
    click (stepLabel (3)); // already HEAT
    EXPECT_EQ (undoSteps(), 6);
    EXPECT_TRUE (gestures.events.empty());

    click (stepLabel (0));
    EXPECT_FLOAT_EQ (plain ("character"), 0.0f);
    EXPECT_EQ (gestures.events, (Events { "+character", "-character" }));
}

TEST_F (PanelTest, ButtonsToggleOnMouseDownWithAnyModifier)
{
    struct Case
    {
        juce::Point<float> at;
        juce::ModifierKeys mods;
        const char* param;
        float expected;
    };

    // Any modifier, ctrl included, still toggles a button on press: schpf goes from 0 to 1 and
    // back. The autogain press 18.9 px right of the point still lands inside its widened hit area.
    const Case cases[] = {
        { schpfButton, left, "sc_hpf", 1.0f },
        { schpfButton, ctrlLeft, "sc_hpf", 0.0f },
        { autogainButton + juce::Point<float> (18.9f, 0.0f), shiftLeft, "auto_gain", 1.0f }, // hit area widened by 4 px
        { autogainButton, left, "auto_gain", 0.0f },
    };

    int steps = 0;

    for (auto& c : cases)
    {
        gestures.events.clear();
        press (c.at, c.mods);
        EXPECT_EQ (normalised (c.param), c.expected) << c.param;
        EXPECT_EQ (gestures.events, (Events { "+" + juce::String (c.param), "-" + juce::String (c.param) }));
        EXPECT_EQ (undoSteps(), ++steps);
        panel.mouseUp (event (c.at, {}, c.at));
        EXPECT_EQ (undoSteps(), steps); // mouse-up adds nothing
    }

    // Together with the 18.9 px case, this puts the hit area's right boundary between 18.9 and 19
    // px from the point. controlAt returns an empty id there.
    EXPECT_EQ (panel.controlAt (autogainButton + juce::Point<float> (19.0f, 0.0f)), ""); // right edge outside
}

TEST_F (PanelTest, LogoTogglesBypassWithoutAnUndoStep)
{
    // Each click toggles bypass inside its own gesture pair. Bypass stays out of the undo history
    // and the preset state, as the checks below require.
    click (logo);
    EXPECT_TRUE (panel.isBypassed());
    click (logo);
    EXPECT_FALSE (panel.isBypassed());

    EXPECT_EQ (gestures.events, (Events { "+bypass", "-bypass", "+bypass", "-bypass" }));
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_FALSE (processor.presets.current.modified);
    EXPECT_EQ (presetChanges, 0);
}

TEST_F (PanelTest, RightClickAndCtrlClickReportTheirControl)
{
    std::vector<std::pair<juce::String, juce::Point<float>>> menus;
    std::vector<juce::String> entries;
    panel.onControlMenu = [&] (const juce::String& id, juce::Point<float> at) { menus.push_back ({ id, at }); };
    panel.onValueEntry = [&] (const juce::String& id) { entries.push_back (id); };

    const auto threshold = knob ("threshold").centre;

    // Right clicks on a knob, a button, a step label, the logo and empty space. The threshold
    // report carries the click point unchanged.
    for (auto at : { threshold, schpfButton, stepLabel (2), logo, nothing })
        click (at, right);

    ASSERT_EQ (menus.size(), 3u); // the logo and empty panel have no menu
    EXPECT_EQ (menus[0], std::make_pair (juce::String ("threshold"), threshold));
    EXPECT_EQ (menus[1].first, "schpf");
    EXPECT_EQ (menus[2].first, "character"); // a step label counts as the character knob

    // A ctrl-click on a knob asks for value entry instead of stepping, so the character stays at 1
    // afterwards.
    click (threshold, ctrlLeft);
    click (knob ("character").centre, ctrlLeft);
    EXPECT_EQ (entries, (std::vector<juce::String> { "threshold", "character" }));

    // Neither the menu reports nor the value-entry requests touch any parameter.
    EXPECT_TRUE (gestures.events.empty());
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_FLOAT_EQ (plain ("character"), 1.0f);
}

TEST_F (PanelTest, AFinishedEditIsOneNamedUndoStepAndMarksThePresetModified)
{
    ASSERT_FLOAT_EQ (plain ("threshold"), -14.0f);
    auto& k = knob ("threshold");

    // A drag that comes back to where it started is no edit.
    press (k.centre);
    // Up 30 px and then back to the start returns the value to where it began, so no undo step is
    // added and the preset stays unmodified.
    panel.mouseDrag (event (k.centre + juce::Point<float> (0.0f, -30.0f), left, k.centre));
    panel.mouseDrag (event (k.centre, left, k.centre));
    panel.mouseUp (event (k.centre, {}, k.centre));
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_FALSE (processor.presets.current.modified);

    // 0.4 of 220 px up moves -14 dB (0.4) to +4 dB (0.8), -20 dB and above being 2.5 dB per 0.1.
    gestures.events.clear();
    press (k.centre);
    // The intermediate positions are not separate edits. The last drag event, 88 px up, is 0.4 of
    // the 220 px throw and decides the value.
    for (auto dy : { -5.0f, -30.0f, -50.0f, -88.0f })
        panel.mouseDrag (event (k.centre + juce::Point<float> (0.0f, dy), left, k.centre));
    // The release comes back at the centre, but mouse-up leaves the value where the last drag put
    // it.
    panel.mouseUp (event (k.centre, {}, k.centre));

    EXPECT_EQ (gestures.events, (Events { "+threshold", "-threshold" }));
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (lastUndoText(), "Threshold " + minus + "14.0 dB" + arrow + "2.0 dB");
    // What follows the tab is the edit's time, five characters long.
    const auto time = processor.undoManager.getUndoDescription().fromFirstOccurrenceOf ("\t", false, false);
    EXPECT_EQ (time.length(), 5); // HH:MM
    EXPECT_TRUE (processor.presets.current.modified);
    EXPECT_EQ (presetChanges, 1);

    // Undo restores the value from before the whole drag, not any intermediate position.
    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (plain ("threshold"), -14.0f);

    // Names come from the parameter's own texts.
    wheel (knob ("ratio").centre, 1.0f);
    // The undo name uses the parameter's own text, which has no spaces around the colon, unlike
    // the panel's value text "2 : 1".
    EXPECT_EQ (lastUndoText(), "Ratio 2:1" + arrow + "4:1");
    press (schpfButton);
    EXPECT_EQ (lastUndoText(), "SC HPF Off" + arrow + "On");
    setPlain ("makeup", 1.0f);
    wheel (knob ("makeup").centre, -1.0f);
    EXPECT_EQ (lastUndoText(), "Make-Up +1.0 dB" + arrow + "+0.0 dB");
}

TEST_F (PanelTest, HoverReportsEachNewControl)
{
    std::vector<juce::String> reported;
    panel.onHover = [&] (const juce::String& id) { reported.push_back (id); };

    const auto threshold = knob ("threshold").centre;
    // A point radius + 6 px from the centre still counts as the threshold knob, so hovering there
    // reports nothing new.
    const auto edge = threshold + juce::Point<float> (knob ("threshold").radius + 6.0f, 0.0f);

    for (auto at : { threshold, edge, stepLabel (1), schpfButton, logo, nothing, nothing })
        hover (at);

    // A report is sent only when the control changes: the second threshold point and the repeated
    // empty point add nothing.
    EXPECT_EQ (reported, (std::vector<juce::String> { "threshold", "character", "schpf", "logo", "" }));
    EXPECT_EQ (panel.hoverId, "");

    hover (autogainButton);
    // The first exit reports an empty id. The second finds it already empty and stays silent.
    panel.mouseExit (event (autogainButton, {}, autogainButton));
    panel.mouseExit (event (autogainButton, {}, autogainButton)); // already empty: no report
    EXPECT_EQ (reported.back(), "");
    EXPECT_EQ (reported.size(), 7u);

    // Pressing hides the hint.
    hover (threshold);
    // A press, here a right click, clears the hover report.
    press (threshold, right);
    EXPECT_EQ (reported.back(), "");
}

TEST_F (PanelTest, RefreshRepaintsOnlyWhatChanged)
{
    // The panel takes ownership of the recorder; the test keeps only a reference to its list.
    auto* recorder = new RepaintRecorder();
    panel.setCachedComponentImage (recorder);
    auto& areas = recorder->areas;
    areas.clear();
    using Areas = std::vector<juce::Rectangle<int>>;

    // Areas in panel pixels that the panel is expected to invalidate.
    const juce::Rectangle<int> meter { 420, 60, 200, 175 }, buttons { 900, 30, 140, 160 },
        readout { 493, 230, 54, 24 }, thresholdKnob { 460, 97, 120, 120 };
    auto& makeup = knob ("makeup");
    const juce::Rectangle<int> makeupPill { 776, 142, 140, 26 };

    // The first refresh paints the meter, the readout, every knob and the buttons.
    panel.refresh();
    // The buttons' shared area appears four times and the meter and readout once each; of the 14
    // entries, that leaves 8 for the knobs.
    EXPECT_EQ (std::count (areas.begin(), areas.end(), meter), 1);
    EXPECT_EQ (std::count (areas.begin(), areas.end(), readout), 1);
    EXPECT_EQ (std::count (areas.begin(), areas.end(), thresholdKnob), 1);
    EXPECT_EQ (std::count (areas.begin(), areas.end(), buttons), 4);
    EXPECT_EQ (areas.size(), 14u);

    areas.clear();
    // Nothing changed, so nothing is repainted.
    panel.refresh();
    EXPECT_TRUE (areas.empty());

    setPlain ("threshold", -20.0f);
    panel.refresh();
    EXPECT_EQ (areas, Areas { thresholdKnob });

    areas.clear();
    processor.gainReductionDb = 3.2f;
    panel.refresh();
    EXPECT_EQ (areas, (Areas { meter, readout }));

    areas.clear();
    processor.gainReductionDb = 3.21f; // same LEDs, same text
    panel.refresh();
    EXPECT_TRUE (areas.empty());

    // A side-chain frequency change repaints only the button area, where its frequency readout is
    // drawn.
    setPlain ("sc_freq", 4.0f);
    panel.refresh();
    EXPECT_EQ (areas, Areas { buttons });

    areas.clear();
    wheel (makeup.centre, 1.0f); // shows the pill at once
    EXPECT_EQ (areas, Areas { makeupPill });
    areas.clear();
    // The next refresh redraws the knob at its new value and the pill again.
    panel.refresh();
    EXPECT_EQ (areas, (Areas { makeup.dest.toNearestInt(), makeupPill }));

    areas.clear();
    // With no further change, the pill is still shown 900 ms later and cleared 1 ms after that.
    panel.clock += 900;
    panel.refresh();
    EXPECT_TRUE (areas.empty());
    panel.clock += 1;
    panel.refresh();
    EXPECT_EQ (areas, Areas { makeupPill });
    EXPECT_TRUE (panel.shownId.isEmpty());

    areas.clear();
    // Bypass and high contrast each repaint the meter and then invalidate the whole panel.
    setNormalised ("bypass", 1.0f);
    panel.refresh();
    EXPECT_EQ (areas, (Areas { meter, { 0, 0, 1040, 320 } }));

    areas.clear();
    panel.highContrast = true;
    panel.refresh();
    EXPECT_EQ (areas, (Areas { meter, { 0, 0, 1040, 320 } }));
}

TEST (PanelWarmUp, KnobsWhoseStripsAreStillDecodingFollowOnceReady)
{
    // A new window on a skin that nothing has decoded yet: its warm-up thread has just started.
    TarvoProcessor processor;
    // A SharedAssets of its own, so nothing earlier has decoded its strips.
    SharedAssets fresh;
    PanelUnderTest panel (processor, fresh);
    panel.setBounds (0, 40, 1040, 320);
    panel.setVisible (true);
    fresh.startWarmUp();
    panel.refresh();

    // The first paint draws what is decoded and leaves the other knobs out instead of waiting
    // for their strips (each takes the thread far longer than the whole paint).
    render (panel, 1.0f);
    // Indices of the knobs that the first paint skipped.
    const auto leftOut = panel.knobsAwaitingStrips;
    EXPECT_FALSE (leftOut.isEmpty()) << "the first paint waited for every strip";

    auto* recorder = new RepaintRecorder();
    panel.setCachedComponentImage (recorder);
    recorder->areas.clear();
    // Polls until the warm-up thread reports that it has finished.
    while (fresh.isWarmingUp())
        juce::Thread::sleep (5);

    // Each knob left out, and nothing else, is repainted once its strip is ready; then it is
    // drawn like any other.
    panel.refresh();
    EXPECT_EQ (recorder->areas.size(), (size_t) leftOut.size());
    for (auto index : leftOut)
    {
        const auto area = fresh.knobs[index].dest.toNearestInt();
        EXPECT_EQ (std::count (recorder->areas.begin(), recorder->areas.end(), area), 1) << fresh.knobs[index].id;
    }
    EXPECT_TRUE (panel.knobsAwaitingStrips.isEmpty());

    // Removing the recorder deletes it, since the panel owns it.
    panel.setCachedComponentImage (nullptr);
    PanelUnderTest reference (processor, skin());
    reference.setBounds (panel.getBounds());
    // Once ready, the panel drawn from the newly warmed assets matches, pixel for pixel, one drawn
    // from the shared skin.
    EXPECT_TRUE (sameArea (render (panel, 1.0f), render (reference, 1.0f), { 0, 0, 1040, 320 }));
    EXPECT_TRUE (panel.knobsAwaitingStrips.isEmpty());
}

TEST_F (PanelTest, PillStaysWhileDraggingAndMovesCleanly)
{
    auto& threshold = knob ("threshold");
    press (threshold.centre);
    EXPECT_EQ (panel.shownId, "threshold");
    // 5 s pass during the press, yet the pill stays for as long as the gesture is open.
    panel.clock += 5000;
    panel.refresh();
    EXPECT_EQ (panel.shownId, "threshold"); // held while the gesture runs

    panel.mouseUp (event (threshold.centre, {}, threshold.centre));
    // After release the pill is still shown at 700 ms and cleared at 701 ms.
    panel.clock += 700;
    panel.refresh();
    EXPECT_EQ (panel.shownId, "threshold");
    panel.clock += 1;
    panel.refresh();
    EXPECT_TRUE (panel.shownId.isEmpty());

    // Moving the pill to another knob clears it where it was.
    auto* recorder = new RepaintRecorder();
    panel.setCachedComponentImage (recorder);
    recorder->areas.clear();
    // Showing the drive pill clears the mix pill's area first, which gives mix, mix, drive.
    wheel (knob ("mix").centre, -1.0f);
    wheel (knob ("drive").centre, -1.0f);
    EXPECT_EQ (panel.shownId, "drive");
    const juce::Rectangle<int> mixPill { 654, 276, 140, 26 }, drivePill { 776, 276, 140, 26 };
    EXPECT_EQ (recorder->areas, (std::vector<juce::Rectangle<int>> { mixPill, mixPill, drivePill }));
}

TEST (PanelLifetime, ClosingMidDragEndsTheGestureAndKeepsTheEdit)
{
    TarvoProcessor processor;
    GestureLog gestures (processor);
    auto panel = std::make_unique<Panel> (processor, skin());
    panel->setSize (1040, 320);
    auto& k = *skin().findKnob ("mix");
    const auto now = juce::Time::getCurrentTime();
    // Every event reports the press at the knob centre, so the drag offset is measured from there.
    auto at = [&] (juce::Point<float> p)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, left, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, panel.get(), panel.get(), now, k.centre, now, 1, false);
    };

    panel->mouseDown (at (k.centre));
    // 110 px down moves mix from its default of 1.0 to 0.5, inside an open gesture.
    panel->mouseDrag (at (k.centre + juce::Point<float> (0.0f, 110.0f)));
    // Destroying the panel mid-drag must close the gesture and keep the edit as one undo step, as
    // checked below.
    panel.reset();

    EXPECT_EQ (gestures.events, (Events { "+mix", "-mix" }));
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), 1);
    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("mix")->getValue(), 1.0f);
}

TEST_F (PanelTest, ValueTextsAndTypedValues)
{
    struct Case
    {
        const char* control;
        const char* param;
        float plainValue;
        juce::String text;
    };

    // Control ids and parameter ids can differ: the schpf control reads sc_hpf.
    const Case cases[] = {
        { "threshold", "threshold", -14.0f, minus + "14.0 dB" },
        { "threshold", "threshold", 2.5f, "2.5 dB" },
        { "makeup", "makeup", 4.0f, "+4.0 dB" },
        { "makeup", "makeup", 0.0f, "+0.0 dB" },
        { "mix", "mix", 100.0f, "100 %" },
        { "mix", "mix", 55.4f, "55 %" },
        { "drive", "drive", 3.0f, "3.0" },
        { "ratio", "ratio", 1.0f, "2 : 1" },
        { "ratio", "ratio", 5.0f, "BRICK" },
        { "character", "character", 1.0f, "G " + middleDot + " GLOSS" },
        { "attack", "attack", 5.0f, "30 ms" },
        { "release", "release", 5.0f, "AUTO" },
        { "schpf", "sc_hpf", 0.0f, "Off" },
    };

    for (auto& c : cases)
    {
        setPlain (c.param, c.plainValue);
        EXPECT_EQ (panel.valueText (c.control), c.text) << c.control;
    }

    EXPECT_EQ (panel.valueText ("logo"), "");
    EXPECT_EQ (panel.parameterIdFor ("autogain"), "auto_gain");
    EXPECT_EQ (panel.parameterIdFor ("logo"), "");
    EXPECT_EQ (panel.parameterFor (""), nullptr);

    // Typed text may carry the minus sign and a unit. 100 is clamped to the threshold's top of 10
    // dB, and 8:1 selects ratio plain 3.
    panel.applyTypedValue ("threshold", minus + "12 dB");
    EXPECT_FLOAT_EQ (plain ("threshold"), -12.0f);
    panel.applyTypedValue ("threshold", "100");
    EXPECT_FLOAT_EQ (plain ("threshold"), 10.0f);
    panel.applyTypedValue ("ratio", "8:1");
    EXPECT_FLOAT_EQ (plain ("ratio"), 3.0f);
    EXPECT_EQ (panel.shownId, "ratio");

    const auto steps = undoSteps();
    panel.applyTypedValue ("ratio", "8:1"); // unchanged: no step, but the pill shows
    EXPECT_EQ (undoSteps(), steps);
    // The logo has no parameter, so typed text for it changes nothing.
    panel.applyTypedValue ("logo", "1");
    EXPECT_FALSE (panel.isBypassed());
}

TEST_F (PanelTest, RenderShowsValuesLedsReadoutAndPill)
{
    setPlain ("threshold", -20.0f);
    setPlain ("sc_hpf", 1.0f);
    processor.gainReductionDb = 8.0f;
    panel.refresh();
    processor.gainReductionDb = 4.24f;
    panel.refresh(); // LEDs 0..7 lit, the peak still on LED 11 (8 dB)
    // Leaves the makeup pill showing for the pixel checks below.
    wheel (knob ("makeup").centre, 1.0f);

    const auto image1x = render (panel, 1.0f);
    const auto image2x = render (panel, 2.0f);
    juce::PNGImageFormat png;
    // Writes both renderings as PNG files, removing any earlier file first. A file that cannot be
    // opened fails the test.
    for (auto [image, name] : { std::make_pair (image1x, "/tmp/tarvo-panel-1x.png"),
                                std::make_pair (image2x, "/tmp/tarvo-panel-2x.png") })
    {
        juce::File (name).deleteFile();
        juce::FileOutputStream out { juce::File (name) };
        ASSERT_TRUE (out.openedOk());
        png.writeImageToStream (image, out);
    }

    ASSERT_EQ (image1x.getWidth(), 1040);
    ASSERT_EQ (image2x.getHeight(), 640);

    // At 2x the LED pictures land pixel for pixel: the centre of a lit LED is its lit frame,
    // the peak LED its peak frame.
    const auto& on = skin().image ("leds_on");
    const auto& peak = skin().image ("leds_peak");
    // The LED strips hold one 28 px frame per LED index, so (14, i x 28 + 14) is the centre of LED
    // i's frame: LED 7 is lit, and LED 11 holds the 8 dB peak.
    auto ledCentre2x = [] (int i) { return (skin().leds[i].dest.getCentre() * 2.0f).toInt(); };
    EXPECT_EQ (image2x.getPixelAt (ledCentre2x (7).x, ledCentre2x (7).y), on.getPixelAt (14, 7 * 28 + 14));
    EXPECT_EQ (image2x.getPixelAt (ledCentre2x (11).x, ledCentre2x (11).y), peak.getPixelAt (14, 11 * 28 + 14));

    // An LED neither lit nor holding the peak shows the background.
    const auto background = backgroundOnly();
    EXPECT_TRUE (sameArea (image1x, background, skin().leds[20].dest.toNearestInt()));
    EXPECT_FALSE (sameArea (image1x, background, skin().leds[7].dest.toNearestInt()));

    // The pill's fill beside its text, the readout in amber.
    const auto pill = knob ("makeup").labelCentre.toInt();
    // A pixel 36 px left of and 6 px above the label centre, beside the text, must be the pill's
    // fill colour.
    EXPECT_EQ (image1x.getPixelAt (pill.x - 36, pill.y - 6), juce::Colour (0xFF12140Du));
    // Counts pixels in the amber range: red above 200, green above 130, blue below 100.
    auto amberPixels = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() > 130 && c.getBlue() < 100)
                    ++n;
        return n;
    };
    EXPECT_GT (amberPixels (image1x, skin().readoutArea.toNearestInt()), 20);
    const auto hz = skin().findButton ("schpf")->hzReadoutCentre.toInt();
    const juce::Rectangle<int> hzArea { hz.x - 35, hz.y - 7, 70, 14 };
    EXPECT_GT (amberPixels (image1x, hzArea), 10);
    EXPECT_FALSE (sameArea (image1x, background, skin().findButton ("schpf")->dest.toNearestInt()));

    // Bypassed: no LED, lit button or readout, and the frequency is dimmed.
    setNormalised ("bypass", 1.0f);
    panel.refresh();
    const auto bypassed = render (panel, 1.0f);
    for (auto& led : skin().leds)
    {
        // LEDs overlapped by any knob are skipped, because knob drawing can cover them.
        auto underKnob = [&] (auto& k) { return k.dest.intersects (led.dest); };

        if (std::none_of (skin().knobs.begin(), skin().knobs.end(), underKnob))
        {
            EXPECT_TRUE (sameArea (bypassed, background, led.dest.toNearestInt()));
        }
    }
    EXPECT_TRUE (sameArea (bypassed, background, skin().readoutArea.toNearestInt()));
    EXPECT_TRUE (sameArea (bypassed, background, skin().findButton ("schpf")->dest.toNearestInt()));
    EXPECT_EQ (amberPixels (bypassed, hzArea), 0);
}
