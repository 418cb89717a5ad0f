#pragma once

#include "kit/ToolKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace olvo
{
/** The 40-pixel strip across the top of the editor: mark and title, the preset navigation (keys,
    label with tag and update badge), LOAD DEFAULT, SAVE, SAVE AS, undo and redo, the A/B slot
    keys, the copy key and the menu key.

    The bar decides nothing: each key and each click on the label or badge calls one of the
    callbacks below (an empty one does nothing), and the owner pushes the state back in through
    the setters, which repaint only what changed so that they can be called on every refresh.
    All sizes are logical pixels. Message thread only.
*/
class TopBar : public juce::Component, public juce::TooltipClient
{
public:
    /** The keys, in the order in which they are laid out left to right and added as children. */
    enum class KeyId
    {
        prev = 0,
        next,
        loadDefault,
        save,
        saveAs,
        undo,
        redo,
        slotA,
        slotB,
        copy,
        menu
    };

    /** Builds the keys, selects slot A with the copy text "A → B" and takes a size of 1000 x 40.
        `title` is drawn when no wordmark is set. */
    explicit TopBar (juce::String title);
    ~TopBar() override;

    //==============================================================================
    std::function<void()> onPrev;
    std::function<void()> onNext;
    std::function<void()> onLoadDefault;
    std::function<void()> onSave;
    std::function<void()> onSaveAs;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    /** Copy the active slot to the other one. */
    std::function<void()> onCopySlot;
    std::function<void()> onMenu;
    /** A click (press and release without moving) on the preset label outside the badge. */
    std::function<void()> onPresetClick;
    /** A click on the update badge. */
    std::function<void()> onBadgeClick;
    /** The A key (0) or the B key (1). */
    std::function<void (int)> onSlot;

    //==============================================================================
    /** Shows `name` and its `tag` (such as "FACTORY"; empty takes no room) in the preset label,
        repainting the label only when either differs from what is shown. */
    void setPresetLabel (juce::String name, juce::String tag);

    /** Shows `text` as the update badge inside the label (empty hides it), repainting the label
        only when it changed. */
    void setBadge (juce::String text);

    /** The preset label's name and tag as last set. */
    const juce::String& getPresetName() const noexcept { return presetName; }
    const juce::String& getPresetTag() const noexcept { return presetTag; }

    /** The update badge's text; empty when none is shown. */
    const juce::String& getBadge() const noexcept { return badge; }

    /** Lights the A key for slot 0 or the B key for slot 1 and gives the copy key `copyText`
        ("A → B" or "B → A"), unless the key is showing "COPIED" just now: then the text follows
        when that confirmation ends. */
    void setAbSlot (int slot, juce::String copyText);

    void setUndoRedo (bool canUndo, bool canRedo);

    /** Replaces the mark at the left end and the title artwork (null draws the title text). */
    void setArtwork (std::unique_ptr<juce::Drawable> mark, std::unique_ptr<juce::Drawable> wordmark);

    /** Shows "COPIED" on the copy key for 900 ms, then the copy text current at that moment. */
    void showCopied();

    /** The key with that index; any index outside prev..copy gives the menu key. Its bounds are
        in the bar's coordinates. */
    parts::ToolKey& key (KeyId id) noexcept;

    /** The update badge inside the label; empty when there is no badge. */
    juce::Rectangle<float> badgeArea() const;

    /** The preset label enlarged to whole pixels: the area that the setters repaint. */
    juce::Rectangle<int> presetLabelArea() const noexcept;

    /** The bar's own tooltip for a position relative to it: the badge's or the label's, empty
        elsewhere (the keys carry their own). */
    juce::String tooltipAt (juce::Point<float> position) const;

    /** The cached background (gradient and sheen) at the pixel scale of the last paint; null
        before the first paint. It is rebuilt only when the width or the pixel scale changes. */
    const juce::Image& getCachedBackground() const noexcept { return background; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::String getTooltip() override;

private:
    void updateHover (juce::Point<float> position);
    void rebuildBackground (float scale);
    void paintMark (juce::Graphics& g);
    void paintTitle (juce::Graphics& g);
    void paintLabel (juce::Graphics& g);

    juce::String title;
    juce::String presetName { "Default" };
    juce::String presetTag { "FACTORY" };
    juce::String badge;
    juce::String copyText;
    int abSlot = 0;
    bool labelHover = false;
    std::unique_ptr<juce::Drawable> mark;
    std::unique_ptr<juce::Drawable> wordmark;
    juce::Image background;
    float backgroundScale = 0.0f;

    parts::ToolKey prev { "prev", false };
    parts::ToolKey next { "next", false };
    parts::ToolKey loadDefault { "default", false };
    parts::ToolKey save { "SAVE", false };
    parts::ToolKey saveAs { "SAVE AS", false };
    parts::ToolKey undo { "undo", false };
    parts::ToolKey redo { "redo", false };
    parts::ToolKey slotA { "A", true };
    parts::ToolKey slotB { "B", true };
    parts::ToolKey copy { "A > B", false };
    parts::ToolKey menu { "menu", false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
} // namespace olvo
