#pragma once

#include "support/Environment.h"
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>

#if ! defined (_WIN32)
 #include <sys/types.h>
 #include <sys/wait.h>
#endif

namespace tarvo::test
{
/** Puts a stand-in for the system's opener first on the PATH: it records each argument it gets
    on a line of its own, then behaves as asked. Every opener it stands in for has ended when the
    object goes: one still running is killed and reaped. */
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
    }

    ~FakeOpener()
    {
        tarvo::test::setEnvironment ("PATH", oldPath.toRawUTF8());

       #if ! defined (_WIN32)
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

    /** The arguments of every opener run so far (waits a little for the first one). */
    juce::StringArray opened (int expectedLines) const
    {
        for (int i = 0; i < 500; ++i)
        {
            auto lines = juce::StringArray::fromLines (record().loadFileAsString().trimEnd());
            lines.removeEmptyStrings();

            if (lines.size() >= expectedLines)
                return lines;

            juce::Thread::sleep (10);
        }

        return {};
    }

    const juce::File folder;
    const juce::String oldPath;
    const Behaviour behaviour;

private:
    juce::File pids() const { return folder.getChildFile ("pids.txt"); }
};
} // namespace tarvo::test
