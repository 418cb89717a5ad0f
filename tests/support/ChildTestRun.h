#pragma once

#include "support/Environment.h"
#include "support/WaitLimit.h"
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <string>

#if ! defined (_WIN32)
 #include <spawn.h>
 #include <sys/prctl.h>
 #include <sys/types.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;
#endif

namespace tarvo::test
{
#if defined (_WIN32)
/** This test executable run again in a child process for the tests one filter selects, with the
    environment of this process; a child still running when the object goes is ended. */
class ChildTestRun
{
public:
    explicit ChildTestRun (const juce::String& testFilter)
    {
        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        started = process.start (juce::StringArray { executable, "--gtest_filter=" + testFilter }, 0);
    }

    ~ChildTestRun()
    {
        if (started && process.isRunning())
            process.kill();
    }

    bool hasStarted() const noexcept { return started; }

    /** The child's exit code once it has ended, or -1 when it is still running after timeoutMs
        (it is then ended). */
    int exitCodeWithin (int timeoutMs = waitLimitMs)
    {
        if (! started)
            return -1;
        if (! process.waitForProcessToFinish (timeoutMs))
        {
            process.kill();
            return -1;
        }
        return (int) process.getExitCode();
    }

    /** Windows ends nothing with its parent; the parent's object ends the child instead. */
    static void endWithParent() {}

private:
    juce::ChildProcess process;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (ChildTestRun)
};
#else
/** This test executable run again in a child process for the tests one filter selects, with the
    environment of this process. The child never outlives the object: one still running when
    the object goes (a failed assertion, a hung child) is killed and reaped, and a child test
    that calls endWithParent goes when this process goes (a time-out killing it), so that no
    test leaves a process behind.

    The child is started with posix_spawn: a fork of this process, with its many threads,
    could stall on a lock another thread held before it became the new program. */
class ChildTestRun
{
public:
    explicit ChildTestRun (const juce::String& testFilter)
    {
        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        std::string program (executable.toRawUTF8()), filter (("--gtest_filter=" + testFilter).toRawUTF8());
        char* arguments[] = { program.data(), filter.data(), nullptr };

        tarvo::test::setEnvironment (parentVariable, std::to_string (::getpid()).c_str());
        if (posix_spawn (&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
            pid = 0;
        tarvo::test::unsetEnvironment (parentVariable);
    }

    ~ChildTestRun()
    {
        if (pid > 0 && ::waitpid (pid, nullptr, WNOHANG) == 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool hasStarted() const noexcept { return pid > 0; }

    /** The child's exit code once it has ended, or -1 when it is still running after timeoutMs
        (it is then killed, so that a child that hangs fails its test at the deadline) or ended
        by a signal. */
    int exitCodeWithin (int timeoutMs = waitLimitMs)
    {
        for (int waited = 0; pid > 0; waited += pollMs)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = 0;
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            }

            if (waited >= timeoutMs)
                break;

            juce::Thread::sleep (pollMs);
        }

        return -1;
    }

    /** For the child test: makes the system kill this process when the test process that
        started it ends. */
    static void endWithParent()
    {
        const auto* parent = std::getenv (parentVariable);
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);

        // The parent may have gone before the request above was made.
        if (parent != nullptr && ::getppid() != (pid_t) std::atoi (parent))
            ::_exit (1);
    }

private:
    static constexpr const char* parentVariable = "TARVO_TEST_PARENT_PID";
    static constexpr int pollMs = 10;
    pid_t pid = 0;

    JUCE_DECLARE_NON_COPYABLE (ChildTestRun)
};
#endif
} // namespace tarvo::test
