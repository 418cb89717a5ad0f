#include "platform/Launcher.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <objbase.h>
 #include <shellapi.h>
 #include <shlobj.h>
#else
 #include <sys/stat.h>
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

/** Openers that have been started. Each is kept until it has ended so that it can be reaped
    (an unreaped child stays behind as a zombie process for the host's lifetime). Released by the
    framework's shutdown clean-up with the last plug-in instance. */
class StartedOpeners : public juce::DeletedAtShutdown
{
public:
    ~StartedOpeners() override { clearSingletonInstance(); }

    bool start (const juce::String& target)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        processes.erase (std::remove_if (processes.begin(), processes.end(),
                                         [] (const auto& p) { return ! p->isRunning(); }),
                         processes.end());

        auto process = std::make_unique<juce::ChildProcess>();

        // Output goes to /dev/null: nobody reads it, and a full pipe would stall the opener.
        if (! process->start (juce::StringArray { openerProgram, target }, 0))
            return false;

        processes.push_back (std::move (process));
        return true;
    }

    JUCE_DECLARE_SINGLETON (StartedOpeners, false)

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;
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
