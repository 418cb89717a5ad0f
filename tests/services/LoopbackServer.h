#pragma once

#include "support/WaitLimit.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <vector>

namespace tarvo::test
{
/** A small HTTP server on 127.0.0.1 for fetch tests. It records every request and lets a handler
    answer it on the server's own thread, one connection at a time. */
class LoopbackServer : private juce::Thread
{
public:
    struct Request
    {
        juce::String method, path, body;
        juce::StringArray headerLines; ///< the lines after the request line, in order
    };

    /** Answers one request; shouldStop turns true when the server is being shut down. */
    using Handler = std::function<void (juce::StreamingSocket&, const Request&, const std::function<bool()>& shouldStop)>;

    explicit LoopbackServer (Handler handlerToUse)
        : juce::Thread ("loopback server"), handler (std::move (handlerToUse))
    {
        // Port 0 lets the system choose a free port, which port() then reads back from the socket.
        listening = listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LoopbackServer() override
    {
        signalThreadShouldExit();
        // Waits with no limit, so a running handler finishes before the listener is closed.
        waitForThreadToExit (-1);
        listener.close();
    }

    bool isListening() const { return listening; }
    int port() const { return listener.getBoundPort(); }
    juce::String url (const juce::String& path = "/") const { return "http://127.0.0.1:" + juce::String (port()) + path; }

    // Returns a copy taken under the lock, so callers never touch the vector the server thread
    // appends to.
    std::vector<Request> requests() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return received;
    }

    /** Waits (bounded) until at least count requests have arrived. */
    bool waitForRequests (size_t count, int timeoutMs = waitLimitMs) const
    {
        // The deadline uses the wrapping 32-bit millisecond counter, and the loop polls every 5
        // ms.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (requests().size() < count)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::Thread::sleep (5);
        }

        return true;
    }

    /** A complete HTTP/1.1 answer that closes the connection. */
    static void respond (juce::StreamingSocket& socket, int status, const juce::String& body,
                         const juce::String& extraHeaders = {})
    {
        juce::String head;
        // Content-Length counts UTF-8 bytes, matching what send writes. Connection: close lets the
        // client treat the end of the socket as the end of the reply.
        head << "HTTP/1.1 " << status << " Status\r\n"
             << "Content-Length: " << (int) body.getNumBytesAsUTF8() << "\r\n"
             << "Connection: close\r\n" << extraHeaders << "\r\n";
        send (socket, head + body);
    }

    static bool send (juce::StreamingSocket& socket, const juce::String& text)
    {
        const auto bytes = (int) text.getNumBytesAsUTF8();
        // Reports success only when a single write call sent every byte.
        return socket.write (text.toRawUTF8(), bytes) == bytes;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            // The 20 ms poll lets the loop notice threadShouldExit between connections.
            if (listener.waitUntilReady (true, 20) <= 0)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                continue;

            Request request;

            // A request that cannot be read is dropped without being recorded, and its socket
            // closes as the unique_ptr leaves scope.
            if (! readRequest (*connection, request))
                continue;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                received.push_back (request);
            }

            handler (*connection, request, [this] { return threadShouldExit(); });
        }
    }

    bool readRequest (juce::StreamingSocket& socket, Request& request)
    {
        juce::MemoryBlock data;
        int headEnd = -1;
        int contentLength = 0;

        // Only idle 20 ms polls add to waited, so the 5000 ms limit bounds silence rather than
        // total time.
        for (int waited = 0; waited < 5000 && ! threadShouldExit();)
        {
            // A request is complete once it holds the head, the 4-byte blank line and
            // contentLength body bytes.
            if (headEnd >= 0 && (int) data.getSize() >= headEnd + 4 + contentLength)
                break;

            if (socket.waitUntilReady (true, 20) <= 0)
            {
                waited += 20;
                continue;
            }

            char buffer[4096];
            const auto n = socket.read (buffer, (int) sizeof (buffer), false);

            if (n <= 0)
                return false;

            data.append (buffer, (size_t) n);

            if (headEnd < 0)
            {
                headEnd = data.toString().indexOf ("\r\n\r\n");

                if (headEnd >= 0)
                    for (auto& line : juce::StringArray::fromLines (data.toString().substring (0, headEnd)))
                        if (line.startsWithIgnoreCase ("Content-Length:"))
                            contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
            }
        }

        if (headEnd < 0)
            return false;

        const auto text = juce::String::fromUTF8 ((const char*) data.getData(), (int) data.getSize());
        auto lines = juce::StringArray::fromLines (text.substring (0, headEnd));
        const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", {});
        request.method = requestLine[0];
        request.path = requestLine[1];
        lines.remove (0);
        request.headerLines = lines;
        // The body starts just past the blank line and is contentLength bytes long; without a
        // Content-Length header it is empty.
        request.body = juce::String::fromUTF8 ((const char*) data.getData() + headEnd + 4, contentLength);
        return true;
    }

    Handler handler;
    juce::StreamingSocket listener;
    bool listening = false;
    mutable std::mutex mutex;
    std::vector<Request> received;
};
} // namespace tarvo::test
