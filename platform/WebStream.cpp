/*
 * Runs one HTTP or HTTPS GET or POST through WinINet on Windows. The with… methods set headers,
 * the redirect limit and the time-out before connect(). connect() repeats send() and a status
 * query, following each Location through redirectTarget(). Each send() closes the previous hop's
 * session, connection and request handles and opens new ones under handleLock. cancel() and
 * currentRequest() take the same lock, so another thread can close the handles while read() pulls
 * body bytes from the current request.
 */
#include "platform/WebStream.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <wininet.h>

namespace olvo::platform
{
namespace
{
    // Only these statuses are followed; any other status, 300 and 304 included, ends connect()
    // with that status kept.
    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    void applyTimeout (HINTERNET handle, int timeoutMs)
    {
        // The framework's meaning: 0 is its default, below 0 no bound.
        DWORD value = timeoutMs == 0 ? 30000u : (timeoutMs < 0 ? 0xFFFFFFFFu : (DWORD) timeoutMs);

        // Every option gets the same value on whichever handle is passed, and failures of
        // InternetSetOptionW are ignored. For example, a time-out of 0 sets 30000 ms on all five,
        // -1 sets 0xFFFFFFFF, and 5000 sets 5000.
        constexpr DWORD options[] = { INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                                      INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                                      INTERNET_OPTION_DATA_RECEIVE_TIMEOUT };

        for (auto option : options)
            InternetSetOptionW (handle, option, &value, sizeof (value));
    }

    // The first pass offers 512 bytes. When WinINet answers that this is too small, it has written
    // the needed byte count into bytes, so the second pass allocates that much plus one zeroed
    // WCHAR for the terminator. Any other error, or a second failure, gives an empty string.
    juce::String queryText (HINTERNET handle, DWORD what)
    {
        DWORD bytes = 512;

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            juce::HeapBlock<WCHAR> text (bytes / sizeof (WCHAR) + 1, true);

            if (HttpQueryInfoW (handle, what, text.get(), &bytes, nullptr))
                return juce::String (text.get());

            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
                return {};
        }

        return {};
    }
} // namespace

// A GET carries its parameters in the address (toString(true)); a POST leaves them out of the
// address and sends them as the body.
WebStream::WebStream (const juce::URL& url, bool usePost)
    : isPost (usePost), address (url.toString (! usePost)),
      postData (usePost ? url.getPostDataAsMemoryBlock() : juce::MemoryBlock())
{
}

WebStream::~WebStream()
{
    // Holding the lock keeps this close from interleaving with a cancel() from another thread.
    const std::lock_guard<std::mutex> lock (handleLock);
    closeHandles();
}

WebStream& WebStream::withExtraHeaders (const juce::String& headerLines)
{
    headers << headerLines;

    // Keeps the text ending in CRLF so the next call starts a new line: "A: 1" then "B: 2" gives
    // "A: 1\r\nB: 2\r\n".
    if (headers.isNotEmpty() && ! headers.endsWith ("\r\n"))
        headers << "\r\n";

    return *this;
}

WebStream& WebStream::withNumRedirectsToFollow (int maximum)
{
    redirectsToFollow = maximum;
    return *this;
}

WebStream& WebStream::withConnectionTimeout (int newTimeoutMs)
{
    timeoutMs = newTimeoutMs;
    return *this;
}

bool WebStream::connect (juce::WebInputStream::Listener*)
{
    // The counter holds the hops already followed, so with the default of 5 at most six requests
    // are sent before the last status is returned as it is.
    for (int redirects = 0;; ++redirects)
    {
        if (! send (address))
        {
            failed = true;
            return false;
        }

        DWORD status = 0, size = sizeof (status);

        if (! HttpQueryInfoW ((HINTERNET) currentRequest(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                              &status, &size, nullptr))
        {
            failed = true;
            return false;
        }

        statusCode = (int) status;

        if (! isRedirect (statusCode) || redirects >= redirectsToFollow)
            return true;

        const auto target = redirectTarget (address);

        // An empty Location, or one pointing back to the same address, stops the loop, and the
        // caller sees the 3xx status.
        if (target.isEmpty() || target == address)
            return true;

        address = target;
    }
}

bool WebStream::send (const juce::String& url)
{
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof (parts);
    // InternetCrackUrlW copies the host and path into these buffers; the lengths given are their
    // sizes in characters.
    juce::HeapBlock<WCHAR> host (2048, true), path (65536, true);
    parts.lpszHostName = host.get();
    parts.dwHostNameLength = 2048;
    parts.lpszUrlPath = path.get();
    parts.dwUrlPathLength = 65536;

    if (! InternetCrackUrlW (url.toWideCharPointer(), 0, 0, &parts)
        || (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS))
        return false;

    // The caller names the agent in its headers; the session gets the same name.
    const auto agent = headers.fromFirstOccurrenceOf ("User-Agent:", false, true).upToFirstOccurrenceOf ("\r\n", false, false).trim();
    const WCHAR* acceptTypes[] = { L"*/*", nullptr };
    // NO_AUTO_REDIRECT leaves every redirect to connect(), which counts them itself. RELOAD and
    // NO_CACHE_WRITE bypass the cache, and NO_COOKIES and NO_UI keep WinINet from storing cookies
    // or showing dialogs.
    auto flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI
                 | INTERNET_FLAG_NO_AUTO_REDIRECT;

    if (parts.nScheme == INTERNET_SCHEME_HTTPS)
        flags |= INTERNET_FLAG_SECURE;

    HINTERNET opened = nullptr;
    {
        // Replacing the handles under the lock means a cancel() on another thread lands either
        // before this block, where cancelled stops the send, or after it, where it closes the new
        // handles.
        const std::lock_guard<std::mutex> lock (handleLock);
        closeHandles(); // the previous hop of a redirect

        if (cancelled)
            return false;

        session = InternetOpenW (agent.toWideCharPointer(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (session == nullptr)
            return false;

        applyTimeout ((HINTERNET) session, timeoutMs);
        connection = InternetConnectW ((HINTERNET) session, host.get(), parts.nPort, nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0);
        if (connection == nullptr)
            return false;

        request = HttpOpenRequestW ((HINTERNET) connection, isPost ? L"POST" : L"GET", path.get(), nullptr,
                                    nullptr, acceptTypes, flags, 0);
        if (request == nullptr)
            return false;

        applyTimeout ((HINTERNET) request, timeoutMs);
        opened = (HINTERNET) request;
    }

    // The send runs outside the lock on a copy of the handle, so cancel() can take the lock and
    // close the request while HttpSendRequestW waits.
    return HttpSendRequestW (opened, headers.toWideCharPointer(), (DWORD) headers.length(), postData.getData(),
                             (DWORD) postData.getSize())
        != FALSE;
}

juce::String WebStream::redirectTarget (const juce::String& from) const
{
    const auto location = queryText ((HINTERNET) currentRequest(), HTTP_QUERY_LOCATION).trim();

    if (location.isEmpty() || location.startsWithIgnoreCase ("http://") || location.startsWithIgnoreCase ("https://"))
        return location;

    const auto authorityStart = from.indexOf ("://") + 3;
    const auto pathStart = from.indexOfChar (authorityStart, '/');

    if (location.startsWithChar ('/'))
        return (pathStart < 0 ? from : from.substring (0, pathStart)) + location;

    return (pathStart < 0 ? from + "/" : from.upToLastOccurrenceOf ("/", true, false)) + location;
}

bool WebStream::isError() const
{
    // Also true when no request handle is open, as after cancel().
    return failed || currentRequest() == nullptr;
}

int WebStream::read (void* buffer, int bytesToRead)
{
    // Once the end or a failure is reached, later calls return 0 without touching WinINet.
    if (finished || failed || buffer == nullptr || bytesToRead <= 0)
        return 0;

    const auto handle = (HINTERNET) currentRequest();
    DWORD available = 0, bytesRead = 0;

    // Waits until some bytes have arrived (or the end), where a read would wait for all it asks.
    if (handle == nullptr || ! InternetQueryDataAvailable (handle, &available, 0, 0)
        || (available > 0 && ! InternetReadFile (handle, buffer, juce::jmin ((DWORD) bytesToRead, available), &bytesRead)))
    {
        failed = true;
        return 0;
    }

    // When the wait reports nothing available, bytesRead stays 0 and the body counts as finished.
    finished = bytesRead == 0;
    return (int) bytesRead;
}

void WebStream::cancel()
{
    const std::lock_guard<std::mutex> lock (handleLock);
    // Once the flag is set, any later send() returns before opening handles, so a redirect cannot
    // reopen the request.
    cancelled = true;
    closeHandles();
}

void* WebStream::currentRequest() const
{
    const std::lock_guard<std::mutex> lock (handleLock);
    return request;
}

void WebStream::closeHandles()
{
    // Closes child handles before their parents. Each pointer is set to null, so a second call
    // does nothing; callers hold handleLock.
    for (auto* handle : { &request, &connection, &session })
    {
        if (*handle != nullptr)
            InternetCloseHandle ((HINTERNET) *handle);

        *handle = nullptr;
    }
}
} // namespace olvo::platform
#endif
