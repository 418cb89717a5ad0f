/*
 * Turns typed text into a parameter's normalised value and builds the text field it is typed into.
 * parse first turns U+2212 into '-' and ',' into '.', then chooses by the kind of parameter:
 * continuous ones read the number, choices match a label by number or by prefix, and other stepped
 * ones use the parameter's own text conversion. makeField styles the field like the knob's value
 * pill and places it over that pill.
 */
#include "editor/ValueEntry.h"

#include "kit/Glass.h"
#include "kit/Palette.h"

namespace tarvo::ui::valueEntry
{
namespace
{
    const juce::String digits ("0123456789");

    bool hasDigit (const juce::String& text)
    {
        // True when the text holds any ASCII digit.
        return text.containsAnyOf (digits);
    }

    /** The number written with the text's digits and points alone: "4:1" is 41, "0.3 ms" 0.3. */
    float labelNumber (const juce::String& text)
    {
        return (float) text.retainCharacters (digits + ".").getDoubleValue();
    }

    std::optional<float> parseChoice (const juce::AudioParameterChoice& choice, juce::String key)
    {
        // The panel writes a character as its step letter, a middle dot and its label.
        const auto dot = juce::String::charToString (juce::juce_wchar (0x00B7));

        // "G · GLOSS" becomes "GLOSS"; a key without the dot is used as it stands.
        if (key.contains (dot))
            key = key.fromLastOccurrenceOf (dot, false, false).trim();

        const auto& range = choice.getNormalisableRange();

        for (int i = 0; i < choice.choices.size(); ++i)
        {
            const auto& label = choice.choices[i];
            // Both sides need a digit, so a label like "BRICK" is never matched by number; key
            // "41" and label "4:1" both read 41 and match.
            const auto byNumber = hasDigit (key) && hasDigit (label) && labelNumber (key) == labelNumber (label);

            // The first label in order wins, and its index is snapped and normalised; an empty key
            // has no digit and fails both tests.
            if (byNumber || (key.isNotEmpty() && label.startsWithIgnoreCase (key)))
                return range.convertTo0to1 (range.snapToLegalValue ((float) i));
        }

        return std::nullopt;
    }

    std::optional<float> parseContinuous (const juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        // Units and spaces are dropped: "-12 dB" becomes "-12", and a text with no digit gives
        // nothing.
        const auto number = text.retainCharacters ("-" + digits + ".");

        if (! hasDigit (number))
            return std::nullopt;

        const auto& range = parameter.getNormalisableRange();
        // Clamping before snapping makes an out-of-range number end at the nearest end of the
        // range instead of failing.
        const auto value = juce::jlimit (range.start, range.end, (float) number.getDoubleValue());
        return range.convertTo0to1 (range.snapToLegalValue (value));
    }
} // namespace

juce::String typedForm (const juce::String& text)
{
    return text.replace (juce::String::charToString (juce::juce_wchar (0x2212)), "-").trim();
}

std::optional<float> parse (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    // Both decimal marks are read as a point: "1,5" is one and a half, never fifteen.
    const auto typed = typedForm (text).replaceCharacter (',', '.');

    if (! parameter.isDiscrete())
        return parseContinuous (parameter, typed);

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return parseChoice (*choice, typed);

    // getValueForText is clamped so an odd result still stays within 0..1.
    return juce::jlimit (0.0f, 1.0f, parameter.getValueForText (typed));
}

std::unique_ptr<juce::TextEditor> makeField (const SharedAssets& assets, const SharedAssets::KnobSpec& knob,
                                             const juce::String& text)
{
    auto field = std::make_unique<juce::TextEditor>();

    // The glass field of the pop-ups...
    field->setColour (juce::TextEditor::backgroundColourId, palette::glassDark());
    field->setColour (juce::TextEditor::outlineColourId, palette::hairline().withAlpha (olvo::alphaByte (0.14f)));
    field->setColour (juce::TextEditor::focusedOutlineColourId, palette::accent().withAlpha (olvo::alphaByte (0.7f)));
    field->setColour (juce::TextEditor::highlightColourId, palette::accent().withAlpha (olvo::alphaByte (0.35f)));
    field->setColour (juce::TextEditor::highlightedTextColourId, palette::glassText());
    field->setColour (juce::CaretComponent::caretColourId, palette::accent());

    // ...written like the value pill it covers.
    field->setJustification (juce::Justification::centred);
    field->setIndents (4, 3);
    const auto font = assets.font ("BC", 14.0f);
    field->setFont (font);
    // setFont covers text typed later, and applyFontToAllText covers text already in the field.
    field->applyFontToAllText (font);
    field->setColour (juce::TextEditor::textColourId, juce::Colour (0xFFF0A83E));
    field->applyColourToAllText (juce::Colour (0xFFF0A83E));

    // The field shows a plain '-' instead of U+2212, so what the user edits matches what parse
    // reads.
    field->setText (text.replace (juce::String::charToString (juce::juce_wchar (0x2212)), "-"), true);
    // 90 x 24 centred on labelCentre.x and 40 px below labelCentre.y: labelCentre (200, 150) gives
    // bounds (155, 178, 90, 24).
    field->setBounds ((int) knob.labelCentre.x - 45, (int) (knob.labelCentre.y + 40.0f) - 12, 90, 24);
    return field;
}
} // namespace tarvo::ui::valueEntry
