#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace olvo
{
/** The update state that the about card shows. */
struct AboutUpdate
{
    /** 0 not checked, 1 up to date, 2 update available, 3 could not check. */
    int state = 0;
    /** The newer version while state is 2, else empty. */
    juce::String version;
};

/** Everything the about card shows and every action it takes. The product fills it; an empty
    callback switches its feature off and a null drawable is left out (or replaced by text). */
struct AboutInfo
{
    juce::String productName;                  ///< drawn when there is no wordmark
    juce::String subtitle;                     ///< one line under the product name
    std::shared_ptr<juce::Drawable> monogram;  ///< at the top of the left column
    std::shared_ptr<juce::Drawable> wordmark;  ///< the product name as artwork
    std::shared_ptr<juce::Drawable> makerLogo; ///< in the footer
    juce::String version;                      ///< e.g. "1.0.4"
    int build = 0;                             ///< shown only when above 0
    juce::String trademark;                    ///< the footer's second line
    juce::String manualUrl;                    ///< opened when there is no openManual
    juce::String webUrl;                       ///< the maker's web site
    juce::Colour accent;                       ///< fill of the "CHECK FOR UPDATES" key

    /** The current update state. */
    std::function<AboutUpdate()> updateState;
    /** Opens the user manual. */
    std::function<void()> openManual;
    /** Starts an update check the user asked for and later calls the given function, on the
        message thread, with the message to show. */
    std::function<void (std::function<void (const juce::String&)>)> checkNow;
};

/** The product's about panel, made to sit on a GlassOverlay: artwork and subtitle on the left;
    on the right the facts ("Version", "Updates"), the keys "CHECK FOR UPDATES", "MANUAL" and the
    maker's web site, and a footer with the maker's logo and credits.

    The card never sizes itself; the product hosts it at 960 x 420 logical pixels. It knows
    nothing of the update checker: refresh() reads the state through AboutInfo::updateState.
    Message thread only.
*/
class AboutCard : public juce::Component
{
public:
    /** A line of the facts table. */
    struct Row
    {
        juce::String label;
        juce::String value;
        bool highlight = false; ///< value in cream
    };

    /** A key of the card: glass, or the accent look in `colour` when it points at one. */
    class Key : public juce::Button
    {
    public:
        explicit Key (const juce::String& label);
        ~Key() override;

        /** Not owned; null draws the plain glass look. */
        const juce::Colour* colour = nullptr;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Key)
    };

    explicit AboutCard (AboutInfo info);
    ~AboutCard() override;

    /** Re-reads the update state, rebuilds the rows, enables the check key unless a check runs,
        lays the keys out and repaints. */
    void refresh();

    /** Hands a web address to the system's browser; returns false when it could not. The
        platform launcher unless replaced (tests put a recorder here). */
    std::function<bool (const juce::String&)> openAddress;

    const AboutInfo& getInfo() const noexcept { return info; }
    const AboutUpdate& getUpdate() const noexcept { return update; }
    const std::vector<Row>& getRows() const noexcept { return rows; }
    bool isChecking() const noexcept { return checking; }

    Key& getCheckKey() noexcept { return checkKey; }
    Key& getManualKey() noexcept { return manualKey; }
    Key& getWebKey() noexcept { return webKey; }

    /** The footer's first line, naming the maker. */
    static juce::String creditLine();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void startCheck();
    void openManual();
    void paintLeftColumn (juce::Graphics& g);
    void paintRows (juce::Graphics& g);
    void paintFooter (juce::Graphics& g);
    int rowsTop() const noexcept;
    int rightColumnWidth() const noexcept;

    AboutInfo info;
    AboutUpdate update;
    bool checking = false;
    juce::String checkResult;
    std::vector<Row> rows;
    Key checkKey;
    Key manualKey;
    Key webKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutCard)
};
} // namespace olvo
