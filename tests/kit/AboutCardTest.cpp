#include "kit/AboutCard.h"
#include "kit/Palette.h"
#include "platform/Launcher.h"

#include <gtest/gtest.h>

namespace
{
const auto middleDot = juce::String::fromUTF8 (" \xc2\xb7 ");

void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** Clicks a key as a user would, through the message loop. */
void click (juce::Button& key)
{
    key.triggerClick();
    pump();
}

/** What the card's callbacks and its launcher were asked to do, with a manual check that waits
    until the test answers it. */
struct AboutCardFixture : public ::testing::Test
{
    olvo::AboutInfo info (olvo::AboutUpdate update = {})
    {
        olvo::AboutInfo i;
        i.productName = "TARVO Quelm";
        i.subtitle = "VCA BUS COMPRESSOR";
        i.version = "1.0.4";
        i.manualUrl = "https://example.com/manual";
        i.webUrl = "https://example.com";
        i.accent = juce::Colour (0xFF5A614Au);
        i.updateState = [this, update] { ++stateReads; return update; };
        i.checkNow = [this] (std::function<void (const juce::String&)> answer)
        {
            ++checks;
            pendingAnswer = std::move (answer);
        };
        return i;
    }

    std::unique_ptr<olvo::AboutCard> make (olvo::AboutInfo i)
    {
        auto card = std::make_unique<olvo::AboutCard> (std::move (i));
        card->setSize (960, 420);
        card->openAddress = [this] (const juce::String& address)
        {
            opened.add (address);
            return true;
        };
        return card;
    }

    static juce::String updatesRow (const olvo::AboutCard& card) { return card.getRows().at (1).value; }

    int stateReads = 0;
    int checks = 0;
    std::function<void (const juce::String&)> pendingAnswer;
    juce::StringArray opened;
};
} // namespace

TEST_F (AboutCardFixture, UpdatesRowByStateAndVersionRowByBuild)
{
    const struct
    {
        olvo::AboutUpdate update;
        const char* text;
        bool highlight;
    } cases[] = {
        { { 0, {} }, "Not checked", false },
        { { 1, {} }, "Up to date", false },
        { { 2, "1.0.5" }, "Version 1.0.5 available", true },
        { { 3, {} }, "Could not check", false },
        { { 7, {} }, "Not checked", false }, // an unknown state reads as not checked
    };

    for (auto& c : cases)
    {
        auto card = make (info (c.update));
        ASSERT_EQ (card->getRows().size(), 2u);
        EXPECT_EQ (card->getRows()[1].label, "Updates");
        EXPECT_EQ (updatesRow (*card), c.text) << c.update.state;
        EXPECT_EQ (card->getRows()[1].highlight, c.highlight) << c.update.state;
        EXPECT_FALSE (card->getRows()[0].highlight);
    }

    // No state callback at all reads as not checked.
    auto plain = info();
    plain.updateState = nullptr;
    EXPECT_EQ (updatesRow (*make (std::move (plain))), "Not checked");

    const std::pair<int, const char*> builds[] = { { 0, "1.0.4" }, { -3, "1.0.4" }, { 12, "1.0.4 (build 12)" } };

    for (auto [build, text] : builds)
    {
        auto i = info();
        i.build = build;
        auto card = make (std::move (i));
        EXPECT_EQ (card->getRows()[0].label, "Version");
        EXPECT_EQ (card->getRows()[0].value, juce::String (text) + middleDot + "64-bit") << build;
    }
}

TEST_F (AboutCardFixture, ManualCheckShowsCheckingThenItsAnswerUnlessTheStateSaysMore)
{
    const struct
    {
        int state;
        const char* afterAnswer; // the row once the check answered "Nothing new."
    } cases[] = {
        { 0, "Nothing new." },       // the answer stands in for "Not checked"
        { 1, "Up to date" },         // fixed texts win over the answer
        { 2, "Version 1.0.5 available" },
        { 3, "Could not check" },
    };

    for (auto& c : cases)
    {
        checks = 0;
        auto card = make (info ({ c.state, c.state == 2 ? "1.0.5" : "" }));
        auto& key = card->getCheckKey();

        click (key);
        EXPECT_EQ (checks, 1);
        EXPECT_TRUE (card->isChecking());
        EXPECT_EQ (updatesRow (*card), "Checking...") << c.state; // even over an available update
        EXPECT_FALSE (key.isEnabled());

        // A second click while the check runs does nothing, even when it reaches the key.
        click (key);
        key.onClick();
        EXPECT_EQ (checks, 1);

        const auto readsBefore = stateReads;
        pendingAnswer ("Nothing new.");
        EXPECT_FALSE (card->isChecking());
        EXPECT_GT (stateReads, readsBefore); // the answer re-reads the state
        EXPECT_EQ (updatesRow (*card), c.afterAnswer) << c.state;
        EXPECT_TRUE (key.isEnabled());
    }
}

TEST_F (AboutCardFixture, AnAnswerAfterTheCardClosedIsDropped)
{
    auto card = make (info());
    click (card->getCheckKey());
    ASSERT_TRUE (pendingAnswer != nullptr);
    card.reset();
    pendingAnswer ("Too late."); // the sanitizer would catch any touch of the deleted card

    // Without a check function the key does nothing.
    auto i = info();
    i.checkNow = nullptr;
    card = make (std::move (i));
    click (card->getCheckKey());
    EXPECT_FALSE (card->isChecking());
    EXPECT_EQ (updatesRow (*card), "Not checked");
}

TEST_F (AboutCardFixture, ManualAndWebKeysReachTheirLaunchers)
{
    int manualOpens = 0;
    auto withManual = info();
    withManual.openManual = [&] { ++manualOpens; };
    auto card = make (std::move (withManual));

    click (card->getManualKey());
    EXPECT_EQ (manualOpens, 1);
    EXPECT_TRUE (opened.isEmpty()); // the product's own manual opener wins over the address

    click (card->getWebKey());
    EXPECT_EQ (opened, juce::StringArray ("https://example.com"));

    opened.clear();
    card = make (info());
    click (card->getManualKey());
    EXPECT_EQ (opened, juce::StringArray ("https://example.com/manual"));

    opened.clear();
    auto noManual = info();
    noManual.manualUrl = {};
    card = make (std::move (noManual));
    click (card->getManualKey());
    EXPECT_TRUE (opened.isEmpty());

    // Unreplaced, addresses go to the platform launcher, which never involves a shell.
    olvo::AboutCard fresh (info());
    using OpenAddress = bool (*) (const juce::String&);
    ASSERT_NE (fresh.openAddress.target<OpenAddress>(), nullptr);
    EXPECT_EQ (*fresh.openAddress.target<OpenAddress>(), &olvo::Launcher::openAddress);

    EXPECT_EQ (card->getCheckKey().getTooltip(), "Look for a newer version now");
    EXPECT_EQ (card->getManualKey().getTooltip(), "Open the user manual");
    EXPECT_EQ (card->getWebKey().getButtonText(), "OLVODSP.COM");
    EXPECT_EQ (card->getWebKey().getTooltip(), "Open olvodsp.com in the browser");
}

TEST_F (AboutCardFixture, LayoutCentresTheFactsAndKeysAndClampsAShortCard)
{
    auto card = make (info());
    const juce::Button* keys[] = { &card->getCheckKey(), &card->getManualKey(), &card->getWebKey() };

    auto x = 380;

    for (auto* key : keys)
    {
        EXPECT_EQ (key->getY(), 117 + 72 + 28) << key->getButtonText();
        EXPECT_EQ (key->getX(), x) << key->getButtonText();
        EXPECT_EQ (key->getHeight(), 36);
        EXPECT_GT (key->getWidth(), 40 + 20); // the label plus 20 px on each side
        x = key->getRight() + 10;
    }

    EXPECT_GT (card->getCheckKey().getWidth(), card->getManualKey().getWidth()); // sized by the label

    card->setSize (960, 200); // the centred block would start above 52
    EXPECT_EQ (card->getCheckKey().getY(), 52 + 72 + 28);
}

TEST_F (AboutCardFixture, PaintsTheLeftPanelTheHighlightAndTheAccentKey)
{
    const auto render = [] (olvo::AboutCard& card)
    {
        juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
        juce::Graphics g (image);
        card.paintEntireComponent (g, false);
        return image;
    };

    /** Pixels of the Updates value that are cream (warm) rather than the neutral glass text. */
    const auto warmPixels = [] (const juce::Image& image)
    {
        int warm = 0;

        for (int y = 153 + 8; y < 153 + 28; ++y)
            for (int x = 565; x < 800; ++x)
                if (auto p = image.getPixelAt (x, y); p.getAlpha() > 200 && p.getRed() - p.getBlue() > 40)
                    ++warm;

        return warm;
    };

    auto available = make (info ({ 2, "1.0.5" }));
    auto upToDate = make (info ({ 1, {} }));
    const auto lit = render (*available);
    const auto plain = render (*upToDate);

    EXPECT_GT (warmPixels (lit), 20);
    EXPECT_EQ (warmPixels (plain), 0);

    // The left panel is filled, the right column is left to the glass behind the card, and the
    // rounded corner is clipped.
    EXPECT_GT (lit.getPixelAt (20, 200).getAlpha(), 150);
    EXPECT_EQ (lit.getPixelAt (900, 60).getAlpha(), 0);
    EXPECT_EQ (lit.getPixelAt (0, 0).getAlpha(), 0);

    // The check key is filled with the card's own accent (olive), not the process-wide amber.
    const auto key = available->getCheckKey().getBounds();
    const auto fill = lit.getPixelAt (key.getX() + 4, key.getCentreY());
    EXPECT_NEAR (fill.getRed(), 0x5A, 3);
    EXPECT_NEAR (fill.getGreen(), 0x61, 3);
    EXPECT_NEAR (fill.getBlue(), 0x4A, 3);

    // While it is disabled (a check runs) its fill drops to 40 % of its alpha.
    click (available->getCheckKey());
    EXPECT_NEAR (render (*available).getPixelAt (key.getX() + 4, key.getCentreY()).getAlpha(), 102, 2);
}
