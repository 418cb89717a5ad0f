#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

// For the wrapper's test: prints a line and succeeds, or with "--silent STATUS" ends at once with
// that Windows status, as a program that dies before its first line does.
int main (int argc, char** argv)
{
    if (argc > 2 && std::strcmp (argv[1], "--silent") == 0)
        ExitProcess ((UINT) std::strtoul (argv[2], nullptr, 0));

    std::puts ("running");
    return 0;
}
