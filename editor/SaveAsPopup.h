#pragma once

#include "editor/GlassPopup.h"

namespace tarvo::ui
{
/** The overlay's "SAVE PRESET AS" dialog: stores the live sound as a new user preset with a name,
    a category (chips), tags, an author and notes, and optionally adds it to the favourites.

    It proposes "My Preset" while "Init" is current, else the current preset's name followed by
    " (copy)", in the current preset's category ("User" when it has none), and the author last
    typed (else the system's log-in name). Closed through the overlay by the close box, "Cancel",
    Escape or a successful save.

    A failed write keeps the dialog open with everything entered: "Could not save" shows beside
    the buttons and the library's reason (such as "Cannot write <file>") in a line under the
    title, for which the card grows upward by reasonSpace px.

    Message thread only. */
class SaveAsPopup : public GlassPopup
{
public:
    /** Builds the dialog, 420 x 300. */
    explicit SaveAsPopup (Overlay& owner);
    ~SaveAsPopup() override;

    /** Validates and saves: an empty name shows "Enter a name" and saves nothing; otherwise the
        author is remembered, the preset written and made current, added to the favourites when
        asked, and the dialog closed. Run by "Save" and by Return in the name field. */
    void save();

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;

    juce::TextEditor nameEditor;
    juce::TextEditor tagsEditor;   ///< comma-separated
    juce::TextEditor authorEditor;
    juce::TextEditor notesEditor;  ///< one line
    int categoryIndex = 0;         ///< index into the preset categories of the selected chip
    bool favourite = false;        ///< add the saved preset to the favourites
    juce::String message;          ///< short line beside the buttons; empty when none
    juce::String reason;           ///< the library's text for the last failed write; empty when none

    /** Extra height of the card while a reason shows, logical px (0 before any failed write). */
    int reasonSpace = 0;
    /** The reason as shown: at most two lines, shortened in the middle when longer. */
    juce::TextLayout reasonLayout;

    /** The dialog's parts in its own coordinates (logical px), below the title shifted down by
        reasonSpace. Chip index: 0 to the number of categories - 1. */
    juce::Rectangle<float> chipArea (int index) const;
    juce::Rectangle<float> favouriteArea() const;
    juce::Rectangle<float> cancelArea() const;
    juce::Rectangle<float> saveArea() const;

private:
    /** A box of the layout, which is drawn for a card without a reason line. */
    juce::Rectangle<float> at (float x, float y, float w, float h) const;
    void placeFields();
    void showReason (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveAsPopup)
};
} // namespace tarvo::ui
