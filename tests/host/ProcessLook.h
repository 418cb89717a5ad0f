#pragma once

// A look at the test process from outside, as a host's crash report would see it: its threads
// and the modules it has loaded. Include it after every JUCE header (windows.h on Windows).

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include "WindowsHeaders.h"
 #include <tlhelp32.h>
#else
 #include <filesystem>
 #include <fstream>
#endif

#include <map>
#include <string>

namespace tarvo::test
{
/** The process's threads: id to name. Threads have no names on Windows builds (JUCE names them
    only in MSVC debug builds), so the names there are empty. */
inline std::map<std::string, std::string> threads()
{
    std::map<std::string, std::string> result;
   #if JUCE_WINDOWS
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return result;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof (entry);
    for (auto more = Thread32First (snapshot, &entry); more; more = Thread32Next (snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            result[std::to_string (entry.th32ThreadID)] = {};
    CloseHandle (snapshot);
   #else
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string name;
        std::getline (comm, name);
        result[task.path().filename().string()] = name;
    }
   #endif
    return result;
}

/** True while a module from below this path (a file or a bundle folder) is loaded. */
inline bool isLoaded (const juce::File& path)
{
   #if JUCE_WINDOWS
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    MODULEENTRY32W entry {};
    entry.dwSize = sizeof (entry);
    for (auto more = Module32FirstW (snapshot, &entry); more && ! found; more = Module32NextW (snapshot, &entry))
        found = juce::String (entry.szExePath).startsWithIgnoreCase (path.getFullPathName());
    CloseHandle (snapshot);
    return found;
   #else
    return juce::File ("/proc/self/maps").loadFileAsString().contains (path.getFullPathName());
   #endif
}
} // namespace tarvo::test
