#include "platform/RegularFile.h"

#include <algorithm>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace olvo::platform
{
namespace
{
/** Reads what readSome hands out into data, which starts at the size the file had when it was
    opened (the file may still grow or shrink while it is read): true when the reading came to
    the end within maximumBytes. readSome takes a destination and its size and returns the bytes
    read, 0 at the end or a negative number on failure. */
template <typename ReadSome>
bool readUpTo (size_t sizeWhenOpened, size_t maximumBytes, juce::MemoryBlock& data, ReadSome&& readSome)
{
    // One byte past the expected size (or the limit), so that the end shows without a second
    // buffer and a file past the limit shows once that byte is filled.
    data.setSize (std::min (sizeWhenOpened, maximumBytes) + 1);
    size_t used = 0;

    for (;;)
    {
        if (used == data.getSize())
        {
            if (used > maximumBytes)
                return false;
            data.setSize (std::min (used * 2, maximumBytes + 1));
        }

        const auto n = readSome (static_cast<char*> (data.getData()) + used, data.getSize() - used);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        used += (size_t) n;
    }

    data.setSize (used);
    return true;
}
} // namespace

#if JUCE_WINDOWS
bool readRegularFile (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& data)
{
    data.reset();
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    // A link may lead to a pipe or a device, which open like files (a folder does not open at
    // all without backup semantics); only a file on disk is read.
    LARGE_INTEGER size {};
    const bool ok = GetFileType (handle) == FILE_TYPE_DISK && GetFileSizeEx (handle, &size) && size.QuadPart >= 0
                    && readUpTo ((size_t) size.QuadPart, maximumBytes, data, [handle] (char* destination, size_t space)
                       {
                           DWORD read = 0;
                           const auto chunk = (DWORD) std::min (space, (size_t) (1 << 30));
                           return ReadFile (handle, destination, chunk, &read, nullptr) ? (long long) read : -1LL;
                       });

    CloseHandle (handle);
    if (! ok)
        data.reset();
    return ok;
}
#else
bool readRegularFile (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& data)
{
    data.reset();

    // Without O_NONBLOCK, opening a named pipe for reading waits until something opens it for
    // writing, which may be never. Reads of a regular file ignore the flag.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;

    struct stat info {};
    const bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0
                    && readUpTo ((size_t) info.st_size, maximumBytes, data, [fd] (char* destination, size_t space)
                       {
                           for (;;)
                           {
                               const auto n = ::read (fd, destination, space);
                               if (n >= 0 || errno != EINTR)
                                   return (long long) n;
                           }
                       });

    ::close (fd);
    if (! ok)
        data.reset();
    return ok;
}
#endif
} // namespace olvo::platform
