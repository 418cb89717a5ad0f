#include "kit/GlassOverlay.h"

#include <gtest/gtest.h>

namespace
{
/** A host that paints itself one colour, so that the frosted backdrop is that colour too. */
struct PlainHost : public juce::Component
{
    explicit PlainHost (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> at)
{
    const auto time = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, time, at, time, 1, false };
}

/** An overlay over a 1040 x 360 host, sized like the host, counting its close requests. */
struct GlassOverlayFixture : public ::testing::Test
{
    std::unique_ptr<olvo::GlassOverlay> make (juce::Point<int> size, bool withCallback = true)
    {
        auto overlay = std::make_unique<olvo::GlassOverlay> (host, std::make_unique<juce::Component>(), size,
                                                             withCallback ? std::function<void()> ([this] { ++closes; })
                                                                          : std::function<void()>());
        overlay->setBounds (host.getLocalBounds());
        return overlay;
    }

    juce::Image paint (olvo::GlassOverlay& overlay)
    {
        juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
        juce::Graphics g (image);
        overlay.paintEntireComponent (g, false);
        return image;
    }

    PlainHost host { juce::Colour (0xFFD03020u) };
    int closes = 0;

    GlassOverlayFixture() { host.setSize (1040, 360); }
};
} // namespace

TEST_F (GlassOverlayFixture, CentresThePanelWithTheCloseKeyAtItsTopRight)
{
    const struct
    {
        int width, height;   // overlay
        int w, h;            // content
        int panelX, panelY;
    } cases[] = {
        { 1382, 478, 960, 420, 211, 29 },  // the about card as the editor hosts it
        { 1301, 478, 960, 420, 170, 29 },  // odd width: 650 - 480
        { 800, 300, 960, 420, -80, -60 },  // larger than the overlay: negative origin, still centred
    };

    for (auto& c : cases)
    {
        auto overlay = make ({ c.w, c.h });
        overlay->setSize (c.width, c.height);
        const juce::Rectangle<int> panel (c.panelX, c.panelY, c.w, c.h);
        EXPECT_EQ (overlay->getPanelArea(), panel) << c.width;
        EXPECT_EQ (overlay->getContent()->getBounds(), panel) << c.width;
        EXPECT_EQ (overlay->getCloseButton().getBounds(),
                   juce::Rectangle<int> (panel.getRight() - 42, panel.getY() + 14, 28, 28)) << c.width;
    }

    // The key lies above the content, and it says what it does.
    auto overlay = make ({ 960, 420 });
    EXPECT_EQ (overlay->getIndexOfChildComponent (&overlay->getCloseButton()), 1);
    EXPECT_EQ (overlay->getCloseButton().getName(), "close");
    EXPECT_EQ (overlay->getCloseButton().getTooltip(), "Close");
    EXPECT_TRUE (overlay->getWantsKeyboardFocus());
}

TEST_F (GlassOverlayFixture, ThePanelShowsTheHostFrostedAndTheRestIsDimmed)
{
    auto overlay = make ({ 960, 420 });
    overlay->setSize (1382, 478);
    ASSERT_TRUE (overlay->getBackdrop().isValid());
    EXPECT_EQ (overlay->getBackdrop().getWidth(), 260);
    EXPECT_EQ (overlay->getBackdrop().getHeight(), 90);

    const auto image = paint (*overlay);

    // Outside the panel: only the dimming (black at 0.35 over a transparent picture).
    const auto dim = image.getPixelAt (20, 10);
    EXPECT_EQ (dim.getAlpha(), 89);
    EXPECT_EQ (dim.getRed(), 0);

    // Inside: the red host under the dark tint, so red still leads.
    const auto glass = image.getPixelAt (600, 300);
    EXPECT_EQ (glass.getAlpha(), 255);
    EXPECT_GT (glass.getRed(), glass.getGreen() + 40);

    // The drop shadow darkens the dimmed area just below the panel.
    EXPECT_GT (image.getPixelAt (600, 29 + 420 + 6).getAlpha(), dim.getAlpha());

    // The close key's cross is drawn bright in the middle of the key.
    const auto key = overlay->getCloseButton().getBounds().getCentre();
    EXPECT_GT (image.getPixelAt (key.x, key.y).getBrightness(), glass.getBrightness() + 0.3f);
}

TEST_F (GlassOverlayFixture, AHostOfNoSizeLeavesOnlyTintSheenAndBorder)
{
    host.setSize (0, 0);
    auto overlay = make ({ 200, 100 });
    overlay->setSize (400, 300);
    EXPECT_FALSE (overlay->getBackdrop().isValid());

    // The panel is still glass: more opaque than the dimming and tinted blue-grey, not empty.
    const auto image = paint (*overlay);
    const auto inside = image.getPixelAt (200, 150);
    EXPECT_GT (inside.getAlpha(), image.getPixelAt (20, 20).getAlpha() + 60);
    EXPECT_GT (inside.getBlue(), inside.getRed());
}

TEST_F (GlassOverlayFixture, CloseKeyOutsidePressAndEscapeAskToCloseNothingElseDoes)
{
    auto overlay = make ({ 960, 420 });
    overlay->setSize (1382, 478);
    const auto panel = overlay->getPanelArea();

    overlay->mouseDown (pressAt (*overlay, panel.getCentre().toFloat()));
    overlay->mouseDown (pressAt (*overlay, panel.getTopLeft().toFloat()));          // first pixel inside
    EXPECT_EQ (closes, 0);
    overlay->mouseDown (pressAt (*overlay, { (float) panel.getRight(), 100.0f })); // first pixel outside
    EXPECT_EQ (closes, 1);
    overlay->mouseDown (pressAt (*overlay, { 5.0f, 5.0f }));
    EXPECT_EQ (closes, 2);

    overlay->getCloseButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (closes, 3);

    using K = juce::KeyPress;
    const struct
    {
        K key;
        bool handled;
    } keys[] = {
        { K (K::escapeKey), true },
        { K (K::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { K (K::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { K (K::escapeKey, juce::ModifierKeys::altModifier, 0), false },
        { K (K::returnKey), false },
        { K ('x'), false },
    };

    for (auto& k : keys)
    {
        const auto before = closes;
        EXPECT_EQ (overlay->keyPressed (k.key), k.handled) << k.key.getTextDescription();
        EXPECT_EQ (closes - before, k.handled ? 1 : 0) << k.key.getTextDescription();
    }

    // Without a callback every way out is inert, and Escape travels on.
    const auto before = closes;
    auto mute = make ({ 960, 420 }, false);
    mute->setSize (1382, 478);
    EXPECT_FALSE (mute->keyPressed (K (K::escapeKey)));
    mute->mouseDown (pressAt (*mute, { 5.0f, 5.0f }));
    mute->getCloseButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (closes, before);
}
