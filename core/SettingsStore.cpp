#include "core/SettingsStore.h"

#include "platform/UserFolders.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace olvo::settings
{
namespace
{
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";
constexpr int lockTimeoutMs = 3000;
// Writers hold the lock for a few milliseconds. Once it has been held past lockTimeoutMs,
// whoever holds it is stuck: later writes only wait this long, so that every change of a
// setting does not freeze the caller (usually the message thread) for seconds again.
constexpr int stuckLockTimeoutMs = 100;

/** Excludes other processes (and other copies of this code in the same process, such as the
    second plug-in format in one host) from the settings file while it is read and replaced.
    On POSIX an flock on a lock file beside the settings file: unlike fcntl locks it also
    excludes a second open of the same file inside one process. */
class ProcessFileLock
{
public:
    ProcessFileLock (const juce::File& settings, int timeoutMs)
    {
        settings.getParentDirectory().createDirectory();
       #if JUCE_WINDOWS
        const auto name = "OlvoSettings_" + juce::String::toHexString (settings.getFullPathName().toLowerCase().hashCode64());
        lock = std::make_unique<juce::InterProcessLock> (name);
        locked = lock->enter (timeoutMs);
       #else
        const auto lockFile = settings.getFullPathName() + ".lock";
        fd = ::open (lockFile.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (;;)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                locked = true;
                return;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || juce::Time::getMillisecondCounter() > deadline)
                return;
            juce::Thread::sleep (2);
        }
       #endif
    }

    ~ProcessFileLock()
    {
       #if JUCE_WINDOWS
        if (locked)
            lock->exit();
       #else
        if (fd >= 0)
        {
            if (locked)
                ::flock (fd, LOCK_UN);
            ::close (fd);
        }
       #endif
    }

    bool isLocked() const noexcept { return locked; }

private:
   #if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> lock;
   #else
    int fd = -1;
   #endif
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (ProcessFileLock)
};

/** A properties file that merges instead of overwriting: see the namespace comment. `synced`
    holds the values as they were on disk at the last read or write, so the difference between
    it and the live values is exactly this process's own change. */
class SharedSettingsFile final : public juce::PropertiesFile
{
public:
    SharedSettingsFile (const juce::File& location, const Options& settingsOptions)
        : juce::PropertiesFile (location, settingsOptions)
    {
        const juce::ScopedLock sl (getLock());
        synced = getAllProperties();
    }

    ~SharedSettingsFile() override
    {
        const juce::ScopedLock sl (getLock());
        if (needsToBeSaved())
            synchronise ({}, nullptr);

        // The base class would otherwise write its whole, possibly stale, copy over the file.
        setNeedsToBeSaved (false);
    }

    void modify (const juce::String& key, const std::function<juce::String (const juce::String&)>& change)
    {
        const juce::ScopedLock sl (getLock());
        synchronise (key, &change);
    }

protected:
    void propertyChanged() override
    {
        sendChangeMessage();
        synchronise ({}, nullptr);
    }

private:
    using Change = std::function<juce::String (const juce::String&)>;

    /** What the settings file held when it was last looked at. */
    enum class Disk
    {
        read,       ///< read and parsed: its values came back
        absent,     ///< no file (or an unparseable one that was just kept aside)
        unreadable  ///< something is there that cannot be read now
    };

    // Called with the store's lock held.
    void synchronise (const juce::String& key, const Change* change)
    {
        auto& live = getAllProperties();
        ProcessFileLock processLock (getFile(), lockSeemsStuck ? stuckLockTimeoutMs : lockTimeoutMs);
        lockSeemsStuck = ! processLock.isLocked();
        juce::StringPairArray onDisk (false);
        const auto disk = processLock.isLocked() ? readFromDisk (onDisk) : Disk::unreadable;

        if (disk == Disk::unreadable)
        {
            // Writing now would replace values this process cannot see. Everything stays in
            // memory and on disk as it is; the next change tries again.
            if (change != nullptr)
                live.set (key, (*change) (live[key]));
            setNeedsToBeSaved (true);
            return;
        }

        // Without a file to merge with, the values held here are the best there are: all of
        // them are written, not just this process's own changes.
        auto merged = disk == Disk::read ? withOwnChanges (onDisk) : live;

        if (change != nullptr)
            merged.set (key, (*change) (merged[key]));

        if (writeToDisk (merged))
        {
            live = merged;
            synced = merged;
            setNeedsToBeSaved (false);
        }
        else
        {
            // The values stay in memory; the next write tries again.
            if (change != nullptr)
                live.set (key, merged[key]);
            setNeedsToBeSaved (true);
        }
    }

    /** The values on disk with this process's changes since the last read or write applied. */
    juce::StringPairArray withOwnChanges (juce::StringPairArray merged)
    {
        auto& live = getAllProperties();
        for (int i = 0; i < live.size(); ++i)
        {
            const auto& k = live.getAllKeys()[i];
            const auto& v = live.getAllValues()[i];
            if (! synced.containsKey (k) || synced[k] != v)
                merged.set (k, v);
        }

        for (const auto& k : synced.getAllKeys())
            if (! live.containsKey (k))
                merged.remove (juce::StringRef (k));

        return merged;
    }

    Disk readFromDisk (juce::StringPairArray& values) const
    {
        const auto location = getFile();
        if (! location.exists())
            return Disk::absent;

        juce::FileInputStream in (location);
        if (! in.openedOk())
            return Disk::unreadable;

        juce::MemoryOutputStream text;
        text.writeFromInputStream (in, -1);
        if (! in.getStatus().wasOk())
            return Disk::unreadable;

        const auto doc = juce::parseXMLIfTagMatches (text.toString(), fileTag);
        if (doc == nullptr)
            return keepAside (location) ? Disk::absent : Disk::unreadable;

        for (auto* e : doc->getChildWithTagNameIterator (valueTag))
        {
            const auto name = e->getStringAttribute (nameAttribute);
            if (name.isEmpty())
                continue;

            auto* child = e->getFirstChildElement();
            values.set (name, child != nullptr
                                  ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : e->getStringAttribute (valueAttribute));
        }
        return Disk::read;
    }

    /** Moves a file that does not parse out of the way, to "settings damaged.xml" beside it (or
        "settings damaged 2.xml" and so on: an earlier copy is never replaced), so that it can
        still be looked at or mended by hand. */
    static bool keepAside (const juce::File& location)
    {
        for (int n = 1;; ++n)
        {
            const auto aside = location.getSiblingFile (location.getFileNameWithoutExtension() + " damaged"
                                                        + (n > 1 ? " " + juce::String (n) : juce::String())
                                                        + location.getFileExtension());
            if (! aside.exists() && ! aside.isSymbolicLink())
                return location.moveFileTo (aside);
        }
    }

    bool writeToDisk (const juce::StringPairArray& values) const
    {
        const auto location = getFile();
        if (location == juce::File() || location.isDirectory() || ! location.getParentDirectory().createDirectory())
            return false;

        juce::XmlElement doc (fileTag);
        for (int i = 0; i < values.size(); ++i)
        {
            auto* e = doc.createNewChildElement (valueTag);
            e->setAttribute (nameAttribute, values.getAllKeys()[i]);
            e->setAttribute (valueAttribute, values.getAllValues()[i]);
        }

        // Written to a temporary sibling and renamed over the file: readers never see half a file.
        return doc.writeTo (location, {});
    }

    juce::StringPairArray synced { false };
    bool lockSeemsStuck = false;
};

struct Store
{
    juce::CriticalSection settingsLock;
    std::unique_ptr<SharedSettingsFile> file;
    juce::String overridePath;
    bool releaserRegistered = false;
};

Store& store()
{
    static Store instance;
    return instance;
}
} // namespace

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "settings";
    options.filenameSuffix = ".xml";
    options.folderName = juce::String ("Olvo DSP") + "/" + "TARVO Quelm";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File defaultSettingsFile()
{
    const auto options = settingsOptions();
    return olvo::platform::applicationDataFolder()
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + options.filenameSuffix);
}

juce::PropertiesFile* settingsFile()
{
    auto& s = store();
    const juce::ScopedLock sl (s.settingsLock);

    if (s.file == nullptr)
    {
        const auto file = s.overridePath.isNotEmpty() ? juce::File (s.overridePath) : defaultSettingsFile();
        s.file = std::make_unique<SharedSettingsFile> (file, settingsOptions());
    }

    if (! s.releaserRegistered && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        s.releaserRegistered = true;
        new Releaser(); // owned by the framework's shutdown list
    }

    return s.file.get();
}

juce::File settingsFilePath()
{
    return settingsFile()->getFile();
}

juce::String overridePath()
{
    auto& s = store();
    const juce::ScopedLock sl (s.settingsLock);
    return s.overridePath;
}

void setOverridePath (const juce::String& fullPath)
{
    auto& s = store();
    std::unique_ptr<SharedSettingsFile> old;
    {
        const juce::ScopedLock sl (s.settingsLock);
        s.overridePath = fullPath;
        old = std::move (s.file);
    }
}

void modifyValue (const juce::String& key, const std::function<juce::String (const juce::String&)>& change)
{
    auto& s = store();
    settingsFile();
    const juce::ScopedLock sl (s.settingsLock);
    if (s.file != nullptr)
        s.file->modify (key, change);
}

Releaser::~Releaser()
{
    auto& s = store();
    std::unique_ptr<SharedSettingsFile> old;
    const juce::ScopedLock sl (s.settingsLock);
    old = std::move (s.file);
    s.releaserRegistered = false;
    old.reset();
}
} // namespace olvo::settings
