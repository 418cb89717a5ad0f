#pragma once

#include "editor/GlassPopup.h"

namespace tarvo::ui
{
/** The overlay's "SAVE PRESET AS" dialog: stores the live sound as a new user preset under a name
    typed by the user, in the current preset's category ("User" when it has none). Closed through
    the overlay by "Cancel", by a successful save, or by Escape in the name field.
    Message thread only. */
class SaveAsPopup : public GlassPopup
{
public:
    /** Builds the dialog (420 x 300) and proposes a name: "My Preset" for "Init", else the
        current preset's name followed by " (copy)". */
    explicit SaveAsPopup (Overlay& owner);
    ~SaveAsPopup() override;

    /** Saves under the trimmed name and closes the dialog; an empty name or a failed write leaves
        it open with a message ("Enter a name", "Could not save"). Return in the name field runs it
        too. */
    void save();

    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;

    juce::TextEditor nameEditor;
    int categoryIndex = 0; ///< index into the preset categories
    juce::String message;  ///< error line beside the keys; empty when none

private:
    juce::TextButton cancelButton { "Cancel" }, saveButton { "Save" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveAsPopup)
};
} // namespace tarvo::ui
