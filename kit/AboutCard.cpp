/*
 * Shows the about panel as a JUCE component: three keys wired in the constructor, a facts table
 * rebuilt by refresh, and paint routines for the left artwork column, the rows and the footer.
 * refresh reads the update state through the AboutInfo callback, rebuilds the rows, enables the
 * check key and lays the keys out below the rows, so the row count decides where the keys sit. A
 * check the user starts sets the checking flag and refreshes; its reply clears the flag, stores
 * the message and refreshes again. Layout uses fixed pixel constants rather than the component's
 * size.
 */
#include "kit/AboutCard.h"

#include "kit/FontRegistry.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "platform/Launcher.h"

#include <cmath>

namespace olvo
{
namespace
{
// Left edge of the facts, keys and footer, 40 pixels right of the 340-wide left panel.
constexpr int rightColumnX = 380;
constexpr int leftPanelWidth = 340;
constexpr int rowHeight = 36;
constexpr float cardCorner = 16.0f;

const char* const makerDomain = "olvodsp.com";

juce::Font keyFont()
{
    return uiFont (FontFace::condensedBold, 14.0f, 0.08f);
}

juce::Rectangle<float> keyArea (const juce::Component& key)
{
    // Inset by one pixel on each side and clamped, so a key under 2 pixels wide or high gets an
    // empty area rather than a negative one.
    return { 1.0f, 1.0f, (float) juce::jmax (0, key.getWidth() - 2), (float) juce::jmax (0, key.getHeight() - 2) };
}
} // namespace

//==============================================================================
AboutCard::Key::Key (const juce::String& label) : juce::Button (label)
{
    setButtonText (label);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

AboutCard::Key::~Key() = default;

void AboutCard::Key::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A null colour gives the plain glass key; otherwise the accent look is filled with the colour
    // pointed at.
    if (colour == nullptr)
        paintGlass (g, keyArea (*this), getButtonText(), highlighted, down, isEnabled(), false, false, 14.0f);
    else
        paintAccentGlass (g, keyArea (*this), getButtonText(), highlighted, down, isEnabled(), *colour, 14.0f);
}

//==============================================================================
AboutCard::AboutCard (AboutInfo infoToShow)
    : openAddress (&Launcher::openAddress),
      info (std::move (infoToShow)),
      checkKey ("CHECK FOR UPDATES"),
      manualKey ("MANUAL"),
      webKey (juce::String (makerDomain).toUpperCase())
{
    // Points into this card's own info, which outlives the key because both belong to the card.
    checkKey.colour = &info.accent;

    checkKey.onClick = [this] { startCheck(); };
    manualKey.onClick = [this] { openManual(); };
    webKey.onClick = [this]
    {
        // openAddress is public and may be cleared or replaced after construction, so it is
        // checked on every click.
        if (openAddress != nullptr)
            openAddress (info.webUrl);
    };

    checkKey.setTooltip ("Look for a newer version now");
    manualKey.setTooltip ("Open the user manual");
    webKey.setTooltip ("Open " + juce::String (makerDomain) + " in the browser");

    for (auto* key : { &checkKey, &manualKey, &webKey })
        addAndMakeVisible (key);

    // Builds the rows and places the keys before the first paint; without it the keys would have
    // no bounds.
    refresh();
}

AboutCard::~AboutCard() = default;

juce::String AboutCard::creditLine()
{
    return juce::String::fromUTF8 ("\xc2\xa9 Olvo DSP. All rights reserved.");
}

void AboutCard::startCheck()
{
    // Ignores clicks while a check runs and when the product supplied no checkNow.
    if (info.checkNow == nullptr || checking)
        return;

    checking = true;
    checkResult = {};
    refresh();

    // The answer may come after the card has closed: it then finds the pointer empty.
    info.checkNow ([safeThis = juce::Component::SafePointer<AboutCard> (this)] (const juce::String& message)
    {
        if (safeThis == nullptr)
            return;

        safeThis->checking = false;
        safeThis->checkResult = message;
        safeThis->refresh();
    });
}

void AboutCard::openManual()
{
    // A product-supplied openManual comes first; the manual address is used only when that
    // callback is empty.
    if (info.openManual != nullptr)
        info.openManual();
    else if (info.manualUrl.isNotEmpty() && openAddress != nullptr)
        openAddress (info.manualUrl);
}

void AboutCard::refresh()
{
    // With no updateState callback the state is 0, so the Updates row shows the last reply or "Not
    // checked".
    update = info.updateState != nullptr ? info.updateState() : AboutUpdate {};

    rows.clear();

    auto version = info.version;

    // Version "1.0.4" with build 12 gives "1.0.4 (build 12)"; a build of 0 or below adds nothing.
    if (info.build > 0)
        version << " (build " << info.build << ")";

    rows.push_back ({ "Version", version + juce::String::fromUTF8 (" \xc2\xb7 ") + "64-bit", false });

    Row updates { "Updates", {}, false };

    // The checking flag outranks whatever state the callback reports, so the row reads
    // "Checking..." until the reply arrives.
    if (checking)
        updates.value = "Checking...";
    else if (update.state == 2)
        updates = { "Updates", "Version " + update.version + " available", true };
    else if (update.state == 1)
        updates.value = "Up to date";
    else if (update.state == 3)
        updates.value = "Could not check";
    else
        updates.value = checkResult.isNotEmpty() ? checkResult : juce::String ("Not checked");

    rows.push_back (updates);

    checkKey.setEnabled (! checking);
    // Needed because the keys sit below the table, so their top moves with the row count.
    resized();
    repaint();
}

//==============================================================================
int AboutCard::rightColumnWidth() const noexcept
{
    // Runs from x = 380 to 36 pixels short of the right edge; at 960 wide that is 544. The clamps
    // keep a narrow card at 0.
    return juce::jmax (0, juce::jmax (0, getWidth() - rightColumnX) - 36);
}

int AboutCard::rowsTop() const noexcept
{
    const auto n = (int) rows.size();
    // Centres the rows plus 218 pixels below them, never starting above 52. At 420 high with two
    // rows: (420 - 72 - 218) / 2 + 52 = 117.
    return juce::jmax (52, (getHeight() - rowHeight * n - 218) / 2 + 52);
}

void AboutCard::resized()
{
    // Keys start 28 pixels under the last row; with the numbers above, 117 + 72 + 28 = 217.
    const auto top = rowsTop() + rowHeight * (int) rows.size() + 28;
    auto x = rightColumnX;

    for (auto* key : { &checkKey, &manualKey, &webKey })
    {
        // Hidden keys take no space, so the visible ones close up from the left.
        if (! key->isVisible())
            continue;

        // Each key is its label's width in the key font, rounded up, plus 20 pixels of padding on
        // each side.
        const auto width = (int) std::ceil (textWidth (keyFont(), key->getButtonText())) + 40;
        key->setBounds (x, top, width, 36);
        x += width + 10;
    }
}

void AboutCard::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    {
        // The save state confines the rounded clip to the background; the columns painted
        // afterwards are not clipped to the rounded shape.
        juce::Graphics::ScopedSaveState clipped (g);
        juce::Path shape;
        shape.addRoundedRectangle (0.0f, 0.0f, w, h, cardCorner);
        g.reduceClipRegion (shape);

        const juce::Rectangle<float> left (0.0f, 0.0f, (float) leftPanelWidth, h);
        g.setGradientFill ({ palette::cardTop().withAlpha (alphaByte (0.92f)), 0.0f, 0.0f,
                             palette::glassDark().withAlpha (alphaByte (0.55f)), (float) leftPanelWidth, h, false });
        g.fillRect (left);
        // Lays a faint highlight over the left panel that fades out by half height.
        g.setGradientFill (juce::ColourGradient::vertical (hairlineAlpha (0.06f), 0.0f, hairlineAlpha (0.0f), h / 2.0f));
        g.fillRect (left);

        g.setColour (hairlineAlpha (0.1f));
        g.fillRect ((float) leftPanelWidth - 1.0f, 0.0f, 1.0f, h);
    }

    paintLeftColumn (g);
    paintRows (g);
    paintFooter (g);
}

void AboutCard::paintLeftColumn (juce::Graphics& g)
{
    // m starts at the vertical centre; a monogram above it pushes the name down by 39, and without
    // one the name moves up by 38.
    auto m = (float) getHeight() / 2.0f;

    if (info.monogram != nullptr)
    {
        info.monogram->drawWithin (g, { 36.0f, m - 115.0f, 268.0f, 128.0f }, juce::RectanglePlacement::centred, 1.0f);
        m += 39.0f;
    }
    else
    {
        m -= 38.0f;
    }

    const juce::Rectangle<float> nameArea (36.0f, m, 268.0f, 40.0f);

    if (info.wordmark != nullptr)
    {
        info.wordmark->drawWithin (g, nameArea, juce::RectanglePlacement::centred, 1.0f);
    }
    else
    {
        g.setColour (palette::glassText());
        drawText (g, info.productName, nameArea, juce::Justification::centred,
                  uiFont (FontFace::condensedBlack, 40.0f, 0.06f), false);
    }

    g.setColour (palette::glassTextSecondary());
    drawText (g, info.subtitle, { 12.0f, m + 56.0f, 316.0f, 20.0f }, juce::Justification::centred,
              uiFont (FontFace::condensedSemiBold, 15.0f, 0.16f));
}

void AboutCard::paintRows (juce::Graphics& g)
{
    const auto v = (float) rightColumnWidth();
    // Labels take about a third of the column and values the rest; at 544 wide, labels get about
    // 185 pixels.
    const auto labelWidth = 0.34f * v;
    const auto labelFont = uiFont (FontFace::condensedSemiBold, 15.0f, 0.04f);
    const auto valueFont = uiFont (FontFace::condensedSemiBold, 16.0f, 0.03f);
    const auto x = (float) rightColumnX;
    auto y = (float) rowsTop();

    for (auto& row : rows)
    {
        g.setColour (palette::glassTextDim());
        drawText (g, row.label, { x, y, juce::jmax (0.0f, labelWidth), (float) rowHeight },
                  juce::Justification::centredLeft, labelFont, false);

        g.setColour (row.highlight ? palette::cream() : palette::glassText());
        // Rounded to integers because drawFittedText takes an integer rectangle.
        const juce::Rectangle<int> valueArea ((int) std::lround (x + labelWidth), (int) std::lround (y),
                                              (int) std::lround (juce::jmax (0.0f, v - labelWidth)), rowHeight);
        drawFittedText (g, row.value, valueArea, juce::Justification::centredLeft, valueFont, 0.9f);

        g.setColour (hairlineAlpha (0.09f));
        g.fillRect (x, y + 35.0f, v, 1.0f);

        y += (float) rowHeight;
    }
}

void AboutCard::paintFooter (juce::Graphics& g)
{
    const auto v = (float) rightColumnWidth();
    const auto x = (float) rightColumnX;
    // The footer is placed 84 pixels above the bottom whatever the row count, with its divider 12
    // pixels higher.
    const auto f = (float) getHeight() - 84.0f;

    g.setColour (hairlineAlpha (0.1f));
    g.fillRect (x, f - 12.0f, v, 1.0f);

    auto logoWidth = 0.0f;

    if (info.makerLogo != nullptr)
    {
        const auto bounds = info.makerLogo->getDrawableBounds();
        // Scales the logo to 22 pixels high at its own aspect ratio: a 100 x 50 drawable gets 44
        // wide; a zero-height drawable gets width 0 and is still drawn.
        logoWidth = bounds.getHeight() > 0.0f ? bounds.getWidth() * 22.0f / bounds.getHeight() : 0.0f;
        info.makerLogo->drawWithin (g, { x + v - logoWidth, f + 16.0f, logoWidth, 22.0f },
                                    juce::RectanglePlacement::centred, 0.85f);
    }

    const juce::String lines[] = { creditLine(), info.trademark, "All other trademarks are the property of their owners." };
    const auto font = uiFont (FontFace::condensedSemiBold, 13.0f, 0.03f);

    for (int i = 0; i < 3; ++i)
    {
        g.setColour (i == 0 ? palette::glassTextSecondary() : palette::glassTextDim());
        // Lines sit 18 pixels apart, and their width ends 20 pixels left of the logo.
        drawText (g, lines[i], { x, f + 18.0f * (float) i, v - logoWidth - 20.0f, 18.0f },
                  juce::Justification::centredLeft, font, true);
    }
}
} // namespace olvo
