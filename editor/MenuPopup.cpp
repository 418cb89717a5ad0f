/*
 * Sizes, paints and hit-tests a menu of rows drawn on the overlay's glass. The constructor fixes
 * one shared row height and the popup's size from the items. Paint and rowAt then walk the rows
 * from the top margin in the same way, adding separatorHeight or rowHeight per row. Paint also
 * records each chip's text area in chipAreas, which mouseUp needs to resolve a chip click. mouseUp
 * copies the action, dismisses the menu unless keepOpen is set, then runs the action.
 */
#include "editor/MenuPopup.h"

#include "editor/Overlay.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

#include <cmath>

namespace tarvo::ui
{
namespace
{
    constexpr float margin = 6.0f;         // above the first and below the last row
    constexpr float separatorHeight = 9.0f;
    constexpr float textInset = 14.0f;

    const juce::String chipSeparator = juce::String::fromUTF8 (" \xc2\xb7 ");
    const juce::String tickPrefix = juce::String::fromUTF8 ("\xe2\x9c\x93 ");

    // Fits every non-separator row into the space left after separators, then clamps the result to
    // 20..26 px. Example: 14 rows and no separators give floor(302 / 14) = 21. 10 rows and 2
    // separators give floor((302 - 18) / 10) = 28, clamped to 26. An empty or all-separator list
    // divides by 1 and ends at 26.
    float rowHeightFor (const juce::Array<MenuPopup::Item>& items)
    {
        int separators = 0;

        for (auto& item : items)
            separators += item.separator ? 1 : 0;

        const auto rows = items.size() - separators;
        const auto fitted = std::floor ((302.0f - separatorHeight * (float) separators) / (float) juce::jmax (1, rows));
        return juce::jlimit (20.0f, 26.0f, fitted);
    }
} // namespace

MenuPopup::MenuPopup (Overlay& ownerToUse, juce::Array<Item>&& rows, float minWidth)
    : GlassPopup (ownerToUse), items (std::move (rows))
{
    // Guarantees the caller's array is empty, as the header promises, whatever the move left in
    // it.
    rows.clear();
    rowHeight = rowHeightFor (items);

    auto height = margin;
    auto width = minWidth;
    const auto labelFont = assets.font ("B", 13.0f);
    const auto detailFont = assets.font ("BR", 11.0f);

    for (auto& item : items)
    {
        height += item.separator ? separatorHeight : rowHeight;

        // Chip rows reserve their joined chips plus a 20 px gap; other rows reserve their detail
        // text. A fixed 64 px is added on top of label and extra.
        const auto extra = item.chips.isEmpty() ? olvo::textWidth (detailFont, item.detail)
                                                : olvo::textWidth (detailFont, item.chips.joinIntoString (chipSeparator)) + 20.0f;
        width = juce::jmax (width, olvo::textWidth (labelFont, item.label) + extra + 64.0f);
    }

    // The margin is added again below the last row; both sizes are truncated to whole pixels.
    setSize ((int) width, (int) height + (int) margin);
    setRepaintsOnMouseActivity (true);
}

MenuPopup::~MenuPopup() = default;

int MenuPopup::rowAt (juce::Point<float> p) const
{
    const auto w = (float) getWidth();
    auto y = margin;

    for (int i = 0; i < items.size(); ++i)
    {
        if (items.getReference (i).separator)
        {
            y += separatorHeight;
            continue;
        }

        // Rows are hit within 4 px of the sides, the same band paint highlights. Header and
        // disabled rows are returned too; mouseUp filters them out.
        if (p.x >= 4.0f && p.y >= y && p.x < w - 4.0f && p.y < y + rowHeight)
            return i;

        y += rowHeight;
    }

    return -1;
}

void MenuPopup::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto row = rowAt (p);

    if (row < 0)
        return;

    const auto& item = items.getReference (row);

    if (item.header || ! item.enabled || item.action == nullptr)
        return;

    int chip = -1;

    if (! item.chips.isEmpty())
    {
        // chipAreas is filled only by paint, so a chip row that has not been painted yet ignores
        // the click.
        const auto found = chipAreas.find (row);

        if (found == chipAreas.end())
            return;

        // Chips are hit up to 4 px beside their text; where two chips' margins meet, the later one wins.
        for (int i = 0; i < found->second.size(); ++i)
        {
            const auto area = found->second.getReference (i);

            if (p.x >= area.getX() - 4.0f && p.x <= area.getRight() + 4.0f && p.y >= area.getY()
                && p.y <= area.getBottom())
                chip = i;
        }

        // A press on a chip row that lands between chips does nothing.
        if (chip < 0)
            return;
    }

    // dismiss() deletes this menu: nothing of it may be touched afterwards.
    auto action = item.action;

    if (! item.keepOpen)
        owner.dismiss();

    action (chip);
}

void MenuPopup::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    GlassPopup::paint (g);

    // The mouse is read at paint time; setRepaintsOnMouseActivity in the constructor makes the
    // hover follow the pointer.
    const auto mouse = getMouseXYRelative().toFloat();
    const auto mouseOver = isMouseOver (false);
    const auto labelFont = assets.font ("B", 13.0f);
    const auto detailFont = assets.font ("BR", 11.0f);
    auto y = margin;

    for (int i = 0; i < items.size(); ++i)
    {
        const auto& item = items.getReference (i);

        if (item.separator)
        {
            g.setColour (olvo::hairlineAlpha (0.1f));
            g.fillRect (juce::Rectangle<float> (10.0f, y + 4.0f, w - 20.0f, 1.0f));
            y += separatorHeight;
            continue;
        }

        const auto h = rowHeight;

        if (item.header)
        {
            drawHeader (g, item.label, { textInset, y, juce::jmax (0.0f, w - 18.0f), h });
            y += h;
            continue;
        }

        const auto hovered = mouseOver && item.enabled && mouse.x >= 4.0f && mouse.y >= y && mouse.x < w - 4.0f
                             && mouse.y < y + h;

        // Chip rows get no whole-row highlight; each chip lights up on its own instead.
        if (hovered && item.chips.isEmpty())
        {
            g.setColour (palette::glassText().withAlpha (olvo::alphaByte (0.07f)));
            g.fillRoundedRectangle ({ 4.0f, y, w - 8.0f, h }, 4.0f);
        }

        auto x = textInset;
        auto tw = juce::jmax (0.0f, juce::jmax (0.0f, w - 18.0f) - 10.0f);

        if (item.dot)
        {
            g.setColour (palette::accent());
            g.fillEllipse (textInset, y + h / 2.0f - 2.5f, 5.0f, 5.0f);
        }

        // Dot and muted rows shift the text 14 px right, never by more than the width left.
        const auto indent = juce::jmin (tw, (item.dot || item.muted) ? 14.0f : 0.0f);
        x += indent;
        tw -= indent;

        // Colour precedence: disabled beats ticked or dot, which beat muted.
        if (! item.enabled)
            g.setColour (palette::glassTextDim().withMultipliedAlpha (0.5f));
        else if (item.ticked || item.dot)
            g.setColour (palette::accent());
        else if (item.muted)
            g.setColour (palette::glassTextDim());
        else
            g.setColour (palette::glassText());

        olvo::drawText (g, item.ticked ? tickPrefix + item.label : item.label, { x, y, tw, h },
                        juce::Justification::centredLeft, labelFont);

        if (item.chips.isEmpty())
        {
            g.setColour (palette::glassTextDim());
            olvo::drawText (g, item.detail, { x, y, tw, h }, juce::Justification::centredRight, detailFont);
        }
        else
        {
            // Rebuilt on every paint, so mouseUp sees the positions last drawn.
            auto& areas = chipAreas[i];
            areas.clear();
            auto right = x + tw;

            // Chips are laid out from the right edge leftwards, and inserting at index 0 keeps the
            // areas in chip order. With three chips, chip 2 goes first at the right edge, then a
            // separator, chip 1, a separator, chip 0.
            for (int c = item.chips.size(); --c >= 0;)
            {
                const auto cw = olvo::textWidth (detailFont, item.chips[c]);
                const auto cx = right - cw;
                areas.insert (0, { cx, y, cw, h });

                // Hover reaches 3 px beside a chip's text.
                const auto chipHovered = mouseOver && mouse.x >= cx - 3.0f && mouse.y >= y && mouse.x < cx + cw + 3.0f
                                         && mouse.y < y + h;
                // The selected chip stays in the accent colour even when hovered.
                g.setColour (c == item.selectedChip ? palette::accent()
                                                    : (chipHovered ? palette::glassText() : palette::glassTextDim()));
                olvo::drawText (g, item.chips[c], { cx, y, cw, h }, juce::Justification::centredLeft, detailFont, false);
                right -= cw;

                // A separator goes only between chips, left of every chip but the first.
                if (c > 0)
                {
                    const auto sw = olvo::textWidth (detailFont, chipSeparator);
                    g.setColour (palette::glassTextDim().withMultipliedAlpha (0.6f));
                    olvo::drawText (g, chipSeparator, { right - sw, y, sw, h }, juce::Justification::centredLeft,
                                    detailFont, false);
                    right -= sw;
                }
            }
        }

        y += h;
    }
}
} // namespace tarvo::ui
