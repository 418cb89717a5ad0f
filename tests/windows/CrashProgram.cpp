#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>
#include <windows.h>

// Test programs as the Windows suite builds and runs them, ending in each way a test can end
// before its run is over (crash-test.sh runs them through the suite's runner and checks the end).
// Nothing here is registered as a test of its own.
namespace
{
volatile int zero = 0;

int recurse (int depth)
{
    volatile char frame[4096];
    frame[0] = (char) depth;
    return recurse (depth + 1) + frame[0];
}

void writeThroughNull()
{
    *static_cast<volatile int*> (nullptr) = 1;
}
} // namespace

TEST (Crashes, Passes) { SUCCEED(); }

TEST (Crashes, AccessViolation) { writeThroughNull(); }

TEST (Crashes, AccessViolationOnAnotherThread) { std::thread (writeThroughNull).join(); }

TEST (Crashes, AccessViolationInALoadedModule)
{
    auto* module = LoadLibraryA ("tarvo_crash_module.dll");
    ASSERT_NE (module, nullptr);
    auto* crash = reinterpret_cast<void (*)()> (reinterpret_cast<void*> (GetProcAddress (module, "crashNow")));
    ASSERT_NE (crash, nullptr);
    crash();
}

TEST (Crashes, StackOverflow) { std::printf ("%d\n", recurse (0)); }

TEST (Crashes, Abort) { std::abort(); }

TEST (Crashes, Terminate) { std::terminate(); }

TEST (Crashes, UncaughtException)
{
    std::thread ([] { throw std::runtime_error ("thrown where nothing catches it"); }).join();
}

// What __fastfail compiles to: Windows ends the process at once, past every handler.
TEST (Crashes, FastFail) { asm volatile ("int $0x29" : : "c"(7)); }

TEST (Crashes, IllegalInstruction) { __builtin_trap(); }

TEST (Crashes, IntegerDivisionByZero)
{
    volatile int dividend = 7;
    std::printf ("%d\n", dividend / zero);
}

TEST (Crashes, ExitsBeforeTheEnd) { std::exit (0); }
