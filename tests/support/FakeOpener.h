#pragma once

#include "support/Environment.h"
#include "support/WaitLimit.h"
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>

#if JUCE_WINDOWS
 #include <cwchar>
 #include <windows.h>
 #include <shellapi.h>
#else
 #include <sys/types.h>
 #include <sys/wait.h>
#endif

namespace tarvo::test
{
/** Stands in for the system's opener: it records each argument it gets on a line of its own.

    On Linux a script named xdg-open goes first on the PATH and then behaves as asked; every
    opener it stands in for has ended when the object goes (one still running is killed and
    reaped). On Windows the shell finds the program for an address, a document or a folder in
    HKEY_CLASSES_ROOT: this process's classes root is redirected (RegOverridePredefKey) to a
    private volatile key whose http, https, .pdf, Directory and Folder entries start the test
    executable itself with "--fake-opener" and the target as "%1" (see runAsOpener), so nothing
    else in a shared Wine prefix changes; there only Behaviour::opens is offered. */
class FakeOpener
{
public:
    enum class Behaviour
    {
        opens,     // ends at once with success
        fails,     // ends at once with the code xdg-open gives when the action failed
        staysOpen, // keeps running, as an opener that started a browser in its place
        missing    // no opener anywhere on the PATH
    };

    explicit FakeOpener (Behaviour behaviourToUse = Behaviour::opens)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarvo-launcher-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()))),
          oldPath (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : ""),
          behaviour (behaviourToUse)
    {
       #if JUCE_WINDOWS
        folder.getChildFile ("bin").createDirectory();
        tarvo::test::setEnvironment (recordVariable, record().getFullPathName().toRawUTF8());
        redirectClasses();
       #else
        const auto bin = folder.getChildFile ("bin");
        bin.createDirectory();

        if (behaviour == Behaviour::missing)
        {
            tarvo::test::setEnvironment ("PATH", bin.getFullPathName().toRawUTF8());
            return;
        }

        const auto script = bin.getChildFile ("xdg-open");
        juce::String text = "#!/bin/sh\necho $$ >> '" + pids().getFullPathName() + "'\n"
                          + "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record().getFullPathName() + "'; done\n";
        if (behaviour == Behaviour::fails)
            text << "exit 4\n";
        if (behaviour == Behaviour::staysOpen)
            text << "exec sleep 600\n";

        script.replaceWithText (text, false, false, "\n");
        script.setExecutePermission (true);
        tarvo::test::setEnvironment ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8());
       #endif
    }

    ~FakeOpener()
    {
       #if JUCE_WINDOWS
        RegOverridePredefKey (HKEY_CLASSES_ROOT, nullptr);
        if (classes != nullptr)
        {
            RegDeleteTreeW (classes, nullptr);
            RegCloseKey (classes);
            RegDeleteKeyW (HKEY_CURRENT_USER, classesName.toWideCharPointer());
        }
        tarvo::test::unsetEnvironment (recordVariable);
       #else
        tarvo::test::setEnvironment ("PATH", oldPath.toRawUTF8());

        // Only openers that are still this process's children are ended: the number of one that
        // has been reaped may already belong to another process.
        for (const auto& line : juce::StringArray::fromLines (pids().loadFileAsString()))
        {
            const auto pid = (pid_t) line.getIntValue();
            if (pid > 0 && ::waitpid (pid, nullptr, WNOHANG) == 0 && ::kill (pid, SIGKILL) == 0)
                ::waitpid (pid, nullptr, 0);
        }
       #endif

        folder.deleteRecursively();
    }

    juce::File record() const { return folder.getChildFile ("opened.txt"); }

    /** The arguments of every opener run so far, once there are expectedLines of them (an opener
        is a process of its own, on Windows a whole test executable, which a busy machine takes a
        while to start). */
    juce::StringArray opened (int expectedLines) const
    {
        for (const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitLimitMs;
             juce::Time::getMillisecondCounter() < deadline;)
        {
            auto lines = juce::StringArray::fromLines (record().loadFileAsString().trimEnd());
            lines.removeEmptyStrings();

            if (lines.size() >= expectedLines)
                return lines;

            juce::Thread::sleep (10);
        }

        return {};
    }

    /** Called first thing by the test executables: when started as the fake opener, records the
        arguments and returns true (the executable then ends at once). */
    static bool runAsOpener()
    {
       #if JUCE_WINDOWS
        int count = 0;
        auto** arguments = CommandLineToArgvW (GetCommandLineW(), &count);
        const bool isOpener = arguments != nullptr && count >= 2 && std::wcscmp (arguments[1], L"--fake-opener") == 0;

        if (isOpener)
        {
            const juce::File file (juce::SystemStats::getEnvironmentVariable (recordVariable, {}));
            for (int i = 2; i < count; ++i)
                file.appendText (juce::String (arguments[i]) + "\n", false, false, "\n");
        }

        LocalFree (arguments);
        return isOpener;
       #else
        return false;
       #endif
    }

    const juce::File folder;
    const juce::String oldPath;
    const Behaviour behaviour;

private:
   #if JUCE_WINDOWS
    static constexpr const char* recordVariable = "TARVO_FAKE_OPENER_RECORD";

    void redirectClasses()
    {
        classesName = "Software\\TarvoTests\\classes-" + juce::String::toHexString (juce::Random().nextInt64());
        if (! createKey (HKEY_CURRENT_USER, classesName, classes))
            return;

        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        const auto command = "\"" + executable + "\" --fake-opener \"%1\"";

        for (const char* type : { "http", "https", "TarvoTest.Document", "Directory", "Folder" })
            setDefault (juce::String (type) + "\\shell\\open\\command", command);

        setDefault ("http", "URL:http");
        setDefault ("https", "URL:https");
        setDefault (".pdf", "TarvoTest.Document");
        RegOverridePredefKey (HKEY_CLASSES_ROOT, classes);
    }

    // Each level is made volatile by hand: a key below a volatile one must be volatile too.
    void setDefault (const juce::String& path, const juce::String& value) const
    {
        HKEY key = classes;
        bool opened = true;
        for (const auto& part : juce::StringArray::fromTokens (path, "\\", {}))
        {
            HKEY child = nullptr;
            opened = opened && createKey (key, part, child);
            if (key != classes)
                RegCloseKey (key);
            key = child;
        }

        if (! opened || key == nullptr)
            return;

        const auto* wide = value.toWideCharPointer();
        RegSetValueExW (key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*> (wide),
                        (DWORD) ((std::wcslen (wide) + 1) * sizeof (WCHAR)));
        RegCloseKey (key);
    }

    static bool createKey (HKEY parent, const juce::String& name, HKEY& key)
    {
        return RegCreateKeyExW (parent, name.toWideCharPointer(), 0, nullptr, REG_OPTION_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    }

    juce::String classesName;
    HKEY classes = nullptr;
   #endif
    juce::File pids() const { return folder.getChildFile ("pids.txt"); }
};
} // namespace tarvo::test
