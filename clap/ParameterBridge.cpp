/*
 * Maps the processor's ranged parameters to CLAP entries once, then answers the host's params
 * queries and text conversions from them. Host value events arrive through applyEvent under a
 * ScopedHostWrite mark, so isApplyingHostValue lets change handlers skip echoing them back. Editor
 * gestures and values go out through a fixed queue that writers fill under a spin lock and
 * sendQueuedEvents drains. Stepped values are rounded going out and truncated coming in.
 */
#include "clap/ParameterBridge.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tarvo::clap
{
ParameterBridge::ParameterBridge (juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    // Every processor index starts unmapped (-1); only ranged parameters that pass the id check
    // below get an entry.
    entryByProcessorIndex.assign ((size_t) parameters.size(), -1);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        if (ranged == nullptr)
            continue;

        Entry entry;
        entry.parameter = ranged;
        entry.id = idFor (ranged->getParameterID());
        entry.stepped = ranged->isDiscrete() || ranged->isBoolean();
        entry.flags = ranged->isAutomatable() ? (clap_param_info_flags) CLAP_PARAM_IS_AUTOMATABLE : 0u;
        if (entry.stepped)
            entry.flags |= CLAP_PARAM_IS_STEPPED;
        // The bypass parameter is flagged stepped for the host even when the parameter itself is
        // not discrete.
        if (ranged == processor.getBypassParameter())
            entry.flags |= CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED;

        // Two ids hashing alike would make one parameter unreachable; refuse the second.
        if (find (entry.id) != nullptr || entry.id == CLAP_INVALID_ID)
        {
            // Only entries accepted so far are searched, so the first parameter with an id keeps
            // it; jassertfalse halts debug builds only.
            jassertfalse;
            continue;
        }

        entryByProcessorIndex[(size_t) i] = (int) entries.size();
        entries.push_back (entry);
    }
}

clap_id ParameterBridge::idFor (const juce::String& parameterId)
{
    // Masking the sign bit keeps the id in 0..0x7fffffff: a hash of -5 (0xFFFFFFFB) becomes
    // 0x7FFFFFFB.
    return (clap_id) (parameterId.hashCode() & 0x7fffffff);
}

uint32_t ParameterBridge::count() const noexcept
{
    return (uint32_t) entries.size();
}

bool ParameterBridge::getInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= entries.size())
        return false;

    const auto& entry = entries[index];
    const auto& range = entry.parameter->getNormalisableRange();

    std::memset (&info, 0, sizeof (info));
    info.id = entry.id;
    info.flags = entry.flags;
    info.cookie = nullptr;
    entry.parameter->getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.min_value = range.start;
    info.max_value = range.end;
    // The default goes through toPlain, so a stepped default is rounded like every other value
    // reported.
    info.default_value = toPlain (entry, entry.parameter->getDefaultValue());
    return true;
}

bool ParameterBridge::getValue (clap_id id, double& plainValue) const
{
    if (const auto* entry = find (id))
    {
        plainValue = toPlain (*entry, entry->parameter->getValue());
        return true;
    }
    return false;
}

bool ParameterBridge::valueToText (clap_id id, double plainValue, char* text, uint32_t capacity) const
{
    const auto* entry = find (id);
    // Non-finite values are refused before conversion; finite ones are clamped and, when stepped,
    // truncated by toNormalised, so 2.7 is shown as the text of 2.
    if (entry == nullptr || text == nullptr || capacity == 0 || ! std::isfinite (plainValue))
        return false;

    const auto display = entry->parameter->getText (toNormalised (*entry, plainValue), (int) capacity - 1);
    display.copyToUTF8 (text, capacity);
    return true;
}

bool ParameterBridge::textToValue (clap_id id, const char* text, double& plainValue) const
{
    const auto* entry = find (id);
    if (entry == nullptr || text == nullptr)
        return false;

    // The framework's text reading runs past the end of malformed UTF-8: such a text means
    // nothing.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) std::min (std::strlen (text), (size_t) std::numeric_limits<int>::max())))
        return false;

    // The parameters read whatever they are given (an unreadable text as 0, "nan" as NaN); the
    // host must hear that the text means nothing instead.
    const auto typed = juce::String::fromUTF8 (text);
    if (! canRead (*entry->parameter, typed))
        return false;

    const auto normalised = entry->parameter->getValueForText (typed);
    if (! std::isfinite (normalised))
        return false;

    // toPlain clamps the normalised value to 0..1 first, so the result stays within the range.
    plainValue = toPlain (*entry, normalised);
    return std::isfinite (plainValue);
}

bool ParameterBridge::canRead (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    // A choice looks its labels up as they stand.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices.contains (text);

    // A switch takes the framework's on and off words, or a whole number.
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        // Only the switch path trims and lower-cases; a choice label must match exactly, spaces
        // and case included.
        const auto word = text.trim().toLowerCase();
        const juce::String words[] = { TRANS ("on"), TRANS ("yes"), TRANS ("true"),
                                       TRANS ("off"), TRANS ("no"), TRANS ("false") };
        for (const auto& known : words)
            if (word == known)
                return true;
        // A switch reads only the integer part, but text after it is still ignored, so "1.5"
        // passes.
        return startsWithNumber (text, false);
    }

    // Every other parameter reads the number the text begins with, and ignores what follows.
    return startsWithNumber (text, true);
}

// Example: "-3.5 dB" gives a sign, the digit 3, then with fractions the digit 5, and -3.5 is
// finite, so true; ".5" passes on its fraction alone; "dB" has no digits, so false.
bool ParameterBridge::startsWithNumber (const juce::String& text, bool withFraction)
{
    // Typed negative values may carry the minus sign U+2212.
    const auto number = text.trim().replace (juce::String::charToString (juce::juce_wchar (0x2212)), "-");
    auto p = number.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;

    bool digits = false;
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        digits = true;
    if (withFraction && *p == '.')
        for (++p; juce::CharacterFunctions::isDigit (*p); ++p)
            digits = true;

    return digits && std::isfinite (number.getDoubleValue());
}

bool ParameterBridge::isParameterValue (const clap_event_header_t& event) noexcept
{
    // The size check lets applyEvent's cast read only within the event.
    return event.space_id == CLAP_CORE_EVENT_SPACE_ID && event.type == CLAP_EVENT_PARAM_VALUE
           && event.size >= sizeof (clap_event_param_value_t);
}

void ParameterBridge::applyEvent (const clap_event_header_t& event) noexcept
{
    if (! isParameterValue (event))
        return;

    const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);
    const auto* entry = find (change.param_id);
    if (entry == nullptr || ! std::isfinite (change.value))
        return;

    const auto normalised = toNormalised (*entry, change.value);
    // An unchanged value is skipped, so repeated host events send no notifications.
    if (entry->parameter->getValue() == normalised)
        return;

    // The parameter's listeners (the parameter tree's raw value among them) must hear of it;
    // the host must not hear its own value back.
    const ScopedHostWrite hostWrite (*this, Writer::processing);
    entry->parameter->setValue (normalised);
    // setValue itself tells no listeners, so they are notified here while the mark is still set.
    entry->parameter->sendValueChangedMessageToListeners (normalised);
}

// exchange records this thread and keeps the earlier holder, so the destructor restores nested or
// overlapping marks in order.
ParameterBridge::ScopedHostWrite::ScopedHostWrite (ParameterBridge& bridge, Writer writer) noexcept
    : mark (bridge.hostWriters[(size_t) writer]),
      previous (mark.exchange (juce::Thread::getCurrentThreadId()))
{
}

ParameterBridge::ScopedHostWrite::~ScopedHostWrite()
{
    mark.store (previous);
}

bool ParameterBridge::isApplyingHostValue() const noexcept
{
    const auto self = juce::Thread::getCurrentThreadId();
    for (const auto& writer : hostWriters)
        if (writer.load() == self)
            return true;
    return false;
}

bool ParameterBridge::queueGestureBegin (int processorIndex)
{
    const auto* entry = entryForProcessorIndex (processorIndex);
    return entry != nullptr && push ({ CLAP_EVENT_PARAM_GESTURE_BEGIN, entry->id, 0.0 });
}

bool ParameterBridge::queueValue (int processorIndex, float normalisedValue)
{
    const auto* entry = entryForProcessorIndex (processorIndex);
    return entry != nullptr && push ({ CLAP_EVENT_PARAM_VALUE, entry->id, toPlain (*entry, normalisedValue) });
}

bool ParameterBridge::queueGestureEnd (int processorIndex)
{
    const auto* entry = entryForProcessorIndex (processorIndex);
    return entry != nullptr && push ({ CLAP_EVENT_PARAM_GESTURE_END, entry->id, 0.0 });
}

bool ParameterBridge::push (const Outgoing& event)
{
    // AbstractFifo is single-producer, single-consumer, so the spin lock serialises writers while
    // the reader takes no lock.
    const juce::SpinLock::ScopedLockType lock (writerLock);
    const auto scope = fifo.write (1);
    // A full fifo, which holds at most queueSize - 1 events, yields no slot and the event is
    // dropped.
    if (scope.blockSize1 + scope.blockSize2 != 1)
        return false;

    // The slot is filled before the write scope ends, since the scope's destructor is what
    // publishes it to the reader.
    queue[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)] = event;
    return true;
}

void ParameterBridge::sendQueuedEvents (const clap_output_events_t* out) noexcept
{
    if (out == nullptr || out->try_push == nullptr)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    auto send = [out] (const Outgoing& event)
    {
        if (event.type == CLAP_EVENT_PARAM_VALUE)
        {
            clap_event_param_value_t value {};
            value.header = { sizeof (value), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            value.param_id = event.id;
            value.cookie = nullptr;
            // -1 in note id, port, channel and key addresses the parameter as a whole rather than
            // one note or channel.
            value.note_id = -1;
            value.port_index = -1;
            value.channel = -1;
            value.key = -1;
            value.value = event.plainValue;
            return out->try_push (out, &value.header);
        }

        clap_event_param_gesture_t gesture {};
        gesture.header = { sizeof (gesture), 0, CLAP_CORE_EVENT_SPACE_ID, event.type, 0 };
        gesture.param_id = event.id;
        return out->try_push (out, &gesture.header);
    };

    // Events the host refuses stay queued for its next call.
    int sent = 0;
    // The index runs through both blocks: with size1 = 3, i = 4 reads start2 + 1.
    for (int i = 0; i < size1 + size2; ++i, ++sent)
        if (! send (queue[(size_t) (i < size1 ? start1 + i : start2 + i - size1)]))
            break;

    // Committing only the accepted count leaves the refused event and everything after it at the
    // front, order kept.
    fifo.finishedRead (sent);
}

const ParameterBridge::Entry* ParameterBridge::find (clap_id id) const noexcept
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const ParameterBridge::Entry* ParameterBridge::entryForProcessorIndex (int processorIndex) const noexcept
{
    if (processorIndex < 0 || processorIndex >= (int) entryByProcessorIndex.size())
        return nullptr;
    const auto index = entryByProcessorIndex[(size_t) processorIndex];
    // Negative or unknown indices, and parameters without an entry, give null, which the queue
    // functions report as false.
    return index < 0 ? nullptr : &entries[(size_t) index];
}

double ParameterBridge::toPlain (const Entry& entry, float normalised) const noexcept
{
    const auto plain = (double) entry.parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
    // Example: a stepped plain 2.6 becomes 3.
    return entry.stepped ? std::round (plain) : plain;
}

float ParameterBridge::toNormalised (const Entry& entry, double plain) const noexcept
{
    const auto& range = entry.parameter->getNormalisableRange();
    plain = juce::jlimit ((double) range.start, (double) range.end, plain);

    // CLAP hosts turn stepped values into integers by truncation; do the same.
    if (entry.stepped)
        plain = std::trunc (plain);

    // Example: in a stepped range -3..3, 2.9 becomes 2 and -1.5 becomes -1, towards zero, unlike
    // toPlain's rounding.
    return entry.parameter->convertTo0to1 ((float) plain);
}
} // namespace tarvo::clap
