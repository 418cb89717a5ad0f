#pragma once

#include "core/Processor.h"
#include "editor/Overlay.h"
#include "editor/Panel.h"
#include "editor/SharedAssets.h"
#include "kit/AboutCard.h"
#include "kit/GlassOverlay.h"
#include "kit/MenuLook.h"
#include "kit/PresetBrowser.h"
#include "kit/TooltipLook.h"
#include "kit/TopBar.h"
#include "platform/WindowErrorGuard.h"
#include "platform/WindowEventDrain.h"
#include "platform/WindowRepaint.h"
#include "services/EditorLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** The plug-in window: the top bar over the control panel, the status chips, the overlay
    that hosts pop-ups, value entry, help and hover hints, and above them all, at times, one glass
    overlay with a large panel (the preset browser or the about card). The logical layout is a
    fixed 1040 x 360; the window scale (75 % to 200 %) is one transform on the content component.

    Message thread only. The host owns the editor; the processor outlives it. */
class TarvoEditor : public juce::AudioProcessorEditor,
                    private juce::Timer
{
public:
    explicit TarvoEditor (TarvoProcessor& processorToEdit);
    ~TarvoEditor() override;

    /** Applies a window scale, clamped to 0.75..2.0: the window becomes round(1040 s) x round(360 s).
        The "scale" setting is not written here. */
    void setScale (float newScale);
    float getScale() const noexcept { return scale; }

    /** Applies the "highContrast", "circularDrag" and "tooltips" settings. */
    void applySettings();

    /** Brings the preset label, tag, undo/redo keys, A/B keys, badge and chips up to date,
        repainting only what changed. */
    void refreshTopBar();

    /** The top bar's update badge was clicked: shows the update notice for an available update. */
    void onBadgeClicked();

    /** True opens the preset browser on the glass overlay (rescanning the user presets first)
        unless it is open already; false closes it when it is open. */
    void showPresetBrowser (bool show);
    /** Opens the about card on the glass overlay unless it is open already; false does nothing
        (every caller opens it). */
    void showAbout (bool show);

    /** The character chip's text of a library entry: "CLEAN", "GLOSS", "IRON" or "HEAT". */
    static juce::String characterName (const PresetLibrary::Entry& entry);

    /** A library entry's settings in one line: ratio, attack, release and threshold in dB,
        joined by " · ". */
    static juce::String presetSummary (const PresetLibrary::Entry& entry);

    /** The product artwork of the about card: the wordmark with "QUELM" beside it in amber. */
    std::shared_ptr<juce::Drawable> buildAboutWordmark() const;

    /** How the about card's MANUAL key opens the manual; returns false when nothing could be
        opened, and the window then says so. The overlay's manual launcher unless replaced
        (tests replace it). */
    std::function<bool()> openManual = [] { return tarvo::ui::Overlay::openUserManual(); };

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void parentHierarchyChanged() override;

    /** The chips at the right of the top bar: "BYPASSED" and "Δ LISTEN" while those switches are on.
        Clicks fall through to the top bar below. */
    class Chips : public juce::Component
    {
    public:
        explicit Chips (TarvoProcessor& processor);
        ~Chips() override;

        void paint (juce::Graphics& g) override;

        /** Stores the switches' state and repaints when it differs from the last one shown. */
        void refresh();

    private:
        TarvoProcessor& processorRef;
        juce::String lastState;

        JUCE_DECLARE_NON_COPYABLE (Chips)
    };

    // The window's parts, reachable for hosts' and tests' inspection.
    olvo::TopBar& getTopBar() noexcept { return topBar; }
    tarvo::ui::Panel& getPanel() noexcept { return panel; }
    tarvo::ui::Overlay& getOverlay() noexcept { return overlay; }
    Chips& getChips() noexcept { return chips; }
    juce::Component& getContent() noexcept { return content; }
    juce::TooltipWindow* getTooltipWindow() noexcept { return tooltipWindow.get(); }
    /** The open glass overlay, or null. */
    olvo::GlassOverlay* getGlass() const noexcept { return glass.get(); }
    /** The preset browser inside the glass overlay, or null. */
    olvo::PresetBrowser* getPresetBrowser() const noexcept { return browser; }
    /** The about card inside the glass overlay, or null. */
    olvo::AboutCard* getAboutCard() const noexcept { return aboutCard; }

    /** The window background: a literal, darker than any palette colour. */
    static constexpr juce::uint32 backgroundColour = 0xFF0B0C09;

private:
    // Its filter stays until the message loop turns after the editor goes, as the editor's owner
    // destroys the window after it.
    olvo::platform::WindowErrorGuard windowErrors;
    olvo::platform::WindowRepaint windowRepaint { *this };
    // A VST3 host wakes JUCE for its X connection only when data arrives there: a lone click or
    // key that Xlib read ahead during a repaint would wait for the next event.
    olvo::platform::WindowEventDrain windowEvents;
    bool closing = false; ///< set first thing in the destructor

    void timerCallback() override;

    void wireTopBar();
    void wirePanelAndOverlay();
    void wireLibraryAndLink();

    void stepPreset (int delta);
    void toggleBypass();

    /** For requests from inside the open glass overlay (or its content), which must not be
        deleted inside its own event handler: runs f with the editor on a later turn of the
        message loop, provided the editor and that same glass overlay are still there. A request
        that arrives after its overlay was closed, or replaced by another, is dropped. */
    void closeLater (std::function<void (TarvoEditor&)> f);

    /** Shows `panelContent` at `size` (logical px) on a new glass overlay over the whole window,
        zoomed to fit inside the window less `margin`; closes an open one and dismisses the
        overlay's pop-ups first. */
    void openGlass (std::unique_ptr<juce::Component> panelContent, juce::Point<int> size, float margin);

    /** Deletes the glass overlay with its panel, if one is open, and forgets a pending check
        answer (a later result is shown as a notice). */
    void closeGlass();

    olvo::AboutInfo makeAboutInfo();
    olvo::PresetBrowser::Callbacks makeBrowserCallbacks();

    TarvoProcessor& processorRef;
    std::shared_ptr<tarvo::ui::SharedAssets> sharedAssets;
    tarvo::ui::SharedAssets& assets;
    olvo::MenuLook menuLook;
    olvo::TooltipLook tooltipLook;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::Component content;
    olvo::TopBar topBar;
    Chips chips;
    tarvo::ui::Panel panel;
    tarvo::ui::Overlay overlay;
    std::unique_ptr<olvo::GlassOverlay> glass;
    olvo::PresetBrowser* browser = nullptr; // inside glass, not owned
    olvo::AboutCard* aboutCard = nullptr;   // inside glass, not owned
    std::function<void (const juce::String&)> pendingCheckResult;
    olvo::online::EditorLink link;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvoEditor)
};
