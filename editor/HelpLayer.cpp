/*
 * Builds and paints the built-in help: a table of hover hints keyed by control id, a table of
 * help-layer captions, and painters that lay them out afresh on every call. Captions are centred
 * on fixed panel points moved down by panelTop. Hint bubbles stand beside a knob's circle, a
 * button's hit area or the logo area taken from SharedAssets, and are then pushed back inside the
 * 1040 x 360 overlay. Both paths use titledText for a spaced title followed by body text, and
 * shrunkLayout so each box fits the lines actually set. The tables are function-local statics,
 * built once on first use.
 */
#include "editor/HelpLayer.h"

#include "kit/Palette.h"
#include "kit/TextDrawing.h"

namespace tarvo::ui
{
namespace
{
    /** The panel lies this far below the overlay's origin. */
    constexpr float panelTop = 40.0f;

    /** Layouts are never cut at the bottom. */
    constexpr float unlimitedHeight = 10000000.0f;

    // A null pointer gives an empty string.
    juce::String utf8 (const char* text)
    {
        return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
    }

    /** Lays the text out within maxWidth, then shrinks the layout to its lines: the caller sizes
        its box from the text actually set, not from the width it was allowed. */
    juce::TextLayout shrunkLayout (const juce::AttributedString& text, float maxWidth)
    {
        juce::TextLayout layout;
        layout.createLayout (text, maxWidth, unlimitedHeight);
        // createLayout leaves the width at maxWidth; recalculateSize shrinks it to the widest
        // line, which placeCallout and placeHint use as the box width.
        layout.recalculateSize();
        return layout;
    }

    juce::AttributedString titledText (const SharedAssets& assets, const juce::String& title,
                                       const juce::String& separator, juce::Colour titleColour,
                                       const juce::String& body, const juce::Font& bodyFont,
                                       juce::Colour bodyColour)
    {
        juce::AttributedString text;
        text.setWordWrap (juce::AttributedString::byWord);
        // Title and separator share the title font, so a "\n" separator starts the body on its own
        // line and a " " keeps it on the title's line.
        olvo::appendText (text, title + separator, assets.font ("B", 11.0f).withExtraKerningFactor (0.16f),
                          titleColour);
        olvo::appendText (text, body, bodyFont, bodyColour);
        return text;
    }

    void fillDashedOutline (juce::Graphics& g, const juce::Path& outline)
    {
        // Dashes of 4 px on and 3 px off. createDashedStroke turns the outline into filled dash
        // shapes, hence fillPath rather than a stroke.
        const float dashes[] = { 4.0f, 3.0f };
        juce::Path dashed;
        juce::PathStrokeType (1.5f).createDashedStroke (dashed, outline, dashes, 2);
        g.fillPath (dashed);
    }
} // namespace

const std::array<HintRow, 11>& hintTable()
{
    static const std::array<HintRow, 11> rows { {
        { "threshold", "THRESHOLD",
          "Level where compression starts. The amber ring shows gain reduction; the number below is the "
          "current GR. Drag up/down, Shift fine, Double-click default." },
        { "ratio", "RATIO", "SOFT (gentle knee) to BRICK (limiting). 2 and 4 are classic bus settings." },
        { "attack", "ATTACK", "Time to reach full compression, in ms. Slower lets transients through." },
        { "release", "RELEASE", "Recovery time in seconds. AUTO adapts to the programme." },
        { "mix", "MIX", "Blend of compressed and dry signal. Right-click: \xce\x94 Listen, Mix lock." },
        { "makeup", "MAKE-UP", "Output gain after compression. AUTO GAIN sets it for you." },
        { "drive", "DRIVE",
          "Level into the CHARACTER saturation. Output is level-compensated, so more drive only adds colour." },
        { "character", "CHARACTER",
          "C Clean \xc2\xb7 G Gloss \xc2\xb7 I Iron \xc2\xb7 H Heat. Saturation colour; the amount is set by DRIVE. "
          "Click a letter to pick it, or click the knob to step." },
        { "schpf", "SC HPF",
          "Filters lows out of the detector only, so kick and bass no longer pump the mix. Right-click: 30 to "
          "250 Hz." },
        { "autogain", "AUTO GAIN",
          "Matches output level to input so you judge sound, not loudness. MAKE-UP is ignored while it is on." },
        { "logo", "BYPASS", "Click the TARVO logo to bypass. Lights go dark while bypassed." },
    } };

    return rows;
}

// Linear scan of the eleven rows; ids compare exactly, case included.
const HintRow* findHint (const juce::String& id)
{
    for (auto& row : hintTable())
        if (id == row.id)
            return &row;

    return nullptr;
}

const std::array<HelpCallout, 9>& helpCallouts()
{
    static const std::array<HelpCallout, 9> callouts { {
        { 318, 30, 150, "RATIO", "Soft knee to brick-wall", false },
        { 196, 215, 110, "ATTACK", "Slower keeps transients", false },
        { 520, 26, 300, "THRESHOLD + GR RING", "Ring and window show gain reduction. Aim for 1\xe2\x80\x93" "3 dB on a mix",
          false },
        { 724, 30, 150, "RELEASE", "AUTO follows the music", false },
        { 680, 311, 0, "MIX", "Right-click: \xce\x94 Listen", true },
        { 846, 30, 150, "MAKE-UP", "Output gain", false },
        { 958, 24, 120, "SC HPF", "Right-click: Hz", false },
        { 922, 311, 0, "DRIVE \xc2\xb7 CHAR", "amount \xc2\xb7 colour", true },
        { 136, 48, 190, "LOGO", "Click the wordmark to bypass", false },
    } };

    return callouts;
}

PlacedText placeCallout (const SharedAssets& assets, const HelpCallout& callout)
{
    // Inline captions join title and text with a space, the others with a line break.
    auto text = titledText (assets, utf8 (callout.title), callout.isInline ? " " : "\n", palette::accent(),
                            utf8 (callout.text), assets.font ("BR", 11.5f), palette::glassText());
    text.setJustification (juce::Justification::centred);
    text.setLineSpacing (0.0f);

    PlacedText placed;
    // Inline captions get a 400 px limit and then take the width of what was set; the others wrap
    // at callout.width and keep it. RATIO is centred on (318, 30 + 40) in a box 150 wide.
    placed.layout = shrunkLayout (text, callout.isInline ? 400.0f : callout.width);

    const auto width = callout.isInline ? placed.layout.getWidth() : callout.width;
    placed.box = juce::Rectangle<float> (width, placed.layout.getHeight())
                     .withCentre ({ callout.x, callout.y + panelTop });
    return placed;
}

juce::Rectangle<float> hintAnchor (const SharedAssets& assets, const juce::String& id)
{
    juce::Rectangle<float> anchor;

    if (auto* knob = assets.findKnob (id))
        anchor = { knob->centre.x - knob->radius, knob->centre.y - knob->radius, 2.0f * knob->radius,
                   2.0f * knob->radius };
    else if (auto* button = assets.findButton (id))
        anchor = button->hit;
    else if (id == "logo")
        anchor = assets.logoArea;

    // The empty rectangle of an unknown id is moved too, so it ends up at (0, 40).
    return anchor.translated (0.0f, panelTop);
}

PlacedText placeHint (const SharedAssets& assets, const juce::String& id)
{
    const auto* row = findHint (id);

    if (row == nullptr)
        return {};

    auto text = titledText (assets, utf8 (row->title), "\n", palette::glassText(), utf8 (row->hint),
                            assets.font ("BR", 12.0f), palette::glassTextBody());
    text.setJustification (juce::Justification::left);
    text.setLineSpacing (2.5f);

    PlacedText placed;
    // 226 px of text plus the 24 px padding added below gives the 250 px cap on the bubble's
    // width.
    placed.layout = shrunkLayout (text, 226.0f);

    const auto anchor = hintAnchor (assets, id);
    const auto w = juce::jmin (placed.layout.getWidth() + 24.0f, 250.0f);
    const auto h = placed.layout.getHeight() + 18.0f;

    // Beside the control, on its right unless that would leave the window.
    auto x = anchor.getRight() + 10.0f;

    // 1034 keeps the bubble 6 px inside the right edge. An anchor ending at 960 with w = 200 gives
    // 1170, so the bubble moves to the left side, at anchor.getX() - 210.
    if (x + w > 1034.0f)
        x = anchor.getX() - 10.0f - w;

    // Level with the control, kept clear of the top bar and the window's bottom edge.
    auto y = anchor.getCentreY() - h / 2.0f;
    // 44 is panelTop plus 4. With h = 80, a centre at 50 gives y = 10, raised to 44; a centre at
    // 340 gives 300, lowered to 360 - 80 - 4 = 276.
    y = y < 44.0f ? 44.0f : juce::jmin (y, 360.0f - h - 4.0f);

    placed.box = { x, y, w, h };
    return placed;
}

void paintHelp (juce::Graphics& g, const SharedAssets& assets)
{
    // Only the panel's area, from y = 40 down, is dimmed; the top bar keeps its colours.
    g.setColour (palette::glassDark().withAlpha ((juce::uint8) 0xA8));
    g.fillRect (juce::Rectangle<float> (0.0f, panelTop, 1040.0f, 320.0f));

    g.setColour (palette::accent().withAlpha ((juce::uint8) 0xB2));

    for (auto& knob : assets.knobs)
    {
        // Each ring is drawn 6 px outside the knob's radius.
        const auto diameter = 2.0f * knob.radius + 12.0f;
        juce::Path circle;
        circle.addEllipse (juce::Rectangle<float> (diameter, diameter)
                               .withCentre ({ knob.centre.x, knob.centre.y + panelTop }));
        fillDashedOutline (g, circle);
    }

    for (auto& button : assets.buttons)
    {
        juce::Path box;
        // Buttons are outlined by their drawn area (dest), whereas hint anchors use their hit
        // area.
        box.addRoundedRectangle (button.dest.translated (0.0f, panelTop), 6.0f);
        fillDashedOutline (g, box);
    }

    for (auto& callout : helpCallouts())
    {
        // All nine captions are laid out again on every paint.
        const auto placed = placeCallout (assets, callout);
        placed.layout.draw (g, placed.box);
    }

    g.setColour (palette::accent());
    olvo::drawText (g, "F1", { 14.0f, 340.0f, 18.0f, 16.0f }, juce::Justification::centredLeft,
                    assets.font ("B", 11.0f));
    g.setColour (palette::glassTextBody());
    olvo::drawText (g, "or click to close", { 32.0f, 340.0f, 120.0f, 16.0f }, juce::Justification::centredLeft,
                    assets.font ("BR", 11.0f));
}

void paintHint (juce::Graphics& g, const SharedAssets& assets, const juce::String& id)
{
    const auto placed = placeHint (assets, id);

    // placeHint returns an empty box for an id without a hint.
    if (placed.box.isEmpty())
        return;

    const auto box = placed.box;
    // Painting is in overlay coordinates, so the panel's origin there is (0, panelTop).
    drawFrostedPanel (g, assets, box, { 0.0f, panelTop }, 6.0f);
    // The 12 and 9 px insets match the 24 and 18 px that placeHint added to the text size.
    placed.layout.draw (g, { box.getX() + 12.0f, box.getY() + 9.0f, juce::jmax (0.0f, box.getWidth() - 24.0f),
                             juce::jmax (0.0f, box.getHeight() - 18.0f) });
}
} // namespace tarvo::ui
