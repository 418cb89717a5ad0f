#pragma once

#include "editor/SharedAssets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** The typed value of a knob: the small field the overlay shows over the knob's value pill, and
    the reading of what was typed into it. Message thread. */
namespace tarvo::ui::valueEntry
{
/** The normalised value (0..1) a typed text asks the parameter for, or nothing when the text asks
    for nothing the parameter has.

    The text may use U+2212 or '-' as its minus sign and ',' or '.' as its decimal mark, and may
    carry a unit ("-12 dB", "3ms", "50 %").
    - Continuous parameters read the number in the text, clamped to the range and snapped; a text
      without a digit gives nothing.
    - Choices take the first label, in order, whose number equals the text's number ("4:1" and
      "41" both read 41; "2 : 1" reads 21), or, failing that, that starts with the text, ignoring
      case ("br" BRICK, "g" GLOSS). A label without digits is never matched by number, and the
      panel's own form "G · GLOSS" is read by the part after the dot. No label: nothing.
    - Other stepped parameters (switches) use the parameter's own text conversion. */
std::optional<float> parse (const juce::RangedAudioParameter& parameter, const juce::String& text);

/** A typed text as it is compared and read: U+2212 turned into '-', white space trimmed. */
juce::String typedForm (const juce::String& text);

/** The field for a knob: glass look, the value font, centred amber text, holding text (with
    '-' for U+2212), placed on the knob's value pill in overlay coordinates (90 x 24). */
std::unique_ptr<juce::TextEditor> makeField (const SharedAssets& assets, const SharedAssets::KnobSpec& knob,
                                             const juce::String& text);
} // namespace tarvo::ui::valueEntry
