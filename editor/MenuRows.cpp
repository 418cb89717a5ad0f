/*
 * Builds menu rows as plain MenuPopup::Item values. chips, header and disabled start from row and
 * change one or two fields; separator starts from a default Item, so it has no label or action.
 */
#include "editor/MenuRows.h"

namespace tarvo::ui::menuRows
{
MenuPopup::Item row (const juce::String& label, const juce::String& detail, std::function<void (int)> action)
{
    MenuPopup::Item item;
    item.label = label;
    item.detail = detail;
    item.action = std::move (action);
    return item;
}

MenuPopup::Item chips (const juce::String& label, const juce::StringArray& chipTexts, int selected,
                       std::function<void (int)> action)
{
    auto item = row (label, {}, std::move (action));
    item.chips = chipTexts;
    item.selectedChip = selected;
    return item;
}

MenuPopup::Item header (const juce::String& label)
{
    auto item = row (label, {}, {});
    item.header = true;
    return item;
}

MenuPopup::Item separator()
{
    MenuPopup::Item item;
    item.separator = true;
    return item;
}

MenuPopup::Item disabled (const juce::String& label)
{
    auto item = row (label, {}, {});
    item.enabled = false;
    return item;
}

juce::String utf8 (const char* text)
{
    // Decodes the bytes as UTF-8, for labels with non-ASCII characters.
    return juce::String::fromUTF8 (text);
}
} // namespace tarvo::ui::menuRows
