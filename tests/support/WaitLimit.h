#pragma once

namespace tarvo::test
{
/** How long a test waits for what must happen: a window to show or take the keys, a click's
    answer, a thread's work, a host's loop to bring a change. The limit only turns a hang into a
    failure, so it leaves room for the slowest run of the suite: the ThreadSanitizer debug build
    on a machine busy on every core, where the editor's pictures alone take 20 seconds to decode.
    A test that expects nothing to happen waits a fixed time of its own instead. */
constexpr int waitLimitMs = 120000;
} // namespace tarvo::test
