#include "platform/Trash.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstdio>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace olvo::platform
{
juce::File trashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome)
                                                            : juce::File ("~/.local/share");
    return base.getChildFile ("Trash");
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// The trash holds other people's deleted files: keep it private to the user.
bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    if (! folder.getParentDirectory().createDirectory())
        return false;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

// A file name taken from the deleted file is joined as text: the framework would read a name
// beginning with "~" as a path from the home folder and put the file somewhere else.
juce::File entryIn (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + "/" + name);
}

// Path= holds the original location as a URL-style escaped byte string.
juce::String escapeTrashPath (const juce::String& path)
{
    juce::String escaped;
    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || juce::String ("/-_.~").containsChar ((juce::juce_wchar) c))
            escaped << (char) c;
        else
            escaped << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return escaped;
}

// Claims a name in the trash by creating its .trashinfo exclusively, so two deletions never
// pick the same name.
juce::File claimInfoFile (const juce::File& infoFolder, const juce::File& filesFolder,
                          const juce::File& original, juce::String& trashedName)
{
    const auto stem = original.getFileNameWithoutExtension();
    const auto extension = original.getFileExtension();

    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        trashedName = attempt == 1 ? original.getFileName()
                                   : stem + "." + juce::String (attempt) + extension;
        const auto trashed = entryIn (filesFolder, trashedName);
        if (trashed.existsAsFile() || trashed.isDirectory())
            continue;

        const auto info = entryIn (infoFolder, trashedName + ".trashinfo");
        const int fd = ::open (info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return {};
        }

        const auto text = "[Trash Info]\nPath=" + escapeTrashPath (original.getFullPathName())
                        + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
        const auto* bytes = text.toRawUTF8();
        const auto size = (ssize_t) std::strlen (bytes);
        const bool written = ::write (fd, bytes, (size_t) size) == size;
        ::close (fd);

        if (! written)
        {
            info.deleteFile();
            return {};
        }
        return info;
    }
    return {};
}
} // namespace

bool moveToTrash (const juce::File& file)
{
    if (! file.existsAsFile() && ! file.isDirectory())
        return false;

    const auto trash = trashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");
    if (! makePrivateFolder (trash) || ! makePrivateFolder (filesFolder) || ! makePrivateFolder (infoFolder))
        return false;

    juce::String trashedName;
    const auto info = claimInfoFile (infoFolder, filesFolder, file, trashedName);
    if (info == juce::File())
        return false;

    const auto target = entryIn (filesFolder, trashedName);

    // rename() when the trash is on the same volume; across volumes the framework copies and
    // deletes.
    if (std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0
        || file.moveFileTo (target))
        return true;

    info.deleteFile();
    return false;
}
#else
bool moveToTrash (const juce::File& file)
{
    if (! file.existsAsFile() && ! file.isDirectory())
        return false;

    return file.moveToTrash();
}
#endif
} // namespace olvo::platform
