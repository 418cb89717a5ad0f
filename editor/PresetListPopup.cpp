/*
 * Builds a scrolling list of the preset library and loads the preset the user clicks. The
 * constructor rescans the library and flattens it into rows: each row is either a category header
 * (entry -1) or a preset pointing at a library index, and the current preset is scrolled into
 * view. A left click is deferred to the message loop. loadRow then loads the preset and calls
 * owner.dismiss(), which deletes the popup, so it copies onLoaded before dismissing and runs only
 * the copy afterwards.
 */
#include "editor/PresetListPopup.h"

#include "core/Processor.h"
#include "editor/Overlay.h"
#include "kit/FontRegistry.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

namespace tarvo::ui
{
PresetListPopup::PresetListPopup (Overlay& ownerToUse, TarvoProcessor& processorToUse)
    : GlassPopup (ownerToUse), processor (processorToUse)
{
    auto& library = processor.presets;
    library.rescan();
    currentEntry = library.currentIndex();

    for (int i = 0; i < library.items.size(); ++i)
    {
        const auto& entry = library.items.getReference (i);
        // At i == 0 the jmax makes this read item 0 itself; the i == 0 test below gives the first
        // row its header.
        const auto& previous = library.items.getReference (juce::jmax (0, i - 1));

        // A header starts wherever the category or the factory flag changes, and user groups get
        // the "User presets: " prefix. For example, [factory Bass, factory Bass, user Bass] gives
        // rows [Bass, p0, p1, User presets: Bass, p2]. A group split by other entries gets a
        // second header.
        if (i == 0 || previous.category != entry.category || previous.factory != entry.factory)
            rows.add ({ (entry.factory ? juce::String() : juce::String ("User presets: ")) + entry.category, -1 });

        rows.add ({ entry.name, i });
    }

    list.setModel (this);
    list.setRowHeight (20);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);
    setSize (300, 300);

    // currentEntry >= 0 is required because headers also carry entry -1 and would otherwise match
    // when no preset is current.
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].entry == currentEntry && currentEntry >= 0)
            list.scrollToEnsureRowIsOnscreen (r);
}

PresetListPopup::~PresetListPopup()
{
    // The list member is destroyed after this body runs; clearing its model first keeps it from
    // calling back into this half-destroyed object.
    list.setModel (nullptr);
}

void PresetListPopup::resized()
{
    list.setBounds (getLocalBounds().reduced (6));
}

juce::StringArray PresetListPopup::rowTexts() const
{
    juce::StringArray texts;

    for (auto& row : rows)
        texts.add (row.text);

    return texts;
}

void PresetListPopup::loadRow (int row)
{
    // Headers and out-of-range rows load nothing, so a stray deferred click is harmless.
    if (! juce::isPositiveAndBelow (row, rows.size()) || rows[row].entry < 0)
        return;

    auto& library = processor.presets;
    library.loadByIndex (rows[row].entry, processor.parameters, processor.undoManager, processor.mixLock);
    library.pushRecent();

    // dismiss() deletes this popup and its members, so the callback is copied into a local that
    // outlives it.
    auto loaded = onLoaded;
    owner.dismiss(); // deletes this list

    if (loaded)
        loaded();
}

int PresetListPopup::getNumRows()
{
    return rows.size();
}

void PresetListPopup::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    const auto& r = rows.getReference (row);
    // The 10 px inset on each side is shared by headers; preset names get a further 8 px so they
    // sit indented under their header.
    const auto area = juce::Rectangle<float> (10.0f, 0.0f, (float) width - 20.0f, (float) height);

    // Headers are drawn upper-cased in the small dim face and are never highlighted.
    if (r.entry < 0)
    {
        g.setColour (palette::menuTextDim());
        olvo::drawText (g, r.text.toUpperCase(), area, juce::Justification::centredLeft,
                        olvo::uiFont (olvo::FontFace::condensedBold, 10.0f, 0.12f));
        return;
    }

    // The current preset gets a faint accent backdrop and accent text, independent of the list
    // box's own selection.
    if (r.entry == currentEntry)
    {
        g.setColour (palette::accent().withAlpha (0.16f));
        g.fillRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, 3.0f);
    }

    g.setColour (r.entry == currentEntry ? palette::accent() : palette::menuText());
    olvo::drawText (g, r.text, area.withTrimmedLeft (8.0f), juce::Justification::centredLeft,
                    olvo::uiFont (olvo::FontFace::condensedSemiBold, 12.5f, 0.04f));
}

void PresetListPopup::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // Right-clicks load nothing.
    if (e.mods.isPopupMenu())
        return;

    // Loading closes the list: that happens after the list box has finished with this click.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PresetListPopup> (this), row]
    {
        if (safeThis != nullptr)
            safeThis->loadRow (row);
    });
}
} // namespace tarvo::ui
