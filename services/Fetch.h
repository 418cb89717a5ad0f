#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace olvo::online
{
/** An HTTP(S) request: address, body text (empty for a GET) and timeout in milliseconds; returns
    the response body or an empty text. */
using FetchFunction = std::function<juce::String (const juce::URL&, const juce::String&, int)>;

/** The longest answer fetchText accepts, in bytes; a longer one counts as no answer. The update
    feed is a few kilobytes. */
inline constexpr int maximumAnswerBytes = 1024 * 1024;

/** "TARVO-QUELM/1.0.4 (" + the operating system's name + ")". Any thread. */
juce::String userAgent();

/** Performs one request and returns the response body, or an empty text for every unusable
    answer (no connection, certificate refused, status other than 200 or none, cancelled, late,
    longer than maximumAnswerBytes).

    A non-empty body makes it a POST of the body's UTF-8 bytes with "Content-Type: application/json";
    otherwise it is a GET. Certificates are verified. Addresses of local files are read directly,
    under the same limits: a pipe or device that never delivers is given up like a silent server.

    timeoutMs bounds both the connection and the whole request, redirects and body included
    (0 or less: no limit of ours). When called on a juce::Thread, the request is cancelled as soon
    as that thread is asked to exit.

    Blocks: call it on a background job thread only. */
juce::String fetchText (const juce::URL& url, const juce::String& body, int timeoutMs);
} // namespace olvo::online
