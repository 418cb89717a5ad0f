/*
 * Tests the help overlay: the lookup of hints by control id, where hint bubbles and caption
 * callouts are placed, and what the help layer and a hint bubble actually paint. Each test uses
 * the fixture's skin assets, overlay, window and clock. Placement tests work in window
 * coordinates, where the panel starts 40 pixels down, below the top bar. The painting tests render
 * the whole window into a fresh image, save it as a PNG in the build directory, and inspect single
 * pixels or count amber ones.
 */
#include "OverlayFixture.h"

#include "editor/HelpLayer.h"

using tarvo::test::OverlayFixture;
using namespace tarvo::ui;

namespace
{
// Same size as the image paintWindow renders, so a box inside it is fully visible.
const juce::Rectangle<float> windowArea { 0, 0, 1040, 360 };

/** The whole window as the user sees it: top bar, panel and overlay. */
juce::Image paintWindow (juce::Component& window)
{
    // Passing true clears the image, so pixels nothing paints keep alpha 0.
    juce::Image image (juce::Image::ARGB, 1040, 360, true);
    juce::Graphics g (image);
    window.paintEntireComponent (g, false);
    return image;
}

void savePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (TARVO_TEST_BUILD_DIR).getChildFile (name);
    // JUCE's FileOutputStream appends to an existing file, so the old PNG is removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Pixels of the outlines' amber (blended over the dimmed panel) in an area. */
int amberPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The comparison adds 0 or 1; for example (r 200, g 140, b 60, a 255) counts, while
            // grey (150, 150, 150) fails the red-minus-blue test.
            count += p.getAlpha() > 100 && p.getRed() > 120 && p.getRed() - p.getBlue() > 80;
        }

    return count;
}
} // namespace

using HelpTest = OverlayFixture;

TEST_F (HelpTest, HintLookUpIsExact)
{
    // Lookup is case-sensitive and exact, so "Threshold" and "" find nothing.
    ASSERT_EQ (hintTable().size(), 11u);
    EXPECT_STREQ (findHint ("threshold")->title, "THRESHOLD");
    EXPECT_STREQ (findHint ("logo")->title, "BYPASS");
    EXPECT_EQ (findHint ("Threshold"), nullptr);
    EXPECT_EQ (findHint (""), nullptr);
    EXPECT_EQ (findHint ("oversampling"), nullptr);
    // An id with no hint places an empty box.
    EXPECT_TRUE (placeHint (assets, "oversampling").box.isEmpty());

    // Every hint id must name a knob or button of the skin, with "logo" as the one exception.
    for (auto& row : hintTable())
        EXPECT_TRUE (assets.findKnob (row.id) != nullptr || assets.findButton (row.id) != nullptr
                     || juce::String (row.id) == "logo")
            << row.id << " is no control of the skin";
}

TEST_F (HelpTest, BubblesStandBesideTheirControlInsideTheWindow)
{
    // Right of the threshold knob (centre (520, 160), radius 50), level with it.
    const auto threshold = placeHint (assets, "threshold").box;
    // 580 is the knob's right edge (520 + 50) plus a 10-pixel gap; centre y 200 is 160 shifted
    // down by the 40-pixel top bar.
    EXPECT_FLOAT_EQ (threshold.getX(), 580.0f);
    EXPECT_NEAR (threshold.getCentreY(), 200.0f, 0.01f);

    // No room right of SC HPF (hit (943, 51, 30, 30)): left of it instead.
    EXPECT_FLOAT_EQ (placeHint (assets, "schpf").box.getRight(), 933.0f);
    EXPECT_EQ (hintAnchor (assets, "logo"), juce::Rectangle<float> (40, 116, 190, 96));
    EXPECT_EQ (hintAnchor (assets, "ratio"), juce::Rectangle<float> (287, 109, 62, 62));

    for (auto& row : hintTable())
    {
        const auto box = placeHint (assets, row.id).box;
        EXPECT_TRUE (windowArea.contains (box)) << row.id << " " << box.toString();
        // The limits 44 and 356 keep a 4-pixel margin below the top bar and above the window's
        // 360-pixel bottom edge.
        EXPECT_GE (box.getY(), 44.0f) << row.id;
        EXPECT_LE (box.getBottom(), 356.0f) << row.id;
        EXPECT_LE (box.getWidth(), 250.0f) << row.id;
        EXPECT_FALSE (box.intersects (hintAnchor (assets, row.id))) << row.id << " covers its control";
    }
}

TEST_F (HelpTest, CaptionsSitOnThePanel)
{
    const auto& callouts = helpCallouts();

    // "MIX Right-click: Δ Listen" on one line centred on (680, 351); RATIO as title over text.
    const auto mix = placeCallout (assets, callouts[4]);
    EXPECT_EQ (mix.layout.getNumLines(), 1);
    EXPECT_NEAR (mix.box.getCentreX(), 680.0f, 0.01f);
    EXPECT_NEAR (mix.box.getCentreY(), 351.0f, 0.01f);

    const auto ratio = placeCallout (assets, callouts[0]);
    EXPECT_EQ (ratio.layout.getNumLines(), 2);
    EXPECT_FLOAT_EQ (ratio.box.getWidth(), 150.0f);

    for (auto& callout : callouts)
    {
        const auto placed = placeCallout (assets, callout);
        // The panel is the window below the 40-pixel top bar.
        EXPECT_TRUE (juce::Rectangle<float> (0, 40, 1040, 320).contains (placed.box))
            << callout.title << " " << placed.box.toString();
        // The 0.01 tolerance absorbs float rounding of the text width.
        EXPECT_LE (placed.layout.getWidth(), placed.box.getWidth() + 0.01f) << callout.title;
    }
}

TEST_F (HelpTest, HelpLayerDimsThePanelAndOutlinesEveryControl)
{
    overlay.toggleHelp();
    const auto alone = paintOverlay();
    EXPECT_EQ (alone.getPixelAt (20, 20).getAlpha(), 0); // the top bar is not dimmed
    // The panel is dimmed with alpha 0xA8; the overlay alone is painted, so only its own pixels
    // count.
    EXPECT_EQ (alone.getPixelAt (20, 300).getAlpha(), 0xA8);

    const auto window_ = paintWindow (window);
    savePng (window_, "overlay-help.png");

    // Dashes on the ring around each knob (diameter 2 r + 12) and the box around each button.

    for (auto& knob : assets.knobs)
    {
        // r = radius + 6 gives the ring's diameter 2 r = 2 radius + 12; the centre moves down 40
        // into window coordinates.
        const auto r = knob.radius + 6.0f;
        const auto c = knob.centre.translated (0.0f, 40.0f);
        const auto ring = juce::Rectangle<float> (2 * r, 2 * r).withCentre (c).expanded (1.5f).toNearestInt();
        // Only 3-pixel strips at the ring's top and bottom are sampled, enlarged by 1.5 for the
        // stroke; more than 4 amber pixels allows for gaps between dashes.
        EXPECT_GT (amberPixels (alone, ring.withHeight (3)) + amberPixels (alone, ring.withTop (ring.getBottom() - 3)), 4)
            << knob.id;
    }

    for (auto& button : assets.buttons)
    {
        const auto box = button.dest.translated (0.0f, 40.0f).expanded (1.5f).toNearestInt();
        EXPECT_GT (amberPixels (alone, box.withHeight (3)), 4) << button.id;
    }
}

TEST_F (HelpTest, BubblePainting)
{
    overlay.setHint ("schpf");
    // Moving the fixture clock 700 ahead before the tick lets the pending hint become the shown
    // one.
    now += 700;
    overlay.timerCallback();
    ASSERT_EQ (overlay.hintId, "schpf");

    const auto image = paintWindow (window);
    savePng (image, "overlay-hint.png");

    const auto box = placeHint (assets, "schpf").box.toNearestInt();
    const auto inside = image.getPixelAt (box.getX() + 4, box.getBottom() - 4);
    // Renders the same window with the overlay hidden, then shows it again, to get the panel's own
    // pixel at the sample point 4 pixels inside the bubble's bottom-left corner.
    const auto panelThere = [&]
    {
        juce::Image plain (juce::Image::ARGB, 1040, 360, true);
        juce::Graphics g (plain);
        overlay.setVisible (false);
        window.paintEntireComponent (g, false);
        overlay.setVisible (true);
        return plain.getPixelAt (box.getX() + 4, box.getBottom() - 4);
    }();
    EXPECT_NE (inside, panelThere);
}
