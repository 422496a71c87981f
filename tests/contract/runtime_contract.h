// The contract of platform::Runtime, checked alike on every implementation of it: the recording
// double, the Qt runtime, the Win32 runtime and the web runtime (in a page of its own,
// tests/web/contract_page.cpp, in each browser engine). Each test program instantiates the
// suites with an adapter of its runtime (see below); what only one toolkit does is tested
// beside it.
#pragma once

#include "colourwords.h"
#include "platform/colour.h"
#include "platform/fault.h"
#include "platform/runtime.h"
#include "tests/support/controlname.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace contract {

using platform::Control;
using platform::ControlKind;
using platform::kFalse;
using platform::kTrue;

// A control's place in pixels at 96 DPI, from the interior of its container.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Place&, const Place&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Place& p) {
        return out << "(" << p.left << ", " << p.top << ", " << p.width << " x " << p.height << ")";
    }
};

struct CardFont {
    std::string family;
    int pixelHeight = 0; // the height of the font's em, in pixels at 96 DPI
    bool bold = false;
};

// An adapter builds one runtime on a fresh window of its own when constructed, and tells what
// its controls show. Every adapter has:
//   platform::Runtime& rt();
//   platform::Services& services();   // the same runtime's clocks, random numbers, conversions
//   void settle();                    // handles what the runtime left queued for itself
//   Place place(Control control);     // where the control is, in pixels at 96 DPI
//   Place templatePlace();            // where the card template is
//   bool inPictureBox(std::int16_t);  // whether the card's container is `pictureofwin`
//   std::uint32_t shownColour(Control control);  // the back colour drawn, 0x00BBGGRR
//   std::uint32_t templateColour();              // the card template's back colour
//   std::uint32_t systemColour(Control control, platform::SystemColour colour);
// A runtime on a screen (ScreenRuntimeContract) also has:
//   CardFont cardFont(std::int16_t index);
//   void onCardClick(std::function<void(std::int16_t)> handler);
//   void click(std::int16_t index);   // a click on a shown card, handled before it returns
//   void onTick(std::function<void()> handler);
//   bool pumpUntil(const std::function<bool()>& done, int limitMs);  // runs the event loop
template <class Adapter> class RuntimeContract : public ::testing::Test {
protected:
    void SetUp() override { adapter_ = std::make_unique<Adapter>(); }
    void TearDown() override { adapter_.reset(); }

    Adapter& on() { return *adapter_; }
    platform::Runtime& rt() { return adapter_->rt(); }
    platform::Services& services() { return adapter_->services(); }
    // The time of day, with no date part.
    platform::DateTime timeOfDay() { return platform::DateTime{0, services().now().millisecond}; }

    // Card `index`, created, placed at the first place of the grid and shown on a shown board.
    Control shownCard(std::int16_t index) {
        rt().setVisible(platform::pictureofwin, kTrue);
        rt().createCard(index);
        const Control card = rt().card(index);
        rt().setLeft(card, 600);
        rt().setTop(card, 600);
        rt().setVisible(card, kTrue);
        adapter_->settle();
        return card;
    }

    std::unique_ptr<Adapter> adapter_;
};

TYPED_TEST_SUITE_P(RuntimeContract);

TYPED_TEST_P(RuntimeContract, aCreatedCardIsTheTemplatesHiddenBlankCopyInThePictureBox) {
    this->rt().createCard(5);
    ASSERT_TRUE(this->rt().cardExists(5));
    const Control card = this->rt().card(5);
    EXPECT_EQ(card, (Control{ControlKind::Card, 5}));
    EXPECT_TRUE(this->on().inPictureBox(5));
    EXPECT_EQ(this->rt().visible(card), kFalse);
    EXPECT_EQ(this->rt().caption(card), "");
    EXPECT_EQ(this->on().place(card), this->on().templatePlace());
    EXPECT_EQ(this->on().shownColour(card), this->on().templateColour());
}

TYPED_TEST_P(RuntimeContract, aDestroyedCardLeavesTheArrayAtOnceAndComesBackAsTheTemplatesCopy) {
    const Control card = this->shownCard(9);
    this->rt().setCaption(card, "7");
    this->rt().setBackColor(card, platform::Runtime::packColour(80, 138, 226));
    this->rt().setLeft(card, 1560);
    this->rt().destroyCard(9);
    EXPECT_FALSE(this->rt().cardExists(9));
    EXPECT_NE(faultOf([&] { this->rt().card(9); }), "<no fault>");
    this->on().settle();
    EXPECT_FALSE(this->rt().cardExists(9));
    EXPECT_NE(faultOf([&] { this->rt().card(9); }), "<no fault>");

    // Made again, the card is the template's copy, not what the destroyed card was.
    this->rt().createCard(9);
    this->on().settle();
    ASSERT_TRUE(this->rt().cardExists(9));
    const Control again = this->rt().card(9);
    EXPECT_EQ(this->rt().caption(again), "");
    EXPECT_EQ(this->rt().visible(again), kFalse);
    EXPECT_EQ(this->on().place(again), this->on().templatePlace());
    EXPECT_EQ(this->on().shownColour(again), this->on().templateColour());
}

TYPED_TEST_P(RuntimeContract, captionsReadBackWhatWasSet) {
    const Control card = this->shownCard(2);
    struct Case {
        Control control;
        std::string text;
    };
    for (const Case& c : {Case{card, "17"}, Case{card, "7"}, Case{card, ""},
                          Case{platform::lblsecond, "12 Seconds"},
                          Case{platform::lblcompletemsg, "Gr\xC3\xB6\xC3\x9F"
                                                         "e \xE2\x9C\x93"},
                          Case{platform::frmmain, "A title "}}) {
        this->rt().setCaption(c.control, c.text);
        EXPECT_EQ(this->rt().caption(c.control), c.text);
    }
}

TYPED_TEST_P(RuntimeContract, visibilityReadsBackAsSetEvenInsideAHiddenBox) {
    this->rt().createCard(6);
    const Control card = this->rt().card(6);
    this->rt().setVisible(platform::pictureofwin, kFalse);
    this->rt().setVisible(card, 1); // any non-zero value shows, and reads back as True
    EXPECT_EQ(this->rt().visible(card), kTrue);
    this->on().settle();
    EXPECT_EQ(this->rt().visible(card), kTrue);
    EXPECT_EQ(this->rt().visible(platform::pictureofwin), kFalse);
    this->rt().setVisible(platform::pictureofwin, 5);
    EXPECT_EQ(this->rt().visible(platform::pictureofwin), kTrue);
    this->on().settle();
    EXPECT_EQ(this->rt().visible(card), kTrue);
    this->rt().setVisible(card, kFalse);
    EXPECT_EQ(this->rt().visible(card), kFalse) << "reads back before it is laid out";
    this->on().settle();
    EXPECT_EQ(this->rt().visible(card), kFalse);
    for (const Control label : {platform::lblsecond, platform::lblcompletemsg}) {
        this->rt().setVisible(label, kTrue);
        EXPECT_EQ(this->rt().visible(label), kTrue);
        this->rt().setVisible(label, kFalse);
        EXPECT_EQ(this->rt().visible(label), kFalse);
    }
}

TYPED_TEST_P(RuntimeContract, twipsBecomePixelsInTheContainerEdgeByEdge) {
    const Control card = this->shownCard(3);
    struct Case {
        Control control;
        void (platform::Runtime::*set)(Control, platform::Twips);
        int Place::*edge;
        platform::Twips twips;
        int pixels;
    };
    using R = platform::Runtime;
    const Case cases[] = {
        {card, &R::setLeft, &Place::left, 600, 40},
        {card, &R::setTop, &Place::top, 1740, 116},
        {card, &R::setWidth, &Place::width, 855, 57},
        {card, &R::setHeight, &Place::height, 735, 49},
        {card, &R::setLeft, &Place::left, 1560, 104},
        {platform::lblcompletemsg, &R::setTop, &Place::top, 2000, 133},
        {platform::lblcompletemsg, &R::setLeft, &Place::left, 120, 8},
        {platform::pictureofwin, &R::setTop, &Place::top, 500, 33},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(number++));
        Place wanted = this->on().place(c.control);
        wanted.*c.edge = c.pixels;
        (this->rt().*c.set)(c.control, c.twips);
        this->on().settle();
        EXPECT_EQ(this->on().place(c.control), wanted) << "only that edge moves";
    }
}

TYPED_TEST_P(RuntimeContract, colourWordsShowAsTheyNameAndOthersFaultLeavingTheColour) {
    const Control card = this->shownCard(8);
    constexpr platform::Colour kFaceDown = platform::Runtime::packColour(216, 228, 248);
    for (const Control control : {card, platform::frmmain, platform::pictureofwin,
                                  platform::lblsecond, platform::lblcompletemsg}) {
        for (const ColourCase& c : colourCases()) {
            SCOPED_TRACE(std::string(c.name) + " on " + testing_support::controlName(control));
            this->rt().setBackColor(control, kFaceDown);
            const auto word = static_cast<platform::Colour>(c.word);
            switch (c.kind) {
            case ColourCase::Fixed:
                this->rt().setBackColor(control, word);
                EXPECT_EQ(this->on().shownColour(control), c.rgb);
                break;
            case ColourCase::System:
                this->rt().setBackColor(control, word);
                EXPECT_EQ(this->on().shownColour(control),
                          this->on().systemColour(control, c.system));
                break;
            case ColourCase::Fault: {
                const std::string fault = faultOf([&] { this->rt().setBackColor(control, word); });
                EXPECT_EQ(fault.rfind(c.fault, 0), 0U) << "the fault said: " << fault;
                EXPECT_EQ(this->on().shownColour(control), 0x00F8'E4D8U)
                    << "a bad colour leaves the colour as it was";
                break;
            }
            }
        }
    }
}

TYPED_TEST_P(RuntimeContract, everyOperationOnAMissingCardFaults) {
    this->rt().createCard(2);
    using R = platform::Runtime;
    const std::function<void(R&, Control)> operations[] = {
        [](R& r, Control c) { r.card(c.index); },
        [](R& r, Control c) { r.destroyCard(c.index); },
        [](R& r, Control c) { r.setVisible(c, kTrue); },
        [](R& r, Control c) { r.visible(c); },
        [](R& r, Control c) { r.setCaption(c, "1"); },
        [](R& r, Control c) { r.caption(c); },
        [](R& r, Control c) { r.setBackColor(c, R::packColour(80, 138, 226)); },
        [](R& r, Control c) { r.setLeft(c, 120); },
        [](R& r, Control c) { r.setTop(c, 120); },
        [](R& r, Control c) { r.setWidth(c, 855); },
        [](R& r, Control c) { r.setHeight(c, 735); },
    };
    struct Missing {
        const char* name;
        std::int16_t index;
    };
    for (const Missing m : {Missing{"never created", 7}, Missing{"the template", 0},
                            Missing{"below the array", -1}, Missing{"above the array", 37}}) {
        int number = 0;
        for (const auto& operation : operations) {
            SCOPED_TRACE(std::string(m.name) + ", operation " + std::to_string(number++));
            EXPECT_NE(faultOf([&] {
                          operation(this->rt(), Control{ControlKind::Card, m.index});
                      }),
                      "<no fault>");
        }
    }
    for (const std::int16_t index :
         {std::int16_t{0}, std::int16_t{37}, std::int16_t{-1}, std::int16_t{2}}) {
        EXPECT_NE(faultOf([&] { this->rt().createCard(index); }), "<no fault>")
            << "creating card " << index;
    }
    EXPECT_TRUE(this->rt().cardExists(2));
    EXPECT_FALSE(this->rt().cardExists(7));
}

TYPED_TEST_P(RuntimeContract, theTimerReadsBackWhetherItIsEnabled) {
    EXPECT_FALSE(this->rt().isTimerEnabled());
    this->rt().setTimerEnabled(kTrue);
    EXPECT_TRUE(this->rt().isTimerEnabled());
    this->rt().setTimerEnabled(kFalse);
    EXPECT_FALSE(this->rt().isTimerEnabled());
    this->rt().setTimerEnabled(1); // any non-zero value enables
    EXPECT_TRUE(this->rt().isTimerEnabled());
    this->rt().setTimerEnabled(kFalse);
}

TYPED_TEST_P(RuntimeContract, randomNumbersStayInTheUnitIntervalAndReseedsDiffer) {
    std::vector<float> first;
    std::vector<float> second;
    this->services().reseed();
    for (int i = 0; i < 20; ++i) {
        first.push_back(this->services().nextRandom());
    }
    this->services().reseed();
    for (int i = 0; i < 20; ++i) {
        second.push_back(this->services().nextRandom());
    }
    EXPECT_NE(first, second);
    for (const float r : first) {
        EXPECT_TRUE(r >= 0.0F && r < 1.0F) << r;
    }
}

TYPED_TEST_P(RuntimeContract, theTimeOfDayHasNoDatePart) {
    const platform::DateTime now = this->timeOfDay();
    EXPECT_EQ(now.day, 0);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LT(now.millisecond, platform::kSecondsPerDay * 1000);
}

REGISTER_TYPED_TEST_SUITE_P(
    RuntimeContract, aCreatedCardIsTheTemplatesHiddenBlankCopyInThePictureBox,
    aDestroyedCardLeavesTheArrayAtOnceAndComesBackAsTheTemplatesCopy, captionsReadBackWhatWasSet,
    visibilityReadsBackAsSetEvenInsideAHiddenBox, twipsBecomePixelsInTheContainerEdgeByEdge,
    colourWordsShowAsTheyNameAndOthersFaultLeavingTheColour, everyOperationOnAMissingCardFaults,
    theTimerReadsBackWhetherItIsEnabled, randomNumbersStayInTheUnitIntervalAndReseedsDiffer,
    theTimeOfDayHasNoDatePart);

// The part of the contract that needs a screen and an event loop: fonts, clicks, timer ticks
// and the system clock. The recording double has none of these (the game's tests call the
// handlers themselves, and its clock is set by the test), so only the real runtimes take it.
template <class Adapter> class ScreenRuntimeContract : public RuntimeContract<Adapter> {};

TYPED_TEST_SUITE_P(ScreenRuntimeContract);

TYPED_TEST_P(ScreenRuntimeContract, aCreatedCardHasTheTemplatesFont) {
    this->rt().createCard(5);
    const CardFont font = this->on().cardFont(5);
    EXPECT_EQ(font.family, "Arial");
    EXPECT_EQ(font.pixelHeight, 16); // 12 pt at 96 DPI
    EXPECT_TRUE(font.bold);
}

TYPED_TEST_P(ScreenRuntimeContract, aClickOnACardReportsItsIndexOnce) {
    this->shownCard(12);
    std::vector<std::int16_t> clicks;
    this->on().onCardClick([&](std::int16_t index) { clicks.push_back(index); });
    this->on().click(12);
    EXPECT_EQ(clicks, (std::vector<std::int16_t>{12}));
}

TYPED_TEST_P(ScreenRuntimeContract,
             aCardDestroyedByItsOwnClickIsFreeAtOnceAndMadeAgainTakesClicks) {
    this->shownCard(3);
    bool goneInHandler = false;
    this->on().onCardClick([&](std::int16_t index) {
        this->rt().destroyCard(index);
        goneInHandler = !this->rt().cardExists(index) &&
                        faultOf([&] { this->rt().card(index); }) != "<no fault>";
    });
    this->on().click(3);
    EXPECT_TRUE(goneInHandler) << "the index was not free while the click was handled";
    this->on().pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(this->rt().cardExists(3));
    // Made again, the card takes clicks as its own.
    this->shownCard(3);
    std::vector<std::int16_t> clicks;
    this->on().onCardClick([&](std::int16_t index) { clicks.push_back(index); });
    this->on().click(3);
    EXPECT_EQ(clicks, (std::vector<std::int16_t>{3}));
}

TYPED_TEST_P(ScreenRuntimeContract, theTimerTicksWhileEnabledAndNotAfter) {
    int ticks = 0;
    // One tick at a time: each is told handled, as the event wiring does.
    this->on().onTick([&] {
        ++ticks;
        this->rt().tickHandled(true);
    });
    this->rt().setTimerEnabled(kTrue);
    EXPECT_TRUE(this->on().pumpUntil([&] { return ticks >= 2; }, 5000)) << "no second tick in 5 s";
    this->rt().setTimerEnabled(kFalse);
    EXPECT_FALSE(this->rt().isTimerEnabled());
    const int stopped = ticks;
    this->on().pumpUntil([] { return false; }, 1200);
    EXPECT_EQ(ticks, stopped);
}

TYPED_TEST_P(ScreenRuntimeContract, theTimerTicksJustAfterEachWholeSecondOfTheTimeOfDay) {
    // Enabled half-way through a second: a tick every 1000 ms from there would come half a
    // second after the clock turned.
    ASSERT_TRUE(this->on().pumpUntil(
        [&] {
            const std::int32_t into = this->timeOfDay().millisecond % 1000;
            return into >= 450 && into < 600;
        },
        3000));
    std::vector<int> into;   // ms into the second of the time of day at each tick
    std::vector<int> second; // and that second
    this->on().onTick([&] {
        const std::int32_t now = this->timeOfDay().millisecond;
        into.push_back(now % 1000);
        second.push_back(now / 1000);
        // The tick shows the second, as the game's clock does, and tells the timer whether
        // that was a new one.
        const bool newSecond = second.size() < 2 || second.back() != second[second.size() - 2];
        this->rt().setCaption(platform::lblsecond, std::to_string(now / 1000 % 60));
        this->rt().tickHandled(newSecond);
    });
    this->rt().setTimerEnabled(kTrue);
    const bool ticked = this->on().pumpUntil([&] { return into.size() >= 4; }, 6000);
    this->rt().setTimerEnabled(kFalse);
    ASSERT_TRUE(ticked) << "only " << into.size() << " ticks in 6 s";
    // The first tick comes one Interval after the timer is enabled; the others just after the
    // second has turned, one each second.
    for (std::size_t tick = 1; tick < into.size(); ++tick) {
        EXPECT_LT(into[tick], 250)
            << "tick " << tick << " came " << into[tick] << " ms after a whole second";
        EXPECT_NE(second[tick], second[tick - 1]) << "two ticks in one second, at tick " << tick;
    }
}

TYPED_TEST_P(ScreenRuntimeContract, theClockGivesTheTimeOfDayOfTheSystemClock) {
    const std::time_t before = std::time(nullptr);
    const platform::DateTime now = this->timeOfDay();
    const std::tm local = *std::localtime(&before);
    const int system = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000;
    constexpr int day = platform::kSecondsPerDay * 1000;
    EXPECT_EQ(now.day, 0);
    const int drift = (now.millisecond - system + day) % day;
    EXPECT_TRUE(drift >= 0 && drift < 60'000) << "time of day " << drift << " ms from the system's";
    const platform::DateTime date = this->services().now();
    EXPECT_GT(date.day, 0) << "now() gives the date too";
}

REGISTER_TYPED_TEST_SUITE_P(ScreenRuntimeContract, aCreatedCardHasTheTemplatesFont,
                            aClickOnACardReportsItsIndexOnce,
                            aCardDestroyedByItsOwnClickIsFreeAtOnceAndMadeAgainTakesClicks,
                            theTimerTicksWhileEnabledAndNotAfter,
                            theTimerTicksJustAfterEachWholeSecondOfTheTimeOfDay,
                            theClockGivesTheTimeOfDayOfTheSystemClock);

} // namespace contract
