#include "services/Fetch.h"

#include "services/ProductInfo.h"
#include "platform/SystemInfo.h"
#include "platform/WebStream.h"

#include <atomic>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <poll.h>
 #include <unistd.h>
#endif

namespace olvo::online
{
namespace
{
constexpr int maxRedirects = 5;
constexpr int readChunkBytes = 4096;
constexpr int guardPollMs = 10;

/** When a request must give up: its time is up, or the thread that runs it is asked to exit. */
class StopRule
{
public:
    explicit StopRule (int timeoutMs)
        : reader (juce::Thread::getCurrentThread()),
          deadlineMs (timeoutMs > 0 ? juce::Time::getMillisecondCounterHiRes() + timeoutMs : 0.0)
    {
    }

    bool applies() const
    {
        return (deadlineMs > 0.0 && juce::Time::getMillisecondCounterHiRes() >= deadlineMs)
            || (reader != nullptr && reader->threadShouldExit());
    }

    /** False when there is neither a deadline nor a thread to be asked to exit. */
    bool canApply() const { return reader != nullptr || deadlineMs > 0.0; }

private:
    juce::Thread* const reader;
    const double deadlineMs;
};

/** What a chunk reader returns when no bytes have arrived yet but more may come. */
constexpr int nothingYet = -2;

/** Reads an answer chunk by chunk. readSome (buffer, size) returns the number of bytes read, 0 at
    the end, nothingYet, or another negative number on failure. Anything but a complete answer of
    at most maximumAnswerBytes (cut short, failed, too long, given up) yields an empty text. */
template <typename GiveUp, typename ReadSome>
juce::String readAnswer (GiveUp&& shouldGiveUp, ReadSome&& readSome)
{
    juce::MemoryOutputStream received;
    juce::HeapBlock<char> chunk (readChunkBytes);

    for (;;)
    {
        if (shouldGiveUp())
            return {};

        const int bytesRead = readSome (chunk.get(), readChunkBytes);

        if (bytesRead == 0)
            return received.toString();

        if (bytesRead == nothingYet)
            continue;

        if (bytesRead < 0)
            return {};

        received.write (chunk.get(), (size_t) bytesRead);

        if (received.getDataSize() > (size_t) maximumAnswerBytes)
            return {};
    }
}

/** Cancels a web stream when the stop rule applies. A blocked connect or read only ends when the
    stream is cancelled from outside, so the guard watches from a short-lived thread of its own
    that lives exactly as long as one fetch. */
class FetchGuard final : private juce::Thread
{
public:
    FetchGuard (platform::WebStream& streamToWatch, const StopRule& stopRule)
        : juce::Thread (juce::String (productCode) + " fetch guard"),
          stream (streamToWatch),
          rule (stopRule)
    {
        if (rule.canApply())
            startThread();
    }

    ~FetchGuard() override
    {
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }

    /** True once the stream has been cancelled, or the stop rule applies. */
    bool shouldGiveUp() const { return cancelled.load() || rule.applies(); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (rule.applies())
            {
                cancelled = true;
                stream.cancel();
                return;
            }

            wait (guardPollMs);
        }
    }

    platform::WebStream& stream;
    const StopRule& rule;
    std::atomic<bool> cancelled { false };
};

bool isUsableStatus (int statusCode)
{
    return statusCode == 200 || statusCode == 0;
}

#if JUCE_WINDOWS
juce::String readLocalFile (const juce::File& file, const StopRule& rule)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    return readAnswer ([&rule] { return rule.applies(); },
                       [&in] (char* buffer, int size)
                       {
                           const auto bytesRead = in.read (buffer, size);
                           return bytesRead > 0 ? bytesRead : (in.getStatus().wasOk() ? 0 : -1);
                       });
}
#else
/** The file is opened without blocking and read only when poll says so: opening a pipe without
    a writer, or reading one whose writer stays silent, would otherwise block beyond any deadline
    and any request to stop. */
juce::String readLocalFile (const juce::File& file, const StopRule& rule)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};

    auto text = readAnswer ([&rule] { return rule.applies(); },
                            [fd] (char* buffer, int size)
                            {
                                pollfd waiting { fd, POLLIN, 0 };
                                const int ready = ::poll (&waiting, 1, guardPollMs);
                                if (ready == 0 || (ready < 0 && errno == EINTR))
                                    return nothingYet;
                                if (ready < 0)
                                    return -1;

                                const auto bytesRead = ::read (fd, buffer, (size_t) size);
                                if (bytesRead < 0 && (errno == EAGAIN || errno == EINTR))
                                    return nothingYet;
                                return (int) bytesRead;
                            });
    ::close (fd);
    return text;
}
#endif
} // namespace

juce::String userAgent()
{
    return juce::String (productCode) + "/" + productVersion + " (" + SystemInfo::operatingSystemName() + ")";
}

juce::String fetchText (const juce::URL& url, const juce::String& body, int timeoutMs)
{
    const StopRule rule (timeoutMs);

    if (url.isLocalFile())
        return readLocalFile (url.getLocalFile(), rule);

    const bool isPost = body.isNotEmpty();
    juce::String headers = "User-Agent: " + userAgent();

    if (isPost)
        headers << "\r\nContent-Type: application/json";

    platform::WebStream stream (isPost ? url.withPOSTData (body) : url, isPost);
    stream.withExtraHeaders (headers);
    stream.withNumRedirectsToFollow (maxRedirects);

    if (timeoutMs > 0)
        stream.withConnectionTimeout (timeoutMs);

    // Declared after the stream so that it stops watching before the stream goes.
    const FetchGuard guard (stream, rule);

    if (! stream.connect (nullptr) || stream.isError() || guard.shouldGiveUp())
        return {};

    if (! isUsableStatus (stream.getStatusCode()))
        return {};

    auto text = readAnswer ([&guard] { return guard.shouldGiveUp(); },
                            [&stream] (char* buffer, int size)
                            {
                                // The stream's own end; a read of nothing before it is its end too.
                                return stream.isExhausted() ? 0 : juce::jmax (0, stream.read (buffer, size));
                            });

    // A body cut short (cancelled, timed out, broken connection) is no answer; a cancelled
    // stream reports an error.
    if (stream.isError())
        return {};

    return text;
}
} // namespace olvo::online
