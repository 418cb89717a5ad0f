#pragma once

#include "editor/GlassPopup.h"

#include <functional>

class TarvoProcessor;

namespace tarvo::ui
{
/** A plain scrolling list of every preset, grouped by category with the current one marked;
    a click loads the preset and closes the list. Shown from the top bar's preset label until the
    full preset browser takes its place. Message thread only. */
class PresetListPopup : public GlassPopup,
                        private juce::ListBoxModel
{
public:
    /** Rescans the user preset folder and lists the library; 300 x 300 logical px. */
    PresetListPopup (Overlay& owner, TarvoProcessor& processor);
    ~PresetListPopup() override;

    void resized() override;

    /** Loads the preset of a row (headers load nothing), as a click on it does. */
    void loadRow (int row);

    /** Run after a preset was loaded from the list. */
    std::function<void()> onLoaded;

    /** Row texts: category headers and preset names. */
    juce::StringArray rowTexts() const;

private:
    struct Row
    {
        juce::String text;
        int entry = -1; // library index; -1 for a category header
    };

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    TarvoProcessor& processor;
    juce::Array<Row> rows;
    int currentEntry = -1;
    juce::ListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListPopup)
};
} // namespace tarvo::ui
