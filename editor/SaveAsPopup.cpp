/*
 * A dialog that collects a name, category, tags, author, notes and a favourite flag, and saves the
 * current parameter values as a user preset. Text fields are editors at fixed logical coordinates.
 * Category chips, the favourite toggle and the buttons are painted and hit-tested from the same
 * area functions, so paint and mouseDown always agree. Every position goes through at(), which
 * adds reasonSpace; after a failed save, showReason grows the card by 40 px and re-places the
 * editors below the warning box. save() and the close and cancel paths end in owner.dismiss(),
 * which deletes the dialog.
 */
#include "editor/SaveAsPopup.h"

#include "core/Processor.h"
#include "core/SettingsStore.h"
#include "editor/Overlay.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "platform/SystemInfo.h"

#include <iterator>

namespace tarvo::ui
{
namespace
{
    constexpr int cardWidth = 420;
    constexpr int cardHeight = 300;
    constexpr float fieldFontHeight = 13.5f;

    // The chips fit their names; five in the first row, the rest in the second.
    constexpr float chipWidths[] = { 66.0f, 72.0f, 76.0f, 62.0f, 92.0f, 72.0f, 62.0f, 46.0f };
    constexpr int chipsInFirstRow = 5;

    // The reason line: two lines of text in a faint warning box under the title.
    constexpr int reasonLines = 2;
    constexpr float reasonInset = 8.0f;
    // 384 - 16 = 368 px: the warning box's width less its side insets.
    constexpr float reasonWidth = 384.0f - 2.0f * reasonInset;

    juce::Colour withAlpha (juce::Colour c, float alpha)
    {
        return c.withAlpha (olvo::alphaByte (alpha));
    }

    juce::String proposedName (const PresetLibrary::Identity& current)
    {
        // "Init" becomes "My Preset"; any other name, e.g. "Warm Bus", becomes "Warm Bus (copy)".
        return current.name == "Init" ? juce::String ("My Preset") : current.name + " (copy)";
    }

    juce::String proposedAuthor()
    {
        auto* settings = olvo::settings::settingsFile();
        // Once an author key is stored, even an empty one, it wins over the logon name.
        return settings->containsKey ("author") ? settings->getValue ("author") : olvo::SystemInfo::userLogonName();
    }

    /** The pieces between commas, trimmed, empty ones dropped. */
    juce::StringArray tagsFrom (const juce::String& text)
    {
        juce::StringArray tags;
        // E.g. " warm, ,bus " gives ["warm", "bus"].
        tags.addTokens (text, ",", "");
        tags.trim();
        tags.removeEmptyStrings();
        return tags;
    }
} // namespace

SaveAsPopup::SaveAsPopup (Overlay& ownerToUse) : GlassPopup (ownerToUse)
{
    setSize (cardWidth, cardHeight);

    int order = 0;

    // The fields take focus orders 1 to 4 in this sequence: name, tags, author, notes.
    for (auto* field : { &nameEditor, &tagsEditor, &authorEditor, &notesEditor })
    {
        styleGlassEditor (*field, assets, fieldFontHeight);
        field->setExplicitFocusOrder (++order);
        addAndMakeVisible (*field);
    }

    placeFields();

    const auto& current = owner.processor.presets.current;
    nameEditor.setText (proposedName (current), false);
    nameEditor.selectAll();

    const auto& categories = tarvo::presetCategories();
    // A category not in the list falls back to the last category.
    categoryIndex = categories.indexOf (current.category);

    if (categoryIndex < 0)
        categoryIndex = categories.size() - 1;

    tagsEditor.setTextToShowWhenEmpty ("quelm, 2:1, transparent", palette::glassTextDim());
    authorEditor.setText (proposedAuthor(), false);
    notesEditor.setTextToShowWhenEmpty ("What is this preset for?", palette::glassTextDim());

    // Both end in dismiss(), which deletes this dialog and the field whose callback is running:
    // nothing of either is touched after it.
    nameEditor.onReturnKey = [this] { save(); };
    nameEditor.onEscapeKey = [this] { owner.dismiss(); };

    // The other fields let Escape and Return through, so that Escape reaches the overlay, which
    // closes the dialog, wherever the caret is.
    for (auto* field : { &tagsEditor, &authorEditor, &notesEditor })
        field->setEscapeAndReturnKeysConsumed (false);

    setRepaintsOnMouseActivity (true);
}

SaveAsPopup::~SaveAsPopup() = default;

//==============================================================================
juce::Rectangle<float> SaveAsPopup::at (float x, float y, float w, float h) const
{
    // Shifts every layout y by reasonSpace, e.g. at (18, 50, ...) becomes y 90 once the 40 px
    // reason box is shown.
    return { x, y + (float) reasonSpace, w, h };
}

juce::Rectangle<float> SaveAsPopup::chipArea (int index) const
{
    // E.g. index 2: x = 18 + (66 + 6) + (72 + 6) = 168 on row y 104; index 6: x = 18 + 72 + 6 = 96
    // on row y 132.
    const auto row = index < chipsInFirstRow ? 0 : 1;
    auto x = 18.0f;

    for (int i = row == 0 ? 0 : chipsInFirstRow; i < index; ++i)
        x += chipWidths[i] + 6.0f;

    return at (x, row == 0 ? 104.0f : 132.0f, chipWidths[juce::jlimit (0, (int) std::size (chipWidths) - 1, index)], 22.0f);
}

juce::Rectangle<float> SaveAsPopup::favouriteArea() const { return at (18.0f, 266.0f, 140.0f, 22.0f); }
juce::Rectangle<float> SaveAsPopup::cancelArea() const { return at (252.0f, 262.0f, 72.0f, 28.0f); }
juce::Rectangle<float> SaveAsPopup::saveArea() const { return at (330.0f, 262.0f, 72.0f, 28.0f); }

void SaveAsPopup::placeFields()
{
    nameEditor.setBounds (at (18.0f, 50.0f, 384.0f, 28.0f).toNearestInt());
    tagsEditor.setBounds (at (18.0f, 172.0f, 186.0f, 28.0f).toNearestInt());
    authorEditor.setBounds (at (216.0f, 172.0f, 186.0f, 28.0f).toNearestInt());
    notesEditor.setBounds (at (18.0f, 222.0f, 384.0f, 28.0f).toNearestInt());
}

//==============================================================================
void SaveAsPopup::save()
{
    // An empty or whitespace-only name shows a message and leaves the dialog open without saving.
    const auto name = nameEditor.getText().trim();

    if (name.isEmpty())
    {
        message = "Enter a name";
        repaint();
        return;
    }

    auto& processor = owner.processor;
    PresetLibrary::Entry entry;
    entry.name = name;
    entry.category = tarvo::presetCategories()[categoryIndex];
    entry.author = authorEditor.getText().trim();
    entry.notes = notesEditor.getText().trim();
    entry.tags = tagsFrom (tagsEditor.getText());
    // The preset stores a snapshot of every parameter's value at the moment Save is pressed.
    entry.values = PresetLibrary::captureValues (processor.parameters);
    entry.factory = false;

    // The author is proposed next time whatever becomes of this save.
    olvo::settings::settingsFile()->setValue ("author", entry.author);

    juce::String error;

    // On failure the dialog stays open with "Could not save" and the library's error text shown
    // above the fields.
    if (! processor.presets.saveUserPreset (entry, error))
    {
        message = "Could not save";
        showReason (error);
        repaint();
        return;
    }

    // The favourite is set on presets.current's key as it stands after the save.
    if (favourite)
        processor.presets.setFavourite (processor.presets.current.key, true);

    owner.dismiss();
}

void SaveAsPopup::showReason (const juce::String& text)
{
    reason = text;
    const auto font = assets.font ("BR", 11.5f);
    layoutWrappedText (reasonLayout, reason, font, palette::warning(), reasonWidth, 1.0f);

    // A reason longer than its lines (a deep folder) loses the middle of its text, so that the
    // start ("Cannot write") and the end (the file's name) both stay readable.
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    const auto shortened = [&] (int keep)
    {
        // keep characters survive: keep / 2 from the start and the rest from the end. E.g. keep 5
        // of a 10-character text gives the first 2, the ellipsis, then the last 3.
        return reason.substring (0, keep / 2) + ellipsis + reason.substring (reason.length() - (keep - keep / 2));
    };

    if (reasonLayout.getNumLines() > reasonLines)
    {
        // The longest shortening that still fits.
        int fits = 0, tooLong = reason.length();

        while (tooLong - fits > 1)
        {
            const auto keep = (fits + tooLong) / 2;
            layoutWrappedText (reasonLayout, shortened (keep), font, palette::warning(), reasonWidth, 1.0f);
            (reasonLayout.getNumLines() > reasonLines ? tooLong : fits) = keep;
        }

        // The last trial may have been too long, so the text is laid out again at fits.
        layoutWrappedText (reasonLayout, shortened (fits), font, palette::warning(), reasonWidth, 1.0f);
    }

    // The card grows only on the first failure; later reasons reuse the same space.
    if (reasonSpace == 0)
    {
        // The card grows upward, so that the fields and buttons stay where the user is working.
        reasonSpace = 40;
        // The top is clamped at 0: a card at y 20 moves to 0 and its bottom moves from 320 to 340
        // rather than the full 40 px up.
        const auto top = juce::jmax (0, getY() - reasonSpace);
        setBounds (getX(), top, cardWidth, cardHeight + reasonSpace);
        placeFields();
    }
}

//==============================================================================
void SaveAsPopup::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    // dismiss() and a successful save() delete this dialog: each is the last thing done here.
    if (closeBoxContains (p) || cancelArea().contains (p))
    {
        owner.dismiss();
        return;
    }

    // Save is tested before the chips, though the areas do not overlap; a click in none of the
    // areas does nothing.
    if (saveArea().contains (p))
    {
        save();
        return;
    }

    if (favouriteArea().contains (p))
    {
        favourite = ! favourite;
        repaint();
        return;
    }

    for (int i = 0; i < tarvo::presetCategories().size(); ++i)
    {
        if (chipArea (i).contains (p))
        {
            categoryIndex = i;
            repaint();
            return;
        }
    }
}

void SaveAsPopup::visibilityChanged()
{
    // Typing replaces the proposed name.
    if (isShowing())
    {
        // Focus and selection make the first keystroke replace the proposed name each time the
        // dialog appears.
        nameEditor.grabKeyboardFocus();
        nameEditor.selectAll();
    }
}

//==============================================================================
void SaveAsPopup::paint (juce::Graphics& g)
{
    GlassPopup::paint (g);

    drawHeader (g, "SAVE PRESET AS", { 18.0f, 8.0f, 300.0f, 22.0f });
    drawCloseGlyph (g);

    if (reasonSpace > 0)
    {
        // The box spans y 32 to 68, just above the NAME label, which at() moves to y 72.
        const juce::Rectangle<float> box (18.0f, 32.0f, 384.0f, (float) reasonSpace - 4.0f);
        g.setColour (withAlpha (palette::warning(), 0.1f));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (withAlpha (palette::warning(), 0.3f));
        g.drawRoundedRectangle (box.reduced (0.5f), 4.0f, 1.0f);
        // The wrapped reason is centred vertically within the box.
        reasonLayout.draw (g, box.reduced (reasonInset, 0.0f).withSizeKeepingCentre (reasonWidth, reasonLayout.getHeight()));
    }

    drawFieldLabel (g, assets, at (18.0f, 32.0f, 200.0f, 16.0f), "NAME");
    drawFieldLabel (g, assets, at (18.0f, 86.0f, 200.0f, 16.0f), "CATEGORY");
    drawFieldLabel (g, assets, at (18.0f, 154.0f, 200.0f, 16.0f), "TAGS");
    drawFieldLabel (g, assets, at (216.0f, 154.0f, 200.0f, 16.0f), "AUTHOR");
    drawFieldLabel (g, assets, at (18.0f, 204.0f, 200.0f, 16.0f), "NOTES");

    const auto mouse = getMouseXYRelative().toFloat();
    const auto over = isMouseOver (true);
    // A hover highlight shows only while the pointer is over this card or a child;
    // setRepaintsOnMouseActivity keeps it current.
    const auto hovered = [&] (juce::Rectangle<float> area) { return over && area.contains (mouse); };

    const auto& categories = tarvo::presetCategories();
    const auto chipFont = assets.font ("B", 11.5f);

    for (int i = 0; i < categories.size(); ++i)
    {
        const auto chip = chipArea (i);
        const auto selected = i == categoryIndex;

        g.setColour (selected ? withAlpha (palette::accent(), 0.16f)
                              : withAlpha (palette::glassText(), hovered (chip) ? 0.07f : 0.03f));
        g.fillRoundedRectangle (chip, 11.0f);
        g.setColour (selected ? palette::accent() : olvo::hairlineAlpha (0.12f));
        // The outline is inset half a pixel so its 1 px stroke stays inside the 22 px chip, hence
        // height 21.
        g.drawRoundedRectangle (chip.getX() + 0.5f, chip.getY() + 0.5f, juce::jmax (0.0f, chip.getWidth() - 1.0f), 21.0f,
                                11.0f, 1.0f);
        g.setColour (selected ? palette::accent() : palette::glassTextBody());
        olvo::drawText (g, categories[i], chip, juce::Justification::centred, chipFont);
    }

    g.setColour (favourite ? palette::accent() : palette::glassTextDim());
    olvo::drawText (g, juce::String::fromUTF8 (favourite ? "\xe2\x98\x85 Add to favourites" : "\xe2\x98\x86 Add to favourites"),
                    favouriteArea(), juce::Justification::centredLeft, assets.font ("BR", 11.5f));

    drawButton (g, cancelArea(), "Cancel", false, hovered (cancelArea()));
    drawButton (g, saveArea(), "Save", true, hovered (saveArea()));

    // The validation or failure message sits between the favourite toggle and the Cancel button.
    if (message.isNotEmpty())
    {
        g.setColour (palette::warning());
        olvo::drawText (g, message, at (160.0f, 266.0f, 90.0f, 22.0f), juce::Justification::centredLeft,
                        assets.font ("BR", 11.0f));
    }
}
} // namespace tarvo::ui
