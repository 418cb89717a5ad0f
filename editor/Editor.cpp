#include "editor/Editor.h"

#include "core/SettingsStore.h"
#include "kit/FontRegistry.h"
#include "editor/PresetListPopup.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

#include <cmath>

namespace
{
constexpr int logicalWidth = 1040;
constexpr int logicalHeight = 360;
constexpr int refreshPeriodMs = 33;

/** Rounds halves to even, as the window sizes of the menu's scales expect. */
int roundToEven (float v)
{
    return (int) std::nearbyint (v);
}

float rawValue (TarvoProcessor& p, const char* id)
{
    if (auto* value = p.parameters.getRawParameterValue (id))
        return value->load();

    return 0.0f;
}
} // namespace

//==============================================================================
TarvoEditor::Chips::Chips (TarvoProcessor& processor) : processorRef (processor)
{
    setInterceptsMouseClicks (false, false);
}

TarvoEditor::Chips::~Chips() = default;

void TarvoEditor::Chips::refresh()
{
    const auto state = juce::String (rawValue (processorRef, "bypass")) + juce::String (rawValue (processorRef, "delta_listen"));

    if (state != lastState)
    {
        lastState = state;
        repaint();
    }
}

void TarvoEditor::Chips::paint (juce::Graphics& g)
{
    juce::StringArray texts;

    if (rawValue (processorRef, "bypass") > 0.5f)
        texts.add ("BYPASSED");

    if (rawValue (processorRef, "delta_listen") > 0.5f)
        texts.add (juce::String::fromUTF8 ("\xce\x94 LISTEN"));

    const auto font = olvo::uiFont (olvo::FontFace::condensedBold, 10.0f, 0.12f);
    const auto accent = palette::accent();
    const auto h = (float) getHeight() - 10.0f;
    auto right = (float) getWidth();

    for (auto& text : texts)
    {
        const auto w = olvo::textWidth (font, text) + 16.0f;
        const auto x = right - w;

        g.setColour (accent.withAlpha ((juce::uint8) 0x29));
        g.fillRoundedRectangle ({ x, 5.0f, w, h }, 4.0f);
        g.setColour (accent.withAlpha ((juce::uint8) 0x99));
        g.drawRoundedRectangle ({ x + 0.5f, 5.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, 4.0f, 1.0f);
        olvo::drawCentredText (g, text, x + w / 2.0f, 5.0f, h, font, palette::cream());

        right = x - 6.0f;
    }
}

//==============================================================================
TarvoEditor::TarvoEditor (TarvoProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      sharedAssets (tarvo::ui::SharedAssets::get()),
      assets (*sharedAssets),
      topBar ("TARVO Quelm"),
      chips (processorToEdit),
      panel (processorToEdit, assets),
      overlay (processorToEdit, assets, panel, topBar)
{
    olvo::setAccentColour (palette::accent());
    setLookAndFeel (&menuLook);
    juce::LookAndFeel::setDefaultLookAndFeel (&menuLook);
    setOpaque (true);

    addAndMakeVisible (content);
    content.setBounds (0, 0, logicalWidth, logicalHeight);

    for (auto* part : std::initializer_list<juce::Component*> { &topBar, &chips, &panel, &overlay })
        content.addAndMakeVisible (part);

    topBar.setBounds (0, 0, logicalWidth, 40);
    chips.setBounds (656, 3, 214, 34);
    panel.setBounds (0, 40, logicalWidth, 320);
    overlay.setBounds (0, 0, logicalWidth, logicalHeight);

    topBar.setArtwork (tarvo::ui::SharedAssets::drawable ("tarvo-monogram-zeytin-small.svg"),
                       tarvo::ui::SharedAssets::drawable ("tarvo-wordmark-kagit.svg"));

    wireTopBar();
    topBar.addMouseListener (this, true);
    wirePanelAndOverlay();
    wireLibraryAndLink();

    setWantsKeyboardFocus (true);
    applySettings();
    setResizable (false, false);
    setScale ((float) olvo::settings::settingsFile()->getIntValue ("scale", 100) / 100.0f);
    refreshTopBar();
    startTimer (refreshPeriodMs);
    link.opened();

    // The knob strips decode in the background; a paint that needs one first decodes it itself.
    sharedAssets->startWarmUp();
}

TarvoEditor::~TarvoEditor()
{
    processorRef.presets.onChange = nullptr;
    stopTimer();
    topBar.removeMouseListener (this);
    closeGlass();

    if (tooltipWindow != nullptr)
        tooltipWindow->setLookAndFeel (nullptr);

    tooltipWindow.reset();

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &menuLook)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

//==============================================================================
void TarvoEditor::wireTopBar()
{
    topBar.onPrev = [this] { stepPreset (-1); };
    topBar.onNext = [this] { stepPreset (+1); };
    topBar.onLoadDefault = [this]
    {
        overlay.dismiss();
        processorRef.presets.loadByIndex (0, processorRef.parameters, processorRef.undoManager, processorRef.mixLock);
    };
    topBar.onSave = [this] { overlay.saveCurrent(); };
    topBar.onSaveAs = [this] { overlay.showSaveAs(); };
    topBar.onUndo = [this] { processorRef.undoManager.undo(); };
    topBar.onRedo = [this] { processorRef.undoManager.redo(); };
    topBar.onSlot = [this] (int slot)
    {
        processorRef.selectSlot (slot);
        refreshTopBar();
    };
    topBar.onCopySlot = [this]
    {
        processorRef.copyToOtherSlot();
        topBar.showCopied();
    };
    topBar.onMenu = [this]
    {
        closeGlass();
        overlay.showMainMenu();
    };
    topBar.onPresetClick = [this] { showPresetBrowser (true); };
    topBar.onBadgeClick = [this] { onBadgeClicked(); };
}

void TarvoEditor::wirePanelAndOverlay()
{
    panel.onControlMenu = [this] (const juce::String& id, juce::Point<float> position) { overlay.showControlMenu (id, position); };
    panel.onHover = [this] (const juce::String& id) { overlay.setHint (id); };
    panel.onValueEntry = [this] (const juce::String& id) { overlay.showValueEntry (id); };

    overlay.onScale = [this] (float s) { setScale (s); };
    overlay.onSettingsChanged = [this] { applySettings(); };
    overlay.onShowAbout = [this] { showAbout (true); };
    overlay.onCloseGlass = [this] { closeGlass(); };
    overlay.onCheckForUpdates = [this] { link.checkNow(); };
}

void TarvoEditor::wireLibraryAndLink()
{
    // The library belongs to the processor, which may outlive this window: its call only posts a
    // refresh, which finds the window gone if it closed meanwhile.
    processorRef.presets.onChange = [safeThis = juce::Component::SafePointer<TarvoEditor> (this)]
    {
        if (safeThis == nullptr)
            return;

        juce::MessageManager::callAsync ([safeThis]
        {
            if (safeThis != nullptr)
                safeThis->refreshTopBar();
        });
    };

    link.onUpdateState = [this] { refreshTopBar(); };
    link.onUpdateAvailable = [this] (const olvo::online::UpdateInfo& info)
    {
        if (pendingCheckResult)
        {
            auto answer = std::exchange (pendingCheckResult, nullptr);
            answer ("Version " + info.latest + " is available.");
            return;
        }

        overlay.showUpdateNotice (info);
    };
    link.onMessage = [this] (const juce::String& text)
    {
        if (pendingCheckResult)
        {
            auto answer = std::exchange (pendingCheckResult, nullptr);
            answer (text);
            return;
        }

        overlay.showNotice ("Updates", text, {});
    };
}

void TarvoEditor::stepPreset (int delta)
{
    overlay.dismiss();
    closeGlass();

    auto& library = processorRef.presets;
    const auto n = library.items.size();

    if (n > 0)
    {
        const auto c = library.currentIndex();
        const auto index = c < 0 ? (delta < 0 ? n - 1 : 0) : (c + delta + n) % n;
        library.loadByIndex (index, processorRef.parameters, processorRef.undoManager, processorRef.mixLock);
    }

    library.pushRecent();
}

//==============================================================================
void TarvoEditor::setScale (float newScale)
{
    scale = newScale < 0.75f ? 0.75f : juce::jmin (newScale, 2.0f);
    content.setTransform (juce::AffineTransform::scale (scale));
    setSize (roundToEven ((float) logicalWidth * scale), roundToEven ((float) logicalHeight * scale));
}

void TarvoEditor::applySettings()
{
    auto* settings = olvo::settings::settingsFile();
    panel.highContrast = settings->getBoolValue ("highContrast", false);
    panel.circularDrag = settings->getBoolValue ("circularDrag", false);

    if (settings->getBoolValue ("tooltips", true))
    {
        if (tooltipWindow == nullptr)
        {
            tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);
            tooltipWindow->setLookAndFeel (&tooltipLook);
        }
    }
    else if (tooltipWindow != nullptr)
    {
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
    }

    panel.repaint();
}

void TarvoEditor::refreshTopBar()
{
    const auto& current = processorRef.presets.current;
    const auto tag = current.key.startsWith ("U:") ? "USER" : "FACTORY";
    topBar.setPresetLabel (current.name + (current.modified ? " *" : ""), tag);
    topBar.setUndoRedo (processorRef.undoManager.canUndo(), processorRef.undoManager.canRedo());
    topBar.setAbSlot (processorRef.abSlot, juce::String::fromUTF8 (processorRef.abSlot == 0 ? "A \xe2\x86\x92 B" : "B \xe2\x86\x92 A"));
    topBar.setBadge (link.currentBadge());
    chips.refresh();
}

void TarvoEditor::timerCallback()
{
    panel.refresh();
    refreshTopBar();
}

//==============================================================================
void TarvoEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void TarvoEditor::resized()
{
    // The layout is fixed; the window size only changes the scale.
}

void TarvoEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto popupClick = e.mods.isPopupMenu();

    if (e.eventComponent == &topBar.key (olvo::TopBar::KeyId::undo))
    {
        if (popupClick)
        {
            closeGlass();
            overlay.showUndoHistory();
        }

        return;
    }

    if (e.eventComponent != &topBar || popupClick)
        return;

    // Left of the preset keys lie the product mark and wordmark: a click there switches bypass.
    const auto x = e.getEventRelativeTo (&topBar).position.x;

    if (x < (float) topBar.key (olvo::TopBar::KeyId::prev).getX() - 4.0f)
        toggleBypass();
}

void TarvoEditor::toggleBypass()
{
    if (auto* bypass = processorRef.parameters.getParameter ("bypass"))
    {
        bypass->beginChangeGesture();
        bypass->setValueNotifyingHost (bypass->getValue() > 0.5f ? 0.0f : 1.0f);
        bypass->endChangeGesture();
    }

    panel.repaint();
}

bool TarvoEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::F1Key)
    {
        closeGlass();
        overlay.toggleHelp();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        if (overlay.isShowingSomething())
        {
            overlay.dismiss();
            return true;
        }
    }

    if (! mods.isCommandDown())
        return false;

    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    if (letter == 'Z')
    {
        if (mods.isShiftDown())
            processorRef.undoManager.redo();
        else
            processorRef.undoManager.undo();

        return true;
    }

    if (letter == 'Y')
    {
        processorRef.undoManager.redo();
        return true;
    }

    return false;
}

//==============================================================================
void TarvoEditor::onBadgeClicked()
{
    closeGlass();

    if (olvo::online::EditorLink::badgeKind (topBar.getBadge()) == olvo::online::EditorLink::updateBadge)
        overlay.showUpdateNotice (olvo::online::UpdateChecker::instance().getInfo());
}

void TarvoEditor::closeLater (std::function<void (TarvoEditor&)> f)
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<TarvoEditor> (this), f = std::move (f)]
    {
        if (safeThis != nullptr)
            f (*safeThis);
    });
}

void TarvoEditor::closeGlass()
{
    pendingCheckResult = nullptr;
}

void TarvoEditor::showPresetBrowser (bool show)
{
    if (! show)
        return;

    auto list = std::make_unique<tarvo::ui::PresetListPopup> (overlay, processorRef);
    list->onLoaded = [this] { refreshTopBar(); };
    list->setTopLeftPosition (142, 36);
    overlay.push (std::move (list));
}

void TarvoEditor::showAbout (bool show)
{
    if (show)
        overlay.showNotice ("TARVO Quelm", "Version " TARVO_VERSION_STRING " by Olvo DSP.", {});
}
