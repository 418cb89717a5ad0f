#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <cwchar>
 #include <windows.h>
#endif

namespace tarvo::test
{
/** Points the Windows shell's per-user folders (Documents, roaming and local AppData) of this
    process at folders below `root` while the object lives; elsewhere it does nothing.

    The shell reads these folders from HKCU\...\Explorer\User Shell Folders, and expands
    %USERPROFILE% there from the profile list rather than from the environment, so changing
    USERPROFILE or APPDATA has no effect. Instead this process's HKEY_CURRENT_USER is redirected
    (RegOverridePredefKey) to a private volatile key that holds only those folders: every
    SHGetSpecialFolderPathW in the process, the plug-in's DLL included, answers from it, and
    other processes sharing the Wine prefix (tests run in parallel) are not affected. The keys
    are volatile, so nothing outlives the registry server, and they are removed at the end.
    Other HKCU settings read in the meantime fall back to their defaults. One at a time. */
class ShellFolders
{
public:
    explicit ShellFolders (const juce::File& privateRoot)
        : root (privateRoot)
    {
       #if JUCE_WINDOWS
        keyName = "Software\\TarvoTests\\" + juce::String::toHexString (juce::Random().nextInt64());
        if (! create (HKEY_CURRENT_USER, keyName, redirected))
            return;

        HKEY folders = nullptr;
        const juce::String explorer ("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\");

        // The shell also writes "Shell Folders"; a key below a volatile one must be volatile too.
        HKEY cache = nullptr;
        if (create (redirected, explorer + "Shell Folders", cache))
            RegCloseKey (cache);

        if (! create (redirected, explorer + "User Shell Folders", folders))
            return;

        setFolder (folders, "Personal", documents());
        setFolder (folders, "AppData", roamingAppData());
        setFolder (folders, "Local AppData", root.getChildFile ("AppData").getChildFile ("Local"));
        RegCloseKey (folders);

        active = RegOverridePredefKey (HKEY_CURRENT_USER, redirected) == ERROR_SUCCESS;
       #endif
    }

    ~ShellFolders()
    {
       #if JUCE_WINDOWS
        if (active)
            RegOverridePredefKey (HKEY_CURRENT_USER, nullptr);

        if (redirected != nullptr)
        {
            RegDeleteTreeW (redirected, nullptr);
            RegCloseKey (redirected);
            RegDeleteKeyW (HKEY_CURRENT_USER, keyName.toWideCharPointer());
        }
       #endif
    }

    /** The Documents folder the shell reports while the object lives (created). */
    juce::File documents() const { return root.getChildFile ("Documents"); }

    /** The roaming application-data folder the shell reports while the object lives (created). */
    juce::File roamingAppData() const { return root.getChildFile ("AppData").getChildFile ("Roaming"); }

    /** True when the shell's folders are redirected (always false outside Windows). */
    bool isActive() const noexcept { return active; }

private:
   #if JUCE_WINDOWS
    static bool create (HKEY parent, const juce::String& name, HKEY& key)
    {
        return RegCreateKeyExW (parent, name.toWideCharPointer(), 0, nullptr, REG_OPTION_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    }

    // The shell reports a folder only when it exists.
    static void setFolder (HKEY key, const char* name, const juce::File& folder)
    {
        folder.createDirectory();
        const auto path = folder.getFullPathName();
        const auto* wide = path.toWideCharPointer();
        RegSetValueExW (key, juce::String (name).toWideCharPointer(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*> (wide), (DWORD) ((std::wcslen (wide) + 1) * sizeof (WCHAR)));
    }

    juce::String keyName;
    HKEY redirected = nullptr;
   #endif
    const juce::File root;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (ShellFolders)
};
} // namespace tarvo::test
