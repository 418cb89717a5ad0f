#pragma once

#include <juce_core/juce_core.h>

/** The maker's rotating log: "tarvo.log" and its predecessors tarvo.1.log and tarvo.2.log in the
    "logs" folder beside the settings file, shared by both plug-in formats. */
namespace olvo
{
/** Size in bytes past which the log rotates before a line is written (1 MiB). */
inline constexpr juce::int64 logRotationBytes = 1024 * 1024;

/** Appends "YYYY-MM-DD HH:MM:SS message\n" (local time; carriage returns and line feeds in the
    message become spaces), rotating first when the line would take the file past 1 MiB.
    Failures are silent. Any thread: callers are serialised by one process-wide mutex, and the
    caller's thread does the file work. */
void writeLogLine (const juce::String& message);

/** The folder that holds the settings file, joined with "logs"; not created. Any thread. */
juce::File logFolder();

/** "tarvo.log" for generation 0, else the generation number inserted before the extension
    ("tarvo.1.log"). Any thread. */
juce::String logFileName (int generation);

/** The text of one log line for a message written at the given time. Any thread. */
juce::String formatLogLine (const juce::String& message, juce::Time time);
} // namespace olvo
