#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <mutex>
#endif

namespace olvo::platform
{
#if JUCE_WINDOWS
/** One HTTP(S) request through WinINet, with the members of juce::WebInputStream that a fetch
    uses. Its waits end where the framework's stream can leave them open on some WinINets: the
    time-outs are set on the request itself as well as on the session (not every WinINet hands
    the session's on), and a read takes the bytes that have arrived instead of waiting for a
    full buffer, so the reader can stop between reads.

    cancel() may be called from any thread; everything else from the one thread that reads. */
class WebStream
{
public:
    /** A GET of the address, or a POST of its POST data. */
    WebStream (const juce::URL& url, bool usePost);
    ~WebStream();

    /** Adds header lines ("Name: value", separated by "\r\n") to the request. */
    WebStream& withExtraHeaders (const juce::String& headerLines);

    /** How many redirects (301, 302, 303, 307, 308 with a Location) are followed; 5 at first. */
    WebStream& withNumRedirectsToFollow (int maximum);

    /** Bounds each wait (connection, sending, each wait for answer bytes) in milliseconds:
        0 for the framework's default of 30 s, less than 0 for no bound. */
    WebStream& withConnectionTimeout (int timeoutMs);

    /** Sends the request and reads the answer's head, following redirects. False when no answer
        head arrived (no connection, refused certificate, time-out, cancelled). */
    bool connect (juce::WebInputStream::Listener*);

    /** True when the request failed, was cancelled, or its body was cut short. */
    bool isError() const;

    /** The answer's status, 0 before one has arrived. */
    int getStatusCode() const { return statusCode; }

    /** True once the whole body has been read. */
    bool isExhausted() const { return finished; }

    /** Reads up to bytesToRead body bytes, waiting only until some have arrived. Returns their
        count; 0 at the body's end and on failure (isError tells them apart). */
    int read (void* buffer, int bytesToRead);

    /** Closes the request; a WinINet call waiting on it in another thread returns where WinINet
        allows that, and every later call fails. Any thread. */
    void cancel();

private:
    bool send (const juce::String& address);
    juce::String redirectTarget (const juce::String& address) const;
    void* currentRequest() const;
    void closeHandles();

    const bool isPost;
    juce::String address, headers;
    juce::MemoryBlock postData;
    int redirectsToFollow = 5;
    int timeoutMs = 0;
    int statusCode = 0;
    bool finished = false, failed = false;

    mutable std::mutex handleLock;
    bool cancelled = false;
    void* session = nullptr;
    void* connection = nullptr;
    void* request = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WebStream)
};
#else
/** Elsewhere the framework's stream waits as a fetch needs. */
using WebStream = juce::WebInputStream;
#endif
} // namespace olvo::platform
