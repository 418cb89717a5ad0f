#include "editor/Overlay.h"

#include "core/Processor.h"
#include "core/SettingsStore.h"
#include "editor/HelpLayer.h"
#include "editor/NoticePopup.h"
#include "editor/Panel.h"
#include "editor/SaveAsPopup.h"
#include "kit/TopBar.h"
#include "services/EditorLink.h"

namespace tarvo::ui
{
namespace
{
    constexpr int hintDelayMs = 600;

    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    /** Where a menu of size w x h goes: beside the anchor, inside the window's side margins, and
        above the anchor (but never over the top bar) when it would pass the bottom edge. */
    juce::Rectangle<int> menuBounds (juce::Rectangle<float> anchor, bool alignRight, float w, float h)
    {
        auto x = alignRight ? anchor.getRight() - w : anchor.getX();
        x = x < 6.0f ? 6.0f : juce::jmin (x, 1034.0f - w);

        auto y = anchor.getBottom() + 2.0f;

        if (y + h > 360.0f)
            y = juce::jmax (anchor.getY() - h - 2.0f, 42.0f);

        return { (int) x, (int) y, (int) w, (int) h };
    }

    MenuPopup::Item row (const juce::String& label, const juce::String& detail, std::function<void (int)> action)
    {
        MenuPopup::Item item;
        item.label = label;
        item.detail = detail;
        item.action = std::move (action);
        return item;
    }

    MenuPopup::Item header (const juce::String& label)
    {
        MenuPopup::Item item;
        item.label = label;
        item.header = true;
        return item;
    }

    MenuPopup::Item separator()
    {
        MenuPopup::Item item;
        item.separator = true;
        return item;
    }

    /** Keys go to what just opened. A window that is not on screen (yet) has no focus to give. */
    void takeFocus (juce::Component& c)
    {
        if (c.isShowing())
            c.grabKeyboardFocus();
    }

    bool tooltipsOn()
    {
        return olvo::settings::settingsFile()->getBoolValue ("tooltips", true);
    }

    bool isHexDigit (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::getHexDigitValue (c) >= 0;
    }

    /** Letters, digits and the marks of RFC 3986 (unreserved and reserved); "%" only as the start
        of a percent-encoded byte. */
    bool isMadeOfAddressCharacters (const juce::String& address)
    {
        static const juce::String marks ("-._~:/?#[]@!$&'()*+,;=");

        for (int i = 0; i < address.length(); ++i)
        {
            const auto c = address[i];

            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || marks.containsChar (c))
                continue;

            if (c == '%' && i + 2 < address.length() && isHexDigit (address[i + 1]) && isHexDigit (address[i + 2]))
            {
                i += 2;
                continue;
            }

            return false;
        }

        return true;
    }
} // namespace

Overlay::Overlay (TarvoProcessor& processorToUse, SharedAssets& assetsToUse, Panel& panelToUse,
                  olvo::TopBar& topBarToUse)
    : processor (processorToUse), assets (assetsToUse), panel (panelToUse), topBar (topBarToUse)
{
    setWantsKeyboardFocus (true);
    startTimer (50);
}

Overlay::~Overlay()
{
    stopTimer();
    valueEditor.reset();
    popup.reset();
}

bool Overlay::isShowingSomething() const noexcept
{
    return popup != nullptr || valueEditor != nullptr || helpVisible;
}

//==============================================================================
void Overlay::push (std::unique_ptr<juce::Component> newPopup)
{
    dismiss();

    if (onCloseGlass != nullptr)
        onCloseGlass();

    clearHints();
    popup = std::move (newPopup);

    if (popup != nullptr)
        addAndMakeVisible (*popup);

    repaint();

    // Keys go to the pop-up's first field when it has one (the save-as name), else to the overlay
    // (a pop-up that wants no keys passes the focus up to it).
    takeFocus (popup != nullptr ? *popup : *this);
}

void Overlay::dismiss()
{
    // Taken out of the members first: deleting the field can move the focus, and a focus change
    // must find the overlay already in its idle state.
    auto field = std::move (valueEditor);
    auto shown = std::move (popup);
    helpVisible = false;
    field.reset();
    shown.reset();
    repaint();
}

void Overlay::toggleHelp()
{
    const auto wasVisible = helpVisible;
    dismiss();
    helpVisible = ! wasVisible;
    clearHints();
    repaint();

    if (helpVisible)
        takeFocus (*this);
}

void Overlay::clearHints()
{
    pendingHintId.clear();
    hintId.clear();
}

//==============================================================================
void Overlay::setHint (const juce::String& controlId)
{
    if (controlId.isNotEmpty() && tooltipsOn())
    {
        if (controlId == hintId)
            return;

        if (hintId.isNotEmpty())
        {
            hintId = pendingHintId = controlId;
            repaint();
            return;
        }

        pendingHintId = controlId;
        pendingSince = millisecondCounter();
        return;
    }

    pendingHintId.clear();

    if (hintId.isNotEmpty())
    {
        hintId.clear();
        repaint();
    }
}

void Overlay::timerCallback()
{
    if (pendingHintId.isNotEmpty() && pendingHintId != hintId
        && millisecondCounter() - pendingSince > (juce::uint32) hintDelayMs)
    {
        hintId = pendingHintId;
        repaint();
    }
}

//==============================================================================
bool Overlay::hitTest (int, int)
{
    return isShowingSomething();
}

void Overlay::mouseDown (const juce::MouseEvent&)
{
    dismiss();
}

bool Overlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (! isShowingSomething())
            return false;

        dismiss();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::F1Key)
    {
        toggleHelp();
        return true;
    }

    return false;
}

void Overlay::paint (juce::Graphics& g)
{
    if (helpVisible)
        paintHelp (g, assets);

    if (! isShowingSomething() && hintId.isNotEmpty())
        paintHint (g, assets, hintId);
}

//==============================================================================
void Overlay::showMenuPopup (juce::Array<MenuPopup::Item>&& items, juce::Rectangle<float> anchor, bool alignRight,
                             float minWidth)
{
    auto menu = std::make_unique<MenuPopup> (*this, std::move (items), minWidth);
    menu->setBounds (menuBounds (anchor, alignRight, (float) menu->getWidth(), (float) menu->getHeight()));
    push (std::move (menu));
}

void Overlay::showMainMenu()
{
    // A short first menu: preset, undo, tooltips, updates, help, manual and about.
    juce::Array<MenuPopup::Item> items;
    items.add (row ("Init preset", {}, [this] (int)
    {
        processor.presets.loadInit (processor.parameters, processor.undoManager, processor.mixLock);
    }));
    items.add (row (utf8 ("Undo history\xe2\x80\xa6"), "Ctrl Z", [this] (int) { showUndoHistory(); }));
    items.add (separator());

    auto tooltips = row ("Tooltips", {}, [] (int)
    {
        auto* settings = olvo::settings::settingsFile();
        settings->setValue ("tooltips", ! settings->getBoolValue ("tooltips", true));
    });
    tooltips.ticked = tooltipsOn();
    items.add (tooltips);
    items.add (separator());

    items.add (row ("Check for updates", {}, [this] (int)
    {
        if (onCheckForUpdates != nullptr)
            onCheckForUpdates();
    }));
    items.add (separator());
    items.add (row ("Help overlay", "F1", [this] (int) { toggleHelp(); }));
    items.add (row ("User manual", {}, [this] (int)
    {
        if (! openUserManual())
            showNotice ("User manual", "The user manual could not be opened.", {});
    }));
    items.add (row ("About TARVO Quelm", "v" + juce::String (TARVO_VERSION_STRING), [this] (int)
    {
        dismiss();

        if (onShowAbout != nullptr)
            onShowAbout();
    }));

    const auto anchor = topBar.key (olvo::TopBar::KeyId::menu).getBounds().toFloat();
    showMenuPopup (std::move (items), anchor, true, 270.0f);
}

void Overlay::showUndoHistory()
{
    auto& undo = processor.undoManager;
    const auto redoNames = undo.getRedoDescriptions();
    const auto undoNames = undo.getUndoDescriptions();

    juce::Array<MenuPopup::Item> items;
    items.add (header ("UNDO HISTORY"));

    auto named = [] (const juce::String& name, std::function<void (int)> action)
    {
        // "name<TAB>time": the time goes right.
        return row (name.upToFirstOccurrenceOf ("\t", false, false), name.fromFirstOccurrenceOf ("\t", false, false),
                    std::move (action));
    };

    for (int i = redoNames.size(); --i >= 0;)
    {
        auto item = named (redoNames[i], [this, steps = i + 1] (int)
        {
            for (int n = 0; n < steps; ++n)
                processor.undoManager.redo();
        });
        item.muted = true;
        items.add (item);
    }

    for (int k = 0; k < undoNames.size() && items.size() < 14; ++k)
    {
        auto item = named (undoNames[k], [this, steps = k] (int)
        {
            for (int n = 0; n < steps; ++n)
                processor.undoManager.undo();
        });
        item.dot = k == 0;
        items.add (item);
    }

    if (redoNames.isEmpty() && undoNames.isEmpty())
    {
        auto item = row ("Nothing to undo yet", {}, {});
        item.enabled = false;
        items.add (item);
    }

    const auto anchor = topBar.key (olvo::TopBar::KeyId::undo).getBounds().toFloat();
    showMenuPopup (std::move (items), anchor, false, 260.0f);
}

void Overlay::showControlMenu (const juce::String& controlId, juce::Point<float> position)
{
    // Knobs only for now: the value field and the reset.
    auto* parameter = panel.parameterFor (controlId);

    if (parameter == nullptr || assets.findKnob (controlId) == nullptr)
        return;

    juce::Array<MenuPopup::Item> items;
    items.add (header (parameter->getName (30).toUpperCase()));
    items.add (row (utf8 ("Enter value\xe2\x80\xa6"), "Ctrl-click", [this, controlId] (int) { showValueEntry (controlId); }));
    items.add (row ("Reset to default", controlId == "character" ? juce::String() : juce::String ("Double-click"),
                    [this, controlId] (int) { panel.resetToDefault (controlId); }));

    showMenuPopup (std::move (items), { position.x, position.y + 40.0f, 1.0f, 1.0f }, false, 230.0f);
}

void Overlay::showValueEntry (const juce::String& controlId)
{
    const auto* knob = assets.findKnob (controlId);

    if (knob == nullptr)
        return;

    dismiss();
    valueEntryId = controlId;
    valueEditor = std::make_unique<juce::TextEditor>();
    auto& field = *valueEditor;
    field.setJustification (juce::Justification::centred);
    field.setFont (assets.font ("BC", 14.0f));
    field.setText (panel.valueText (controlId).replace (utf8 ("\xe2\x88\x92"), "-"), true);
    field.setBounds ((int) knob->labelCentre.x - 45, (int) (knob->labelCentre.y + 40.0f) - 12, 90, 24);

    // dismiss() deletes the field whose callback is running: what is needed afterwards is copied
    // out of it first.
    field.onReturnKey = [this]
    {
        auto& overlay = *this;
        const auto id = overlay.valueEntryId;
        const auto text = overlay.valueEditor->getText();
        overlay.dismiss();
        overlay.panel.applyTypedValue (id, text);
    };
    field.onEscapeKey = [this] { dismiss(); };
    field.onFocusLost = [this]
    {
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Overlay> (this)]
        {
            if (safe != nullptr)
                safe->dismiss();
        });
    };

    addAndMakeVisible (field);
    field.selectAll();
    takeFocus (field);
    repaint();
}

//==============================================================================
void Overlay::saveCurrent()
{
    // The library refuses a missing or factory preset and reports a failed write; the answer to
    // each is the save-as dialog. The error text is not shown.
    juce::String error;

    if (! processor.presets.saveOverCurrent (processor.parameters, error))
        showSaveAs();
}

void Overlay::showSaveAs()
{
    auto dialog = std::make_unique<SaveAsPopup> (*this);
    dialog->setTopLeftPosition (290, 46);
    push (std::move (dialog));
}

void Overlay::showNotice (const juce::String& title, const juce::String& text, const juce::String& link)
{
    auto notice = std::make_unique<NoticePopup> (*this, title, text, link);
    notice->setTopLeftPosition (310, 70);
    push (std::move (notice));
}

void Overlay::showUpdateNotice (const olvo::online::UpdateInfo& update)
{
    // The address comes from the feed and goes to the system's opener: only a plain https address
    // is offered.
    const auto link = isAcceptableUpdateLink (update.download) ? update.download : juce::String();
    showNotice (olvo::online::EditorLink::updateAvailableTitle(), olvo::online::EditorLink::updateAvailableText (update),
                link);
}

bool Overlay::isAcceptableUpdateLink (const juce::String& address)
{
    const juce::String scheme ("https://");

    if (! address.startsWithIgnoreCase (scheme) || ! isMadeOfAddressCharacters (address))
        return false;

    const auto authority = address.substring (scheme.length()).upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false);
    const auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);
    const auto host = hostAndPort.startsWithChar ('[') ? hostAndPort.upToFirstOccurrenceOf ("]", true, false)
                                                       : hostAndPort.upToFirstOccurrenceOf (":", false, false);
    return host.isNotEmpty();
}

//==============================================================================
juce::Array<juce::File> Overlay::manualCandidates()
{
    const auto relative = juce::String ("Olvo DSP") + "/" + "TARVO Quelm";
    const juce::String fileName ("TARVO-Quelm-User-Manual.pdf");
    juce::Array<juce::File> candidates;

    for (auto location : { juce::File::userDocumentsDirectory, juce::File::globalApplicationsDirectory })
        candidates.add (juce::File::getSpecialLocation (location).getChildFile (relative).getChildFile (fileName));

    return candidates;
}

juce::String Overlay::manualAddress()
{
    return juce::String ("https://olvodsp.com/") + "tarvo-quelm" + "/manual";
}

bool Overlay::openUserManual()
{
    return openUserManual (ManualLaunch());
}

bool Overlay::openUserManual (const ManualLaunch& launch)
{
    for (auto& candidate : launch.candidates)
        if (candidate.existsAsFile() && launch.openDocument (candidate))
            return true;

    return launch.openAddress (manualAddress());
}
} // namespace tarvo::ui
