#include "support/Environment.h"
#include "LoopbackServer.h"
#include "services/Fetch.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using olvo::online::fetchText;
using tarvo::test::LoopbackServer;

namespace
{
// Timing checks allow this much time beyond the requested timeout, so that a loaded machine does
// not fail them.
constexpr int generousSlackMs = 4000;
// The size limit expected of fetchText: 1048576 bytes is accepted, and one byte more is refused.
constexpr int feedLimitBytes = 1024 * 1024;

class Fetch : public ::testing::Test
{
protected:
    // Loopback requests must never be sent to a proxy the environment might name.
    void SetUp() override { tarvo::test::setEnvironment ("no_proxy", "127.0.0.1,localhost"); }
};

// A header matches case-insensitively as "Name:" at the start of a line. The value is the trimmed
// text after the first colon, or empty if the header is absent.
juce::String headerValue (const LoopbackServer::Request& request, const juce::String& name)
{
    for (auto& line : request.headerLines)
        if (line.startsWithIgnoreCase (name + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();

    return {};
}

// Returns the header's position in headerLines so that tests can check header order, or -1 when it
// is missing.
int headerIndex (const LoopbackServer::Request& request, const juce::String& name)
{
    for (int i = 0; i < request.headerLines.size(); ++i)
        if (request.headerLines[i].startsWithIgnoreCase (name + ":"))
            return i;

    return -1;
}

/** Sends a valid head, then body bytes slowly (fast enough for the network library never to give
    up on its own) until the client or the server stops. */
void dribble (juce::StreamingSocket& socket, const LoopbackServer::Request&, const std::function<bool()>& shouldStop)
{
    // The head announces 100000000 bytes, while 200 bytes every 100 ms is about 2 kB/s. At that
    // pace the body would take some 50000 s, so it never completes within a test.
    LoopbackServer::send (socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\n");

    while (! shouldStop())
    {
        // A failed send means the client has closed the connection, which ends the handler.
        if (! LoopbackServer::send (socket, juce::String::repeatedString ("x", 200)))
            return;

        juce::Thread::sleep (100);
    }
}

double millisecondsSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }
} // namespace

TEST_F (Fetch, UserAgentNamesProductVersionAndSystem)
{
    // On Linux, the operating system part is expected to be exactly "Linux".
    EXPECT_EQ (olvo::online::userAgent(), "TARVO-QUELM/1.0.4 (" + juce::SystemStats::getOperatingSystemName() + ")");
   #if JUCE_LINUX
    EXPECT_EQ (olvo::online::userAgent(), "TARVO-QUELM/1.0.4 (Linux)");
   #endif
}

TEST_F (Fetch, GetSendsTheUserAgentAndReturnsTheBody)
{
    // The body contains multi-byte UTF-8 characters, so the comparison shows that the text is
    // decoded as UTF-8.
    LoopbackServer server ([] (auto& socket, auto&, auto&) { LoopbackServer::respond (socket, 200, juce::CharPointer_UTF8 ("caf\xc3\xa9 \xc2\xb7 ok")); });
    ASSERT_TRUE (server.isListening());

    // The query string must reach the server unchanged as part of the path.
    EXPECT_EQ (fetchText (juce::URL (server.url ("/feed.json?x=1")), {}, 5000), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xc2\xb7 ok")));

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/feed.json?x=1");
    EXPECT_EQ (headerValue (requests[0], "User-Agent"), olvo::online::userAgent());
    // A GET with an empty body sends no Content-Type header.
    EXPECT_EQ (headerIndex (requests[0], "Content-Type"), -1);
}

TEST_F (Fetch, PostSendsTheBodyWithUserAgentThenJsonContentType)
{
    LoopbackServer server ([] (auto& socket, auto&, auto&) { LoopbackServer::respond (socket, 200, "{\"ok\": true}"); });
    const juce::String body (juce::CharPointer_UTF8 ("{\"name\": \"\xc3\xa9t\xc3\xa9\"}"));

    EXPECT_EQ (fetchText (juce::URL (server.url ("/api")), body, 5000), "{\"ok\": true}");

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].body, body);
    EXPECT_EQ (headerValue (requests[0], "User-Agent"), olvo::online::userAgent());
    EXPECT_EQ (headerValue (requests[0], "Content-Type"), "application/json");

    const auto agentLine = headerIndex (requests[0], "User-Agent");
    ASSERT_GE (agentLine, 0);
    // Content-Type must come directly after User-Agent in the request's header lines.
    EXPECT_EQ (headerIndex (requests[0], "Content-Type"), agentLine + 1);
}

TEST_F (Fetch, OnlyStatus200AnswersCount)
{
    struct Case { int status; juce::String body; juce::String expected; };
    // Any status other than 200 yields empty text, even when a body is sent. An empty 200 answer
    // looks the same as a failure.
    const Case cases[] = {
        { 200, "feed", "feed" },
        { 200, "", "" },
        { 404, "not found page", "" },
        { 500, "error page", "" },
        { 204, "", "" },
    };

    for (const auto& c : cases)
    {
        LoopbackServer server ([&c] (auto& socket, auto&, auto&) { LoopbackServer::respond (socket, c.status, c.body); });
        EXPECT_EQ (fetchText (juce::URL (server.url()), {}, 5000), c.expected) << "status " << c.status;
    }
}

TEST_F (Fetch, FollowsRedirectsButNotEndlessly)
{
    LoopbackServer server ([] (auto& socket, const LoopbackServer::Request& request, auto&)
    {
        if (request.path == "/moved")
            LoopbackServer::respond (socket, 302, {}, "Location: /feed\r\n");
        else if (request.path == "/loop")
            LoopbackServer::respond (socket, 302, {}, "Location: /loop\r\n");
        else
            LoopbackServer::respond (socket, 200, "arrived");
    });

    // /moved redirects once and the body of /feed arrives. /loop redirects to itself, so fetchText
    // must stop following at some point and return empty text.
    EXPECT_EQ (fetchText (juce::URL (server.url ("/moved")), {}, 5000), "arrived");
    EXPECT_EQ (fetchText (juce::URL (server.url ("/loop")), {}, 5000), "");
}

TEST_F (Fetch, ALocalFileHasNoStatusAndYieldsItsText)
{
    juce::TemporaryFile file (".json");
    ASSERT_TRUE (file.getFile().replaceWithText ("{\"latest\": \"1.0.4\"}"));
    // A file URL has no HTTP status, so the file's contents count as the answer.
    EXPECT_EQ (fetchText (juce::URL (file.getFile()), {}, 5000), "{\"latest\": \"1.0.4\"}");
}

TEST_F (Fetch, NoServerYieldsNothing)
{
    // Listening on port 0 gets a free port from the system. Closing the probe at the end of the
    // block leaves nothing listening there, so the connection is refused.
    int closedPort = 0;
    {
        juce::StreamingSocket probe;
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        closedPort = probe.getBoundPort();
    }

    EXPECT_EQ (fetchText (juce::URL ("http://127.0.0.1:" + juce::String (closedPort) + "/"), {}, 5000), "");
}

TEST_F (Fetch, ASlowBodyIsAbandonedAtTheDeadline)
{
    LoopbackServer server (dribble);
    const int timeoutMs = 1500;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // dribble never finishes its body, so only the timeout can end this fetch.
    EXPECT_EQ (fetchText (juce::URL (server.url()), {}, timeoutMs), "");
    EXPECT_LT (millisecondsSince (start), timeoutMs + generousSlackMs);
}

TEST_F (Fetch, ASilentServerIsAbandonedAtTheDeadline)
{
    // The handler accepts the connection but never sends even a head, until the server stops.
    LoopbackServer server ([] (auto&, auto&, const std::function<bool()>& shouldStop)
    {
        while (! shouldStop())
            juce::Thread::sleep (10);
    });
    const int timeoutMs = 1500;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (fetchText (juce::URL (server.url()), {}, timeoutMs), "");
    EXPECT_LT (millisecondsSince (start), timeoutMs + generousSlackMs);
}

TEST_F (Fetch, AskingTheThreadToExitCancelsTheRequest)
{
    LoopbackServer server (dribble);

    // Reader records whether fetchText returned and what it returned, so cancellation is checked
    // both for timing and for an empty result.
    struct Reader : juce::Thread
    {
        explicit Reader (juce::URL u) : juce::Thread ("reader"), url (std::move (u)) {}
        void run() override { result = fetchText (url, {}, 60000); finished = true; }
        juce::URL url;
        juce::String result { "unset" };
        std::atomic<bool> finished { false };
    } reader (juce::URL (server.url()));

    reader.startThread();
    ASSERT_TRUE (server.waitForRequests (1));
    // Waiting 300 ms lets a few dribbled chunks arrive, so the exit request lands during a
    // transfer rather than during the connect.
    juce::Thread::sleep (300); // the body is flowing

    const auto start = juce::Time::getMillisecondCounterHiRes();
    reader.signalThreadShouldExit();
    EXPECT_TRUE (reader.waitForThreadToExit (generousSlackMs));
    EXPECT_LT (millisecondsSince (start), generousSlackMs);
    // The unbounded wait keeps reader from being destroyed while its thread still runs, even if
    // the bounded wait above failed.
    reader.waitForThreadToExit (-1);

    EXPECT_TRUE (reader.finished.load());
    EXPECT_EQ (reader.result, "");
}

#if ! JUCE_WINDOWS
namespace
{
// Returns true only when the child starts, ends within 60 s and exits with code 0.
bool runToEnd (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    return process.start (arguments, 0) && process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
}

bool waitUntilConnectable (int port, juce::ChildProcess& server)
{
    // Tries up to 200 times, each a 100 ms connect followed by a 50 ms pause. It gives up early
    // once the server process has died.
    for (int attempt = 0; attempt < 200 && server.isRunning(); ++attempt)
    {
        juce::StreamingSocket socket;

        if (socket.connect ("127.0.0.1", port, 100))
            return true;

        juce::Thread::sleep (50);
    }

    return false;
}
} // namespace
#endif

TEST_F (Fetch, ASelfSignedCertificateIsRefused)
{
   #if JUCE_WINDOWS
    // Under Wine the server would be the machine's openssl, which a Windows program can start but
    // not wait for (Wine never signals its end): the Windows test run (tools/run-windows-tests.sh)
    // serves a self-signed certificate with it and names the address.
    const juce::URL prepared ("https://" + juce::SystemStats::getEnvironmentVariable ("TARVO_TEST_TLS_SERVER", {}) + "/");
    ASSERT_GT (prepared.getPort(), 0) << "TARVO_TEST_TLS_SERVER names no server";

    // The fetch must fail even though the prepared server is up; the connect below confirms it
    // still accepts connections.
    EXPECT_EQ (fetchText (prepared, {}, 5000), "");
    juce::StreamingSocket stillThere; // refused by us, not by a dead server
    EXPECT_TRUE (stillThere.connect (prepared.getDomain(), prepared.getPort(), 1000));
   #else
    const juce::File openssl ("/usr/bin/openssl");

    if (! openssl.existsAsFile())
        GTEST_SKIP() << "openssl is not installed (tools/install-deps.sh installs it)";

    // A random hex suffix keeps concurrent runs from sharing a key folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarvo-tls-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    ASSERT_TRUE (folder.createDirectory());
    const auto key = folder.getChildFile ("key.pem").getFullPathName();
    const auto certificate = folder.getChildFile ("cert.pem").getFullPathName();

    ASSERT_TRUE (runToEnd ({ openssl.getFullPathName(), "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                             "-keyout", key, "-out", certificate, "-days", "1",
                             "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" }));

    // The same free-port probe as before; the port is released before s_server binds it.
    int port = 0;
    {
        juce::StreamingSocket probe;
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        port = probe.getBoundPort();
    }

    juce::ChildProcess server;
    // With -www, s_server answers a GET with a status page, so a client that accepted the
    // certificate would get non-empty text.
    ASSERT_TRUE (server.start ({ openssl.getFullPathName(), "s_server", "-accept", "127.0.0.1:" + juce::String (port),
                                 "-cert", certificate, "-key", key, "-www", "-quiet" }, 0));
    ASSERT_TRUE (waitUntilConnectable (port, server));

    EXPECT_EQ (fetchText (juce::URL ("https://127.0.0.1:" + juce::String (port) + "/"), {}, 5000), "");
    EXPECT_TRUE (server.isRunning()); // refused by us, not by a dead server

    // The server never exits on its own, so it is killed before the key folder is deleted.
    server.kill();
    server.waitForProcessToFinish (5000);
    folder.deleteRecursively();
   #endif
}

namespace
{
/** Runs one fetch on a thread of its own, the way the update job does. */
struct FetchThread : juce::Thread
{
    FetchThread (juce::URL u, int timeout) : juce::Thread ("fetch"), url (std::move (u)), timeoutMs (timeout) {}
    // The destructor waits without limit, so a fetch that is still blocked must be unblocked
    // before a FetchThread goes out of scope.
    ~FetchThread() override { waitForThreadToExit (-1); }

    void run() override
    {
        result = fetchText (url, {}, timeoutMs);
        // finished is a manual-reset event, so a wait made after the signal still returns at once.
        finished.signal();
    }

    juce::URL url;
    const int timeoutMs;
    juce::String result { "unset" };
    juce::WaitableEvent finished { true };
};

juce::File scratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("tarvo-fetch-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    folder.createDirectory();
    return folder;
}

/** A body of exactly size bytes. */
juce::String bodyOfSize (int size) { return juce::String::repeatedString ("x", size); }

/** Sends all of text, waiting while the connection's buffer is full (a single write may take only
    part of a large text); false once the client has gone or the server stops. */
bool sendAll (juce::StreamingSocket& socket, const juce::String& text, const std::function<bool()>& shouldStop)
{
    const auto* data = text.toRawUTF8();
    auto left = (int) text.getNumBytesAsUTF8();

    while (left > 0 && ! shouldStop())
    {
        // A false argument waits up to 100 ms for the socket to become writable. A result of 0
        // loops back to check shouldStop again, and a negative result means the connection failed.
        const int ready = socket.waitUntilReady (false, 100);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;

        const int sent = socket.write (data, left);
        if (sent <= 0)
            return false;

        data += sent;
        left -= sent;
    }

    // Returns true only when every byte went out; a stop request part-way through gives false.
    return left == 0;
}
} // namespace

TEST_F (Fetch, AnswersOverTheSizeLimitAreRefused)
{
    // A mebibyte through the loopback connection can take seconds on a busy machine: only the
    // size may decide here, never the deadline.
    const int timeoutMs = 60000;
    const auto folder = scratchFolder();
    // The limit itself must pass and one byte more must be refused, both from a file and over HTTP
    // with an exact Content-Length.
    for (const int size : { feedLimitBytes, feedLimitBytes + 1 })
    {
        SCOPED_TRACE (size);
        const auto expected = size <= feedLimitBytes ? bodyOfSize (size) : juce::String();

        const auto file = folder.getChildFile ("feed-" + juce::String (size) + ".json");
        ASSERT_TRUE (file.replaceWithText (bodyOfSize (size)));
        EXPECT_EQ (fetchText (juce::URL (file), {}, timeoutMs), expected);

        LoopbackServer server ([size] (auto& socket, auto&, const std::function<bool()>& shouldStop)
        {
            sendAll (socket, "HTTP/1.1 200 OK\r\nContent-Length: " + juce::String (size) + "\r\nConnection: close\r\n\r\n"
                                 + bodyOfSize (size), shouldStop);
        });
        EXPECT_EQ (fetchText (juce::URL (server.url()), {}, timeoutMs), expected);
    }
    folder.deleteRecursively();
}

TEST_F (Fetch, AnEndlessAnswerStopsAtTheSizeLimitNotAtTheDeadline)
{
    LoopbackServer server ([] (juce::StreamingSocket& socket, auto&, const std::function<bool()>& shouldStop)
    {
        // Without a Content-Length, the body ends only when the connection closes, which the
        // server never does while the client keeps reading.
        LoopbackServer::send (socket, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        const auto chunk = bodyOfSize (64 * 1024);
        // Sends 64 KiB chunks until the client hangs up; fetchText is expected to hang up once it
        // passes the size limit.
        while (sendAll (socket, chunk, shouldStop))
            juce::Thread::sleep (5);
    });

    // Well before the deadline, however slowly the loopback connection runs here.
    const int timeoutMs = 60000;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (fetchText (juce::URL (server.url()), {}, timeoutMs), "");
    // Finishing in under half of the 60 s deadline shows that the size limit, not the timeout,
    // ended the read.
    EXPECT_LT (millisecondsSince (start), timeoutMs / 2);

   #if JUCE_LINUX
    const auto startOfFile = juce::Time::getMillisecondCounterHiRes();
    // /dev/zero is an endless local file, so reading files must stop at the same limit.
    EXPECT_EQ (fetchText (juce::URL (juce::File ("/dev/zero")), {}, timeoutMs), "");
    EXPECT_LT (millisecondsSince (startOfFile), timeoutMs / 2);
   #endif
}

#if ! JUCE_WINDOWS
TEST_F (Fetch, ALocalFileThatNeverAnswersIsAbandonedAtTheDeadlineOrOnCancel)
{
    const auto folder = scratchFolder();
    const auto fifo = folder.getChildFile ("feed.json");
    // A named pipe: opening it to read blocks until a writer appears, and reading then blocks
    // until data arrives or every writer closes.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case { const char* what; bool silentWriter; bool cancel; };
    const Case cases[] = {
        { "no writer, deadline", false, false },
        { "silent writer, deadline", true, false },
        { "no writer, cancel", false, true },
        { "silent writer, cancel", true, true },
    };
    const int timeoutMs = 1500;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Holding both ends open makes a writer that never writes.
        const int writer = c.silentWriter ? ::open (fifo.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK) : -1;
        // Confirms the writer end was opened exactly in the cases that need one.
        ASSERT_EQ (writer >= 0, c.silentWriter);

        // Cancel cases get a 60 s timeout, so only signalThreadShouldExit can end the fetch within
        // the wait below.
        FetchThread fetch (juce::URL (fifo), c.cancel ? 60000 : timeoutMs);
        fetch.startThread();

        if (c.cancel)
        {
            juce::Thread::sleep (300);
            fetch.signalThreadShouldExit();
        }

        // A cancelled fetch must end within the slack alone, and a deadline case within the
        // timeout plus the slack.
        EXPECT_TRUE (fetch.finished.wait (c.cancel ? generousSlackMs : timeoutMs + generousSlackMs));

        // Lets a fetch that is still blocked see the end of the pipe, so the test can finish.
        if (writer >= 0)
            ::close (writer);
        else if (const int late = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); late >= 0)
            ::close (late);

        fetch.waitForThreadToExit (-1);
        // Every case, whether ended by deadline or by cancel, must yield empty text.
        EXPECT_EQ (fetch.result, "");
    }
    folder.deleteRecursively();
}
#endif
