#pragma once

#include "kit/PresetBrowser.h"
#include "support/WaitLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace tarvo::test
{
using Item = olvo::PresetBrowser::Item;

inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

inline Item makeItem (bool user, juce::String name, juce::String category, juce::String notes = {},
                      juce::StringArray tags = {}, juce::String character = {})
{
    Item item;
    item.user = user;
    item.name = std::move (name);
    item.category = std::move (category);
    item.notes = std::move (notes);
    item.tags = std::move (tags);
    item.summary = utf8 ("2:1 \xc2\xb7 30 ms \xc2\xb7 AUTO \xc2\xb7 -14 dB");
    item.character = std::move (character);
    return item;
}

/** A small library: factory and user presets, two user presets named Warm in two categories
    and a factory Warm, non-ASCII and very long names. Indices are list positions. */
inline std::vector<Item> smallLibrary()
{
    std::vector<Item> items {
        makeItem (false, "Gentle Quelm 2:1", "Mix Bus", "Glue for the whole mix", { "glue", " Mix " }, "CLEAN"),
        makeItem (false, "Drum Smash", "Drum Bus", "Hard and fast on the kit", { "punch" }, "IRON"),
        makeItem (false, "Init", "Init", {}, {}, "CLEAN"),
        makeItem (false, "Room Pump", "Drum Bus", {}, { "room", "Drums" }, "HEAT"),
        makeItem (false, "Warm", "Mastering", "Factory warmth", {}, "GLOSS"),
        makeItem (true, "Warm", "Drum Bus", "My drum warmth", { "mine" }, "GLOSS"),
        makeItem (true, "Warm", "Guitars", "My guitar warmth", {}, "HEAT"),
        makeItem (true, utf8 ("\xc3\x9c" "ber Chor \xc3\xa9" "t\xc3\xa9 \xe2\x98\x85"), "Vocal Bus",
                  utf8 ("S\xc3\xbc\xc3\x9f"), {}, "CLEAN"),
        makeItem (true, "A preset name so long that no column of the list can ever hold all of it in one line",
                  "Mix Bus", {}, {}, "IRON"),
    };

    for (size_t i = 0; i < items.size(); ++i)
        items[i].index = (int) i;

    return items;
}

/** A host that records every call the browser makes, and renames and deletes like a library:
    after a delete the later presets move up one index. */
struct FakeHost
{
    std::vector<Item> items = smallLibrary();
    juce::StringArray favourites;
    juce::StringArray recents;
    juce::String current;
    bool keepOpen = false;
    juce::String renameResult;     ///< the name a rename gives when set; else the new name
    bool renameFails = false;      ///< a rename returns an empty text and changes nothing
    bool renameMovesToEnd = false; ///< the renamed preset is listed last afterwards
    bool deleteResult = true;

    std::vector<Item> loaded, deleted, revealed, edited;
    std::vector<std::pair<Item, juce::String>> renamed;
    std::vector<std::pair<Item, bool>> hides;
    juce::StringArray stored;
    int storeCalls = 0, listCalls = 0, closes = 0, saveAsCalls = 0;

    void reindex()
    {
        for (size_t i = 0; i < items.size(); ++i)
            items[i].index = (int) i;
    }

    olvo::PresetBrowser::Callbacks callbacks (bool full = true)
    {
        olvo::PresetBrowser::Callbacks c;
        c.listItems = [this] { ++listCalls; return items; };
        c.categoryOrder = { "Mix Bus", "Drum Bus", "Mastering", "Parallel", "Keys & Synths", "Vocal Bus", "Guitars" };
        c.characterColumn = "CHARACTER";
        c.favouriteKeys = [this] { return favourites; };
        c.storeFavourites = [this] (const juce::StringArray& list) { ++storeCalls; stored = list; favourites = list; };
        c.renameItem = [this] (const Item& item, const juce::String& newName)
        {
            renamed.emplace_back (item, newName);
            if (renameFails || item.index >= (int) items.size())
                return juce::String();
            const auto result = renameResult.isNotEmpty() ? renameResult : newName;
            items[(size_t) item.index].name = result;
            if (renameMovesToEnd)
            {
                std::rotate (items.begin() + item.index, items.begin() + item.index + 1, items.end());
                reindex();
            }
            return result;
        };
        c.deleteItem = [this] (const Item& item)
        {
            deleted.push_back (item);
            if (deleteResult && item.index < (int) items.size())
            {
                items.erase (items.begin() + item.index);
                reindex();
            }
            return deleteResult;
        };
        c.revealItem = [this] (const Item& item) { revealed.push_back (item); };
        c.currentKey = [this] { return current; };
        c.loadItem = [this] (const Item& item) { loaded.push_back (item); };
        c.recentKeys = [this] { return recents; };
        c.saveAs = [this] { ++saveAsCalls; };
        c.close = [this] { ++closes; };
        c.keepOpen = [this] { return keepOpen; };
        c.setKeepOpen = [this] (bool on) { keepOpen = on; };

        if (full)
        {
            c.editItem = [this] (const Item& item) { edited.push_back (item); };
            c.setItemHidden = [this] (const Item& item, bool hidden)
            {
                hides.emplace_back (item, hidden);
                if (item.index < (int) items.size())
                    items[(size_t) item.index].hidden = hidden;
            };
        }

        return c;
    }

    std::unique_ptr<olvo::PresetBrowser> open (bool full = true, int width = 1526, int height = 528)
    {
        auto browser = std::make_unique<olvo::PresetBrowser> (callbacks (full));
        browser->setSize (width, height);
        return browser;
    }
};

/** The names of rows, for compact comparisons. */
inline juce::StringArray namesOf (const std::vector<Item>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row.name + (row.user ? "/U/" : "/F/") + row.category);
    return names;
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, bool rightButton = false,
                                 int clicks = 1)
{
    const auto mods = rightButton ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)
                                  : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, position, now, clicks, false);
}

/** Centre of on-screen row r, in the name column. */
inline juce::Point<float> rowPoint (int r)
{
    return { 500.0f, 140.0f + 40.0f * (float) r + 19.0f };
}

/** Centre of on-screen row r's star. */
inline juce::Point<float> starPoint (int r)
{
    return { 279.0f, 140.0f + 40.0f * (float) r + 19.0f };
}

inline juce::Point<float> filterPoint (int i)
{
    return { 100.0f, 108.0f + 31.0f * (float) i + 14.0f };
}

inline juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    return details;
}

inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until `done` holds or the time has passed; returns `done()`. */
template <typename Condition>
bool pumpUntil (Condition done, int timeoutMs = waitLimitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        pump (1);
    return done();
}

/** Clicks an enabled button as a user would, and waits for its click to arrive. */
inline void click (juce::Button& button)
{
    ASSERT_TRUE (button.isEnabled()) << button.getName();
    bool clicked = false;
    const auto original = button.onClick;
    button.onClick = [&]
    {
        clicked = true;
        if (original)
            original();
    };
    button.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return clicked; })) << button.getName();
    button.onClick = original;
}

/** The visible row index of the item with that host index, or -1. */
inline int rowOf (const olvo::PresetBrowser& browser, int hostIndex)
{
    const auto rows = browser.visibleItems();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].index == hostIndex)
            return (int) i;
    return -1;
}
} // namespace tarvo::test

namespace tarvo::test
{
/** The texts of a menu's entries; separators as "-", section headers as "[name]". */
inline juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.isSeparator ? "-" : item.isSectionHeader ? "[" + item.text + "]" : item.text);
    }
    return texts;
}

/** Runs the action of the entry with that text, as JUCE does once the menu has closed; false
    when there is no such entry. */
inline bool choose (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.text == text && ! item.isSectionHeader)
        {
            if (item.action)
                item.action();
            return true;
        }
    }
    return false;
}
} // namespace tarvo::test
