#pragma once

// Xlib's name for a connection, without Xlib's headers: those clash with GoogleTest's and JUCE's
// names wherever JUCE's X declarations are wanted too.
struct _XDisplay;

namespace tarvo::test
{
/** JUCE's own X connection in this process, or null before JUCE has one (and on Windows). */
_XDisplay* juceDisplay();
} // namespace tarvo::test
