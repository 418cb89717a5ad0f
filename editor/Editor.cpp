#include "editor/Editor.h"

#include "core/MessageThreadHold.h"
#include "core/ParameterLayout.h"
#include "core/SettingsStore.h"
#include "kit/FontRegistry.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "platform/Launcher.h"
#include "services/UpdateChecker.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace
{
constexpr int logicalWidth = 1040;
constexpr int logicalHeight = 360;
constexpr int refreshPeriodMs = 33;

/** The about card's size in logical px, and the room it keeps free around it in the window. */
const juce::Point<int> aboutCardSize { 960, 420 };
constexpr float aboutCardMargin = 24.0f;

/** The preset browser's size in logical px, and the room it keeps free around it. */
const juce::Point<int> presetBrowserSize { 1526, 528 };
constexpr float presetBrowserMargin = 8.0f;

const char* const makerWebAddress = "https://olvodsp.com";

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

/** A preset's stored value; missing, non-numeric or non-finite values count as 0. */
float presetValue (const PresetLibrary::Entry& entry, const char* id)
{
    const auto value = (float) static_cast<double> (entry.values.getWithDefault (id, 0.0));
    return std::isfinite (value) ? value : 0.0f;
}

/** The label of a choice value, rounded and clamped to the list. */
const juce::String& choiceLabel (const juce::StringArray& labels, float value)
{
    return labels.getReference (juce::roundToInt (juce::jlimit (0.0f, (float) (labels.size() - 1), value)));
}

/** The browser names a preset by source and name alone: two user presets with one name in two
    categories share this key. */
juce::String browserKeyOf (const PresetLibrary::Entry& entry)
{
    return (entry.factory ? "F:" : "U:") + entry.name;
}

/** For each library key in turn, the browser key of the first entry that has it; keys that no
    entry has are left out. One pass over the library answers them all: the browser asks on every
    paint, and the list comes from the settings file, which a hand edit can make long. */
juce::StringArray browserKeysFor (const PresetLibrary& library, const juce::StringArray& libraryKeys)
{
    if (libraryKeys.isEmpty())
        return {};

    std::map<juce::String, juce::String> found;
    for (const auto& key : libraryKeys)
        found.emplace (key, juce::String());

    for (const auto& entry : library.items)
        if (const auto it = found.find (entry.key()); it != found.end() && it->second.isEmpty())
            it->second = browserKeyOf (entry);

    juce::StringArray keys;
    for (const auto& key : libraryKeys)
        if (const auto& browserKey = found[key]; browserKey.isNotEmpty())
            keys.add (browserKey);

    return keys;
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
    // A host thread may be calling the library's listener, which goes here.
    const MessageThreadHold messageThread;
    closing = true;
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
    topBar.onPresetClick = [this] { showPresetBrowser (browser == nullptr); };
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
            if (safeThis == nullptr)
                return;

            safeThis->refreshTopBar();

            // The browser marks the current preset.
            if (safeThis->browser != nullptr)
                safeThis->browser->repaint();
        });
    };

    link.onUpdateState = [this]
    {
        refreshTopBar();

        if (aboutCard != nullptr)
            aboutCard->refresh();
    };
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
    // Some hosts close the window from inside the calls that tell them of the change.
    const juce::Component::SafePointer<TarvoEditor> alive (this);

    if (auto* bypass = processorRef.parameters.getParameter ("bypass"))
    {
        bypass->beginChangeGesture();
        bypass->setValueNotifyingHost (bypass->getValue() > 0.5f ? 0.0f : 1.0f);
        bypass->endChangeGesture();
    }

    if (alive != nullptr)
        panel.repaint();
}

void TarvoEditor::focusGained (FocusChangeType)
{
    // The window getting the keys back (the system hands them to the window's own component when
    // it is activated again) passes them on to what the overlay shows. A focused child deleted
    // with the window also hands the keys here, after the overlay has gone.
    if (! closing)
        overlay.reclaimFocus();
}

void TarvoEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();

    if (getPeer() != nullptr)
        windowErrors.noteConnection();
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
        if (glass != nullptr)
        {
            closeGlass();
            return true;
        }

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
    // The request belongs to the glass overlay open now. By delivery that one may have been
    // closed and another opened, which the request must leave alone.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<TarvoEditor> (this),
                                      asker = juce::Component::SafePointer<olvo::GlassOverlay> (glass.get()),
                                      f = std::move (f)]
    {
        if (safeThis == nullptr || asker == nullptr || asker.getComponent() != safeThis->glass.get())
            return;

        f (*safeThis);
    });
}

void TarvoEditor::openGlass (std::unique_ptr<juce::Component> panelContent, juce::Point<int> size, float margin)
{
    closeGlass();
    overlay.dismiss(); // before the snapshot, so that the frosted backdrop shows no pop-up

    // Every way out is asked from inside the glass overlay's own handlers: it goes later.
    glass = std::make_unique<olvo::GlassOverlay> (content, std::move (panelContent), size, [this]
    {
        closeLater ([] (TarvoEditor& editor)
        {
            editor.closeGlass();

            if (editor.isShowing())
                editor.grabKeyboardFocus();
        });
    });

    content.addAndMakeVisible (*glass);

    // The panel is drawn smaller than its own size, whatever the window scale, and the overlay
    // is made larger by the same factor so that it covers the window's logical area exactly.
    const auto zoom = juce::jmin (6.0f / 7.0f, (1000.0f - margin) / (float) size.x, (340.0f - margin) / (float) size.y);
    glass->setBounds (0, 0, roundToEven ((float) logicalWidth / zoom), roundToEven ((float) logicalHeight / zoom));
    glass->setTransform (juce::AffineTransform::scale (zoom));
    glass->toFront (isShowing());
}

void TarvoEditor::closeGlass()
{
    // Forgotten first, so that nothing reached while the overlay is being removed sees a panel
    // that is going.
    const auto going = std::move (glass);
    browser = nullptr;
    aboutCard = nullptr;
    pendingCheckResult = nullptr;

    if (going != nullptr)
        content.removeChildComponent (going.get());
}

void TarvoEditor::showPresetBrowser (bool show)
{
    if (! show)
    {
        if (browser != nullptr)
            closeGlass();

        return;
    }

    if (browser != nullptr)
        return;

    // The list shows the preset folder as it is now.
    processorRef.presets.rescan();

    auto presetBrowser = std::make_unique<olvo::PresetBrowser> (makeBrowserCallbacks());
    auto* shown = presetBrowser.get();
    openGlass (std::move (presetBrowser), presetBrowserSize, presetBrowserMargin);
    browser = shown;

    if (browser->isShowing())
        browser->grabKeyboardFocus();
}

olvo::PresetBrowser::Callbacks TarvoEditor::makeBrowserCallbacks()
{
    auto& library = processorRef.presets;
    olvo::PresetBrowser::Callbacks callbacks;

    callbacks.listItems = [&library]
    {
        std::vector<olvo::PresetBrowser::Item> rows;
        rows.reserve ((size_t) library.items.size());

        for (int i = 0; i < library.items.size(); ++i)
        {
            const auto& entry = library.items.getReference (i);
            olvo::PresetBrowser::Item row;
            row.user = ! entry.factory;
            row.index = i;
            row.name = entry.name;
            row.category = entry.category;
            row.notes = entry.notes;

            for (const auto& tag : entry.tags)
                row.tags.add (tag.trim());

            row.summary = presetSummary (entry);
            row.character = characterName (entry);
            rows.push_back (row);
        }

        return rows;
    };

    callbacks.categoryOrder = tarvo::presetCategories();
    callbacks.categoryOrder.removeString ("User");
    callbacks.quickStart = false;
    callbacks.characterColumn = "CHARACTER";

    callbacks.chipLook = [] (const olvo::PresetBrowser::Item& row) -> olvo::PresetBrowser::ChipLook
    {
        if (row.character == "CLEAN")
            return { palette::cleanChipFill(), palette::windowBackground() };
        if (row.character == "GLOSS")
            return { palette::glossChipFill(), palette::glossChipText() };
        if (row.character == "IRON")
            return { palette::ironChipFill(), palette::ironChipText() };

        return { palette::heatChipFill(), palette::heatChipText() };
    };

    // The stored list is read once for the whole library, not once for each preset.
    callbacks.favouriteKeys = [&library]
    {
        const auto stored = library.getFavourites();
        const std::set<juce::String> favourites (stored.begin(), stored.end());
        juce::StringArray keys;

        for (const auto& entry : library.items)
            if (favourites.count (entry.key()) > 0)
                keys.add (browserKeyOf (entry));

        return keys;
    };

    // A browser key stands for every entry of that source and name, so a star reaches them all.
    // The whole library is marked and unmarked in one change of the settings file.
    callbacks.storeFavourites = [&library] (const juce::StringArray& keys)
    {
        const std::set<juce::String> starred (keys.begin(), keys.end());
        juce::StringArray marked, unmarked;

        for (const auto& entry : library.items)
            (starred.count (browserKeyOf (entry)) > 0 ? marked : unmarked).add (entry.key());

        library.setFavourites (marked, unmarked);
    };

    callbacks.renameItem = [&library] (const olvo::PresetBrowser::Item& row, const juce::String& newName)
    {
        return library.renameUserPreset (row.index, newName);
    };
    callbacks.deleteItem = [&library] (const olvo::PresetBrowser::Item& row) { return library.deleteUserPreset (row.index); };
    callbacks.revealItem = [&library] (const olvo::PresetBrowser::Item& row)
    {
        if (juce::isPositiveAndBelow (row.index, library.items.size()))
            olvo::Launcher::revealFile (library.items.getReference (row.index).file);
    };

    callbacks.currentKey = [&library]
    {
        const auto c = library.currentIndex();
        return c < 0 ? juce::String() : browserKeyOf (library.items.getReference (c));
    };

    callbacks.loadItem = [this] (const olvo::PresetBrowser::Item& row)
    {
        auto& presets = processorRef.presets;

        if (! juce::isPositiveAndBelow (row.index, presets.items.size()))
            return;

        presets.loadByIndex (row.index, processorRef.parameters, processorRef.undoManager, processorRef.mixLock);
        presets.pushRecent();
        refreshTopBar();
    };

    callbacks.recentKeys = [&library] { return browserKeysFor (library, library.getRecents()); };

    // Both come from the browser's own handlers: it goes on a later turn.
    callbacks.saveAs = [this]
    {
        closeLater ([] (TarvoEditor& editor)
        {
            editor.closeGlass();
            editor.overlay.showSaveAs();
        });
    };
    callbacks.close = [this]
    {
        closeLater ([] (TarvoEditor& editor)
        {
            if (editor.browser != nullptr)
                editor.closeGlass();
        });
    };

    callbacks.keepOpen = [] { return olvo::settings::settingsFile()->getBoolValue ("presetsKeepOpen", false); };
    callbacks.setKeepOpen = [] (bool on) { olvo::settings::settingsFile()->setValue ("presetsKeepOpen", on); };

    return callbacks;
}

juce::String TarvoEditor::characterName (const PresetLibrary::Entry& entry)
{
    static const juce::StringArray names { "CLEAN", "GLOSS", "IRON", "HEAT" };
    return choiceLabel (names, presetValue (entry, tarvo::ParamIds::character));
}

juce::String TarvoEditor::presetSummary (const PresetLibrary::Entry& entry)
{
    char threshold[32];
    std::snprintf (threshold, sizeof (threshold), "%g", (double) presetValue (entry, tarvo::ParamIds::threshold));

    return juce::StringArray { choiceLabel (tarvo::ratioChoices, presetValue (entry, tarvo::ParamIds::ratio)),
                               choiceLabel (tarvo::attackChoices, presetValue (entry, tarvo::ParamIds::attack)),
                               choiceLabel (tarvo::releaseChoices, presetValue (entry, tarvo::ParamIds::release)),
                               juce::String (threshold) + " dB" }
        .joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
}

void TarvoEditor::showAbout (bool show)
{
    if (! show || aboutCard != nullptr)
        return;

    auto card = std::make_unique<olvo::AboutCard> (makeAboutInfo());
    auto* shown = card.get();
    openGlass (std::move (card), aboutCardSize, aboutCardMargin);
    aboutCard = shown;
}

olvo::AboutInfo TarvoEditor::makeAboutInfo()
{
    olvo::AboutInfo info;
    info.productName = "TARVO Quelm";
    info.subtitle = "VCA BUS COMPRESSOR";
    info.monogram = tarvo::ui::SharedAssets::drawable ("tarvo-monogram-zeytin.svg");
    info.wordmark = buildAboutWordmark();
    info.makerLogo = tarvo::ui::SharedAssets::drawable ("olvo-horizontal-reversed.svg");
    info.version = TARVO_VERSION_STRING;
    info.build = 0;
    info.trademark = "TARVO, Quelm and Olvo DSP are trademarks of Olvo DSP.";
    info.manualUrl = tarvo::ui::Overlay::manualAddress();
    info.webUrl = makerWebAddress;
    info.accent = palette::olive();

    info.updateState = []
    {
        auto& checker = olvo::online::UpdateChecker::instance();

        if (checker.isUpdateAvailable())
            return olvo::AboutUpdate { 2, checker.getInfo().latest };

        switch (checker.getState())
        {
            case olvo::online::UpdateChecker::upToDate:
            case olvo::online::UpdateChecker::updateAvailableState:
                return olvo::AboutUpdate { 1, {} };
            case olvo::online::UpdateChecker::couldNotCheck:
                return olvo::AboutUpdate { 3, {} };
            default:
                return olvo::AboutUpdate {};
        }
    };

    info.openManual = [this]
    {
        if (openManual != nullptr && openManual())
            return;

        // The notice replaces the card, which must not go inside its own key's click.
        closeLater ([] (TarvoEditor& editor)
        {
            editor.closeGlass();
            editor.overlay.showNotice ("User manual", "The user manual could not be opened.", {});
        });
    };

    // The link's next result goes to the card instead of a notice (see wireLibraryAndLink).
    info.checkNow = [this] (std::function<void (const juce::String&)> answer)
    {
        pendingCheckResult = std::move (answer);
        link.checkNow();
    };

    return info;
}

std::shared_ptr<juce::Drawable> TarvoEditor::buildAboutWordmark() const
{
    const auto font = assets.font ("BK", 150.0f).withExtraKerningFactor (0.12f);
    const juce::String word ("QUELM");
    const auto width = (int) std::ceil (olvo::textWidth (font, word) + 734.5946f + 10.0f);
    constexpr int height = 200;

    juce::Image image (juce::Image::ARGB, width, height, true);

    {
        juce::Graphics g (image);

        if (auto artwork = tarvo::ui::SharedAssets::drawable ("tarvo-wordmark-kagit.svg"))
            artwork->drawWithin (g, { 0.0f, 0.0f, 722.59f, 128.0f }, juce::RectanglePlacement::centred, 1.0f);

        juce::GlyphArrangement glyphs;
        olvo::addTextLine (glyphs, font, word, 735.0f, 187.0f);
        g.setColour (palette::accent());
        glyphs.draw (g);
    }

    auto drawable = std::make_shared<juce::DrawableImage>();
    drawable->setImage (image);
    drawable->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height));
    return drawable;
}
