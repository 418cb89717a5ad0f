/*
 * Builds the skin shared by the editors from embedded resources: the typefaces, the layout records
 * read from a JSON resource, the background and blurred panel pictures, and a cache of 2x pictures
 * decoded on demand. get() hands out one instance per process through a weak pointer under a spin
 * lock, so a new instance is built only after every holder has let go. image() is the only way
 * into the cache: it marks a name as being decoded, decodes outside the mutex, then stores the
 * result and wakes any waiters. preloadImages and the warm-up thread both walk warmUpNames through
 * image(), and drawFrostedPanel paints glass with the blurred picture.
 */
#include "editor/SharedAssets.h"

#include "editor/ResourceCatalogue.h"
#include "kit/FontRegistry.h"
#include "kit/Palette.h"

namespace tarvo::ui
{
namespace
{
    // Gives a null pointer when the resource is missing or empty, and font() then falls back to
    // the default font.
    juce::Typeface::Ptr typefaceFrom (const char* fileName)
    {
        int numBytes = 0;

        if (auto* data = productResourceByFileName (fileName, numBytes); data != nullptr && numBytes > 0)
            return olvo::createCatalogueTypeface (data, (size_t) numBytes, fileName);

        return {};
    }

    juce::Image loadSkinImage (const juce::String& baseName)
    {
        int numBytes = 0;

        // A missing resource gives a null image, which image() stores like any other result, so
        // the lookup is made only once per name.
        if (auto* data = productResourceByFileName ((baseName + "@2x.png").toRawUTF8(), numBytes); data != nullptr)
            return juce::ImageFileFormat::loadFrom (data, (size_t) numBytes);

        return {};
    }

    float number (const juce::var& v)
    {
        // Casting through double lets ints and doubles from the JSON read alike, and a missing
        // value reads as 0.
        return (float) (double) v;
    }

    juce::Rectangle<float> rectangleFrom (const juce::var& v)
    {
        // The order is x, y, width, height; any entries after the fourth are ignored.
        if (auto* a = v.getArray(); a != nullptr && a->size() >= 4)
            return { number ((*a)[0]), number ((*a)[1]), number ((*a)[2]), number ((*a)[3]) };

        jassertfalse; // the layout file is part of the build: every rectangle has four numbers
        return {};
    }

    juce::Point<float> pointFrom (const juce::var& v)
    {
        // A missing or short point is expected here, for example a button without a readout, and
        // quietly gives (0, 0).
        if (auto* a = v.getArray(); a != nullptr && a->size() >= 2)
            return { number ((*a)[0]), number ((*a)[1]) };

        return {};
    }

    template <typename Fn>
    void forEachElement (const juce::var& list, Fn&& fn)
    {
        // A missing key or a value that is not an array makes no calls, so an absent list leaves
        // its array empty.
        if (auto* a = list.getArray())
            for (auto& element : *a)
                fn (element);
    }

    SharedAssets::KnobSpec knobFrom (const juce::var& v)
    {
        SharedAssets::KnobSpec k;
        // Missing string keys read as empty and missing numbers as 0.
        k.id = v["id"].toString();
        k.label = v["label"].toString();
        k.image = v["image"].toString();
        k.frames = (int) v["frames"];
        k.dest = rectangleFrom (v["dest"]);
        k.centre = pointFrom (v["centre"]);
        k.labelCentre = pointFrom (v["labelCentre"]);
        k.radius = number (v["radius"]);
        // Only a stepped knob has "angles"; for the others the array stays empty.
        forEachElement (v["angles"], [&k] (const juce::var& a) { k.angles.add (number (a)); });
        return k;
    }

    SharedAssets::ButtonSpec buttonFrom (const juce::var& v)
    {
        SharedAssets::ButtonSpec b;
        b.id = v["id"].toString();
        b.label = v["label"].toString();
        b.imageOn = v["imageOn"].toString();
        b.dest = rectangleFrom (v["dest"]);
        b.hit = rectangleFrom (v["hit"]);
        b.hzReadoutCentre = pointFrom (v["hzReadoutCentre"]);
        return b;
    }
} // namespace

std::shared_ptr<SharedAssets> SharedAssets::get()
{
    // A function-local static is built once in a thread-safe way, so the lock and the weak pointer
    // exist before any call uses them.
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<SharedAssets> assets;
    };

    static Holder holder;
    // The lock covers both the check and the store, so two callers at once never build two
    // instances.
    const juce::SpinLock::ScopedLockType scope (holder.lock);

    // lock() gives null once the last shared_ptr is gone, and a fresh instance then reads every
    // resource again.
    if (auto existing = holder.assets.lock())
        return existing;

    auto created = std::make_shared<SharedAssets>();
    holder.assets = created;
    return created;
}

SharedAssets::SharedAssets()
{
    semiBoldFace = typefaceFrom ("Barlow-SemiBold.ttf");
    regularFace = typefaceFrom ("Barlow-Regular.ttf");
    condensedSemiBoldFace = typefaceFrom ("BarlowCondensed-SemiBold.ttf");
    condensedBlackFace = typefaceFrom ("BarlowCondensed-Black.ttf");

    int numBytes = 0;
    const auto* layoutText = productResource ("layout_json", numBytes);
    // A missing resource leaves layout void; every lookup below then gives void, so the lists stay
    // empty and the areas zero.
    const auto layout = layoutText != nullptr ? juce::JSON::parse (juce::String::fromUTF8 (layoutText, numBytes))
                                              : juce::var();
    jassert (layout.isObject()); // a malformed layout file is a build fault

    forEachElement (layout["knobs"], [this] (const juce::var& v) { knobs.add (knobFrom (v)); });
    forEachElement (layout["leds"], [this] (const juce::var& v) { leds.add ({ number (v["grDb"]), rectangleFrom (v["dest"]) }); });
    forEachElement (layout["buttons"], [this] (const juce::var& v) { buttons.add (buttonFrom (v)); });

    // Chained lookups on a missing key give void rather than failing, and rectangleFrom asserts on
    // it.
    readoutArea = rectangleFrom (layout["grReadout"]["rect"]);
    logoArea = rectangleFrom (layout["hotspots"]["logoBypass"]);

    background = loadSkinImage ("background");

    // This goes through juce's ImageCache, which can hand back an already decoded copy of the same
    // data.
    if (auto* blur = productResource ("panel_blur_jpg", numBytes))
        panelBlur = juce::ImageCache::getFromMemory (blur, numBytes);
}

class SharedAssets::WarmUpThread : public juce::Thread
{
public:
    // Linux keeps a thread's name only when it fits in 15 characters.
    explicit WarmUpThread (SharedAssets& skin) : juce::Thread ("TARVO warm-up"), assets (skin) {}

    // Each name goes through image(), so a picture an editor has already asked for is found in the
    // cache, and one it is decoding right now is waited for.
    void run() override
    {
        for (auto& name : assets.warmUpNames())
        {
            // This is checked only between pictures, which is why the destructor waits for at most
            // one decode.
            if (threadShouldExit())
                return;

            assets.image (name);
        }
    }

private:
    // The owner joins this thread in its destructor before its other members go, so the reference
    // outlives every use.
    SharedAssets& assets;
};

SharedAssets::~SharedAssets()
{
    // Waits at most for the one picture being decoded; the thread asks for no other after that.
    if (warmUp != nullptr)
        warmUp->stopThread (-1);
}

const juce::Image& SharedAssets::image (const juce::String& baseName)
{
    std::unique_lock<std::mutex> lock (imageLock);

    // Every finished decode wakes all waiters, and waits can also wake spuriously, so the lookup
    // is repeated after each wake-up.
    for (;;)
    {
        if (auto found = images.find (baseName); found != images.end())
            return found->second;

        if (decoding.count (baseName) == 0)
            break;

        // Another thread is decoding this picture; its result is ours too.
        imageDecoded.wait (lock);
    }

    // Marking the name before unlocking makes other callers for the same name wait here instead of
    // decoding it a second time.
    decoding.insert (baseName);
    lock.unlock();
    ++decodeCount;

    // Decoding a strip takes long: other pictures stay available meanwhile. A missing picture
    // is stored as a null image, so it is looked for only once.
    auto decoded = loadSkinImage (baseName);

    // std::map keeps references to its elements valid across later insertions, which is why the
    // returned reference lasts as long as this object.
    lock.lock();
    decoding.erase (baseName);
    auto& stored = images.emplace (baseName, std::move (decoded)).first->second;
    // Waiters for other names wake too; they look again and go back to waiting.
    imageDecoded.notify_all();
    return stored;
}

const juce::Image* SharedAssets::decodedImage (const juce::String& baseName)
{
    // A name that is still in `decoding` has no map entry yet and gives nullptr.
    const std::lock_guard<std::mutex> lock (imageLock);
    const auto found = images.find (baseName);
    return found != images.end() ? &found->second : nullptr;
}

const juce::Image& SharedAssets::panelBackground (bool highContrast)
{
    // The normal background was decoded in the constructor; only the high-contrast one goes
    // through the cache.
    return highContrast ? image ("background_hc") : background;
}

juce::StringArray SharedAssets::warmUpNames() const
{
    // A name that appears twice costs nothing, since the second image() call finds it in the
    // cache.
    juce::StringArray names;

    for (auto& knob : knobs)
        names.add (knob.image);

    for (auto& button : buttons)
        names.add (button.imageOn);

    names.add ("leds_on");
    names.add ("leds_peak");
    return names;
}

void SharedAssets::preloadImages()
{
    // Blocks until every picture has been decoded or found in the cache.
    for (auto& name : warmUpNames())
        image (name);
}

void SharedAssets::startWarmUp()
{
    // A second call starts nothing, even after the first thread has finished, so warm-up runs at
    // most once per object.
    if (warmUp != nullptr)
        return;

    warmUp = std::make_unique<WarmUpThread> (*this);
    warmUp->startThread (juce::Thread::Priority::low);
}

bool SharedAssets::isWarmingUp() const
{
    // False both before startWarmUp and after run() has returned.
    return warmUp != nullptr && warmUp->isThreadRunning();
}

const SharedAssets::KnobSpec* SharedAssets::findKnob (const juce::String& id) const
{
    // Linear search; when ids repeat, the first one in file order wins.
    for (auto& knob : knobs)
        if (knob.id == id)
            return &knob;

    return nullptr;
}

const SharedAssets::ButtonSpec* SharedAssets::findButton (const juce::String& id) const
{
    for (auto& button : buttons)
        if (button.id == id)
            return &button;

    return nullptr;
}

juce::Font SharedAssets::font (const char* styleKey, float height) const
{
    const juce::String key (styleKey);
    auto face = semiBoldFace;

    // Any key other than these three, "B" included, keeps the semi-bold face.
    if (key == "BR")
        face = regularFace;
    else if (key == "BC")
        face = condensedSemiBoldFace;
    else if (key == "BK")
        face = condensedBlackFace;

    // A typeface that failed to load falls back to juce's default font at the same height.
    return (face != nullptr ? juce::Font (face) : juce::Font()).withHeight (height);
}

std::unique_ptr<juce::Drawable> SharedAssets::drawable (const char* fileName)
{
    int numBytes = 0;

    if (auto* data = productResourceByFileName (fileName, numBytes); data != nullptr && numBytes > 0)
        return juce::Drawable::createFromImageData (data, (size_t) numBytes);

    return {};
}

//==============================================================================
void drawFrostedPanel (juce::Graphics& g, const SharedAssets& assets, juce::Rectangle<float> area,
                       juce::Point<float> imageOrigin, float cornerRadius)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto r = cornerRadius;
    const auto hairline = palette::hairline();

    const juce::Graphics::ScopedSaveState saved (g);

    juce::Path shape;
    shape.addRoundedRectangle (area, r);
    // The shadow (black, 28 px blur, 12 px down) is drawn before clipping, so it can fall outside
    // the shape.
    juce::DropShadow (juce::Colour (0x8C000000u), 28, { 0, 12 }).drawForPath (g, shape);

    // Everything after this is clipped to the rounded shape.
    g.reduceClipRegion (shape);

    g.setColour (palette::glassDark());
    g.fillRect (area);

    if (assets.panelBlur.isValid())
        g.drawImage (assets.panelBlur, { imageOrigin.x, imageOrigin.y, 1040.0f, 320.0f },
                     juce::RectanglePlacement::stretchToFit);

    g.setColour (palette::glassTint().withAlpha ((juce::uint8) 0xDB));
    g.fillRect (area);

    // The highlight is drawn only when the width exceeds twice the radius; with w 20 and r 12 it
    // is skipped.
    if (x + w - r > x + r)
    {
        g.setColour (hairline.withAlpha ((juce::uint8) 0x12));
        // trunc(y) + 1 puts the highlight on the whole pixel row just under the top edge.
        g.fillRect (juce::Rectangle<float> (x + r, std::trunc (y) + 1.0f, w - 2.0f * r, 1.0f));
    }

    g.setColour (hairline.withAlpha ((juce::uint8) 0x29));
    // The half-pixel inset puts the 1 px stroke inside the area, and jmax keeps the sizes at zero
    // or above for tiny areas.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), r, 1.0f);
}
} // namespace tarvo::ui
