#include "editor/Overlay.h"

#include "core/Processor.h"
#include "core/SettingsStore.h"
#include "editor/ControlMenu.h"
#include "editor/HelpLayer.h"
#include "editor/MainMenu.h"
#include "editor/NoticePopup.h"
#include "editor/Panel.h"
#include "editor/SaveAsPopup.h"
#include "editor/ValueEntry.h"
#include "kit/TopBar.h"
#include "platform/UserFolders.h"
#include "services/EditorLink.h"

namespace tarvo::ui
{
namespace
{
    constexpr int hintDelayMs = 600;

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

void Overlay::reclaimFocus()
{
    if (valueEditor != nullptr)
        takeFocus (*valueEditor);
    else if (popup != nullptr)
        takeFocus (*popup);
    else if (helpVisible)
        takeFocus (*this);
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
    const auto anchor = topBar.key (olvo::TopBar::KeyId::menu).getBounds().toFloat();
    showMenuPopup (mainMenu::items (*this), anchor, true, mainMenu::mainMenuWidth);
}

void Overlay::showUndoHistory()
{
    const auto anchor = topBar.key (olvo::TopBar::KeyId::undo).getBounds().toFloat();
    showMenuPopup (mainMenu::undoHistory (processor.undoManager), anchor, false, mainMenu::undoHistoryWidth);
}

void Overlay::showControlMenu (const juce::String& controlId, juce::Point<float> position)
{
    // The panel lies 40 px below the overlay's origin.
    const juce::Rectangle<float> anchor { position.x, position.y + 40.0f, 1.0f, 1.0f };

    if (controlId == "schpf")
    {
        auto items = controlMenu::sidechainFrequencyItems (processor);
        showMenuPopup (std::move (items), anchor, false, controlMenu::sidechainMenuWidth);
        return;
    }

    auto* parameter = controlId == "autogain" ? nullptr : panel.parameterFor (controlId);

    if (parameter != nullptr)
    {
        auto items = controlMenu::knobItems (*this, controlId, *parameter);
        showMenuPopup (std::move (items), anchor, false, controlMenu::knobMenuWidth);
    }
}

void Overlay::showValueEntry (const juce::String& controlId)
{
    const auto* knob = assets.findKnob (controlId);

    if (knob == nullptr)
        return;

    dismiss();
    valueEntryId = controlId;
    valueEditor = valueEntry::makeField (assets, *knob, panel.valueText (controlId));
    auto& field = *valueEditor;

    // dismiss() deletes the field, and with it this callback and its captures: what is needed
    // afterwards, the overlay included, is copied onto the stack first.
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

    for (const auto& location : { olvo::platform::documentsFolder(), olvo::platform::programFolder() })
        if (location != juce::File())
            candidates.add (location.getChildFile (relative).getChildFile (fileName));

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
