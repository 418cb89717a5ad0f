#include "support/TestRunGuard.h"
#include "support/Environment.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined (_WIN32)
 #include <csignal>
 #include <cxxabi.h>
 #include <exception>
 #include <windows.h>
#endif

namespace tarvo::test
{
namespace
{
constexpr const char* endFileVariable = "TARVO_TEST_END_FILE";
std::string endFile;

#if defined (_WIN32)
// What ends the process may have overflowed its stack or broken its heap: the report is put
// together in static storage and written with the system's own calls, and only the first thread
// to get here writes one.
char report[2048];
size_t reportLength = 0;
volatile LONG ending = 0;

void append (const char* text)
{
    while (*text != 0 && reportLength < sizeof (report) - 2)
        report[reportLength++] = *text++;
}

void appendHex (unsigned long long value, int digits)
{
    char text[20] = "0x";
    for (int i = 0; i < digits; ++i)
        text[2 + i] = "0123456789ABCDEF"[(value >> (4 * (digits - 1 - i))) & 0xf];
    text[2 + digits] = 0;
    append (text);
}

/** Writes the report and ends the process with code, which is never one that reads as success:
    Wine hands on only its low byte. */
[[noreturn]] void endWithReport (UINT code)
{
    report[reportLength++] = '\n';
    DWORD written = 0;
    WriteFile (GetStdHandle (STD_ERROR_HANDLE), report, (DWORD) reportLength, &written, nullptr);
    TerminateProcess (GetCurrentProcess(), (code & 0xff) != 0 ? code : 1);
    for (;;)
        Sleep (INFINITE);
}

/** Starts the report, or holds any thread that comes after the first for good: the first ends
    the process. */
void beginReport (const char* what)
{
    if (InterlockedExchange (&ending, 1) != 0)
        for (;;)
            Sleep (INFINITE);
    append ("test-run-guard: the program was ended by ");
    append (what);
}

const char* describe (DWORD code)
{
    switch (code)
    {
        case EXCEPTION_ACCESS_VIOLATION: return "an access violation";
        case EXCEPTION_STACK_OVERFLOW: return "a stack overflow";
        case 0xC0000409: return "a fast fail or stack buffer overrun";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "an illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION: return "a privileged instruction";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "an integer division by zero";
        case EXCEPTION_INT_OVERFLOW: return "an integer overflow";
        case EXCEPTION_IN_PAGE_ERROR: return "an in-page error";
        case EXCEPTION_BREAKPOINT: return "a breakpoint";
        case 0xC0000374: return "a corrupted heap";
        default: return "an exception";
    }
}

void appendModule (const void* address)
{
    HMODULE module = nullptr;
    static char path[MAX_PATH];
    if (GetModuleHandleExA (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*> (address), &module)
        && GetModuleFileNameA (module, path, sizeof (path)) > 0)
    {
        const char* name = path;
        for (const char* c = path; *c != 0; ++c)
            if (*c == '\\' || *c == '/')
                name = c + 1;
        append (" in ");
        append (name);
        append ("+");
        appendHex ((unsigned long long) (static_cast<const char*> (address) - reinterpret_cast<const char*> (module)), 8);
    }
    else
    {
        append (" in no loaded module");
    }
}

// libgcc raises C++ exceptions as Windows exceptions with this code in its low three bytes ("GCC"):
// one that no frame catches reaches this filter, which must let it carry on, as the filter of
// mingw's start-up code does, so that the runtime calls std::terminate for it.
bool isGccException (const EXCEPTION_RECORD& record)
{
    return (record.ExceptionCode & 0x20ffffff) == 0x20474343 && (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0;
}

LONG WINAPI onUnhandledException (EXCEPTION_POINTERS* pointers)
{
    const auto& record = *pointers->ExceptionRecord;
    if (isGccException (record))
        return EXCEPTION_CONTINUE_EXECUTION;

    beginReport (describe (record.ExceptionCode));
    append (" (");
    appendHex (record.ExceptionCode, 8);
    append (")");
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
    {
        append (record.ExceptionInformation[0] == 1 ? " writing " : record.ExceptionInformation[0] == 8 ? " executing " : " reading ");
        appendHex (record.ExceptionInformation[1], 16);
    }
    append (" at ");
    appendHex ((unsigned long long) record.ExceptionAddress, 16);
    appendModule (record.ExceptionAddress);
    endWithReport (record.ExceptionCode);
}

void onAbort (int)
{
    beginReport ("abort()");
    endWithReport (3);
}

void onTerminate()
{
    beginReport ("std::terminate");
    if (auto* type = abi::__cxa_current_exception_type())
    {
        append (", with an uncaught exception of type ");
        int status = 0;
        char* name = abi::__cxa_demangle (type->name(), nullptr, nullptr, &status);
        append (status == 0 && name != nullptr ? name : type->name());
        std::free (name);
        try
        {
            throw;
        }
        catch (const std::exception& e)
        {
            append (": ");
            append (e.what());
        }
        catch (...)
        {
        }
    }
    endWithReport (3);
}

void installCrashReports()
{
    // Should anything replace the filter below, the system still ends a crashed program with the
    // exception's code rather than starting a debugger.
    SetErrorMode (GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter (onUnhandledException);
    std::signal (SIGABRT, onAbort);
    std::set_terminate (onTerminate);
}
#else
void installCrashReports() {}
#endif
} // namespace

void TestRunGuard::begin()
{
    if (const char* file = std::getenv (endFileVariable); file != nullptr && *file != 0)
        endFile = file;
    unsetEnvironment (endFileVariable);
    installCrashReports();
}

void TestRunGuard::end (int result)
{
    if (endFile.empty())
        return;
    if (auto* file = std::fopen (endFile.c_str(), "w"))
    {
        std::fprintf (file, "end %d\n", result);
        std::fclose (file);
    }
}
} // namespace tarvo::test
