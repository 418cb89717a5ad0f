#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace tarvo::test
{
/** The user preset folder of the plug-in below a home folder (Documents as the tests' private
    homes and shell folders lay it out). */
inline juce::File presetFolderBelow (const juce::File& home)
{
    return home.getChildFile ("Documents").getChildFile ("Olvo DSP/TARVO Quelm/Presets");
}

/** A home whose user preset folder holds one readable preset, "Mix Bus/Real", beside
    "Mix Bus/Pipe.tqpreset", a named pipe, and "Mix Bus/Link.tqpreset", a symbolic link to the
    named pipe "pipe" of the home, outside the preset folder. Opening either for reading the
    usual way waits for a writer that never comes.

    Outside Windows it is made in privateHome, which is returned. Wine shows a Unix pipe to a
    Windows program as a file but cannot make one: there the home is the one the Windows test
    run (tools/run-windows-tests.sh) made alike for the test executable of area, and
    privateHome is left alone. Invalid when no pipe could be made. */
inline juce::File homeWithPipes (const juce::File& privateHome, const juce::String& area)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (privateHome);
    const juce::File prepared (juce::SystemStats::getEnvironmentVariable ("TARVO_TEST_PIPE_HOMES", {}));
    const auto home = prepared.getChildFile (area);
    return presetFolderBelow (home).isDirectory() ? home : juce::File();
   #else
    juce::ignoreUnused (area);
    const auto category = presetFolderBelow (privateHome).getChildFile ("Mix Bus");
    const auto pipe = privateHome.getChildFile ("pipe");
    category.createDirectory();
    category.getChildFile ("Real.tqpreset").replaceWithText ("<TARVOPreset name=\"Real\" category=\"Mix Bus\"/>");
    const bool made = ::mkfifo (category.getChildFile ("Pipe.tqpreset").getFullPathName().toRawUTF8(), 0644) == 0
                      && ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644) == 0
                      && ::symlink (pipe.getFullPathName().toRawUTF8(),
                                    category.getChildFile ("Link.tqpreset").getFullPathName().toRawUTF8()) == 0;
    return made ? privateHome : juce::File();
   #endif
}

/** True when file is a named pipe, or on Windows leads to one. Wine shows a Unix pipe to a
    Windows program as a file without attributes, which only opening it tells apart (the
    opening does not wait there). */
inline bool isNamedPipe (const juce::File& file)
{
   #if JUCE_WINDOWS
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool pipe = GetFileType (handle) == FILE_TYPE_PIPE;
    CloseHandle (handle);
    return pipe;
   #else
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
   #endif
}

/** True when the pipes and the link of a homeWithPipes are as it made them. */
inline bool pipesAreIntact (const juce::File& home)
{
    const auto category = presetFolderBelow (home).getChildFile ("Mix Bus");
    const auto link = category.getChildFile ("Link.tqpreset");
    const auto pipe = home.getChildFile ("pipe");
   #if JUCE_WINDOWS
    const bool linkLeadsToPipe = isNamedPipe (link);
   #else
    const bool linkLeadsToPipe = link.isSymbolicLink() && link.getLinkedTarget() == pipe;
   #endif
    return isNamedPipe (category.getChildFile ("Pipe.tqpreset")) && isNamedPipe (pipe) && linkLeadsToPipe;
}
} // namespace tarvo::test
