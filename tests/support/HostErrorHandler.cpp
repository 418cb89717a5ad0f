/*
 * On Linux, installs an Xlib error handler that silently drops BadWindow or BadDrawable errors
 * from four window-query requests and passes every other error to the handler it replaced. Where
 * there is no X, installing does nothing.
 */
#include "support/HostErrorHandler.h"

#if defined (__linux__)
 #include <X11/Xlib.h>
 #include <X11/Xproto.h>
#endif

namespace tarvo::test
{
#if defined (__linux__)
namespace
{
// Holds the handler that XSetErrorHandler returned. It is non-null once installed, which is what
// keeps a second install from happening.
XErrorHandler previousHandler = nullptr;

bool asksAboutAWindowThatIsGone (const XErrorEvent& error)
{
    // XGetWindowAttributes asks for the geometry too, which fails with a bad drawable.
    const auto gone = error.error_code == BadWindow || error.error_code == BadDrawable;

    switch (error.request_code)
    {
        case X_QueryTree:
        case X_GetWindowAttributes:
        case X_GetGeometry:
        case X_TranslateCoords:
            return gone;
        default:
            return false;
    }
}

int handleError (Display* display, XErrorEvent* error)
{
    if (asksAboutAWindowThatIsGone (*error))
        return 0;

    return previousHandler != nullptr ? previousHandler (display, error) : 0;
}
} // namespace

void installHostErrorHandler()
{
    // Without this guard a second call would store handleError itself as the previous handler, and
    // any forwarded error would then call itself without end.
    if (previousHandler == nullptr)
        previousHandler = XSetErrorHandler (handleError);
}
#else
void installHostErrorHandler() {}
#endif
} // namespace tarvo::test
