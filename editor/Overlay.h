#pragma once

#include "editor/MenuPopup.h"
#include "editor/SharedAssets.h"
#include "platform/Launcher.h"
#include "services/UpdateInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TarvoProcessor;

namespace olvo
{
class TopBar;
}

namespace tarvo::ui
{
class Panel;

/** The transparent top layer of the plug-in window (1040 x 360 logical px, over the top bar and
    the panel): the one place where transient interface shows, one thing at a time: a pop-up (a
    menu, the save-as dialog or a notice), the typed value field, or the help layer. It also
    paints the panel's hover hints.

    While nothing is showing it takes no mouse events at all, so every click, drag and hover
    reaches the top bar and the panel beneath. While something shows, it catches every click
    outside that thing and closes it; such a click does nothing else.

    Message thread only. */
class Overlay : public juce::Component, public juce::Timer
{
public:
    /** Binds the four references (they outlive the overlay), wants the keyboard focus and starts
        the 50 ms hint timer. Creates no children. */
    Overlay (TarvoProcessor& processor, SharedAssets& assets, Panel& panel, olvo::TopBar& topBar);
    ~Overlay() override;

    /** Run by the main menu's "Check for updates". Empty: skipped. */
    std::function<void()> onCheckForUpdates;
    /** Run by the main menu's about entry. Empty: skipped. */
    std::function<void()> onShowAbout;
    /** Run before anything pops up, so that the editor closes its glass overlay. Empty: skipped. */
    std::function<void()> onCloseGlass;

    TarvoProcessor& processor;
    SharedAssets& assets;
    Panel& panel;
    olvo::TopBar& topBar;

    /** Run with a new window scale (0.75 to 2.0). Empty: skipped. */
    std::function<void (float)> onScale;
    /** Run after the main menu changed a setting the editor applies. Empty: skipped. */
    std::function<void()> onSettingsChanged;

    // What is showing. Written only by the operations below; read by the editor and tests.
    std::unique_ptr<juce::Component> popup;
    std::unique_ptr<juce::TextEditor> valueEditor;
    juce::String valueEntryId;  ///< control id the value field edits
    bool helpVisible = false;
    juce::String hintId;        ///< control whose hint bubble is painted; empty = none
    juce::String pendingHintId; ///< control waiting for the hint delay
    juce::uint32 pendingSince = 0; ///< millisecond counter when pendingHintId was set

    /** The millisecond counter used for the hint delay. Tests replace it to step time by hand. */
    juce::uint32 (*millisecondCounter)() = &juce::Time::getMillisecondCounter;

    /** Where the main menu's "Copy system info" puts its text: the system clipboard. Tests
        replace it (the clipboard needs a display). */
    std::function<void (const juce::String&)> copyToClipboard = &juce::SystemClipboard::copyTextToClipboard;
    /** How the main menu's "Log folder" opens the folder: the platform launcher. */
    std::function<bool (const juce::File&)> openFolder = &olvo::Launcher::openFolder;

    /** True while a pop-up, the value field or the help layer shows. */
    bool isShowingSomething() const noexcept;

    /** Shows a pop-up as the only thing showing: whatever showed goes, the glass overlay is
        closed, hints are cleared, and the keyboard focus goes to the pop-up's first text field,
        or to the overlay when the pop-up has none. The pop-up brings its own size and position. */
    void push (std::unique_ptr<juce::Component> newPopup);

    /** Gives the keyboard focus back to what shows: the pop-up (its first text field, or the
        overlay) or the help layer's overlay. Nothing when nothing shows. */
    void reclaimFocus();

    /** Closes whatever is showing (a typed value is discarded) and repaints. */
    void dismiss();

    /** Shows the help layer when hidden, else hides it; anything else showing closes. */
    void toggleHelp();

    /** The control under the mouse changed (empty id: none). With the setting "tooltips" on, its
        hint shows after 600 ms, or at once when another hint is already showing. */
    void setHint (const juce::String& controlId);

    /** Builds a menu from the rows and shows it below the anchor (overlay coordinates), its left
        edge on the anchor's left or, with alignRight, its right edge on the anchor's right; kept
        inside x = 6 to 1034, and above the anchor, but below y = 42, when there is no room under
        it. minWidth in logical px. */
    void showMenuPopup (juce::Array<MenuPopup::Item>&& items, juce::Rectangle<float> anchor, bool alignRight,
                        float minWidth);

    /** The main menu under the top bar's menu key. */
    void showMainMenu();
    /** The undo history under the top bar's undo key. */
    void showUndoHistory();
    /** A control's right-click menu at a position in panel coordinates; nothing for controls
        without one. */
    void showControlMenu (const juce::String& controlId, juce::Point<float> position);
    /** The typed value field over a knob's value pill; nothing for other controls. */
    void showValueEntry (const juce::String& controlId);

    /** SAVE: rewrites the current user preset with the live values; with no current preset, a
        factory preset or a failed write, opens the save-as dialog instead. */
    void saveCurrent();
    /** Opens the save-as dialog. */
    void showSaveAs();
    /** Opens a notice card; an empty link gives it a single "OK" key. */
    void showNotice (const juce::String& title, const juce::String& text, const juce::String& link);
    /** Opens the notice for an available update; its download key is offered only for a link
        that passes isAcceptableUpdateLink. */
    void showUpdateNotice (const olvo::online::UpdateInfo& update);

    /** True for an address that may be handed to the system's browser from the update feed: an
        "https://" address (any case) with a host, made only of the characters that addresses are
        written with (letters, digits, "-._~", ":/?#[]@", "!$&'()*+,;=", and "%" followed by two
        hex digits). Any thread. */
    static bool isAcceptableUpdateLink (const juce::String& address);

    /** How the user manual is opened: where the document is looked for, in order, and the
        launchers it and the web page are handed to (the platform launcher by default). */
    struct ManualLaunch
    {
        juce::Array<juce::File> candidates = manualCandidates();
        std::function<bool (const juce::File&)> openDocument = &olvo::Launcher::openFile;
        std::function<bool (const juce::String&)> openAddress = &olvo::Launcher::openAddress;
    };

    /** The manual PDF: "Olvo DSP/TARVO Quelm/TARVO-Quelm-User-Manual.pdf" under the user's
        Documents folder, then under the system's program folder; a folder the system does not
        name is left out. */
    static juce::Array<juce::File> manualCandidates();

    /** "https://olvodsp.com/tarvo-quelm/manual". */
    static juce::String manualAddress();

    /** Opens the first manual candidate that is a document as a document (never runs it), else
        the manual web page in the browser. Returns false when neither could be handed to the
        system's opener, so that the caller can say so. */
    static bool openUserManual();
    static bool openUserManual (const ManualLaunch& launch);

    void mouseDown (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;

private:
    void clearHints();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};
} // namespace tarvo::ui
