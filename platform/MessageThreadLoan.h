#pragma once

namespace olvo::platform
{
/** True where another thread may take the name of JUCE's message thread for a while and give it
    back: on Linux, where the message thread is only the thread that drains JUCE's queue, so a
    host's thread can stand in for it while the real one is kept still. On Windows the message
    thread owns JUCE's hidden message window, which taking the name would rebuild on the other
    thread; there hosts call the plug-in on its message thread anyway. Any thread. */
bool canLendMessageThread() noexcept;
} // namespace olvo::platform
