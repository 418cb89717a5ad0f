#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace tarvo::ui
{
/** The skin of the control panel, shared by every editor of the process: the layout records,
    the 2x panel pictures (decoded on demand, each at most once), the blurred panel picture for
    frosted glass and the skin's four typefaces.

    Get it with SharedAssets::get(); it lives while any editor holds the pointer. The records and
    typefaces never change after construction and may be read from any thread; the picture cache
    is guarded for the editor's warm-up thread.
*/
class SharedAssets
{
public:
    /** A film-strip knob. Coordinates are logical pixels of the 1040 x 320 panel. */
    struct KnobSpec
    {
        juce::String id, label, image;
        int frames = 0;
        juce::Rectangle<float> dest;
        juce::Point<float> centre, labelCentre;
        float radius = 0.0f;
        juce::Array<float> angles; // degrees, 0 up, clockwise; only the stepped knob has them
    };

    /** One LED of the gain-reduction arc: lit at and above grDb decibels of reduction. */
    struct LedSpec
    {
        float grDb = 0.0f;
        juce::Rectangle<float> dest;
    };

    /** A lit button. hzReadoutCentre is (0, 0) for a button without a frequency readout. */
    struct ButtonSpec
    {
        juce::String id, label, imageOn;
        juce::Rectangle<float> dest, hit;
        juce::Point<float> hzReadoutCentre;
    };

    /** The process-wide instance, built on first use and again after the last holder let go.
        Message thread. */
    static std::shared_ptr<SharedAssets> get();

    /** Builds the typefaces, reads the layout and decodes the background and the blurred panel.
        Use get() instead, so that editors share one instance. */
    SharedAssets();
    ~SharedAssets();

    /** The skin picture `baseName` (file baseName + "@2x.png"), decoded on first use; a null
        image when there is no such picture. The reference stays valid while this object lives.
        Any thread; a picture being decoded by another thread is waited for, never decoded twice. */
    const juce::Image& image (const juce::String& baseName);

    /** The picture `baseName` if it has been decoded already, else null: never decodes and never
        waits for another thread's decode. The pointer stays valid while this object lives.
        Any thread. */
    const juce::Image* decodedImage (const juce::String& baseName);

    /** The panel background, or its high-contrast variant (decoded on first use). Any thread. */
    const juce::Image& panelBackground (bool highContrast);

    /** Decodes every knob strip, every button's lit picture and the two LED pictures into the
        cache, on the calling thread. Any thread. */
    void preloadImages();

    /** Starts preloadImages on a background thread that this object owns, unless it was started
        before; returns at once. The thread holds no reference to the skin: destroying the skin
        stops it after the picture it is decoding and joins it, so no warm-up code runs once the
        last editor has let the skin go. Message thread. */
    void startWarmUp();

    /** True while the warm-up thread is decoding. Message thread. */
    bool isWarmingUp() const;

    /** How many pictures this object has decoded so far (each at most once). Any thread. */
    int decodedPictureCount() const noexcept { return decodeCount.load(); }

    /** The first knob or button with this id, or null. Any thread. */
    const KnobSpec* findKnob (const juce::String& id) const;
    const ButtonSpec* findButton (const juce::String& id) const;

    /** A font of the skin by style key: "BR" Barlow Regular, "BC" Barlow Condensed SemiBold,
        "BK" Barlow Condensed Black, "B" and any other key Barlow SemiBold. Height in logical
        pixels. Draw with olvo::drawText (kit/TextDrawing.h) for symbol fallback. */
    juce::Font font (const char* styleKey, float height) const;

    /** The product artwork embedded from `fileName` (e.g. "tarvo-wordmark-kagit.svg"), or null. */
    static std::unique_ptr<juce::Drawable> drawable (const char* fileName);

    //==============================================================================
    // The layout, in file order. Fixed after construction.
    juce::Array<KnobSpec> knobs;
    juce::Array<LedSpec> leds;
    juce::Array<ButtonSpec> buttons;
    juce::Rectangle<float> readoutArea; // the gain-reduction readout's text box
    juce::Rectangle<float> logoArea;    // the logo's bypass hot spot

    juce::Image background; // the panel background, 2080 x 640
    juce::Image panelBlur;  // the blurred panel, 1040 x 320

    juce::Typeface::Ptr semiBoldFace, regularFace, condensedSemiBoldFace, condensedBlackFace;

private:
    class WarmUpThread;

    juce::StringArray warmUpNames() const;

    std::atomic<int> decodeCount { 0 };
    std::mutex imageLock;
    std::condition_variable imageDecoded;
    std::map<juce::String, juce::Image> images;
    std::set<juce::String> decoding;
    std::unique_ptr<WarmUpThread> warmUp; // last: stopped before the cache it fills goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedAssets)
};

/** Paints a frosted-glass panel over `area`: a drop shadow, the blurred panel picture placed
    with its top-left corner at `imageOrigin` (so the blur lines up with the real panel behind
    the glass), a tint, a top highlight and a hairline outline, all with corners of
    `cornerRadius`. Message thread. */
void drawFrostedPanel (juce::Graphics& g, const SharedAssets& assets, juce::Rectangle<float> area,
                       juce::Point<float> imageOrigin, float cornerRadius);
} // namespace tarvo::ui
