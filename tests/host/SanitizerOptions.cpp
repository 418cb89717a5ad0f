// The host tests load the built plug-ins, whose thread-local variables glibc places in blocks it
// allocates on first use. GCC 12's LeakSanitizer guesses the extent of such a block from the 16
// bytes in front of it when the block starts 16 bytes into a page, reads an allocator header as
// its bounds, and crashes at exit, depending on nothing but where the block happened to land.
// Without the __tls_get_addr interception it does not record these blocks at all; they stay
// reachable for the leak check through the thread's own storage.
//
// The runtime calls it by name; no header declares it.
extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
