#pragma once

#include "core/PresetLibrary.h"
#include "kit/PresetBrowser.h"

#include <vector>

namespace tarvo::test
{
/** The library's entries as browser rows, in the library's order. */
inline std::vector<olvo::PresetBrowser::Item> browserRows (const PresetLibrary& library)
{
    std::vector<olvo::PresetBrowser::Item> items;
    for (int i = 0; i < library.items.size(); ++i)
    {
        const auto& entry = library.items.getReference (i);
        olvo::PresetBrowser::Item item;
        item.user = ! entry.factory;
        item.index = i;
        item.name = entry.name;
        item.category = entry.category;
        item.notes = entry.notes;
        item.tags = entry.tags;
        items.push_back (item);
    }
    return items;
}

/** The browser's lists as long as a hand edit makes them: the library's rows and after them
    "Heavy", a user preset with `tagCount` tags ("Tag 0" ...); every row a favourite; every row
    recent, newest last. Each paint looks every row up in both lists and writes the selected
    preset's tags into the footer, and a search reads every tag. */
struct LongPresetLists
{
    LongPresetLists (const PresetLibrary& library, int tagCount) : rows (browserRows (library))
    {
        heavy.user = true;
        heavy.index = (int) rows.size();
        heavy.name = "Heavy";
        heavy.category = "User";
        heavy.notes = "Many tags";
        for (int i = 0; i < tagCount; ++i)
            heavy.tags.add ("Tag " + juce::String (i));
        rows.push_back (heavy);

        for (const auto& item : rows)
            keys.add (olvo::PresetBrowser::browserKey (item));
        for (int i = keys.size(); --i >= 0;)
            newestFirst.add (keys[i]);
    }

    /** Lists these rows and lists in the browser `callbacks` build. */
    void useIn (olvo::PresetBrowser::Callbacks& callbacks) const
    {
        callbacks.listItems = [all = rows] { return all; };
        callbacks.favouriteKeys = [favourites = keys] { return favourites; };
        callbacks.recentKeys = [recent = newestFirst] { return recent; };
    }

    std::vector<olvo::PresetBrowser::Item> rows;
    olvo::PresetBrowser::Item heavy;
    juce::StringArray keys, newestFirst;
};
} // namespace tarvo::test
