#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

// For the wrapper's tests. With no arguments it prints a line and succeeds; with
// "--silent STATUS" it ends at once with that Windows status, as a program that dies before its
// first line does; with "--leave-child FOLDER" it prints a line and succeeds, leaving behind a
// copy of itself that holds its output and runs until FOLDER/release exists ("--wait FOLDER",
// which writes FOLDER/started as it starts and FOLDER/ended as it ends), as Wine's services do.
namespace
{
bool exists (const std::string& path)
{
    return GetFileAttributesA (path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void touch (const std::string& path)
{
    if (auto* file = std::fopen (path.c_str(), "w"))
        std::fclose (file);
}

int waitForRelease (const std::string& folder)
{
    touch (folder + "/started");
    // Never longer than two minutes, whatever becomes of the test that started it.
    for (int i = 0; i < 1200 && ! exists (folder + "/release"); ++i)
        Sleep (100);
    touch (folder + "/ended");
    return 0;
}

bool startChild (const std::string& folder)
{
    char self[MAX_PATH];
    GetModuleFileNameA (nullptr, self, MAX_PATH);
    std::string commandLine = "\"" + std::string (self) + "\" --wait \"" + folder + "\"";
    STARTUPINFOA startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};
    if (! CreateProcessA (nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle (process.hThread);
    CloseHandle (process.hProcess);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 2 && std::strcmp (argv[1], "--silent") == 0)
        ExitProcess ((UINT) std::strtoul (argv[2], nullptr, 0));
    if (argc > 2 && std::strcmp (argv[1], "--wait") == 0)
        return waitForRelease (argv[2]);
    if (argc > 2 && std::strcmp (argv[1], "--leave-child") == 0 && ! startChild (argv[2]))
        return 2;

    std::puts ("running");
    return 0;
}
