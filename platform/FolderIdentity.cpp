/*
 * Resolves a folder's path to the text every route to it shares: on Windows from an open handle's
 * final normalized path, elsewhere through realpath; empty means it could not be resolved.
 */
#include "platform/FolderIdentity.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <climits>
 #include <cstdlib>
#endif

namespace olvo::platform
{
#if JUCE_WINDOWS
juce::String resolvedFolderPath (const juce::File& folder)
{
    // A folder opens only with backup semantics; the handle's final path has every link and
    // junction on the way resolved.
    const auto handle = CreateFileW (folder.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};

    juce::String resolved;
    // Asked with no buffer, the call returns the size needed including the terminating zero; zero
    // means failure, leaving the result empty.
    const auto length = GetFinalPathNameByHandleW (handle, nullptr, 0, FILE_NAME_NORMALIZED);

    if (length > 0)
    {
        juce::HeapBlock<WCHAR> path (length + 1, true);

        if (GetFinalPathNameByHandleW (handle, path.get(), length + 1, FILE_NAME_NORMALIZED) > 0)
            resolved = juce::String (path.get());
    }

    CloseHandle (handle);
    return resolved;
}
#else
juce::String resolvedFolderPath (const juce::File& folder)
{
    // Given a null buffer, realpath allocates the result itself, so it is freed once copied.
    char* const resolved = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};

    const auto path = juce::String::fromUTF8 (resolved);
    std::free (resolved);
    return path;
}
#endif
} // namespace olvo::platform
