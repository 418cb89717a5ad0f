/*
 * Checks the editor's shared skin object: the knob, button, LED and area records, the single
 * instance that SharedAssets::get hands out while any holder lives, the per-name image cache,
 * backgrounds, fonts by style key, SVG drawables, the frosted panel painter and the background
 * warm-up thread. Most tests take a shared_ptr from get() and work through a reference to it. The
 * tests on threads and warm-up build a private instance with make_unique instead, so their decodes
 * and lifetimes start from nothing.
 */
#include "editor/SharedAssets.h"
#include "kit/Palette.h"

#include <gtest/gtest.h>

#include <thread>

using tarvo::ui::SharedAssets;

namespace
{
// Builds a float rectangle, so expected bounds compare directly with the records'
// juce::Rectangle<float> fields.
juce::Rectangle<float> rect (float x, float y, float w, float h) { return { x, y, w, h }; }
} // namespace

TEST (SharedAssets, KnobRecordsFollowTheLayoutFile)
{
    // The shared_ptr stays in holder for the whole test so the reference a stays valid. If the
    // reference were taken from the temporary alone, the instance would be freed at the end of
    // that statement whenever no other holder existed.
    const auto holder = SharedAssets::get();
    auto& a = *holder;
    // Expected ids in order. The loop below checks each position, so a reordering fails even when
    // the set of ids is unchanged.
    const char* ids[] = { "ratio", "attack", "release", "mix", "makeup", "drive", "threshold", "character" };
    ASSERT_EQ (a.knobs.size(), 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (a.knobs[i].id, ids[i]);

    const auto* threshold = a.findKnob ("threshold");
    ASSERT_NE (threshold, nullptr);
    EXPECT_EQ (threshold->label, "THRESHOLD");
    EXPECT_EQ (threshold->image, "knob_threshold");
    EXPECT_EQ (threshold->frames, 128);
    EXPECT_EQ (threshold->dest, rect (460, 97, 120, 120));
    EXPECT_EQ (threshold->centre, juce::Point<float> (520, 160));
    EXPECT_EQ (threshold->labelCentre, juce::Point<float> (520, 281));
    EXPECT_EQ (threshold->radius, 50.0f);
    // Continuous knobs carry no angle list. The stepped character knob lists one angle per frame:
    // four frames from -66 to 66 degrees, 44 degrees apart.
    EXPECT_TRUE (threshold->angles.isEmpty());

    const auto* character = a.findKnob ("character");
    ASSERT_NE (character, nullptr);
    EXPECT_EQ (character->frames, 4);
    EXPECT_EQ (character->angles, juce::Array<float> ({ -66.0f, -22.0f, 22.0f, 66.0f }));

    for (auto& k : a.knobs)
    {
        if (k.id != "character")
        {
            EXPECT_TRUE (k.angles.isEmpty()) << k.id;
        }
    }

    EXPECT_EQ (a.findKnob ("makeup")->label, "MAKE-UP");
    EXPECT_EQ (a.findKnob ("schpf"), nullptr); // buttons are not knobs
    // Unknown ids, the empty one included, give nullptr rather than a record.
    EXPECT_EQ (a.findKnob (""), nullptr);
}

TEST (SharedAssets, LedButtonAndAreaRecords)
{
    const auto holder = SharedAssets::get();
    auto& a = *holder;
    // Checked points: the first LED is at 0.5 dB, the eighth at 4, the ninth at 5 and the last at
    // 20. The loop below only requires the values to rise strictly in between.
    ASSERT_EQ (a.leds.size(), 24);
    EXPECT_EQ (a.leds[0].grDb, 0.5f);
    EXPECT_EQ (a.leds[0].dest, rect (456.5f, 209.5f, 14, 14));
    EXPECT_EQ (a.leds[7].grDb, 4.0f);
    EXPECT_EQ (a.leds[8].grDb, 5.0f);
    EXPECT_EQ (a.leds[23].grDb, 20.0f);
    EXPECT_EQ (a.leds[23].dest, rect (569.5f, 209.5f, 14, 14));

    for (int i = 1; i < a.leds.size(); ++i)
        EXPECT_GT (a.leds[i].grDb, a.leds[i - 1].grDb);

    const auto* schpf = a.findButton ("schpf");
    ASSERT_NE (schpf, nullptr);
    EXPECT_EQ (schpf->label, "SC HPF");
    EXPECT_EQ (schpf->imageOn, "btn_schpf_on");
    EXPECT_EQ (schpf->dest, rect (937, 45, 42, 42));
    // The clickable square sits inside the drawn 42-pixel dest, inset by 6 on each side, which
    // leaves 30 by 30.
    EXPECT_EQ (schpf->hit, rect (943, 51, 30, 30));
    EXPECT_EQ (schpf->hzReadoutCentre, juce::Point<float> (958, 109));

    const auto* autogain = a.findButton ("autogain");
    ASSERT_NE (autogain, nullptr);
    // A button with no frequency readout keeps the default point (0, 0).
    EXPECT_EQ (autogain->hzReadoutCentre, juce::Point<float>());
    EXPECT_EQ (a.findButton ("ratio"), nullptr);

    EXPECT_EQ (a.readoutArea, rect (497, 234, 46, 16));
    EXPECT_EQ (a.logoArea, rect (40, 76, 190, 96));
}

TEST (SharedAssets, EditorsShareOneInstanceWhichIsRenewedAfterTheLastGoes)
{
    // first watches the instance without owning it, so its expiry shows when the last shared_ptr
    // has gone.
    std::weak_ptr<SharedAssets> first;
    {
        auto a = SharedAssets::get();
        auto b = SharedAssets::get();
        EXPECT_EQ (a.get(), b.get());
        first = a;
    }

    // With both editors gone the assets are freed, and the next editor builds new ones.
    EXPECT_TRUE (first.expired());
    // get() must build a fresh instance here. first stays expired, so the old object was not
    // brought back.
    auto third = SharedAssets::get();
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (third->knobs.size(), 8);
    EXPECT_TRUE (first.expired());
}

TEST (SharedAssets, ImagesAreDecodedOnceAndMissingOnesRemembered)
{
    const auto holder = SharedAssets::get();
    auto& a = *holder;
    // A knob strip is 128 frames stacked vertically, each 164 pixels square. The reference points
    // into the cache, as the address check below relies on.
    const auto& ratio = a.image ("knob_ratio");
    EXPECT_TRUE (ratio.isValid());
    EXPECT_EQ (ratio.getWidth(), 164);
    EXPECT_EQ (ratio.getHeight(), 164 * 128);
    EXPECT_EQ (&a.image ("knob_ratio"), &ratio);

    // A failed lookup is also cached, as a null image whose reference stays the same on later
    // calls.
    const auto& missing = a.image ("no_such_picture");
    EXPECT_TRUE (missing.isNull());
    EXPECT_EQ (&a.image ("no_such_picture"), &missing); // cached: the catalogue is not searched again
}

TEST (SharedAssets, ThreadsAskingForOnePictureGetTheSameImage)
{
    // A private instance, so no earlier test has already decoded knob_threshold and the four
    // threads meet on its first decode.
    auto fresh = std::make_unique<SharedAssets>();
    const juce::Image* seen[4] = {};
    std::vector<std::thread> threads;

    for (auto& s : seen)
        threads.emplace_back ([&fresh, &s] { s = &fresh->image ("knob_threshold"); });

    for (auto& t : threads)
        t.join();

    for (auto* s : seen)
        EXPECT_EQ (s, seen[0]);

    // The threshold strip is 240 wide, twice its 120-pixel dest, and 128 frames tall.
    EXPECT_EQ (seen[0]->getWidth(), 240);
    EXPECT_EQ (seen[0]->getHeight(), 240 * 128);
}

TEST (SharedAssets, BackgroundsAndPreload)
{
    const auto holder = SharedAssets::get();
    auto& a = *holder;
    // The backgrounds are 2080 by 640; panelBlur below is half that in each direction.
    EXPECT_EQ (a.panelBackground (false).getWidth(), 2080);
    EXPECT_EQ (a.panelBackground (false).getHeight(), 640);

    const auto& high = a.panelBackground (true);
    EXPECT_EQ (high.getWidth(), 2080);
    // The variant for true is cached and is a different image from the one for false.
    EXPECT_EQ (&a.panelBackground (true), &high);
    EXPECT_NE (&high, &a.panelBackground (false));

    EXPECT_EQ (a.panelBlur.getWidth(), 1040);
    EXPECT_EQ (a.panelBlur.getHeight(), 320);

    // The pictures checked afterwards are every knob strip, every button's lit picture and both
    // LED strips.
    a.preloadImages();

    for (auto& k : a.knobs)
        EXPECT_TRUE (a.image (k.image).isValid()) << k.image;

    for (auto& b : a.buttons)
        EXPECT_TRUE (a.image (b.imageOn).isValid()) << b.imageOn;

    EXPECT_TRUE (a.image ("leds_on").isValid());
    EXPECT_TRUE (a.image ("leds_peak").isValid());
}

TEST (SharedAssets, FontsByStyleKey)
{
    const auto holder = SharedAssets::get();
    auto& a = *holder;
    // Each style key maps to a face. The keys "BX" and "" fall back to the same face as "B".
    const std::pair<const char*, const char*> keys[] = {
        { "B", "Barlow SemiBold" },
        { "BR", "Barlow Regular" },
        { "BC", "Barlow Condensed SemiBold" },
        { "BK", "Barlow Condensed Black" },
        { "BX", "Barlow SemiBold" },
        { "", "Barlow SemiBold" },
    };

    for (auto [key, face] : keys)
    {
        const auto font = a.font (key, 13.0f);
        auto typeface = font.getTypefacePtr();
        EXPECT_EQ (typeface->getName() + " " + typeface->getStyle(), face) << key;
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
        // The font keeps the requested height and adds no extra kerning.
        EXPECT_EQ (font.getExtraKerningFactor(), 0.0f);
    }
}

TEST (SharedAssets, ArtworkDrawablesParse)
{
    for (const char* name : { "tarvo-wordmark-kagit.svg", "tarvo-monogram-zeytin-small.svg", "tarvo-monogram-zeytin.svg",
                              "olvo-horizontal-reversed.svg", "olvo-symbol-white.svg" })
    {
        // drawable is a static call that parses a named SVG. Each known name must give a drawable
        // with non-empty bounds.
        auto drawable = SharedAssets::drawable (name);
        ASSERT_NE (drawable, nullptr) << name;
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty()) << name;
    }

    EXPECT_EQ (SharedAssets::drawable ("missing.svg"), nullptr);
    EXPECT_EQ (SharedAssets::drawable (""), nullptr);
}

TEST (SharedAssets, FrostedPanelPaintsGlassInsideItsRoundedArea)
{
    const auto holder = SharedAssets::get();
    auto& a = *holder;
    const auto red = juce::Colour (0xFFFF0000u);
    // A 320 by 220 image filled with red, so any pixel the panel leaves alone still compares
    // exactly equal to red.
    juce::Image image (juce::Image::ARGB, 320, 220, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), red);
    {
        juce::Graphics g (image);
        // Panel at (50, 50), 200 by 100, with offset (-40, -30) and 12.0f rounding. Through the
        // offset, image pixel (150, 100) shows panelBlur at (190, 130).
        tarvo::ui::drawFrostedPanel (g, a, { 50, 50, 200, 100 }, { -40, -30 }, 12.0f);
    }

    // Inside: the blurred panel under the glass tint, nothing of what lay below.
    const auto inside = image.getPixelAt (150, 100);
    const auto blur = a.panelBlur.getPixelAt (150 + 40, 100 + 30);
    // The blur pixel under the glass tint at alpha 0xDB, with 2 levels of tolerance per channel
    // for rounding.
    const auto expected = blur.overlaidWith (palette::glassTint().withAlpha ((juce::uint8) 0xDB));
    EXPECT_NEAR (inside.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (inside.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (inside.getBlue(), expected.getBlue(), 2);

    // The top highlight row is lighter than the row below it.
    EXPECT_GT (image.getPixelAt (150, 51).getBrightness(), image.getPixelAt (150, 54).getBrightness());

    // Corners outside the rounding show the shadowed background, never glass.
    EXPECT_GT (image.getPixelAt (50, 50).getRed(), 60);

    // Far away nothing changes; below the panel the shadow darkens.
    EXPECT_EQ (image.getPixelAt (5, 5), red);
    // Row 160 lies 10 below the panel's bottom edge at 150, where the shadow must pull red under
    // 250.
    EXPECT_LT (image.getPixelAt (150, 160).getRed(), 250);
}

TEST (SharedAssets, WarmUpDecodesEachPictureOnceAlongsidePaints)
{
    // A fresh instance, so decodedPictureCount starts at zero.
    auto fresh = std::make_unique<SharedAssets>();
    fresh->startWarmUp();

    // A paint asking for strips the warm-up thread is decoding shares its results.
    for (auto& k : fresh->knobs)
        EXPECT_TRUE (fresh->image (k.image).isValid()) << k.image;

    fresh->startWarmUp(); // a second editor: no second thread, no second decode

    while (fresh->isWarmingUp())
        juce::Thread::sleep (5);

    // One picture per knob, one lit picture per button and two more. leds_peak is one of those
    // two, since asking for it afterwards does not raise the count.
    const int pictures = fresh->knobs.size() + fresh->buttons.size() + 2;
    EXPECT_EQ (fresh->decodedPictureCount(), pictures);
    EXPECT_TRUE (fresh->image ("leds_peak").isValid());
    EXPECT_EQ (fresh->decodedPictureCount(), pictures);
}

TEST (SharedAssets, ReleasingTheSkinStopsItsWarmUpThread)
{
    // The last holder goes while the thread is still decoding: it is stopped and joined, so no
    // decoding outlives the skin (the sanitizers would see the use after free).
    for (int i = 0; i < 3; ++i)
    {
        auto fresh = std::make_unique<SharedAssets>();
        fresh->startWarmUp();
        EXPECT_TRUE (fresh->isWarmingUp());
        // The reset happens while isWarmingUp was just true, so destruction meets a running
        // warm-up; this is done three times.
        fresh.reset();
    }
}
