/*
 * Paints and runs the top bar: the maker's mark or a wordmark, the title, a row of tool keys, and
 * a preset label box that can hold a tag and a badge. The constructor adds the keys and gives each
 * a tooltip, a glyph and a click action that forwards to a std::function member the owner may
 * assign later. Setters store state and repaint only the label area. paint reuses a cached
 * background image until the pixel scale or width changes, then draws the mark, title and label
 * over it. Mouse events on the bar itself cover the label and badge: the hover cursor, tooltips,
 * and clicks sent to onBadgeClick or onPresetClick, with the badge tested first.
 */
#include "kit/TopBar.h"

#include "kit/FontRegistry.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace olvo
{
namespace
{
// The preset label box lies between the prev key (ending at x 136) and the next key (starting at x
// 424).
const juce::Rectangle<float> labelBox { 141.9f, 6.5f, 276.0f, 26.0f };
// Whole-pixel rectangle enclosing labelBox (141.9 to 417.9 across, 6.5 to 32.5 down) and its
// outline, used for every label-only repaint.
const juce::Rectangle<int> labelRepaintArea { 141, 6, 277, 27 };

/** Right edge of the badge, and of the tag when there is no badge. */
constexpr float badgeRight = 412.9f;
// Keeps the tag 10 px inside the label box's right edge (417.9); the badge's right edge sits 5 px
// inside it.
constexpr float tagRightWithoutBadge = 407.9f;

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

const juce::String separator = utf8 (" \xc2\xb7 ");

// Tooltip text is the title and the text joined by the separator.
juce::String tip (const char* tipTitle, const char* text)
{
    return tipTitle + separator + text;
}

const char* const presetsHint = "Click the name for the list; the arrows step through.";

juce::Font badgeFont()
{
    return uiFont (FontFace::condensedBold, 10.0f, 0.12f);
}

juce::Font tagFont()
{
    return uiFont (FontFace::condensedSemiBold, 10.0f, 0.12f);
}

//==============================================================================
float softStep (float z)
{
    return 1.0f / (1.0f + std::exp (-z));
}

/** Lights the top rows of the bar's background (all rows when rows < 0): two soft bright
    bands towards the right, a ramp from darker at the left to lighter at the right, fading
    to three quarters of its strength at the last row. */
void paintBarSheen (juce::Image& image, int rows)
{
    const auto width = image.getWidth();
    // Only the first n rows are touched; rows below keep their fill.
    const auto n = rows < 0 ? image.getHeight() : juce::jmin (image.getHeight(), rows);

    if (width == 0 || n <= 0)
        return;

    std::vector<float> bands ((size_t) width), ramp ((size_t) width);

    for (int x = 0; x < width; ++x)
    {
        // Horizontal position as a fraction of the width, taken at pixel centres.
        const auto t = ((float) x + 0.5f) / (float) width;
        // First band spans t from about 0.66 to 0.8 at strength 0.2, the second from about 0.835
        // to 0.985 at strength 0.26.
        bands[(size_t) x] = 0.2f * softStep ((t - 0.66f) / 0.012f) * softStep ((0.8f - t) / 0.012f) +
                           0.26f * softStep ((0.985f - t) / 0.012f) * softStep ((t - 0.835f) / 0.012f);
        // Ramp runs from -0.06 at the left edge (darkening) to 0.08 at the right edge; at t = 0.3
        // it is -0.042.
        ramp[(size_t) x] = 0.08f * std::pow (juce::jlimit (0.0f, 1.0f, (t - 0.3f) / 0.7f), 1.5f) - 0.06f * (1.0f - t);
    }

    juce::Image::BitmapData pixels (image, 0, 0, width, n, juce::Image::BitmapData::readWrite);

    for (int j = 0; j < n; ++j)
    {
        // Scales only the bands, from almost 1 on the top row to 0.75 on the last.
        const auto v = (1.0f - ((float) j + 0.5f) / (float) n) * 0.25f + 0.75f;

        for (int x = 0; x < width; ++x)
        {
            const auto k = (v * bands[(size_t) x] + ramp[(size_t) x]) * 0.42f;
            const auto c = pixels.getPixelColour (x, j);

            // Pixels whose change would be negligible, and fully transparent pixels, are left
            // alone.
            if (std::abs (k) < 0.0001f || c.getAlpha() == 0)
                continue;

            auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();

            // Positive k brightens by screening; negative k darkens by multiplying. For k = 0.1
            // and red 0.5: 1 - 0.5 * 0.9 = 0.55.
            if (k > 0.0f)
            {
                // Screen towards a slightly warm white.
                r = 1.0f - (1.0f - r) * (1.0f - k);
                g = 1.0f - (1.0f - g) * (1.0f - 0.98f * k);
                b = 1.0f - (1.0f - b) * (1.0f - 0.94f * k);
            }
            else
            {
                r *= 1.0f + k;
                g *= 1.0f + k;
                b *= 1.0f + k;
            }

            // The pixel's own alpha is put back, so the sheen changes colour only.
            pixels.setPixelColour (x, j, juce::Colour::fromFloatRGBA (r, g, b, 1.0f).withAlpha (c.getAlpha()));
        }
    }
}

/** A shadow falling into `shape` from its edges, offset by (dx, dy). */
void drawInnerShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float dx, float dy, float radius)
{
    // The margin keeps the blurred outer edge of the rectangle, after the offset, well away from
    // the shape, so only the shape's own edge casts shadow.
    const auto margin = std::abs (dx) + 2.0f * radius + std::abs (dy) + 4.0f;

    juce::Path ring;
    ring.addRectangle (shape.getBounds().expanded (margin));
    ring.addPath (shape);
    // Even-odd winding turns the rectangle plus the shape into a ring: everything around the shape
    // but not the shape itself.
    ring.setUsingNonZeroWinding (false);
    ring.applyTransform (juce::AffineTransform::translation (dx, dy));

    juce::Graphics::ScopedSaveState state (g);
    // Clipped to the shape, only the part of the shifted ring that overlaps the shape is drawn.
    // With dy = 1 that is a strip along the top edge.
    g.reduceClipRegion (shape);

    // A radius this small would blur nothing visible, so the ring is filled hard.
    if (radius <= 0.5f)
    {
        g.setColour (colour);
        g.fillPath (ring);
    }
    else
    {
        juce::DropShadow (colour, juce::roundToInt (radius), {}).drawForPath (g, ring);
    }
}

/** The maker's monogram in a 256 x 256 square: an open ring and the dot in its opening. */
const juce::Path& fallbackMark()
{
    // Built once on first call and reused, since the outline never changes.
    static const juce::Path outline = []
    {
        constexpr float centre = 128.0f, outer = 104.0f, inner = 70.0f;
        constexpr int steps = 20;
        // The ring sweeps 270 degrees, from -20 to 250, leaving a 90-degree opening.
        const auto from = juce::degreesToRadians (-20.0f), to = juce::degreesToRadians (250.0f);
        const auto at = [] (float radius, float angle)
        { return juce::Point<float> (centre + radius * std::cos (angle), centre + radius * std::sin (angle)); };

        juce::Path path;
        path.startNewSubPath (at (outer, from));

        for (int i = 1; i <= steps; ++i)
            path.lineTo (at (outer, from + (to - from) * (float) i / (float) steps));

        // The inner edge is traced backwards so that the outer and inner arcs form one closed
        // band.
        for (int i = steps; i >= 0; --i)
            path.lineTo (at (inner, from + (to - from) * (float) i / (float) steps));

        path.closeSubPath();

        // The dot sits at the ring's mid radius (87), at -65 degrees, the middle of the opening.
        const auto dot = at ((outer + inner) / 2.0f, juce::degreesToRadians (-65.0f));
        constexpr float half = 21.0f;
        path.startNewSubPath (dot.x, dot.y - half);
        path.lineTo (dot.x + half, dot.y);
        path.lineTo (dot.x, dot.y + half);
        path.lineTo (dot.x - half, dot.y);
        path.closeSubPath();
        return path;
    }();

    return outline;
}
} // namespace

//==============================================================================
TopBar::TopBar (juce::String titleText) : title (std::move (titleText))
{
    // References let one table set up all eleven keys.
    struct KeySetup
    {
        parts::ToolKey& key;
        const char* tipTitle;
        const char* tipText;
        const char* glyph;
        float glyphSize;
    };

    const KeySetup setups[] = {
        { prev, "PRESETS", presetsHint, "\xe2\x80\xb9", 17.0f },
        { next, "PRESETS", presetsHint, "\xe2\x80\xba", 17.0f },
        { loadDefault, "LOAD DEFAULT", "Back to the default preset.", "\xe2\x9f\xb2", 14.0f },
        { save, "SAVE", "Save over your user preset, or as a new one.", nullptr, 15.0f },
        { saveAs, "SAVE AS", "Save the current settings as a new user preset.", nullptr, 15.0f },
        { undo, "UNDO", "Undo the last change (Ctrl/Cmd+Z).", "\xe2\x86\xb6", 15.0f },
        { redo, "REDO", "Redo the last undone change (Ctrl/Cmd+Y).", "\xe2\x86\xb7", 15.0f },
        { slotA, "A", "Settings slot A. Click to switch.", nullptr, 15.0f },
        { slotB, "B", "Settings slot B. Click to switch.", nullptr, 15.0f },
        { copy, "COPY", "Copy the current settings to the other slot.", nullptr, 15.0f },
        { menu, "MENU", "Window size, tooltips, contrast, knob drag, oversampling, updates, help, manual and about.",
         "\xe2\x98\xb0", 15.0f },
    };

    for (const auto& setup : setups)
    {
        addAndMakeVisible (setup.key);
        // Each tooltip joins the key's title and text, as tip builds them.
        setup.key.setTooltip (tip (setup.tipTitle, setup.tipText));
    }

    for (const auto& setup : setups)
    {
        // Keys given no glyph (null) draw their button text instead.
        setup.key.glyph = setup.glyph;
        setup.key.glyphSize = setup.glyphSize;
    }

    const auto call = [] (const std::function<void()>& callback)
    {
        // The closure keeps a reference to the member std::function rather than a copy, so a
        // callback the owner assigns after construction is the one called. An empty callback is
        // skipped.
        return [&callback]
        {
            if (callback)
                callback();
        };
    };

    prev.onClick = call (onPrev);
    next.onClick = call (onNext);
    loadDefault.onClick = call (onLoadDefault);
    save.onClick = call (onSave);
    saveAs.onClick = call (onSaveAs);
    undo.onClick = call (onUndo);
    redo.onClick = call (onRedo);
    copy.onClick = call (onCopySlot);
    menu.onClick = call (onMenu);

    // Slot A reports 0 and slot B reports 1 to onSlot.
    const auto callSlot = [this] (int slot)
    {
        return [this, slot]
        {
            if (onSlot)
                onSlot (slot);
        };
    };

    slotA.onClick = callSlot (0);
    slotB.onClick = callSlot (1);

    // Starts on slot A, with the copy key's text set for copying A to B.
    setAbSlot (0, utf8 ("A \xe2\x86\x92 B"));
    setSize (1000, 40);
}

TopBar::~TopBar() = default;

//==============================================================================
void TopBar::setPresetLabel (juce::String name, juce::String tag)
{
    if (name == presetName && tag == presetTag)
        return;

    presetName = std::move (name);
    presetTag = std::move (tag);
    repaint (labelRepaintArea);
}

void TopBar::setBadge (juce::String text)
{
    if (text == badge)
        return;

    badge = std::move (text);
    repaint (labelRepaintArea);
}

void TopBar::setAbSlot (int slot, juce::String newCopyText)
{
    abSlot = slot;
    // Set without notification, so showing the active slot sends no click and does not call onSlot
    // back.
    slotA.setToggleState (slot == 0, juce::dontSendNotification);
    slotB.setToggleState (slot == 1, juce::dontSendNotification);
    copyText = std::move (newCopyText);

    // While "COPIED" is shown, the new text is only stored; the timer in showCopied puts it up
    // afterwards.
    if (copy.getButtonText() != "COPIED")
        copy.setButtonText (copyText);
}

void TopBar::setUndoRedo (bool canUndo, bool canRedo)
{
    undo.setEnabled (canUndo);
    redo.setEnabled (canRedo);
}

void TopBar::setArtwork (std::unique_ptr<juce::Drawable> newMark, std::unique_ptr<juce::Drawable> newWordmark)
{
    mark = std::move (newMark);
    wordmark = std::move (newWordmark);
    repaint();
}

// Shows "COPIED" on the copy key for 900 ms, then restores whatever copyText holds at that moment.
void TopBar::showCopied()
{
    copy.setButtonText ("COPIED");

    // The bar may be gone by the time this fires (the window closed).
    juce::Timer::callAfterDelay (900,
                                 [bar = juce::Component::SafePointer<TopBar> (this)]
                                 {
                                     if (bar != nullptr)
                                         bar->copy.setButtonText (bar->copyText);
                                 });
}

// Maps the first ten ids, in table order, to their keys. Any index outside 0 to 9 gives the menu
// key.
parts::ToolKey& TopBar::key (KeyId id) noexcept
{
    parts::ToolKey* const keys[] = { &prev, &next, &loadDefault, &save, &saveAs, &undo, &redo, &slotA, &slotB, &copy };
    const auto index = (int) id;
    return index >= 0 && index < (int) std::size (keys) ? *keys[index] : menu;
}

juce::Rectangle<float> TopBar::badgeArea() const
{
    // An empty rectangle contains no point, so no badge means no badge tooltip and no badge click.
    if (badge.isEmpty())
        return {};

    // The text plus 8 px of padding on each side. The badge spans y 11.5 to 27.5, centred on the
    // label box's middle at 19.5.
    const auto bw = textWidth (badgeFont(), badge) + 16.0f;
    return { badgeRight - bw, 11.5f, bw, 16.0f };
}

juce::Rectangle<int> TopBar::presetLabelArea() const noexcept
{
    return labelRepaintArea;
}

juce::String TopBar::tooltipAt (juce::Point<float> position) const
{
    // The badge is tested before the label because it lies inside it.
    if (badgeArea().contains (position))
        return tip ("UPDATE", "A newer version is available: what is new, and the download link.");

    if (labelBox.contains (position))
        return tip ("PRESETS", presetsHint);

    return {};
}

juce::String TopBar::getTooltip()
{
    return tooltipAt (getMouseXYRelative().toFloat());
}

//==============================================================================
void TopBar::updateHover (juce::Point<float> position)
{
    const auto hover = labelBox.contains (position);
    // The cursor is set on every move; a repaint happens only when the hover state flips.
    setMouseCursor (hover ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (hover != labelHover)
    {
        labelHover = hover;
        repaint (labelRepaintArea);
    }
}

void TopBar::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position);
}

void TopBar::mouseExit (const juce::MouseEvent&)
{
    // A point outside labelBox clears the hover when the mouse leaves the bar.
    updateHover ({ -1.0f, -1.0f });
}

void TopBar::mouseUp (const juce::MouseEvent& e)
{
    // Popup-menu clicks and drags do nothing.
    if (e.mods.isPopupMenu() || e.mouseWasDraggedSinceMouseDown())
        return;

    // The badge lies inside the label, so it is asked first.
    if (badgeArea().contains (e.position))
    {
        if (onBadgeClick)
            onBadgeClick();
    }
    else if (labelBox.contains (e.position))
    {
        if (onPresetClick)
            onPresetClick();
    }
}

//==============================================================================
void TopBar::rebuildBackground (float scale)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    backgroundScale = scale;
    // The image is sized in physical pixels and is at least 1 x 1. For example, a 1000 x 40 bar at
    // scale 2 gives 2000 x 80.
    background = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (w * scale)),
                              juce::jmax (1, juce::roundToInt (h * scale)), true, juce::SoftwareImageType());

    {
        juce::Graphics g (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        // The gradient covers the top 39 logical rows; the rows below get a darker flat fill, so a
        // 40-pixel bar ends in a 1-pixel dark line.
        g.setGradientFill (juce::ColourGradient::vertical (palette::barTop(), 0.0f, palette::ink(), 39.0f));
        g.fillRect (0.0f, 0.0f, w, h);
        g.setColour (palette::ink().darker (0.6f));
        g.fillRect (0.0f, 39.0f, w, h - 39.0f);
    }

    // The sheen is given rows in physical pixels, so only the gradient part is lit (78 rows at
    // scale 2).
    paintBarSheen (background, juce::roundToInt (39.0f * scale));
}

void TopBar::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Rebuilt on the first paint, when the physical pixel scale changes, or when the width in
    // physical pixels no longer matches.
    if (background.isNull() || ! juce::approximatelyEqual (scale, backgroundScale) ||
        background.getWidth() != juce::roundToInt ((float) getWidth() * scale))
        rebuildBackground (scale);

    g.drawImage (background, getLocalBounds().toFloat());

    paintMark (g);
    paintTitle (g);
    paintLabel (g);
}

void TopBar::paintMark (juce::Graphics& g)
{
    if (mark != nullptr)
    {
        mark->drawWithin (g, { 12.0f, 7.5f, 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
        return;
    }

    g.setColour (palette::brightText());
    // 0.078125 is 20/256, so the 256-unit mark becomes 20 px. Placed at (14, 9.5), its centre (24,
    // 19.5) matches the centre of the 24 px box used for a supplied mark.
    g.fillPath (fallbackMark(), juce::AffineTransform::scale (0.078125f).translated (14.0f, 9.5f));
}

void TopBar::paintTitle (juce::Graphics& g)
{
    const auto px = (float) prev.getX();

    if (wordmark != nullptr)
    {
        // The wordmark gets x 44 up to 6 px left of the prev key: 64 px wide when prev sits at
        // 114.
        wordmark->drawWithin (g, { 44.0f, 11.0f, juce::jmax (0.0f, px - 50.0f), 17.0f },
                              juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
        return;
    }

    g.setColour (palette::brightText());
    // The fallback title may squeeze to 70% width before being cut with an ellipsis.
    drawFittedText (g, title, { 44, 8, juce::roundToInt (px - 50.0f), 23 }, juce::Justification::centredLeft,
                    uiFont (FontFace::condensedBold, 16.0f, 0.08f), 0.7f);
}

void TopBar::paintLabel (juce::Graphics& g)
{
    juce::Path box;
    box.addRoundedRectangle (labelBox, 3.0f);
    g.setColour (palette::ink().darker (0.5f));
    g.fillPath (box);
    // Shadow offset one pixel down, so it darkens the inside along the top edge.
    drawInnerShadow (g, box, juce::Colours::black, 0.0f, 1.0f, 3.0f);
    g.setColour (labelHover ? palette::edgeLit() : palette::edge());
    // The outline is inset half a pixel from labelBox so its 1 px stroke lands inside the box.
    g.drawRoundedRectangle (142.4f, 7.0f, 275.0f, 25.0f, 3.0f, 1.0f);

    const auto badgeBounds = badgeArea();
    // The tag ends 8 px left of the badge, or at the fixed edge when there is no badge.
    const auto tagRight = badgeBounds.isEmpty() ? tagRightWithoutBadge : badgeBounds.getX() - 8.0f;
    const auto font = tagFont();
    // Tag width is its text plus 8 px; an empty tag takes no space.
    const auto tw = presetTag.isEmpty() ? 0.0f : textWidth (font, presetTag) + 8.0f;

    g.setColour (palette::tagText());
    drawText (g, presetTag, { tagRight - tw, 6.5f, tw, 26.0f }, juce::Justification::centredRight, font, false);

    g.setColour (palette::brightText());
    // The name starts 13 px inside the box and ends 4 px before the tag. With no badge and no tag
    // it is 249 px wide, from 154.9 to 403.9, and a longer name ends in "...".
    drawText (g, presetName, { 154.9f, 6.5f, (tagRight - tw) - 141.9f - 17.0f, 26.0f }, juce::Justification::centredLeft,
              uiFont (FontFace::condensedSemiBold, 12.5f, 0.06f), true);

    if (badgeBounds.isEmpty())
        return;

    const auto accent = palette::accent();
    // A faint accent fill and a stronger accent outline, inset half a pixel and never negative in
    // size.
    g.setColour (accent.withAlpha (alphaByte (0.16f)));
    g.fillRoundedRectangle (badgeBounds, 4.0f);
    g.setColour (accent.withAlpha (alphaByte (0.6f)));
    g.drawRoundedRectangle (badgeBounds.getX() + 0.5f, badgeBounds.getY() + 0.5f,
                            juce::jmax (0.0f, badgeBounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, badgeBounds.getHeight() - 1.0f), 4.0f, 1.0f);
    drawCentredText (g, badge, badgeBounds.getCentreX(), badgeBounds.getY(), badgeBounds.getHeight(), badgeFont(),
                     palette::cream());
}

void TopBar::resized()
{
    // Keys from the slots on are placed against the right edge: at the designed width of 1000,
    // right is 100 and slot A lands at x 839.
    const auto right = (float) getWidth() - 900.0f;
    const auto rightX = [right] (float x) { return juce::roundToInt (right + x); };

    // The keys left of the slots keep fixed positions, whatever the width.
    prev.setBounds (114, 8, 22, 23);
    next.setBounds (424, 8, 22, 23);
    loadDefault.setBounds (452, 8, 24, 23);
    save.setBounds (482, 8, 40, 23);
    saveAs.setBounds (528, 8, 54, 23);
    undo.setBounds (588, 8, 28, 24);
    redo.setBounds (622, 8, 28, 24);
    slotA.setBounds (rightX (739.4f), 8, 24, 23);
    slotB.setBounds (rightX (769.3f), 8, 24, 23);
    copy.setBounds (rightX (799.2f), 8, 52, 23);
    menu.setBounds (rightX (859.2f), 7, 29, 25);
}
} // namespace olvo
