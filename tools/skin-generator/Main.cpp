// Renders every skin picture, the logos, the blurred panel and a preview from the layout file.
// Usage: tarvo_skin_generator <repository root>
// Writes resources/skin/*, resources/logos/* and tools/skin-generator/panel-preview.png.
// With TARVO_SKIN_LIT_PREVIEW=<folder> it also writes close-ups with the meter and buttons lit and
// a sheet of the logos there, for checking the artwork by eye.

#include "Art.h"

#include "kit/Frosting.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace skin
{
namespace
{
    // Reads elements 0 to 3 of a JSON array as x, y, width and height.
    juce::Rectangle<float> rectangle (const juce::var& v)
    {
        return { (float) v[0], (float) v[1], (float) v[2], (float) v[3] };
    }

    juce::Point<float> point (const juce::var& v)
    {
        // Anything that is not an array gives the origin; the background drawing treats the origin
        // as no point, e.g. a button without a frequency readout.
        return v.isArray() ? juce::Point<float> ((float) v[0], (float) v[1]) : juce::Point<float>();
    }
} // namespace

// Parses the layout JSON and ends the process with exit code 1 if the top level is not an object;
// knobs, LEDs and buttons are kept in file order.
Layout Layout::read (const juce::File& file)
{
    const auto json = juce::JSON::parse (file);

    if (! json.isObject())
    {
        std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
        std::exit (1);
    }

    Layout layout;

    for (auto& v : *json["knobs"].getArray())
    {
        // Fields follow the member order of Knob; angles starts empty and is filled below only
        // when the entry carries an angles array.
        Knob k { v["id"], v["label"], v["image"], (int) v["frames"], rectangle (v["dest"]), point (v["centre"]),
                 point (v["labelCentre"]), (float) v["radius"], {}, (float) v["defaultNorm"], (int) v["default"] };

        if (auto* angles = v["angles"].getArray())
            for (auto& a : *angles)
                k.angles.add ((float) a);

        layout.knobs.add (k);
    }

    for (auto& v : *json["leds"].getArray())
    {
        // leds and ledDb are appended together so index i of each describes the same LED.
        layout.leds.add (rectangle (v["dest"]));
        layout.ledDb.add ((float) v["grDb"]);
    }

    for (auto& v : *json["buttons"].getArray())
        layout.buttons.add ({ v["id"], v["label"], v["imageOn"], rectangle (v["dest"]), point (v["hzReadoutCentre"]) });

    layout.readout = rectangle (json["grReadout"]["rect"]);
    layout.logo = rectangle (json["hotspots"]["logoBypass"]);
    return layout;
}

// Linear search by id; an unknown id ends the process, so callers can keep the returned reference
// without checking.
const Layout::Knob& Layout::knob (const juce::String& id) const
{
    for (auto& k : knobs)
        if (k.id == id)
            return k;

    std::fprintf (stderr, "the layout has no knob %s\n", id.toRawUTF8());
    std::exit (1);
}

namespace
{
    // Knobs with explicit angles use one entry per frame; otherwise frames spread evenly from -135
    // to +135 degrees, e.g. with 5 frames frame 2 gives -135 + 270 * 2 / 4 = 0.
    float frameAngle (const Layout::Knob& k, int frame)
    {
        if (! k.angles.isEmpty())
            return k.angles[frame];

        return -135.0f + 270.0f * (float) frame / (float) (k.frames - 1);
    }

    /** Film strip of the knob's pointer: frames stacked downwards, each turned about the
        layout's rotation centre. */
    juce::Image knobStrip (const Layout::Knob& k)
    {
        // Layout rectangles are in logical units; multiplying by scale gives pixel sizes for the
        // 2x pictures.
        const auto w = juce::roundToInt (k.dest.getWidth() * scale);
        const auto h = juce::roundToInt (k.dest.getHeight() * scale);
        juce::Image strip (juce::Image::ARGB, w, h * k.frames, true, juce::SoftwareImageType());
        // The rotation centre is made relative to the knob rectangle's top-left before scaling, so
        // every frame draws its pointer at the same spot within its own rectangle.
        const auto centre = (k.centre - k.dest.getPosition()) * scale;

        for (int f = 0; f < k.frames; ++f)
        {
            // getClippedImage shares pixels with the strip, so drawing into frame fills that slice
            // of the strip in place.
            auto frame = strip.getClippedImage ({ 0, f * h, w, h });
            // The last argument is true only for the knob whose id is threshold.
            drawKnobPointer (frame, centre, k.radius * scale, frameAngle (k, f), k.id == "threshold");
        }

        return strip;
    }

    juce::Image ledStrip (const Layout& layout, LedState state)
    {
        // Every frame is a square the width of the first LED in the layout, stacked downwards, one
        // per LED.
        const auto size = juce::roundToInt (layout.leds[0].getWidth() * scale);
        juce::Image strip (juce::Image::ARGB, size, size * layout.leds.size(), true, juce::SoftwareImageType());

        for (int i = 0; i < layout.leds.size(); ++i)
        {
            auto frame = strip.getClippedImage ({ 0, i * size, size, size });
            // heat is 0 for LEDs 0 to 12 and rises by 1/11 per LED after that, reaching 1 at index
            // 23; e.g. index 18 gives 6/11, about 0.55.
            const auto heat = juce::jlimit (0.0f, 1.0f, (float) (i - 12) / 11.0f);
            drawLed (frame, { (float) size / 2.0f, (float) size / 2.0f }, (float) size, state, heat);
        }

        return strip;
    }

    juce::Image litButton (const Layout::Button& b)
    {
        const auto size = juce::roundToInt (b.dest.getWidth() * scale);
        juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        // A square lit cap as wide as the button rectangle, drawn in normal contrast.
        drawButtonCap (image, { (float) size / 2.0f, (float) size / 2.0f }, (float) size, true, false);
        return image;
    }

    /** Draws frame `index` of a strip stretched into a logical rectangle of a 2x picture. */
    void drawFrame (juce::Graphics& g, const juce::Image& strip, int frames, int index, juce::Rectangle<float> dest)
    {
        // The frame height is the strip height divided by the frame count, so strips must hold
        // frames of equal height; dest is multiplied by scale to map logical units to the 2x
        // picture.
        const auto h = strip.getHeight() / frames;
        g.drawImage (strip.getClippedImage ({ 0, index * h, strip.getWidth(), h }), dest * scale,
                     juce::RectanglePlacement::stretchToFit);
    }

    std::unique_ptr<juce::Drawable> parse (const SvgFile& file)
    {
        auto xml = juce::parseXML (file.text);
        // Gives null when the text does not parse as XML.
        return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    }

    int run (const juce::File& root)
    {
        const auto layout = Layout::read (root.getChildFile ("resources/layout.json"));
        const auto skinDir = root.getChildFile ("resources/skin");
        const auto logoDir = root.getChildFile ("resources/logos");

        // Logos first: the background shows them.
        const auto svgs = makeLogos();
        // Each member stays null if its file is not in the list or does not parse; the background
        // drawing checks each one before use.
        Logos logos;

        for (auto& f : svgs)
        {
            // Every SVG is written with newlines as line endings, replacing any existing file.
            logoDir.getChildFile (f.fileName).replaceWithText (f.text, false, false, "\n");

            if (f.fileName == "tarvo-monogram-zeytin.svg") logos.monogram = parse (f);
            if (f.fileName == "tarvo-wordmark-kagit.svg") logos.wordmark = parse (f);
            if (f.fileName == "olvo-horizontal-reversed.svg") logos.maker = parse (f);
        }

        // The strips take longest and share nothing: one thread each.
        std::map<juce::String, juce::Image> strips;
        {
            std::vector<std::thread> workers;
            // results is sized before any thread starts and each thread writes only its own slot,
            // so the vector never reallocates while workers run; all threads are joined before the
            // results are read.
            std::vector<juce::Image> results ((size_t) layout.knobs.size());

            for (int i = 0; i < layout.knobs.size(); ++i)
                workers.emplace_back ([&, i] { results[(size_t) i] = knobStrip (layout.knobs[i]); });

            for (auto& w : workers)
                w.join();

            for (int i = 0; i < layout.knobs.size(); ++i)
            {
                // Strips are keyed by image name; two knobs with the same image name would share
                // one entry, the later one winning.
                strips[layout.knobs[i].image] = results[(size_t) i];
                save (results[(size_t) i], skinDir.getChildFile (layout.knobs[i].image + "@2x.png"));
            }
        }

        // The normal background is kept for composing the preview, while the high-contrast one is
        // only saved; both drop alpha on conversion to RGB.
        const auto background = renderBackground (layout, logos, false);
        save (background.convertedToFormat (juce::Image::RGB), skinDir.getChildFile ("background@2x.png"));
        save (renderBackground (layout, logos, true).convertedToFormat (juce::Image::RGB), skinDir.getChildFile ("background_hc@2x.png"));

        const auto ledsOn = ledStrip (layout, LedState::lit);
        const auto ledsPeak = ledStrip (layout, LedState::peak);
        save (ledsOn, skinDir.getChildFile ("leds_on@2x.png"));
        save (ledsPeak, skinDir.getChildFile ("leds_peak@2x.png"));

        // Lit caps are kept by button id so the lit preview can reuse them.
        std::map<juce::String, juce::Image> lit;

        for (auto& b : layout.buttons)
        {
            lit[b.id] = litButton (b);
            save (lit[b.id], skinDir.getChildFile (b.imageOn + "@2x.png"));
        }

        // The panel as it first appears: knobs at their defaults.
        auto composed = background.createCopy();
        {
            juce::Graphics g (composed);

            for (auto& k : layout.knobs)
            {
                // For evenly spaced knobs the default frame is defaultNorm times the last frame
                // index, rounded, e.g. 0.5 with 61 frames gives frame 30; stepped knobs use
                // defaultStep directly.
                const auto frame = k.angles.isEmpty() ? juce::roundToInt (k.defaultNorm * (float) (k.frames - 1)) : k.defaultStep;
                drawFrame (g, strips[k.image], k.frames, frame, k.dest);
            }
        }

        // The preview is brought down to 1040 by 320, the panel's size in logical units.
        const auto preview = olvo::downscaleImage (composed, 1040, 320);
        save (preview, root.getChildFile ("tools/skin-generator/panel-preview.png"));

        // Behind frosted glass only a soft impression of the panel shows.
        auto blurred = olvo::downscaleImage (preview, 260, 80);

        // Three box-blur passes run at quarter size, 260 by 80, and the result is enlarged back to
        // 1040 by 320 before saving, which widens the blur fourfold.
        for (int i = 0; i < 3; ++i)
            olvo::boxBlur (blurred);

        save (olvo::downscaleImage (blurred, 1040, 320).convertedToFormat (juce::Image::RGB), skinDir.getChildFile ("panel_blur.jpg"), 0.6f);

        // A second preview, with the meter and buttons lit, for checking the artwork by eye.
        if (juce::SystemStats::getEnvironmentVariable ("TARVO_SKIN_LIT_PREVIEW", {}).isNotEmpty())
        {
            juce::Graphics g (composed);

            // Lights the first ten LEDs from the lit strip and LED 14 from the peak strip; this
            // needs a layout with at least 15 LEDs.
            for (int i = 0; i < 10; ++i)
                drawFrame (g, ledsOn, layout.leds.size(), i, layout.leds[i]);

            drawFrame (g, ledsPeak, layout.leds.size(), 14, layout.leds[14]);

            for (auto& b : layout.buttons)
                g.drawImage (lit[b.id], b.dest * scale, juce::RectanglePlacement::stretchToFit);

            const juce::File dir (juce::SystemStats::getEnvironmentVariable ("TARVO_SKIN_LIT_PREVIEW", {}));
            save (composed, dir.getChildFile ("lit.png"));
            // Crop rectangles are in pixels of the 2x composed picture, and each crop is copied so
            // it is saved as its own image.
            save (composed.getClippedImage ({ 760, 40, 700, 560 }).createCopy(), dir.getChildFile ("lit-meter.png"));
            save (composed.getClippedImage ({ 1660, 0, 420, 640 }).createCopy(), dir.getChildFile ("lit-right.png"));
            save (composed.getClippedImage ({ 0, 100, 520, 540 }).createCopy(), dir.getChildFile ("lit-left.png"));
            save (composed.getClippedImage ({ 520, 80, 260, 260 }).createCopy(), dir.getChildFile ("lit-knob.png"));

            // The sheet puts the square logos in a row from the top-left, 266 apart, over a flat
            // dark fill.
            juce::Image sheet (juce::Image::ARGB, 1300, 560, true, juce::SoftwareImageType());
            {
                juce::Graphics s (sheet);
                s.fillAll (juce::Colour (0xFF30372Au));
                int x = 10;

                for (auto& f : svgs)
                {
                    auto d = parse (f);
                    // Wide files go into fixed 640 by 150 boxes below the row: the wordmark at y
                    // 280 and the horizontal lockup at y 420; only square logos advance x.
                    const auto wide = f.fileName.contains ("horizontal") || f.fileName.contains ("wordmark");
                    const auto box = wide ? juce::Rectangle<float> ((float) (wide && f.fileName.contains ("word") ? 10 : 10), f.fileName.contains ("word") ? 280.0f : 420.0f, 640.0f, 150.0f)
                                          : juce::Rectangle<float> ((float) x, 10.0f, 256.0f, 256.0f);
                    d->drawWithin (s, box, juce::RectanglePlacement::centred, 1.0f);

                    if (! wide)
                        x += 266;
                }
            }
            save (sheet, dir.getChildFile ("logos.png"));
        }

        return 0;
    }
} // namespace
} // namespace skin

int main (int argc, char** argv)
{
    // Exit code 2 for wrong arguments; run returns 0, and a bad layout or unknown knob ends the
    // process with 1.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: tarvo_skin_generator <repository root>\n");
        return 2;
    }

    // The JUCE GUI initialiser stays in scope for the whole of run.
    juce::ScopedJuceInitialiser_GUI juce;
    return skin::run (juce::File (juce::String (argv[1])));
}
