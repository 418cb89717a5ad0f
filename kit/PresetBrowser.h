#pragma once

#include "kit/GlassButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace olvo
{
/** The full-size preset list: a sidebar of filters with counts, a search field, rows with
    favourite stars, a factory/user source switch, a row context menu with rename and delete
    dialogs, and a footer describing the selected preset.

    The browser knows nothing of preset files, parameters or settings. Its host hands it plain
    rows (Item) and performs every action through Callbacks; an empty callback switches its
    feature off. Rows are named towards the host in two ways:
    - the browser key, "F:" or "U:" followed by the name, for the favourites, the recent list
      and the host's current preset (the host converts its own keys to and from this form);
    - the Item itself (its `index` above all) for everything that acts on one preset: loading,
      renaming, deleting, revealing, editing, hiding. Two user presets with one name in two
      categories share a browser key, so acting by key could hit the other preset's file.

    All sizes are logical pixels; the browser lays itself out from its own size (1526 x 528 in
    the product). Message thread only: every callback is called on the message thread, the
    dialogs' later ones included.
*/
class PresetBrowser : public juce::Component,
                      public juce::TooltipClient,
                      public juce::TextEditor::Listener
{
public:
    /** One row, copied by value. */
    struct Item
    {
        bool user = false;   ///< a user preset; false for a factory preset
        int index = 0;       ///< the host's own index of the preset; never interpreted here
        juce::String name;
        juce::String category;
        juce::String notes;  ///< the row's tooltip and the footer text
        juce::StringArray tags;
        bool hidden = false; ///< drawn at half opacity; still listed
        int quickStartOrder = -1; ///< position under "Quick Start"; negative: not there
        juce::String summary;     ///< one line for the SETTINGS column
        juce::String character;   ///< the character chip's text; empty: no chip
    };

    /** The colours of one character chip. */
    struct ChipLook
    {
        juce::Colour fill;
        juce::Colour text;
    };

    /** What the host provides. Each function is tested for being set before it is called. */
    struct Callbacks
    {
        /** All presets to list, in list order. */
        std::function<std::vector<Item>()> listItems;
        /** Category filters in display order; categories not in it follow in order of first appearance. */
        juce::StringArray categoryOrder;
        /** Offer the "Quick Start" filter. */
        bool quickStart = false;
        /** Title of the character column; empty: no such column. */
        juce::String characterColumn;
        std::function<ChipLook (const Item&)> chipLook;
        /** Browser keys of the favourites. */
        std::function<juce::StringArray()> favouriteKeys;
        /** Stores the whole favourites list (browser keys) after each change. */
        std::function<void (const juce::StringArray&)> storeFavourites;
        /** Renames a user preset; returns the name it now has, or an empty text on failure. */
        std::function<juce::String (const Item&, const juce::String& newName)> renameItem;
        /** Moves a user preset to the recycle bin; true on success. */
        std::function<bool (const Item&)> deleteItem;
        /** Shows the preset's file in the system's file manager. */
        std::function<void (const Item&)> revealItem;
        /** Browser key of the host's current preset, or empty. */
        std::function<juce::String()> currentKey;
        std::function<void (const Item&)> loadItem;
        /** Opens a category and tags editor for a user preset. */
        std::function<void (const Item&)> editItem;
        /** Hides or unhides a factory preset. */
        std::function<void (const Item&, bool hidden)> setItemHidden;
        /** Browser keys of the recently loaded presets, newest first. */
        std::function<juce::StringArray()> recentKeys;
        std::function<void()> saveAs;
        /** Closes the browser. The host destroys it after the current event, never inside it. */
        std::function<void()> close;
        std::function<bool()> keepOpen;
        std::function<void (bool)> setKeepOpen;
    };

    /** A confirmation asked before a rename or a delete. */
    struct Question
    {
        juce::String title;
        juce::String message;
        juce::String confirmText;    ///< the confirming button (result 1, Return); "Cancel" gives 0 (Escape)
        bool hasNameField = false;   ///< one text field "name", preset to `name`
        juce::String name;
    };

    /** Called once when a Question is answered: 1 confirmed, 0 cancelled, with the name field's text. */
    using Answer = std::function<void (int result, const juce::String& text)>;

    /** The six keys, in the order in which they are added as children after the search field. */
    enum class ButtonId
    {
        factory = 0,
        user,
        remove,
        saveAs,
        load,
        keepOpen
    };

    /** Column geometry of the list in the browser's coordinates (widths never below 0). */
    struct Columns
    {
        float nameX, nameWidth;
        float categoryX, categoryWidth;
        float characterX, characterWidth; ///< 0 wide without the character column
        float settingsX, settingsWidth;
    };

    /** Builds the search field and the keys, reads the keep-open state, selects the host's
        current preset (the first row with that key) and reads the rows. */
    explicit PresetBrowser (Callbacks callbacks);
    ~PresetBrowser() override;

    //==============================================================================
    /** "U:" or "F:" followed by the name, nothing trimmed. Any thread. */
    static juce::String browserKey (const Item& item);

    /** True when a and b name the same preset of the host: same source, index, name and category. */
    static bool sameEntry (const Item& a, const Item& b);

    /** The search words of `text`: split at spaces, leading "#" removed, empty pieces dropped. */
    static juce::StringArray searchWords (const juce::String& text);

    /** The rows of filter F among `all` that match `search`, in display order. */
    static std::vector<Item> filterItems (const std::vector<Item>& all, const juce::String& filter,
                                          const juce::String& search, const juce::StringArray& favourites,
                                          const juce::StringArray& recent);

    //==============================================================================
    /** The context menu of a row. Its actions hold the row copy and a safe pointer to the
        browser, and do nothing once the browser is gone. */
    juce::PopupMenu rowMenu (const Item& row);

    /** Shows a row menu instead of JUCE's pop-up menu at the mouse (which needs a display);
        empty: JUCE's menu in the browser's look-and-feel. Tests choose entries through it. */
    std::function<void (juce::PopupMenu)> showMenu;

    /** Asks a Question instead of a modal juce::AlertWindow (which needs a display); empty:
        the alert window in the browser's look-and-feel. It may answer later or never. */
    std::function<void (const Question&, Answer)> askQuestion;

    //==============================================================================
    // Setters for a host (the browser's own events do the same steps inline).

    /** Selects the first row whose browser key is `key`; no such row clears the selection. */
    void setSelectedKey (const juce::String& key);
    /** Ignored unless `name` is one of the filters; scrolls to the top. */
    void setFilter (const juce::String& name);
    /** Switching a source off while the other is off leaves it on. Scrolls to the top. */
    void setShowFactory (bool show);
    void setShowUser (bool show);

    /** Re-reads the rows and favourites, rebuilds the filters, and clamps the filter and scroll. */
    void reload();

    //==============================================================================
    // State, for the host and tests.

    /** The rows the list shows now, in display order; computed afresh on every call. */
    std::vector<Item> visibleItems() const;
    /** The selected preset as now listed, or none (also when it has gone from the list). */
    std::optional<Item> selectedItem() const;
    /** Browser key of the selected preset, or empty. */
    juce::String selectedKey() const;
    /** The number of rows of a filter, ignoring search and source switch. */
    int countFor (const juce::String& filter) const;

    const std::vector<Item>& getAllItems() const noexcept { return allItems; }
    const juce::StringArray& getFilters() const noexcept { return filters; }
    const juce::StringArray& getFavourites() const noexcept { return favourites; }
    const juce::String& getCurrentFilter() const noexcept { return currentFilter; }
    int getFirstRow() const noexcept { return firstRow; }
    int getHoverRow() const noexcept { return hoverRow; }
    int getHoverFilter() const noexcept { return hoverFilter; }
    bool isShowingFactory() const noexcept { return showFactory; }
    bool isShowingUser() const noexcept { return showUser; }

    juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    GlassButton& button (ButtonId id) noexcept;

    //==============================================================================
    // Geometry, in the browser's coordinates.

    /** Absolute index into the visible rows of the row at `position`, or -1. */
    int rowAt (juce::Point<float> position) const;
    /** The filter row at `position`, or -1. */
    int filterAt (juce::Point<float> position) const;
    /** On-screen list row r (counted from the first shown row). */
    juce::Rectangle<float> rowBounds (int r) const;
    juce::Rectangle<float> starBounds (int r) const;
    juce::Rectangle<float> listBounds() const;
    juce::Rectangle<float> filterBounds (int i) const;
    /** The number of whole rows that fit: the row capacity. */
    int visibleRowCount() const;
    Columns columns() const;
    /** Width of the footer's text. */
    float infoWidth() const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    juce::String getTooltip() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

private:
    juce::StringArray recent() const;
    bool hasCharacterColumn() const { return callbacks.characterColumn.isNotEmpty(); }
    bool isSelected (const Item& item, const std::optional<Item>& selected) const;
    int maxFirstRow (int visibleCount) const;
    void clampFirstRow();

    void select (const Item& item);
    void refreshButtons();
    void loadSelected();
    void activate (const Item& item);
    void toggleFavourite (const Item& item);
    void closeBrowser();
    bool keepOpenIsOn() const;
    void toggleSource (bool factory);
    void moveSelection (int step);

    void rename (const Item& row);
    void remove (const Item& row);
    void finishRename (const Item& row, int result, const juce::String& text);
    void finishRemove (const Item& row, int result);
    /** The row as the host lists it now, when it is still the same preset. */
    std::optional<Item> stillListed (const Item& row) const;
    void ask (const Question& question, Answer answer);

    void paintPanel (juce::Graphics& g) const;
    void paintSearchBackground (juce::Graphics& g) const;
    void paintSidebar (juce::Graphics& g) const;
    void paintHeaders (juce::Graphics& g) const;
    void paintRows (juce::Graphics& g, const std::vector<Item>& rows) const;
    void paintRow (juce::Graphics& g, const Item& row, int r, bool selected, const Columns& cols) const;
    void paintEmptyOrThumb (juce::Graphics& g, const std::vector<Item>& rows) const;
    void paintFooter (juce::Graphics& g) const;

    Callbacks callbacks;

    std::vector<Item> allItems;
    juce::StringArray filters;
    juce::StringArray favourites;
    juce::String currentFilter { "All" };
    /** The selected row as it was when selected; matched to the list by sameEntry, or by source,
        category and name when the host's indices moved. */
    std::optional<Item> selection;
    bool showFactory = true;
    bool showUser = true;
    bool initialScrollDone = false;
    int firstRow = 0;
    int hoverFilter = -1;
    int hoverRow = -1;

    juce::TextEditor searchBox;
    GlassButton factoryButton { "FACTORY" };
    GlassButton userButton { "USER" };
    GlassButton deleteButton { "DELETE" };
    GlassButton saveAsButton { "SAVE AS..." };
    GlassButton loadButton { "LOAD" };
    GlassButton keepOpenButton { "KEEP OPEN" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace olvo
