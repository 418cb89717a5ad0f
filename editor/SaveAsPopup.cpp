#include "editor/SaveAsPopup.h"

#include "core/Processor.h"
#include "editor/Overlay.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

namespace tarvo::ui
{
SaveAsPopup::SaveAsPopup (Overlay& ownerToUse) : GlassPopup (ownerToUse)
{
    setSize (420, 300);

    const auto& current = owner.processor.presets.current;
    nameEditor.setText (current.name == "Init" ? juce::String ("My Preset") : current.name + " (copy)", false);
    nameEditor.setBounds (18, 50, 384, 28);
    addAndMakeVisible (nameEditor);

    const auto& categories = tarvo::presetCategories();
    categoryIndex = categories.indexOf (current.category);

    if (categoryIndex < 0)
        categoryIndex = categories.size() - 1;

    // Both end in dismiss(), which deletes this dialog and the field whose callback is running:
    // nothing of either is touched after it.
    nameEditor.onReturnKey = [this] { save(); };
    nameEditor.onEscapeKey = [this] { owner.dismiss(); };

    cancelButton.setBounds (252, 262, 72, 28);
    cancelButton.onClick = [this] { owner.dismiss(); };
    addAndMakeVisible (cancelButton);

    saveButton.setBounds (330, 262, 72, 28);
    saveButton.onClick = [this] { save(); };
    addAndMakeVisible (saveButton);
}

SaveAsPopup::~SaveAsPopup() = default;

void SaveAsPopup::save()
{
    const auto name = nameEditor.getText().trim();

    if (name.isEmpty())
    {
        message = "Enter a name";
        repaint();
        return;
    }

    auto& processor = owner.processor;
    PresetLibrary::Entry entry;
    entry.name = name;
    entry.category = tarvo::presetCategories()[categoryIndex];
    entry.values = PresetLibrary::captureValues (processor.parameters);
    entry.factory = false;

    juce::String error;

    if (! processor.presets.saveUserPreset (entry, error))
    {
        message = "Could not save";
        repaint();
        return;
    }

    owner.dismiss();
}

void SaveAsPopup::visibilityChanged()
{
    // Typing replaces the proposed name.
    if (isShowing())
    {
        nameEditor.grabKeyboardFocus();
        nameEditor.selectAll();
    }
}

void SaveAsPopup::paint (juce::Graphics& g)
{
    GlassPopup::paint (g);

    g.setColour (palette::glassTextSecondary());
    olvo::drawText (g, "SAVE PRESET AS", { 18.0f, 8.0f, 300.0f, 22.0f }, juce::Justification::centredLeft,
                    assets.font ("B", 11.0f).withExtraKerningFactor (0.18f));
    olvo::drawText (g, "NAME", { 18.0f, 32.0f, 200.0f, 16.0f }, juce::Justification::centredLeft,
                    assets.font ("B", 10.5f).withExtraKerningFactor (0.16f));
    olvo::drawText (g, "CATEGORY: " + tarvo::presetCategories()[categoryIndex], { 18.0f, 86.0f, 384.0f, 16.0f },
                    juce::Justification::centredLeft, assets.font ("B", 10.5f).withExtraKerningFactor (0.16f));

    if (message.isNotEmpty())
    {
        g.setColour (palette::warning());
        olvo::drawText (g, message, { 160.0f, 266.0f, 90.0f, 22.0f }, juce::Justification::centredLeft,
                        assets.font ("BR", 11.0f));
    }
}
} // namespace tarvo::ui
