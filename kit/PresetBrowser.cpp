/*
 * Draws and drives a preset browser: a sidebar of filters with counts, a search field, a scrolling
 * table of preset rows and a row of switch buttons. It holds no presets itself; every list, key
 * set and action comes from the Callbacks it is built with. reload pulls the list and favourites
 * and rebuilds the filter names, while visibleItems recomputes the shown rows on every paint,
 * click and key from allItems, the current filter, the search text and the source switches. The
 * selection is a copy of an Item that selectedItem re-finds in allItems. Rename and delete ask
 * first, and their answers re-check the row before acting.
 */
#include "kit/PresetBrowser.h"

#include "kit/FontRegistry.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

namespace olvo
{
namespace
{
// juce::String's const char* constructor expects plain ASCII, so literals holding multi-byte
// characters are read through here as UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

const juce::String middleDot = utf8 (" \xc2\xb7 ");

// Every button tooltip reads as the key name, the middleDot separator and the text, e.g. "LOAD" +
// middleDot + "Load the selected preset and close the list.".
juce::String tip (const char* keyName, const char* text)
{
    return keyName + middleDot + text;
}

/** A colour with its alpha replaced by a fraction (rounded to a byte). */
juce::Colour at (juce::Colour c, float alpha)
{
    return c.withAlpha (alphaByte (alpha));
}

/** A colour with its alpha replaced by a byte. */
juce::Colour atByte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

// Layout constants that several members share.
constexpr float listLeft = 262.0f;
constexpr float listTop = 140.0f;
// Rows sit rowPitch apart and are rowHeight tall, which leaves a 2 px gap; screen row r starts at
// listTop + 40 r, so row 3 starts at y 260.
constexpr float rowPitch = 40.0f;
constexpr float rowHeight = 38.0f;
constexpr float starWidth = 34.0f;
constexpr float filterLeft = 28.0f;
constexpr float filterTop = 108.0f;
// Filters stand 31 px apart and are 29 px tall, so neighbouring filter areas never overlap.
constexpr float filterPitch = 31.0f;
constexpr float filterWidth = 210.0f;
constexpr float filterHeight = 29.0f;

using KeySet = std::set<juce::String>;

/** The keys as a set: rows are looked up in the favourites one by one, and the list can be as
    long as the library. Sorted rather than hashed, so that no choice of names makes it slow. */
KeySet keySet (const juce::StringArray& keys)
{
    // Duplicate keys collapse into one entry.
    return { keys.begin(), keys.end() };
}

/** Membership of every filter but "Recent", which lists rows in its own order (recentItems). */
bool isMember (const PresetBrowser::Item& item, const juce::String& filter, const KeySet& favourites)
{
    if (filter == "All")
        return true;

    if (filter == "Favourites")
        return favourites.count (PresetBrowser::browserKey (item)) > 0;

    if (filter == "Quick Start")
        return item.quickStartOrder >= 0;

    if (filter == "User")
        return item.user;

    // Any other filter name is a category and matches only on exact equality with item.category.
    return item.category == filter;
}

/** One character in lower case. The C library's towlower, behind juce::String's case functions,
    maps only ASCII until the process sets a locale, which a plug-in host may never do; names in
    Latin, Greek and Cyrillic letters are folded here so that "über" finds "Über". */
juce::juce_wchar lowerCase (juce::juce_wchar c)
{
    // In ASCII only A to Z move, by 0x20, so 0x51 becomes 0x71; every other ASCII code is returned
    // as it is.
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 0x20 : c;

    // Blocks whose small letters lie 0x20 above the capitals: 0xC4 becomes 0xE4, 0x391 becomes
    // 0x3B1 and 0x410 becomes 0x430; 0xD7 and 0x3A2 are left out of the shift.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;

    // This block lies 0x50 below its small forms, so 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;

    // A single pair outside the patterns around it: 0x178 maps down to 0xFF.
    if (c == 0x178)
        return 0xFF;

    // Latin Extended-A: capitals at even code points in these ranges, at odd ones in the others.
    if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177))
        return c | 1;

    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) != 0 ? c + 1 : c;

    // Anything the tables above do not cover falls back to JUCE's own mapping.
    return juce::CharacterFunctions::toLowerCase (c);
}

juce::String lowerCase (const juce::String& text)
{
    // Gathered first and made a string once: appending to a juce::String grows it by the piece
    // appended, copying it all again once a lower-case letter takes more bytes than its capital.
    std::vector<juce::juce_wchar> lower;
    // One slot more than the characters for the terminating zero pushed after the loop.
    lower.reserve ((size_t) text.length() + 1);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        lower.push_back (lowerCase (p.getAndAdvance()));

    lower.push_back (0);
    // CharPointer_UTF32 reads up to that zero, so the string is built in one conversion.
    return juce::String (juce::CharPointer_UTF32 (lower.data()));
}

/** True when every word (already lower-cased) occurs in the name, category, notes or tags. */
bool matchesSearch (const PresetBrowser::Item& item, const juce::StringArray& lowerWords)
{
    if (lowerWords.isEmpty())
        return true;

    // Each field is lower-cased once per item rather than once per word. Search words never
    // contain spaces, so joining the tags with spaces still lets a word match inside a single tag
    // only.
    const juce::String fields[] = { lowerCase (item.name), lowerCase (item.category), lowerCase (item.notes),
                                    lowerCase (item.tags.joinIntoString (" ")) };

    // Each word is a plain substring test and may match a different field from the other words:
    // "bas" matches a name holding "bass".
    for (const auto& word : lowerWords)
        if (std::none_of (std::begin (fields), std::end (fields),
                          [&] (const juce::String& f) { return f.contains (word); }))
            return false;

    return true;
}

/** text with every `from` replaced by `to`, in one pass: juce::String::replace copies the whole
    text again for every match, and a preset can carry thousands of tags. */
juce::String replaceEvery (const juce::String& text, const juce::String& from, const juce::String& to)
{
    juce::MemoryOutputStream result;
    const auto skip = (size_t) from.length();
    auto rest = text.getCharPointer();

    // find returns an empty pointer at the terminator once nothing more matches. Each match writes
    // the text from rest up to the match and then `to`, and the scan resumes after the match, so
    // matches never overlap.
    for (auto match = juce::CharacterFunctions::find (rest, from.getCharPointer()); ! match.isEmpty();
         match = juce::CharacterFunctions::find (rest, from.getCharPointer()))
    {
        result << juce::String (rest, match) << to;
        // skip counts characters, and adding to the character pointer advances by characters, not
        // bytes, so multi-byte text is stepped correctly.
        rest = match + (int) skip;
    }

    result << juce::String (rest);
    return result.toUTF8();
}

juce::String tagLine (const juce::StringArray& tags)
{
    juce::StringArray parts;

    for (const auto& tag : tags)
        if (const auto trimmed = tag.trim(); trimmed.isNotEmpty())
            parts.add ("#" + trimmed.toLowerCase());

    // Tags are trimmed, empty ones dropped, lower-cased and given a "#", and then the gap between
    // tags is doubled: {" Bass ", "", "Warm"} gives "#bass  #warm".
    return replaceEvery (parts.joinIntoString (" "), " #", "  #");
}

/** The rows of "Recent": for each recent key in its order, the matching rows with that key in list
    order (a key that stands twice lists its rows twice). The rows are gathered by key in one pass
    over the list, not searched for once for each key. */
std::vector<PresetBrowser::Item> recentItems (const std::vector<PresetBrowser::Item>& all,
                                              const juce::StringArray& lowerWords, const juce::StringArray& recent)
{
    // Every recent key gets an entry before the pass, so the lookup below also tells whether a
    // row's key is recent at all; a key that stands twice in recent gets one entry.
    std::map<juce::String, std::vector<size_t>> rowsOfKey;
    for (const auto& key : recent)
        rowsOfKey.emplace (key, std::vector<size_t>());

    // One pass over the list keeps list order within each key and runs the search only on rows
    // whose key is recent.
    for (size_t i = 0; i < all.size(); ++i)
        if (const auto found = rowsOfKey.find (PresetBrowser::browserKey (all[i]));
            found != rowsOfKey.end() && matchesSearch (all[i], lowerWords))
            found->second.push_back (i);

    std::vector<PresetBrowser::Item> result;
    // Walking recent again restores its order; the keys all exist, so operator[] inserts nothing.
    // Recent {"F:B", "F:A", "F:B"} over rows A and B gives B, A, B.
    for (const auto& key : recent)
        for (const auto i : rowsOfKey[key])
            result.push_back (all[i]);

    return result;
}

juce::String emptyListText (const juce::String& filter)
{
    if (filter == "Favourites")
        return "Click a star to add favourites";

    if (filter == "User")
        return "Save a preset to see it here";

    if (filter == "Recent")
        return "Presets you load show up here";

    return "No presets match";
}
} // namespace

//==============================================================================
PresetBrowser::PresetBrowser (Callbacks callbacksToUse) : callbacks (std::move (callbacksToUse))
{
    const auto searchFont = uiFont (FontFace::condensedSemiBold, 17.0f, 0.02f);
    searchBox.setFont (searchFont);
    searchBox.applyFontToAllText (searchFont);
    searchBox.setTextToShowWhenEmpty ("Search presets, tags, descriptions...",
                                      atByte (palette::glassTextSecondary(), 191));
    searchBox.setColour (juce::TextEditor::textColourId, palette::glassText());
    searchBox.setColour (juce::CaretComponent::caretColourId, palette::glassText());
    searchBox.setColour (juce::TextEditor::highlightColourId, atByte (palette::hairline(), 51));
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // The 32 px left indent leaves room for the magnifier that paintSearchBackground draws 17 px
    // into the field.
    searchBox.setIndents (32, 7);
    searchBox.addListener (this);
    addAndMakeVisible (searchBox);

    factoryButton.setTooltip (tip ("FACTORY", "Show the factory presets."));
    userButton.setTooltip (tip ("USER", "Show your own presets."));
    deleteButton.setTooltip (tip ("DELETE", "Move the selected user preset to the recycle bin."));
    saveAsButton.setTooltip (tip ("SAVE AS", "Save the current settings as a new user preset."));
    loadButton.setTooltip (tip ("LOAD", "Load the selected preset and close the list."));
    keepOpenButton.setTooltip (tip ("KEEP OPEN", "On: a click loads the preset and the list stays open, the arrow "
                                                 "keys load as you go. Off: a click loads it and closes the list."));
    loadButton.accent = true;

    // Both switches go through toggleSource, which keeps at least one source shown.
    factoryButton.onClick = [this] { toggleSource (true); };
    userButton.onClick = [this] { toggleSource (false); };
    deleteButton.onClick = [this]
    {
        // Only user presets can be deleted, matching refreshButtons, which enables this button
        // only for them.
        if (const auto selected = selectedItem(); selected && selected->user)
            remove (*selected);
    };
    saveAsButton.onClick = [this]
    {
        if (callbacks.saveAs)
            callbacks.saveAs();
    };
    loadButton.onClick = [this]
    {
        // Unlike a row click, this closes the list whatever the keep-open setting.
        loadSelected();
        closeBrowser();
    };
    keepOpenButton.onClick = [this]
    {
        if (! callbacks.setKeepOpen)
            return;

        // The state is read back from the host after the call instead of being assumed, so the
        // button shows whatever the host now reports.
        callbacks.setKeepOpen (! keepOpenIsOn());
        keepOpenButton.on = keepOpenIsOn();
        keepOpenButton.repaint();
    };

    for (auto* b : { &factoryButton, &userButton, &deleteButton, &saveAsButton, &loadButton, &keepOpenButton })
    {
        // Keys leave the keyboard with the list, so Return keeps loading after a click on a switch.
        b->setWantsKeyboardFocus (false);
        addChildComponent (*b);
        // addChildComponent adds each hidden; the keep-open switch is then shown only when the
        // host can change that setting.
        b->setVisible (b != &keepOpenButton || callbacks.setKeepOpen != nullptr);
    }

    keepOpenButton.on = keepOpenIsOn();
    setWantsKeyboardFocus (true);

    // reload must come first: setSelectedKey looks the key up in allItems, which reload fills.
    reload();

    if (callbacks.currentKey)
        setSelectedKey (callbacks.currentKey());
}

PresetBrowser::~PresetBrowser()
{
    searchBox.removeListener (this);
}

//==============================================================================
juce::String PresetBrowser::browserKey (const Item& item)
{
    // The prefix keeps a factory and a user preset of the same name apart: a user preset "Pad"
    // gives "U:Pad". Presets of one source with the same name share one key.
    return (item.user ? "U:" : "F:") + item.name;
}

bool PresetBrowser::sameEntry (const Item& a, const Item& b)
{
    // Notes, tags, summary and the hidden flag are not compared, so an entry whose only change is
    // one of those still counts as the same.
    return a.user == b.user && a.index == b.index && a.name == b.name && a.category == b.category;
}

juce::StringArray PresetBrowser::searchWords (const juce::String& text)
{
    juce::StringArray pieces;
    // Runs of spaces give empty pieces, which the loop drops.
    pieces.addTokens (text.trim(), " ", "");

    juce::StringArray words;

    for (const auto& piece : pieces)
        if (const auto word = piece.trimCharactersAtStart ("#").trim(); word.isNotEmpty())
            words.add (word);

    return words;
}

std::vector<PresetBrowser::Item> PresetBrowser::filterItems (const std::vector<Item>& all, const juce::String& filter,
                                                             const juce::String& search,
                                                             const juce::StringArray& favourites,
                                                             const juce::StringArray& recent)
{
    juce::StringArray words;

    for (const auto& word : searchWords (search))
        words.add (lowerCase (word));

    if (filter == "Recent")
        return recentItems (all, words, recent);

    // The favourites set is built only when that filter is asked for, since isMember reads it in
    // no other case.
    const auto favouriteSet = filter == "Favourites" ? keySet (favourites) : KeySet();
    std::vector<Item> result;

    for (const auto& item : all)
        if (isMember (item, filter, favouriteSet) && matchesSearch (item, words))
            result.push_back (item);

    // A stable sort keeps list order among rows with the same quickStartOrder.
    if (filter == "Quick Start")
        std::stable_sort (result.begin(), result.end(),
                          [] (const Item& a, const Item& b) { return a.quickStartOrder < b.quickStartOrder; });

    return result;
}

//==============================================================================
juce::PopupMenu PresetBrowser::rowMenu (const Item& row)
{
    // The browser may go while the menu is open (an update notice closes the glass), and the
    // chosen entry runs after the menu has closed.
    const auto entry = [safeThis = juce::Component::SafePointer<PresetBrowser> (this),
                        row] (std::function<void (PresetBrowser&, const Item&)> action)
    {
        return [safeThis, row, action = std::move (action)]
        {
            if (safeThis != nullptr)
                action (*safeThis, row);
        };
    };

    juce::PopupMenu menu;
    // The header names the row the menu acts on, since the right click selects that row first.
    menu.addSectionHeader (row.name);
    menu.addItem ("Load", entry ([] (PresetBrowser& b, const Item& item)
    {
        if (b.callbacks.loadItem)
            b.callbacks.loadItem (item);

        b.repaint();
    }));
    // The label reflects the favourite state when the menu is built; toggleFavourite acts on the
    // state when the entry is chosen.
    menu.addItem (favourites.contains (browserKey (row)) ? "Remove from favourites" : "Add to favourites",
                  entry ([] (PresetBrowser& b, const Item& item) { b.toggleFavourite (item); }));

    if (row.user)
    {
        menu.addSeparator(); // JUCE adds none after a separator

        if (callbacks.editItem)
            menu.addItem ("Edit category / tags...", entry ([] (PresetBrowser& b, const Item& item)
            {
                if (b.callbacks.editItem)
                    b.callbacks.editItem (item);
            }));

        menu.addItem ("Rename...", entry ([] (PresetBrowser& b, const Item& item) { b.rename (item); }));
        menu.addItem ("Delete...", entry ([] (PresetBrowser& b, const Item& item) { b.remove (item); }));

        if (callbacks.revealItem)
            menu.addItem ("Show in folder", entry ([] (PresetBrowser& b, const Item& item)
            {
                if (b.callbacks.revealItem)
                    b.callbacks.revealItem (item);
            }));
    }
    else if (callbacks.setItemHidden && row.category != "Init")
    {
        menu.addSeparator();
        menu.addItem (row.hidden ? "Unhide" : "Hide", entry ([] (PresetBrowser& b, const Item& item)
        {
            if (b.callbacks.setItemHidden)
                b.callbacks.setItemHidden (item, ! item.hidden);

            // Reloaded so the row's hidden flag, and its half-alpha name, come back from the host.
            b.reload();
        }));
    }

    return menu;
}

//==============================================================================
void PresetBrowser::rename (const Item& row)
{
    // The row is captured by value, so the answer works on the row as it was when asked, and
    // stillListed then checks it against the host's current list.
    ask ({ "Rename preset", "New name:", "Rename", true, row.name },
         [safeThis = juce::Component::SafePointer<PresetBrowser> (this), row] (int result, const juce::String& text)
         {
             if (safeThis != nullptr)
                 safeThis->finishRename (row, result, text);
         });
}

void PresetBrowser::remove (const Item& row)
{
    ask ({ "Delete preset", "Move \"" + row.name + "\" to the recycle bin?", "Delete", false, {} },
         [safeThis = juce::Component::SafePointer<PresetBrowser> (this), row] (int result, const juce::String&)
         {
             if (safeThis != nullptr)
                 safeThis->finishRemove (row, result);
         });
}

std::optional<PresetBrowser::Item> PresetBrowser::stillListed (const Item& row) const
{
    // The host acts by index: while a dialog was open the list may have changed under it, and
    // the same index may now be another preset.
    if (! callbacks.listItems)
        return std::nullopt;

    // Returns the host's current copy of the first entry with the same source, index, name and
    // category.
    for (const auto& item : callbacks.listItems())
        if (sameEntry (item, row))
            return item;

    return std::nullopt;
}

void PresetBrowser::finishRename (const Item& row, int result, const juce::String& text)
{
    const auto newName = text.trim();

    // Result 1 is the confirm button that ask adds; a blank or unchanged name does nothing.
    if (result != 1 || newName.isEmpty() || newName == row.name || ! callbacks.renameItem)
        return;

    const auto current = stillListed (row);

    if (! current)
        return;

    // Worked out before renameItem, because after the rename the old name no longer identifies the
    // selection.
    const auto wasSelected = [&]
    {
        const auto selected = selectedItem();
        return selected && sameEntry (*selected, row);
    }();

    // Only a non-empty return counts as a rename, and that returned name, not newName, goes into
    // the selection.
    const auto renamedTo = callbacks.renameItem (*current, newName);

    if (renamedTo.isNotEmpty() && wasSelected)
    {
        // The host may list the renamed preset under another index; selectedItem finds it by
        // source, category and new name.
        auto renamed = *current;
        renamed.name = renamedTo;
        selection = renamed;
    }

    // Reloaded even when nothing was renamed, so the list matches the host.
    reload();
}

void PresetBrowser::finishRemove (const Item& row, int result)
{
    if (result != 1)
        return;

    const auto current = stillListed (row);

    if (! current)
        return;

    if (callbacks.deleteItem)
        callbacks.deleteItem (*current);

    reload();
}

void PresetBrowser::ask (const Question& question, Answer answer)
{
    // A host-supplied askQuestion replaces the built-in window entirely and gets the answer to
    // call later.
    if (askQuestion)
    {
        askQuestion (question, std::move (answer));
        return;
    }

    auto* window = new juce::AlertWindow (question.title, question.message, juce::MessageBoxIconType::NoIcon, this);

    // The window draws with the browser's look and feel, not the default one.
    if (&window->getLookAndFeel() != &getLookAndFeel())
        window->setLookAndFeel (&getLookAndFeel());

    if (question.hasNameField)
    {
        window->addTextEditor ("name", question.name, {}, false);
        // The keys go first in the window's focus order; the field joins them there and, above
        // them, comes first, so that it takes the keys however late the window gets them.
        window->getTextEditor ("name")->setExplicitFocusOrder (1);
    }

    // Return confirms with 1 and Escape cancels with 0, which are the results finishRename and
    // finishRemove test for.
    window->addButton (question.confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The modal manager runs the callback before it deletes the window, so the field is still there.
    auto finished = [safeWindow = juce::Component::SafePointer<juce::AlertWindow> (window),
                     answer = std::move (answer)] (int result)
    {
        answer (result, safeWindow != nullptr ? safeWindow->getTextEditorContents ("name") : juce::String());
    };

    // The last true hands the window to the modal manager, which deletes it when it is dismissed;
    // the window created with new has no other owner.
    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (finished)), true);

    // Where the window has the keys already the field takes them now, its text selected, so that
    // typing replaces the name.
    if (auto* field = window->getTextEditor ("name"))
        field->grabKeyboardFocus();
}

//==============================================================================
void PresetBrowser::setSelectedKey (const juce::String& key)
{
    // Cleared first, so a key that matches nothing leaves no selection; the first matching row
    // wins.
    selection.reset();

    for (const auto& item : allItems)
        if (browserKey (item) == key)
        {
            selection = item;
            break;
        }

    refreshButtons();
}

void PresetBrowser::setFilter (const juce::String& name)
{
    // Names that are not current filters are ignored.
    if (! filters.contains (name))
        return;

    currentFilter = name;
    firstRow = 0;
    repaint();
}

void PresetBrowser::setShowFactory (bool show)
{
    // Turning factory presets off while user presets are already off leaves factory on, so the
    // list never shows neither source.
    showFactory = show || ! showUser;
    firstRow = 0;
    refreshButtons();
}

void PresetBrowser::setShowUser (bool show)
{
    showUser = show || ! showFactory;
    firstRow = 0;
    refreshButtons();
}

void PresetBrowser::reload()
{
    // A missing callback gives an empty list rather than a failure.
    allItems = callbacks.listItems ? callbacks.listItems() : std::vector<Item>();
    favourites = callbacks.favouriteKeys ? callbacks.favouriteKeys() : juce::StringArray();

    // The sidebar order is fixed: All, Favourites, Recent, Quick Start when present, then the
    // host's categoryOrder, then any other factory category in the order its first row appears,
    // and User last.
    filters = juce::StringArray ({ "All", "Favourites", "Recent" });

    if (callbacks.quickStart)
        filters.add ("Quick Start");

    // Names already listed are kept in a set: the rows can be many.
    auto listed = keySet (filters);
    const auto addFilter = [this, &listed] (const juce::String& name)
    {
        if (listed.insert (name).second)
            filters.add (name);
    };

    for (const auto& category : callbacks.categoryOrder)
        addFilter (category);

    for (const auto& item : allItems)
        if (! item.user && item.category.isNotEmpty() && item.category != "Init")
            addFilter (item.category);

    // Removed and appended again, so "User" stands last even if a category of that name was added
    // above; categories of user presets never become filters.
    filters.removeString ("User");
    filters.add ("User");

    if (! filters.contains (currentFilter))
        currentFilter = "All";

    // The list may have shrunk, so the scroll offset is brought back into range.
    clampFirstRow();
    refreshButtons();
}

//==============================================================================
juce::StringArray PresetBrowser::recent() const
{
    return callbacks.recentKeys ? callbacks.recentKeys() : juce::StringArray();
}

std::vector<PresetBrowser::Item> PresetBrowser::visibleItems() const
{
    // Rebuilt on every call with no cache, so each event handler takes one copy and works on it.
    auto rows = filterItems (allItems, currentFilter, searchBox.getText(), favourites, recent());
    rows.erase (std::remove_if (rows.begin(), rows.end(),
                                [this] (const Item& item) { return item.user ? ! showUser : ! showFactory; }),
                rows.end());
    return rows;
}

std::optional<PresetBrowser::Item> PresetBrowser::selectedItem() const
{
    if (! selection)
        return std::nullopt;

    for (const auto& item : allItems)
        if (sameEntry (item, *selection))
            return item;

    // Source, category and name name one preset of the host even when its index has moved
    // (after a rename, or a delete of a preset before it).
    for (const auto& item : allItems)
        if (item.user == selection->user && item.category == selection->category && item.name == selection->name)
            return item;

    return std::nullopt;
}

juce::String PresetBrowser::selectedKey() const
{
    const auto selected = selectedItem();
    return selected ? browserKey (*selected) : juce::String();
}

int PresetBrowser::countFor (const juce::String& filter) const
{
    // Only "Recent" needs the host's recent list: the sidebar counts every filter on each paint.
    return (int) filterItems (allItems, filter, {}, favourites, filter == "Recent" ? recent() : juce::StringArray())
        .size();
}

bool PresetBrowser::isSelected (const Item& item, const std::optional<Item>& selected) const
{
    return selected && sameEntry (item, *selected);
}

GlassButton& PresetBrowser::button (ButtonId id) noexcept
{
    switch (id)
    {
        case ButtonId::factory: return factoryButton;
        case ButtonId::user: return userButton;
        case ButtonId::remove: return deleteButton;
        case ButtonId::saveAs: return saveAsButton;
        case ButtonId::load: return loadButton;
        case ButtonId::keepOpen: break;
    }

    // keepOpen breaks out of the switch to this return.
    return keepOpenButton;
}

//==============================================================================
void PresetBrowser::select (const Item& item)
{
    selection = item;
    refreshButtons();
}

void PresetBrowser::refreshButtons()
{
    factoryButton.on = showFactory;
    userButton.on = showUser;

    const auto selected = selectedItem();
    // Delete is enabled only for a user preset, and Load whenever the selection still resolves to
    // a listed preset.
    deleteButton.setEnabled (selected && selected->user);
    loadButton.setEnabled (selected.has_value());

    factoryButton.repaint();
    userButton.repaint();
    repaint();
}

void PresetBrowser::loadSelected()
{
    const auto selected = selectedItem();

    if (! selected || ! callbacks.loadItem)
        return;

    callbacks.loadItem (*selected);
    repaint();
}

void PresetBrowser::activate (const Item& item)
{
    select (item);
    loadSelected();

    // A click loads the row; the list closes unless keep-open is on.
    if (! keepOpenIsOn())
        closeBrowser();
}

void PresetBrowser::toggleFavourite (const Item& item)
{
    const auto key = browserKey (item);

    // Every copy goes in one pass (removeString moves the rest of the list for each copy).
    auto& keys = favourites.strings;
    // std::remove shifts every other key forward and returns the new end. If that is already the
    // end, the key was absent and is added instead: {"F:A", "U:B", "F:A"} toggled on "F:A" gives
    // {"U:B"}.
    const auto kept = std::remove (keys.begin(), keys.end(), key);

    if (kept != keys.end())
        keys.removeRange ((int) (kept - keys.begin()), (int) (keys.end() - kept));
    else
        favourites.add (key);

    // The host gets the whole updated list after each toggle.
    if (callbacks.storeFavourites)
        callbacks.storeFavourites (favourites);

    repaint();
}

void PresetBrowser::closeBrowser()
{
    if (callbacks.close)
        callbacks.close();
}

bool PresetBrowser::keepOpenIsOn() const
{
    // Without the callback keep-open reads as off.
    return callbacks.keepOpen && callbacks.keepOpen();
}

void PresetBrowser::toggleSource (bool factory)
{
    // A switch goes off only when both sources are shown; otherwise it goes, or stays, on. With
    // factory on and user off, clicking factory gives !(true && false), so factory stays on.
    if (factory)
        showFactory = ! (showFactory && showUser);
    else
        showUser = ! (showUser && showFactory);

    firstRow = 0;
    refreshButtons();
}

void PresetBrowser::moveSelection (int step)
{
    const auto rows = visibleItems();
    const auto count = (int) rows.size();
    const auto selected = selectedItem();

    // Index of the selection among the visible rows, or -1 when it is not among them.
    int current = -1;

    for (int i = 0; i < count && current < 0; ++i)
        if (isSelected (rows[(size_t) i], selected))
            current = i;

    // A selection that is not shown jumps to the first row whatever the step; otherwise the step
    // is clamped to the list's ends. The list must not be empty, which keyPressed checks before
    // calling this.
    const auto m = current < 0 ? 0 : juce::jlimit (0, count - 1, current + step);
    select (rows[(size_t) m]);

    if (keepOpenIsOn())
        loadSelected();

    // lowest is the smallest firstRow that still shows row m at the bottom. With 8 rows on screen,
    // m 10 gives lowest 3, so firstRow 0 becomes 3; when m moves above the first shown row,
    // firstRow becomes m.
    const auto lowest = juce::jmax (0, m - visibleRowCount() + 1);
    firstRow = firstRow >= lowest ? juce::jmin (m, firstRow) : lowest;
    repaint();
}

int PresetBrowser::maxFirstRow (int visibleCount) const
{
    // With 20 rows and 8 on screen the list scrolls to at most row 12.
    return juce::jmax (0, visibleCount - visibleRowCount());
}

void PresetBrowser::clampFirstRow()
{
    // A negative offset, such as the one resized can set, becomes 0.
    firstRow = firstRow < 0 ? 0 : juce::jmin (firstRow, maxFirstRow ((int) visibleItems().size()));
}

//==============================================================================
int PresetBrowser::visibleRowCount() const
{
    // The rows get the height left after 212 px of panel, header and footer, one per 40 px and at
    // least one: a height of 600 gives 388 / 40, so 9 rows.
    return juce::jmax (1, (int) (((float) getHeight() - 108.0f - 72.0f - 32.0f) / rowPitch));
}

juce::Rectangle<float> PresetBrowser::rowBounds (int r) const
{
    // r is a screen row counted from the top of the list, not an index into the rows.
    return { listLeft, listTop + rowPitch * (float) r, (float) getWidth() - 300.0f, rowHeight };
}

juce::Rectangle<float> PresetBrowser::starBounds (int r) const
{
    // The star cell is capped at the row width, so on a narrow component it never runs past the
    // row.
    return rowBounds (r).withWidth (juce::jmin (starWidth, (float) getWidth() - 300.0f));
}

juce::Rectangle<float> PresetBrowser::listBounds() const
{
    return { listLeft, filterTop, (float) getWidth() - 290.0f, (float) getHeight() - 180.0f };
}

juce::Rectangle<float> PresetBrowser::filterBounds (int i) const
{
    return { filterLeft, filterTop + filterPitch * (float) i, filterWidth, filterHeight };
}

PresetBrowser::Columns PresetBrowser::columns() const
{
    // At width 1000, inner is 666 px; with a character column the name takes 0.34, category 0.18,
    // character 0.14 and settings the remaining 0.34, which gives 226, 120, 93 and 226 px. Without
    // one, the split is 0.40, 0.20 and 0.40.
    const auto inner = ((float) getWidth() - 300.0f) - starWidth;
    const auto withCharacter = hasCharacterColumn();
    const auto nameFraction = withCharacter ? 0.34f : 0.40f;
    const auto categoryFraction = withCharacter ? 0.18f : 0.20f;
    const auto characterFraction = withCharacter ? 0.14f : 0.0f;
    const auto settingsFraction = 1.0f - nameFraction - categoryFraction - characterFraction;
    const auto left = listLeft + starWidth;
    // Widths never go below 0, but the column positions use the unclamped fractions.
    const auto width = [inner] (float fraction) { return juce::jmax (0.0f, fraction * inner); };

    Columns c {};
    c.nameX = left;
    c.nameWidth = width (nameFraction);
    c.categoryX = left + nameFraction * inner;
    c.categoryWidth = width (categoryFraction);
    c.characterX = left + (nameFraction + categoryFraction) * inner;
    c.characterWidth = width (characterFraction);
    c.settingsX = left + (nameFraction + categoryFraction + characterFraction) * inner;
    c.settingsWidth = width (settingsFraction);
    return c;
}

float PresetBrowser::infoWidth() const
{
    if (keepOpenButton.isVisible())
        return juce::jmin ((float) keepOpenButton.getX() - 28.0f - 16.0f, 520.0f);

    return 520.0f;
}

int PresetBrowser::rowAt (juce::Point<float> p) const
{
    const auto count = (int) visibleItems().size();
    const auto right = listLeft + (float) getWidth() - 300.0f;

    // Returns an index into the visible rows (firstRow + r), not a screen row; a point in the 2 px
    // gap between rows hits nothing.
    for (int r = 0; r < visibleRowCount() && firstRow + r < count; ++r)
    {
        const auto top = listTop + rowPitch * (float) r;

        if (p.x >= listLeft && p.x < right && p.y >= top && p.y < top + rowHeight)
            return firstRow + r;
    }

    return -1;
}

int PresetBrowser::filterAt (juce::Point<float> p) const
{
    int hit = -1;

    // Filter areas do not overlap, so at most one index matches and the gaps return -1.
    for (int i = 0; i < filters.size(); ++i)
        if (filterBounds (i).contains (p))
            hit = i;

    return hit;
}

//==============================================================================
void PresetBrowser::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Buttons are laid out right to left, each placed from the one before: at width 1000 User sits
    // at 880, Factory at 780, and the search field ends 16 px before Factory.
    userButton.setBounds (w - 120, 58, 92, 34);
    factoryButton.setBounds (userButton.getX() - 100, 58, 92, 34);
    searchBox.setBounds (28, 58, factoryButton.getX() - 44, 34);

    loadButton.setBounds (w - 138, h - 50, 110, 36);
    saveAsButton.setBounds (loadButton.getX() - 134, h - 50, 124, 36);
    deleteButton.setBounds (saveAsButton.getX() - 110, h - 50, 100, 36);
    // Along the bottom, at width 1000: Load at 862, Save As at 728, Delete at 618 and Keep Open at
    // 484.
    keepOpenButton.setBounds (deleteButton.getX() - 134, h - 50, 124, 36);

    // Done once, at the first layout with a real height, since visibleRowCount depends on it.
    if (! initialScrollDone && h > 0)
    {
        initialScrollDone = true;

        // The host's current preset opens as the third row from the top.
        const auto rows = visibleItems();
        const auto selected = selectedItem();

        for (int i = 0; i < (int) rows.size(); ++i)
            if (isSelected (rows[(size_t) i], selected))
                firstRow = i - 2;
    }

    clampFirstRow();
}

void PresetBrowser::paint (juce::Graphics& g)
{
    // The rows are worked out once per paint and shared by the list and the scroll thumb.
    const auto rows = visibleItems();

    paintPanel (g);
    paintSearchBackground (g);
    paintSidebar (g);
    paintHeaders (g);
    paintRows (g, rows);
    paintEmptyOrThumb (g, rows);
    paintFooter (g);
}

void PresetBrowser::paintPanel (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> panel { 18.0f, 98.0f, w - 36.0f, h - 168.0f };

    g.setColour (at (palette::glassDark(), 0.76f));
    g.fillRoundedRectangle (panel, 8.0f);
    // A faint highlight fades out over the top 120 px of the panel.
    g.setGradientFill (juce::ColourGradient (at (palette::hairline(), 0.04f), 0.0f, 98.0f,
                                             at (palette::hairline(), 0.0f), 0.0f, 218.0f, false));
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (at (palette::hairline(), 0.08f));
    g.drawRoundedRectangle ({ 18.5f, 98.5f, juce::jmax (0.0f, w - 37.0f), juce::jmax (0.0f, h - 169.0f) }, 8.0f, 1.0f);
    g.setColour (at (palette::hairline(), 0.1f));
    g.fillRect (juce::Rectangle<float> { 26.0f, 98.5f, w - 52.0f, 1.0f });

    g.setColour (palette::glassTextSecondary());
    drawText (g, "PRESETS", { 28.0f, 22.0f, 300.0f, 22.0f }, juce::Justification::centredLeft,
              uiFont (FontFace::condensedBold, 16.0f, 0.3f));
}

void PresetBrowser::paintSearchBackground (juce::Graphics& g) const
{
    const auto field = searchBox.getBounds().toFloat();

    g.setColour (at (palette::glassDark(), 0.55f));
    g.fillRoundedRectangle (field, 6.0f);
    g.setColour (at (palette::hairline(), 0.1f));
    g.drawRoundedRectangle (field.reduced (0.5f), 6.0f, 1.0f);

    // The magnifier sits inside the 32 px indent the constructor gives the search text.
    const auto cx = field.getX() + 17.0f;
    const auto cy = field.getY() + field.getHeight() / 2.0f - 1.0f;
    g.setColour (palette::glassTextDim());
    g.drawEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 1.6f);
    g.drawLine (cx + 4.3f, cy + 4.3f, cx + 8.5f, cy + 8.5f, 1.8f);
}

void PresetBrowser::paintSidebar (juce::Graphics& g) const
{
    const auto nameFont = uiFont (FontFace::condensedSemiBold, 18.0f, 0.03f);
    const auto countFont = uiFont (FontFace::condensedSemiBold, 16.0f, 0.0f);

    for (int i = 0; i < filters.size(); ++i)
    {
        const auto area = filterBounds (i);
        const auto isCurrent = filters[i] == currentFilter;

        if (isCurrent || i == hoverFilter)
        {
            g.setColour (at (palette::hairline(), isCurrent ? 0.14f : 0.08f));
            g.fillRoundedRectangle (area, 6.0f);
        }

        g.setColour (isCurrent ? palette::glassText() : at (palette::glassText(), 0.92f));
        drawText (g, filters[i], area.withLeft (40.0f).withWidth (198.0f), juce::Justification::centredLeft, nameFont);

        g.setColour (at (palette::glassTextSecondary(), 0.8f));
        drawText (g, juce::String (countFor (filters[i])), area.withWidth (198.0f), juce::Justification::centredRight,
                  countFont, false);
    }

    g.setColour (at (palette::hairline(), 0.08f));
    // A divider at x 250, between the sidebar (28 to 238) and the list (from 262).
    g.fillRect (juce::Rectangle<float> { 250.0f, 108.0f, 1.0f, (float) getHeight() - 180.0f });
}

void PresetBrowser::paintHeaders (juce::Graphics& g) const
{
    const auto cols = columns();
    const auto font = uiFont (FontFace::condensedBold, 14.0f, 0.2f);
    const auto header = [&] (const juce::String& text, float x, float width)
    {
        drawText (g, text, { x, 108.0f, width, 26.0f }, juce::Justification::centredLeft, font, false);
    };

    g.setColour (at (palette::glassTextSecondary(), 0.85f));
    // The name header lines up with the names, which start 4 px into their column.
    header ("NAME", cols.nameX + 4.0f, juce::jmax (0.0f, cols.nameWidth - 4.0f));
    header ("CATEGORY", cols.categoryX, cols.categoryWidth);

    if (hasCharacterColumn())
        header (callbacks.characterColumn, cols.characterX, cols.characterWidth);

    header ("SETTINGS", cols.settingsX, cols.settingsWidth);

    g.setColour (at (palette::hairline(), 0.08f));
    g.fillRect (juce::Rectangle<float> { listLeft, 136.0f, (float) getWidth() - 300.0f, 1.0f });
}

void PresetBrowser::paintRows (juce::Graphics& g, const std::vector<Item>& rows) const
{
    const auto cols = columns();
    const auto selected = selectedItem();

    // The same loop bounds as rowAt, so painted rows and clickable rows agree.
    for (int r = 0; r < visibleRowCount() && firstRow + r < (int) rows.size(); ++r)
    {
        const auto& row = rows[(size_t) (firstRow + r)];
        paintRow (g, row, r, isSelected (row, selected), cols);
    }
}

void PresetBrowser::paintRow (juce::Graphics& g, const Item& row, int r, bool selected, const Columns& cols) const
{
    const auto area = rowBounds (r);
    const auto y = area.getY();

    if (selected)
    {
        g.setColour (palette::selectionFill());
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (palette::selectionEdge());
        g.drawRoundedRectangle ({ listLeft + 0.5f, y + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f), 37.0f }, 6.0f,
                                1.0f);
    }
    else if (r == hoverRow)
    {
        g.setColour (at (palette::hairline(), 0.09f));
        g.fillRoundedRectangle (area, 6.0f);
    }

    const auto favourite = favourites.contains (browserKey (row));
    // Favourites draw one glyph in currentAccentColour; other rows draw the other glyph in a
    // dimmed colour.
    g.setColour (favourite ? currentAccentColour() : at (palette::glassTextDim(), 0.8f));
    drawText (g, favourite ? utf8 ("\xe2\x98\x85") : utf8 ("\xe2\x98\x86"), starBounds (r),
              juce::Justification::centred, uiFont (FontFace::condensedBold, 19.0f, 0.0f), false);

    const auto cell = [y] (float x, float width)
    {
        return juce::Rectangle<float> { x, y, juce::jmax (0.0f, width), rowHeight };
    };

    // Hidden presets keep their row but draw their name at half alpha.
    g.setColour (atByte (palette::glassText(), row.hidden ? 128 : 255));
    drawText (g, row.name, cell (cols.nameX + 4.0f, cols.nameWidth - 4.0f), juce::Justification::centredLeft,
              uiFont (FontFace::condensedSemiBold, 19.0f, 0.02f));

    const auto bodyFont = uiFont (FontFace::condensedSemiBold, 17.0f, 0.03f);
    g.setColour (palette::glassTextBody());
    drawText (g, row.category, cell (cols.categoryX, cols.categoryWidth), juce::Justification::centredLeft, bodyFont);

    if (hasCharacterColumn() && row.character.isNotEmpty())
    {
        // Without a chipLook callback every chip uses the same faint fill and text colour.
        const auto look = callbacks.chipLook ? callbacks.chipLook (row)
                                             : ChipLook { at (palette::hairline(), 0.12f), palette::glassText() };
        const auto chipFont = uiFont (FontFace::condensedBold, 12.5f, 0.12f);
        // The chip fits its text with 7 px on each side, but never exceeds the column width minus
        // 4.
        const auto chipWidth = juce::jmin (cols.characterWidth - 4.0f, textWidth (chipFont, row.character) + 14.0f);
        const juce::Rectangle<float> chip { cols.characterX, y + 9.0f, juce::jmax (0.0f, chipWidth), 20.0f };

        g.setColour (look.fill);
        g.fillRoundedRectangle (chip, 4.0f);
        g.setColour (look.text);
        drawText (g, row.character, chip, juce::Justification::centred, chipFont, false);
    }

    g.setColour (atByte (palette::glassTextBody(), 230));
    drawText (g, row.summary, cell (cols.settingsX, cols.settingsWidth - 8.0f), juce::Justification::centredLeft,
              bodyFont);
}

void PresetBrowser::paintEmptyOrThumb (juce::Graphics& g, const std::vector<Item>& rows) const
{
    const auto w = (float) getWidth();
    const auto count = (int) rows.size();
    const auto capacity = visibleRowCount();

    if (count == 0)
    {
        g.setColour (palette::glassTextSecondary());
        drawText (g, emptyListText (currentFilter), { listLeft, listTop, w - 300.0f, 80.0f },
                  juce::Justification::centred, uiFont (FontFace::condensedSemiBold, 17.0f, 0.0f));
        return;
    }

    // The thumb is drawn only when there are more rows than fit on screen.
    if (count <= capacity)
        return;

    const auto track = (float) capacity * rowPitch;
    const auto height = juce::jmax (24.0f, track * (float) capacity / (float) count);
    // The thumb's height is proportional to the part shown, at least 24 px, and it moves linearly:
    // 9 of 30 rows gives a 360 px track and a 108 px thumb, and at firstRow 21 its top is at 392,
    // so its bottom reaches listTop + track.
    const auto top = listTop + (track - height) * (float) firstRow / (float) juce::jmax (1, count - capacity);

    g.setColour (at (palette::hairline(), 0.18f));
    g.fillRoundedRectangle ({ w - 32.0f, top, 3.0f, height }, 1.5f);
}

void PresetBrowser::paintFooter (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto infoW = infoWidth();

    g.setColour (atByte (palette::hairline(), 20));
    g.fillRect (juce::Rectangle<float> { 28.0f, h - 68.0f, w - 56.0f, 1.0f });

    const auto selected = selectedItem();

    // With notes or tags the footer shows the selection's notes, or its name when the notes are
    // empty, above its tag line; otherwise it shows the library totals.
    if (selected && (selected->notes.isNotEmpty() || ! selected->tags.isEmpty()))
    {
        g.setColour (atByte (palette::glassText(), 217));
        drawText (g, selected->notes.isNotEmpty() ? selected->notes : selected->name,
                  { 28.0f, h - 66.0f, infoW, 34.0f }, juce::Justification::bottomLeft,
                  uiFont (FontFace::condensedSemiBold, 16.0f, 0.03f));

        g.setColour (palette::glassTextSecondary());
        drawText (g, tagLine (selected->tags), { 28.0f, h - 34.0f, infoW, 34.0f }, juce::Justification::topLeft,
                  uiFont (FontFace::condensedSemiBold, 14.0f, 0.04f));
        return;
    }

    const auto factoryCount = std::count_if (allItems.begin(), allItems.end(), [] (const Item& i) { return ! i.user; });
    // Every row that is not factory counts as user.
    const auto userCount = (long) allItems.size() - (long) factoryCount;
    const auto text = juce::String ((int) factoryCount) + " factory" + middleDot + juce::String ((int) userCount)
                      + " user" + middleDot + "Double-click to load";

    g.setColour (palette::glassTextSecondary());
    drawText (g, text, { 28.0f, h - 68.0f, infoW, 68.0f }, juce::Justification::centredLeft,
              uiFont (FontFace::condensedSemiBold, 16.0f, 0.03f), false);
}

//==============================================================================
void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    const auto newFilter = filterAt (e.position);
    const auto row = rowAt (e.position);
    // hoverRow is a screen row, like r in paintRow; repainting happens only when the hover target
    // changes.
    const auto newRow = row >= 0 ? row - firstRow : -1;

    if (newFilter == hoverFilter && newRow == hoverRow)
        return;

    hoverFilter = newFilter;
    hoverRow = newRow;
    repaint();
}

void PresetBrowser::mouseExit (const juce::MouseEvent&)
{
    hoverFilter = -1;
    hoverRow = -1;
    repaint();
}

void PresetBrowser::mouseDown (const juce::MouseEvent& e)
{
    if (const auto f = filterAt (e.position); f >= 0)
    {
        // Same effect as setFilter, without its check, since the index came from filters.
        currentFilter = filters[f];
        firstRow = 0;
        repaint();
        return;
    }

    const auto index = rowAt (e.position);

    if (index < 0)
        return;

    // Copied, because the vector visibleItems returns is a temporary.
    const auto row = visibleItems()[(size_t) index];

    if (e.mods.isRightButtonDown())
    {
        // The row is selected before the menu opens, so Delete and Load act on the same row.
        select (row);
        auto menu = rowMenu (row);
        menu.setLookAndFeel (&getLookAndFeel());

        if (showMenu)
            showMenu (std::move (menu));
        else
            menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());

        return;
    }

    // index - firstRow turns the list index back into a screen row for starBounds.
    if (starBounds (index - firstRow).contains (e.position))
        toggleFavourite (row);
    else
        activate (row);
}

void PresetBrowser::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto index = rowAt (e.position);

    if (index < 0 || e.mods.isRightButtonDown() || starBounds (index - firstRow).contains (e.position))
        return;

    // mouseDown has already loaded the row on the first click, and already closed the list when
    // keep-open is off; with keep-open on, a double-click closes it.
    if (keepOpenIsOn())
        closeBrowser();
}

void PresetBrowser::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // One row per wheel event whatever the delta; a negative deltaY scrolls towards later rows.
    firstRow = juce::jlimit (0, maxFirstRow ((int) visibleItems().size()), firstRow + (wheel.deltaY < 0.0f ? 1 : -1));
    repaint();
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
    const auto code = key.getKeyCode();

    // Escape closes the list even when no rows are shown, so it is checked before the empty-list
    // test.
    if (code == juce::KeyPress::escapeKey && plain && callbacks.close)
    {
        callbacks.close();
        return true;
    }

    // Returning false lets unhandled keys, and keys with modifiers, pass on to other components.
    if (visibleItems().empty() || ! plain)
        return false;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        moveSelection (code == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        // Return loads the selection and closes the list whatever the keep-open setting.
        loadSelected();
        closeBrowser();
        return true;
    }

    return false;
}

juce::String PresetBrowser::getTooltip()
{
    const auto rows = visibleItems();
    const auto index = firstRow + hoverRow;

    // An empty string means no tooltip: nothing hovered, or a hover row past the end of the list.
    if (hoverRow < 0 || index >= (int) rows.size())
        return {};

    return rows[(size_t) index].notes;
}

void PresetBrowser::textEditorTextChanged (juce::TextEditor&)
{
    // Rows are recomputed on the repaint, so only the scroll offset needs resetting here.
    firstRow = 0;
    repaint();
}

void PresetBrowser::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Escape in the search field closes the list, as it does in keyPressed.
    closeBrowser();
}
} // namespace olvo
