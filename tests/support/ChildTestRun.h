#pragma once

#include <juce_core/juce_core.h>

namespace tarvo::test
{
/** This test executable run again in a child process for the tests one filter selects, with the
    environment of this process. The child never outlives the object: one still running when
    the object goes (a failed assertion, a hung child) is killed and waited for, so that no test
    leaves a process behind. */
class ChildTestRun
{
public:
    explicit ChildTestRun (const juce::String& testFilter)
    {
        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        started = process.start (juce::StringArray { executable, "--gtest_filter=" + testFilter }, 0);
    }

    ~ChildTestRun() { end(); }

    bool hasStarted() const noexcept { return started; }

    /** The child's exit code once it has ended, or -1 when it is still running after timeoutMs:
        it is then killed, so that a child that hangs fails its test at the deadline. */
    int exitCodeWithin (int timeoutMs)
    {
        if (! started)
            return -1;

        if (! process.waitForProcessToFinish (timeoutMs))
        {
            end();
            return -1;
        }

        return (int) process.getExitCode();
    }

private:
    void end()
    {
        if (started && process.isRunning())
        {
            process.kill();
            process.waitForProcessToFinish (10000);
        }
        started = false;
    }

    juce::ChildProcess process;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (ChildTestRun)
};
} // namespace tarvo::test
