// A module that a test program loads and that crashes when called, as a plug-in might.
extern "C" __declspec (dllexport) void crashNow()
{
    *static_cast<volatile int*> (nullptr) = 1;
}
