#include "services/Fetch.h"

#include "services/ProductInfo.h"
#include "platform/SystemInfo.h"

#include <atomic>

namespace olvo::online
{
namespace
{
constexpr int maxRedirects = 5;
constexpr int readChunkBytes = 4096;
constexpr int guardPollMs = 10;

/** Cancels a web stream when the request's time is up or when the thread that reads it is asked
    to exit. A blocked connect or read only ends when the stream is cancelled from outside, so the
    guard watches from a short-lived thread of its own that lives exactly as long as one fetch. */
class FetchGuard final : private juce::Thread
{
public:
    FetchGuard (juce::WebInputStream& streamToWatch, juce::Thread* readerThread, int timeoutMs)
        : juce::Thread (juce::String (productCode) + " fetch guard"),
          stream (streamToWatch),
          reader (readerThread),
          deadlineMs (timeoutMs > 0 ? juce::Time::getMillisecondCounterHiRes() + timeoutMs : 0.0)
    {
        if (reader != nullptr || deadlineMs > 0.0)
            startThread();
    }

    ~FetchGuard() override
    {
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }

    /** True once the stream has been cancelled, or the request is out of time or told to stop. */
    bool shouldGiveUp() const
    {
        return cancelled.load() || timeIsUp() || (reader != nullptr && reader->threadShouldExit());
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (timeIsUp() || (reader != nullptr && reader->threadShouldExit()))
            {
                cancelled = true;
                stream.cancel();
                return;
            }

            wait (guardPollMs);
        }
    }

    bool timeIsUp() const
    {
        return deadlineMs > 0.0 && juce::Time::getMillisecondCounterHiRes() >= deadlineMs;
    }

    juce::WebInputStream& stream;
    juce::Thread* const reader;
    const double deadlineMs;
    std::atomic<bool> cancelled { false };
};

bool isUsableStatus (int statusCode)
{
    return statusCode == 200 || statusCode == 0;
}
} // namespace

juce::String userAgent()
{
    return juce::String (productCode) + "/" + productVersion + " (" + SystemInfo::operatingSystemName() + ")";
}

juce::String fetchText (const juce::URL& url, const juce::String& body, int timeoutMs)
{
    if (url.isLocalFile())
        return url.getLocalFile().loadFileAsString();

    const bool isPost = body.isNotEmpty();
    juce::String headers = "User-Agent: " + userAgent();

    if (isPost)
        headers << "\r\nContent-Type: application/json";

    juce::WebInputStream stream (isPost ? url.withPOSTData (body) : url, isPost);
    stream.withExtraHeaders (headers);
    stream.withNumRedirectsToFollow (maxRedirects);

    if (timeoutMs > 0)
        stream.withConnectionTimeout (timeoutMs);

    // Declared after the stream so that it stops watching before the stream goes.
    const FetchGuard guard (stream, juce::Thread::getCurrentThread(), timeoutMs);

    if (! stream.connect (nullptr) || stream.isError() || guard.shouldGiveUp())
        return {};

    if (! isUsableStatus (stream.getStatusCode()))
        return {};

    juce::MemoryOutputStream received;
    juce::HeapBlock<char> chunk (readChunkBytes);

    while (! stream.isExhausted())
    {
        if (guard.shouldGiveUp())
            return {};

        const auto bytesRead = stream.read (chunk.get(), readChunkBytes);

        if (bytesRead <= 0)
            break;

        received.write (chunk.get(), (size_t) bytesRead);
    }

    // A body cut short (cancelled, timed out, broken connection) is no answer; a cancelled
    // stream reports an error.
    if (stream.isError())
        return {};

    return received.toString();
}
} // namespace olvo::online
