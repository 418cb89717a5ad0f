#include "kit/GlassOverlay.h"

#include "kit/Frosting.h"
#include "kit/Glass.h"
#include "kit/Palette.h"

namespace olvo
{
namespace
{
constexpr float panelCorner = 16.0f;
constexpr int closeKeySize = 28;
constexpr int closeKeyInset = 42; // from the panel's right edge to the key's left edge
constexpr int closeKeyTop = 14;
constexpr int shadowRadius = 30;
const juce::Point<int> shadowOffset { 0, 8 };

/** The panel shadow's blurred mask, kept for the next overlay with a panel of the same size:
    each opening of the preset browser builds a new overlay, and blurring a shadow this large took
    about as long as the rest of its opening. Message thread. */
struct ShadowMask : public juce::DeletedAtShutdown
{
    ~ShadowMask() override { clearSingletonInstance(); }

    juce::Image mask;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ShadowMask)
};

JUCE_IMPLEMENT_SINGLETON (ShadowMask)
} // namespace

//==============================================================================
GlassOverlay::CloseButton::CloseButton() : juce::Button ("close") {}

GlassOverlay::CloseButton::~CloseButton() = default;

void GlassOverlay::CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = juce::jmax (0.0f, (float) getWidth() - 1.0f);
    const auto h = juce::jmax (0.0f, (float) getHeight() - 1.0f);
    const juce::Rectangle<float> circle (0.5f, 0.5f, w, h);

    g.setColour (hairlineAlpha (highlighted ? 0.16f : 0.1f));
    g.fillEllipse (circle);
    g.setColour (hairlineAlpha (0.2f));
    g.drawEllipse (circle, 1.0f);

    // An 8 x 8 cross on the 28 x 28 key, dropping half a pixel while pressed.
    const auto o = down ? 0.5f : 0.0f;
    const auto a = juce::jmax (0.0f, w - 19.0f);
    const auto b = juce::jmax (0.0f, h - 19.0f);
    g.setColour (palette::glassText());
    g.drawLine (10.0f, 10.0f + o, 10.0f + a, 10.0f + o + b, 1.6f);
    g.drawLine (10.0f + a, 10.0f + o, 10.0f, 10.0f + o + b, 1.6f);
}

//==============================================================================
GlassOverlay::GlassOverlay (juce::Component& host, std::unique_ptr<juce::Component> contentToShow,
                            juce::Point<int> size, std::function<void()> closeCallback)
    : content (std::move (contentToShow)), contentSize (size), onClose (std::move (closeCallback))
{
    // Taken once: the glass shows the host as it looked when the overlay opened.
    backdrop = frostedCopy (host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f));

    if (content != nullptr)
        addAndMakeVisible (*content);

    addAndMakeVisible (closeButton); // after the content, so that the key lies above it
    closeButton.onClick = [this] { close(); };
    closeButton.setTooltip ("Close");

    setWantsKeyboardFocus (true);
}

GlassOverlay::~GlassOverlay() = default;

void GlassOverlay::close()
{
    if (onClose != nullptr)
        onClose();
}

void GlassOverlay::resized()
{
    const auto w = contentSize.x;
    const auto h = contentSize.y;
    panel = { getWidth() / 2 - w / 2, getHeight() / 2 - h / 2, w, h };

    if (content != nullptr)
        content->setBounds (panel);

    closeButton.setBounds (panel.getRight() - closeKeyInset, panel.getY() + closeKeyTop, closeKeySize, closeKeySize);
}

void GlassOverlay::paint (juce::Graphics& g)
{
    g.fillAll (blackAlpha (0.35f));

    const auto area = panel.toFloat();
    juce::Path shape;
    shape.addRoundedRectangle (area, panelCorner);

    paintShadow (g, shape);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (backdrop.isValid())
    {
        const auto stretch = juce::AffineTransform::scale ((float) getWidth() / (float) backdrop.getWidth(),
                                                           (float) getHeight() / (float) backdrop.getHeight());
        g.setFillType (juce::FillType (backdrop, stretch));
        g.fillPath (shape);
    }

    g.setColour (palette::glassTint().withAlpha (alphaByte (0.55f)));
    g.fillPath (shape);

    g.setGradientFill (juce::ColourGradient::vertical (hairlineAlpha (0.06f), area.getY(), hairlineAlpha (0.0f),
                                                       area.getBottom()));
    g.fillPath (shape);

    g.setColour (hairlineAlpha (0.14f));
    g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                              juce::jmax (0.0f, area.getHeight() - 1.0f) },
                            panelCorner, 1.0f);
}

void GlassOverlay::paintShadow (juce::Graphics& g, const juce::Path& shape)
{
    // The framework's drop shadow of the shape, drawn in white into a mask and coloured in here:
    // the mask depends on the size of the panel alone, which lies on whole pixels.
    const auto area = (shape.getBounds().getSmallestIntegerContainer() + shadowOffset).expanded (shadowRadius + 1);
    auto& mask = ShadowMask::getInstance()->mask;

    if (mask.getBounds() != area.withZeroOrigin())
    {
        auto local = shape;
        local.applyTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
        mask = juce::Image (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
        juce::Graphics into (mask);
        juce::DropShadow (juce::Colours::white, shadowRadius, shadowOffset).drawForPath (into, local);
    }

    g.setColour (blackAlpha (0.45f));
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

void GlassOverlay::mouseDown (const juce::MouseEvent& e)
{
    // A press inside the panel belongs to the content.
    if (! panel.contains (e.x, e.y))
        close();
}

bool GlassOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()
        || onClose == nullptr)
        return false;

    onClose();
    return true;
}
} // namespace olvo
