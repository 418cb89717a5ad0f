#pragma once

namespace tarvo::test
{
/** Gives the test program the X error handler a host application has from its start.

    JUCE installs its handler (which drops every error) only in an application of its own; a test
    program is none, so any X error would go to Xlib's default handler, which ends the process.
    Yet a JUCE window asks the server about windows of other clients: which window has the focus,
    then that window's parents. With other tests' windows on the same display, such a window can
    be gone between the two requests. A host built on GTK traps the errors of such questions; so
    does this handler: a question about a window that is gone is answered with nothing. Every
    other error goes on to Xlib's default handler as before, so a plug-in that destroys or breaks
    a window the host still draws into or moves still ends the test.

    Call it once, before any plug-in is loaded: the plug-in's own handler then hands the host's
    errors on to this one. Nothing happens where there is no X. */
void installHostErrorHandler();
} // namespace tarvo::test
