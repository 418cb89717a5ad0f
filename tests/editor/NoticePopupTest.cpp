/*
 * Tests the notice pop-up through the overlay fixture: its size as the text grows, which buttons
 * it paints for which links, and which clicks close it or open the link. show asks the overlay for
 * a notice and casts the current pop-up, so each call replaces the previous notice. isOpen reports
 * whether a notice is still the overlay's pop-up. A fake opener records what the system opener
 * would have been handed, so the download click can be checked without launching anything.
 */
#include "OverlayFixture.h"
#include "PopupTestSupport.h"

#include "editor/NoticePopup.h"
#include "kit/Palette.h"
#include "support/FakeOpener.h"

using tarvo::test::OverlayFixture;
using tarvo::ui::NoticePopup;

namespace
{
const juce::String downloadLink ("https://olvodsp.com/download/tarvo-quelm-1.1.0.exe");

// Thirty long bullet lines, which the cases below expect to exceed the maximum text height and
// scroll.
juce::String longNotes()
{
    juce::String text ("TARVO Quelm 1.1.0 is available.\n\n");

    for (int i = 1; i <= 30; ++i)
        text << "- Change number " << i << ": the release and attack curves now follow the ratio more closely.\n";

    return text;
}

struct NoticePopupTest : public OverlayFixture
{
    NoticePopup& show (const juce::String& text, const juce::String& link)
    {
        overlay.showNotice ("Update available", text, link);
        auto* notice = dynamic_cast<NoticePopup*> (overlay.popup.get());
        // Fails the test if the overlay's pop-up is not a notice.
        EXPECT_NE (notice, nullptr);
        return *notice;
    }

    bool isOpen() const { return dynamic_cast<NoticePopup*> (overlay.popup.get()) != nullptr; }
};
} // namespace

TEST_F (NoticePopupTest, FollowsItsTextUpToAHeightThatKeepsTheButtonsInTheWindow)
{
    struct Case
    {
        const char* what;
        juce::String text, link;
        bool scrolls;
    };

    // One unbroken token of over 690 characters, which must wrap inside the column without making
    // the text scroll.
    const auto longWord = "See https://olvodsp.com/" + juce::String::repeatedString ("very-long-path-segment/", 30);
    // Empty text and a single overlong word both stay below the scrolling height.
    const Case cases[] = {
        { "short", "You are up to date.", {}, false },
        { "short with link", "Version 1.1.0 is available.", downloadLink, false },
        { "long", longNotes(), {}, true },
        { "long with link", longNotes(), downloadLink, true },
        { "one long word", longWord, {}, false },
        { "empty", {}, {}, false },
    };

    for (auto& c : cases)
    {
        auto& notice = show (c.text, c.link);
        SCOPED_TRACE (c.what);
        // Height of the laid-out text before clamping, which sets the card's height.
        const auto textHeight = notice.layout.getHeight();

        EXPECT_EQ (notice.textScrolls(), c.scrolls);
        EXPECT_EQ (notice.getWidth(), 420);
        // The card is the text height clamped to maxTextHeight plus a fixed 96; text 80 px high
        // gives 176, and the long notes give maxTextHeight + 96.
        EXPECT_EQ (notice.getHeight(), (int) juce::jmin (textHeight, NoticePopup::maxTextHeight) + 96);
        // 310 centres the 420-wide card in the 1040-wide fixture window: (1040 - 420) / 2 = 310.
        EXPECT_EQ (notice.getPosition(), juce::Point<int> (310, 70));
        // Keeping the bottom 8 px inside the 360-px window bounds the clamp: 70 + maxTextHeight +
        // 96 must be at most 352.
        EXPECT_LE (notice.getBottom(), 360 - 8);

        // Every line within the text column (beside the scroll bar when there is one).
        const auto column = c.scrolls ? 372.0f : 380.0f;

        for (int i = 0; i < notice.layout.getNumLines(); ++i)
            EXPECT_LE (notice.layout.getLine (i).getLineBoundsX().getEnd(), column + 0.01f) << i;

        // The buttons under the text, inside the card.
        EXPECT_LE ((float) notice.textArea().getBottom(), notice.rightButtonArea().getY() - 12.0f);
        EXPECT_TRUE (notice.getLocalBounds().toFloat().contains (notice.rightButtonArea()));
        EXPECT_TRUE (notice.getLocalBounds().toFloat().contains (notice.leftButtonArea()));
    }

    // Short text: lines of 12 px text with 2 px between them, plus 96.
    auto& twoLines = show ("First line\nSecond line", {});
    EXPECT_EQ (twoLines.layout.getNumLines(), 2);
    // With a measured line height of 14, this gives 96 + 2 × (14 + 2) = 128, allowing 2 px either
    // way.
    EXPECT_NEAR ((float) twoLines.getHeight(), 96.0f + 2.0f * (twoLines.layout.getLine (0).getLineBoundsY().getLength() + 2.0f), 2.0f);
}

TEST_F (NoticePopupTest, ShowsOkOrLaterAndDownload)
{
    struct Case
    {
        const char* what;
        juce::String link;
        bool twoButtons;
    };

    // Only the https address with no blank keeps its link; plain http, a script scheme and an
    // address with a space all leave one button.
    const Case cases[] = {
        { "no link", {}, false },
        { "https link", downloadLink, true },
        { "other scheme", "http://olvodsp.com/x", false },
        { "script", "javascript:alert(1)", false },
        { "address with a blank", "https://olvodsp.com/a b", false },
    };

    for (auto& c : cases)
    {
        auto& notice = show ("Text", c.link);
        SCOPED_TRACE (c.what);
        // A refused address leaves the notice's link empty, so whether the link is empty tells how
        // many buttons it has.
        EXPECT_EQ (notice.link.isNotEmpty(), c.twoButtons);

        const auto picture = tarvo::test::paintAlone (notice);
        // Inset by 2 px so button edges and anti-aliasing stay out of the count.
        const auto left = notice.leftButtonArea().toNearestInt().reduced (2);
        const auto right = notice.rightButtonArea().toNearestInt().reduced (2);
        // The right button is always filled with the accent colour: more than half its pixels lie
        // within tolerance 6.
        EXPECT_GT (tarvo::test::pixelsLike (picture, right, palette::accent(), 6), right.getWidth() * right.getHeight() / 2);
        // Text in the left button appears only with a link: more than 10 pixels near the glass
        // text colour, with tolerance 60 for anti-aliased glyphs.
        EXPECT_EQ (tarvo::test::pixelsLike (picture, left, palette::glassText(), 60) > 10, c.twoButtons);
    }
}

TEST_F (NoticePopupTest, ButtonsAndTheCloseBoxCloseAndDownloadOpensTheLink)
{
    // Created before any click so that it records the launch made by the Download case.
    tarvo::test::FakeOpener opener;

    struct Case
    {
        const char* what;
        juce::String link;
        // Each case computes its click point from the notice it is given, since the button areas
        // depend on the notice's size.
        std::function<juce::Point<float> (const NoticePopup&)> at;
        bool closes;
    };

    const auto right = [] (const NoticePopup& n) { return n.rightButtonArea().getCentre(); };
    const auto left = [] (const NoticePopup& n) { return n.leftButtonArea().getCentre(); };
    // Without a link, the left button's area still closes the notice; clicks on the text, the
    // title and the strip below the buttons do not.
    const Case cases[] = {
        { "OK", {}, right, true },
        { "where Later would be", {}, left, true },
        { "close box", {}, [] (const NoticePopup& n) { return juce::Point<float> ((float) n.getWidth() - 10.0f, 8.0f); }, true },
        { "text", {}, [] (const NoticePopup&) { return juce::Point<float> (100.0f, 45.0f); }, false },
        { "title", downloadLink, [] (const NoticePopup&) { return juce::Point<float> (40.0f, 18.0f); }, false },
        { "below the buttons", downloadLink, [] (const NoticePopup& n) { return juce::Point<float> (300.0f, (float) n.getHeight() - 4.0f); }, false },
        { "Later", downloadLink, left, true },
        { "Download", downloadLink, right, true },
    };

    for (auto& c : cases)
    {
        auto& notice = show ("Text", c.link);
        // mouseDown is sent straight to the notice, so only the notice's own handling decides what
        // the click does.
        notice.mouseDown (OverlayFixture::mouseAt (notice, c.at (notice)));
        EXPECT_EQ (isOpen(), ! c.closes) << c.what;
    }

    // Only the last case opened anything: the address, as one argument of the system's opener.
    EXPECT_EQ (opener.opened (1), juce::StringArray (downloadLink));
}
