#include "platform/Launcher.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <objbase.h>
 #include <shellapi.h>
 #include <shlobj.h>
#else
 #if JUCE_MAC
  #include <crt_externs.h>
 #endif
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;
#endif

namespace olvo
{
namespace
{
#if ! JUCE_WINDOWS
 #if JUCE_MAC
const char* const openerProgram = "open";
 #else
const char* const openerProgram = "xdg-open";
 #endif

// How long a launch waits for the opener to fail: openers that cannot open a target (no
// application for it, no desktop to ask) give up at once, and one that is still running by
// then is taken to have opened it.
constexpr int earlyFailureWaitMs = 300;
constexpr int earlyFailurePollMs = 5;

char** environment()
{
   #if JUCE_MAC
    return *_NSGetEnviron();
   #else
    return environ;
   #endif
}

/** The opener's full path from PATH, or empty when no folder of PATH holds it as a program. */
juce::String findOpener()
{
    const auto* path = std::getenv ("PATH");

    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "", ":", ""))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (openerProgram);
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName();
    }

    return {};
}

/** Openers that have been started. Each is waited for once it has ended (an unreaped child stays
    behind as a zombie process for the host's lifetime). Released by the framework's shutdown
    clean-up with the last plug-in instance. */
class StartedOpeners : public juce::DeletedAtShutdown
{
public:
    ~StartedOpeners() override
    {
        reapEnded();
        clearSingletonInstance();
    }

    /** True when the opener started and did not fail within earlyFailureWaitMs. */
    bool start (const juce::String& target)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        reapEnded();

        const auto opener = findOpener();
        if (opener.isEmpty())
            return false;

        const auto pid = spawn (opener, target);
        if (pid <= 0)
            return false;

        for (int waited = 0; waited < earlyFailureWaitMs; waited += earlyFailurePollMs)
        {
            int status = 0;
            const auto ended = ::waitpid (pid, &status, WNOHANG);

            if (ended == pid)
                return WIFEXITED (status) && WEXITSTATUS (status) == 0;

            // A host that ignores SIGCHLD has its children reaped for it: how this one ended
            // cannot be known.
            if (ended < 0)
                return true;

            juce::Thread::sleep (earlyFailurePollMs);
        }

        running.push_back (pid);
        return true;
    }

    JUCE_DECLARE_SINGLETON (StartedOpeners, false)

private:
    /** Starts the opener with the target as its one argument, output to /dev/null (nobody reads
        it, and a full pipe would stall the opener). posix_spawn runs nothing of this process in
        the child between its start and the opener's, where a fork of a process with many
        threads can stall on a lock another thread held. */
    static pid_t spawn (const juce::String& opener, const juce::String& target)
    {
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init (&actions) != 0)
            return -1;

        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        std::string program (opener.toRawUTF8()), argument (target.toRawUTF8());
        char* arguments[] = { program.data(), argument.data(), nullptr };

        pid_t pid = -1;
        if (posix_spawn (&pid, program.c_str(), &actions, nullptr, arguments, environment()) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
        return pid;
    }

    void reapEnded()
    {
        running.erase (std::remove_if (running.begin(), running.end(),
                                       [] (pid_t pid) { return ::waitpid (pid, nullptr, WNOHANG) != 0; }),
                       running.end());
    }

    std::mutex mutex;
    std::vector<pid_t> running;
};

JUCE_IMPLEMENT_SINGLETON (StartedOpeners)
#else
// The browser's command in the registry quotes the address as "%1": a quotation mark, a blank or
// a control character inside would end that argument early, so they travel percent-encoded.
juce::String escapedForCommandTemplate (const juce::String& address)
{
    juce::String escaped;
    for (auto p = address.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c <= ' ' || c == '"' || c == 0x7f)
            escaped << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        else
            escaped << juce::String::charToString (c);
    }
    return escaped;
}
#endif
} // namespace

bool Launcher::isWebAddress (const juce::String& address)
{
    const auto trimmed = address.trim();

    for (const auto* scheme : { "https://", "http://" })
        if (trimmed.startsWithIgnoreCase (scheme) && trimmed.length() > (int) std::strlen (scheme))
            return true;

    return false;
}

bool Launcher::isProgram (const juce::File& file)
{
   #if JUCE_WINDOWS
    static const juce::StringArray runnable { ".exe", ".com", ".bat", ".cmd", ".msi", ".msc", ".lnk", ".scr",
                                              ".pif", ".cpl", ".vbs", ".vbe", ".js", ".jse", ".wsf", ".wsh",
                                              ".ps1", ".hta", ".reg", ".url", ".jar" };
    return runnable.contains (file.getFileExtension(), true);
   #else
    if (file.hasFileExtension ("desktop"))
        return true;

    struct stat info {};

    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
   #endif
}

bool Launcher::openAddress (const juce::String& address)
{
    if (! isWebAddress (address))
        return false;

   #if JUCE_WINDOWS
    return startOpener (escapedForCommandTemplate (address.trim()));
   #else
    return startOpener (address.trim());
   #endif
}

bool Launcher::openFolder (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return false;

    return startOpener (folder.getFullPathName());
}

bool Launcher::openFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile() || isProgram (file))
        return false;

    return startOpener (file.getFullPathName());
}

bool Launcher::revealFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    if (file == juce::File() || ! file.exists())
        return false;

    return selectInFileBrowser (file);
   #else
    return openFolder (file.getParentDirectory());
   #endif
}

#if JUCE_WINDOWS
bool Launcher::selectInFileBrowser (const juce::File& file)
{
    // The shell's folder objects are COM objects; the host's thread may already have chosen its
    // apartment, which is kept.
    const auto com = CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    // The file travels as an item of the shell's namespace: Explorer opens its folder with the
    // file selected, and no command line is ever built from the name.
    bool shown = false;
    if (auto* item = ILCreateFromPathW (file.getFullPathName().toWideCharPointer()))
    {
        shown = SUCCEEDED (SHOpenFolderAndSelectItems (item, 0, nullptr, 0));
        ILFree (item);
    }

    if (SUCCEEDED (com))
        CoUninitialize();

    // Where the shell cannot select items (Wine), the folder at least opens.
    return shown || openFolder (file.getParentDirectory());
}
#endif

bool Launcher::startOpener (const juce::String& target)
{
   #if JUCE_WINDOWS
    // ShellExecute takes the target as one parameter; it is never parsed by a command shell.
    const auto result = (INT_PTR) ShellExecuteW (nullptr, L"open", target.toWideCharPointer(),
                                                 nullptr, nullptr, SW_SHOWDEFAULT);
    return result > 32;
   #else
    return StartedOpeners::getInstance()->start (target);
   #endif
}
} // namespace olvo
