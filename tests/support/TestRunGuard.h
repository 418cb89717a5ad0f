#pragma once

namespace tarvo::test
{
/** Makes a test program's end tell a crash from a finished run, whatever runs it.

    On Windows a crash does not reliably fail the program: Wine hands an unhandled exception to its
    debugger, and the process then ends with whatever code the debugger's detach and the
    process's own end leave (0 as often as not), while GoogleTest turns crashes into failures only
    when built by MSVC. begin() installs handlers that end the process at once, before any
    debugger is asked, with a code that is never 0 and a line on the error output that says what
    ended it: an exception's code and the module it came from, abort(), or std::terminate with the
    uncaught exception. The process's own handler is consulted by the system before it starts a
    debugger, so what Wine's debugger does never comes into it.

    A program can still end early with 0 (exit() in a library, a crash taken past the handler):
    the runner of the Windows tests (tools/wine-run.sh --expect-end) names a file in
    TARVO_TEST_END_FILE, and end() writes the run's result there once the run is over. A run with
    no result in that file did not reach its end and fails.

    On Linux a crash ends the process with a signal, which every runner reports: begin() and
    end() only take the variable out of the environment and write the result. */
class TestRunGuard
{
public:
    /** Call first in main, on the main thread. The end file's name is taken out of the
        environment, so that child processes started by tests do not write it. */
    static void begin();

    /** Call last in main, with the code the program is about to return. */
    static void end (int result);
};
} // namespace tarvo::test
