#pragma once

#include <juce_core/juce_core.h>

namespace olvo
{
/** The one way the product opens a web address, a folder or a document with the system's own
    applications.

    The target travels as one argument to the system's opener (xdg-open on Linux, ShellExecuteW's
    file parameter on Windows), started directly with an argument list: no shell ever reads it, so quotes, "$(...)" or ";" in an address or a
    file name stay plain text. Programs are never started: only web addresses, existing folders
    and existing documents are handed on. The framework's own launch functions are not used
    because on Linux they build a shell command from the text.

    Message thread. Each call returns true when the opener was started and had not failed a few
    hundred milliseconds later: false when there is no opener or it gave up at once (it could not
    open the target). The call waits that long at most; what the opener does later is not
    reported back. */
class Launcher
{
public:
    /** Opens an http:// or https:// address in the system's browser. */
    static bool openAddress (const juce::String& address);

    /** Opens an existing folder in the system's file browser. */
    static bool openFolder (const juce::File& folder);

    /** Opens an existing document with its default application; refuses programs, scripts and
        launcher files. */
    static bool openFile (const juce::File& file);

    /** Shows the folder that holds the file: on Windows an Explorer window with the file
        selected, elsewhere the folder in the system's file browser. */
    static bool revealFile (const juce::File& file);

    /** True for an http:// or https:// address. */
    static bool isWebAddress (const juce::String& address);

    /** True for a file the system would run rather than open: an executable file, or a launcher
        (".desktop") that names a program. */
    static bool isProgram (const juce::File& file);

private:
    static bool startOpener (const juce::String& target);
   #if JUCE_WINDOWS
    static bool selectInFileBrowser (const juce::File& file);
   #endif
};
} // namespace olvo
