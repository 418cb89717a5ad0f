/*
 * Appends timestamped lines to a size-capped log kept in the logs folder beside the settings file.
 * writeLogLine formats the line before taking the lock, then, under one process-wide mutex,
 * creates the folder, rotates the three generations when the new line would push the current file
 * past logRotationBytes, and appends through a buffered stream. logFileName derives each
 * generation's name from currentLogName.
 */
#include "services/LogFile.h"

#include "core/SettingsStore.h"

#include <mutex>

namespace olvo
{
namespace
{
const char* const currentLogName = "tarvo.log";
constexpr size_t logBufferBytes = 16384;

std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

/** Shifts tarvo.log to tarvo.1.log and tarvo.1.log to tarvo.2.log, dropping the oldest. */
void rotate (const juce::File& folder)
{
    // Deleting generation 2 first frees its name, so the loop below can move 1 to 2 and then 0 to
    // 1 without either move landing on an existing file.
    folder.getChildFile (logFileName (2)).deleteFile();

    for (int generation = 1; generation >= 0; --generation)
    {
        const auto source = folder.getChildFile (logFileName (generation));

        if (source.existsAsFile())
            source.moveFileTo (folder.getChildFile (logFileName (generation + 1)));
    }
}
} // namespace

juce::String formatLogLine (const juce::String& message, juce::Time time)
{
    return time.formatted ("%Y-%m-%d %H:%M:%S ")
         + message.replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ')
         + "\n";
}

void writeLogLine (const juce::String& message)
{
    const auto line = formatLogLine (message, juce::Time::getCurrentTime());
    const std::lock_guard<std::mutex> lock (logMutex());

    const auto folder = logFolder();

    if (folder.createDirectory().failed())
        return;

    const auto file = folder.getChildFile (currentLogName);
    const auto lineBytes = (juce::int64) line.getNumBytesAsUTF8();

    // A file of 1048570 bytes and a 20-byte line give 1048590 > 1048576, so the logs rotate and
    // the line starts an empty tarvo.log.
    if (lineBytes + file.getSize() > logRotationBytes)
        rotate (folder);

    juce::FileOutputStream stream (file, logBufferBytes);

    if (! stream.openedOk())
        return;

    // Lines end in a bare line feed on every system: no carriage-return byte is ever written.
    for (auto* byte = line.toRawUTF8(); *byte != 0; ++byte)
        if (*byte != '\r' && ! stream.writeByte (*byte))
            break;
}

juce::File logFolder()
{
    return settings::settingsFilePath().getParentDirectory().getChildFile ("logs");
}

juce::String logFileName (int generation)
{
    const juce::String name (currentLogName);

    if (generation == 0)
        return name;

    // For generation 1: "tarvo" + ".1." + "log" gives "tarvo.1.log".
    return name.upToLastOccurrenceOf (".", false, false) + "." + juce::String (generation) + "."
         + name.fromLastOccurrenceOf (".", false, false);
}
} // namespace olvo
