#pragma once

#include "support/Environment.h"
#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tarvo::test
{
/** Puts a stand-in for the system's opener first on the PATH: it records each argument it gets
    on a line of its own, and does nothing else. */
class FakeOpener
{
public:
    FakeOpener()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarvo-launcher-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()))),
          oldPath (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "")
    {
        folder.getChildFile ("bin").createDirectory();
        const auto script = folder.getChildFile ("bin").getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record().getFullPathName() + "'; done\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        tarvo::test::setEnvironment ("PATH", (script.getParentDirectory().getFullPathName() + ":" + oldPath).toRawUTF8());
    }

    ~FakeOpener()
    {
        tarvo::test::setEnvironment ("PATH", oldPath.toRawUTF8());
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
};
} // namespace tarvo::test
