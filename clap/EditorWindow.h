#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace tarvo::clap
{
/** The processor's own editor, embedded in a window the host provides.

    The editor keeps its fixed layout and its own scale; the host is asked to resize when the
    editor changes size (for example when the user picks another scale). Sizes are physical
    pixels, as CLAP's X11 and Win32 window APIs count them. Where the host sets the GUI scale
    (Windows), the editor is drawn at that scale on top of its own.

    Everything here runs on the main thread, which is JUCE's message thread. */
class EditorWindow
{
public:
    /** Creates the editor; check isValid. onResized receives the new size in physical pixels
        whenever the editor changes size. */
    EditorWindow (juce::AudioProcessor& processor, std::function<void (uint32_t, uint32_t)> onResized);

    /** Removes the window from the host's and deletes the editor. */
    ~EditorWindow();

    bool isValid() const noexcept;

    /** The editor's size in physical pixels. */
    void getSize (uint32_t& width, uint32_t& height) const;

    /** Embeds the editor's window into the host's window (an X11 window id or an HWND). */
    bool attachTo (void* nativeParent);

    bool setVisible (bool shouldBeVisible);

    /** Hides the editor and takes its window out of the host's at once; the editor itself lives
        on until this object goes. */
    void leaveHostWindow();

    /** Draws the editor at the host's scale (physical pixels per editor pixel, on top of the
        editor's own scale) in place of the display's; the host is asked for the new size when
        the window is embedded. */
    void setHostScale (double scale);

private:
    class Holder;
    std::unique_ptr<Holder> holder;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
} // namespace tarvo::clap
