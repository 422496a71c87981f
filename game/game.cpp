// Dealing, card picks and their judgement, board completion and the game clock.
#include "game/game.h"

#include "game/rules.h"
#include "platform/fault.h"

#include <cmath>
#include <string>
#include <utility>

namespace game {

using platform::Control;
using platform::kFalse;
using platform::kTrue;

namespace {

bool isTrue(Boolean value) {
    return value != kFalse;
}

// A number as a fault's message shows it: six decimals, from 10^12 on as a number from 1 to 10
// times a power of ten, and "nan" and "inf" as they are. (The C library's formatting of
// floating-point numbers is a tenth of the web page's WebAssembly, for this message alone.)
std::string decimalText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    std::string text = std::signbit(value) ? "-" : "";
    value = std::fabs(value);
    if (std::isinf(value)) {
        return text + "inf";
    }
    int exponent = 0;
    if (value >= 1e12) {
        for (; value >= 10; value /= 10) {
            ++exponent;
        }
    }
    const long long millionths = std::llround(value * 1e6);
    const std::string fraction = std::to_string(1'000'000 + millionths % 1'000'000);
    text += std::to_string(millionths / 1'000'000) + "." + fraction.substr(1);
    return exponent == 0 ? text : text + "e+" + std::to_string(exponent);
}

// A 16-bit For loop: the counter runs first..last and every step is checked.
template <typename Body>
void forEach(std::int16_t& counter, std::int16_t first, std::int16_t last, Body&& body) {
    for (counter = first; counter <= last; step16(counter)) {
        body();
    }
}

} // namespace

const Game::DealParameters Game::kTwin20{.handler = &Game::twin20_Click,
                                         .cards = kTwin20Cards,
                                         .multiplier = float{kTwin20Cards},
                                         .rowLength = 5,
                                         .firstRowTop = 900,
                                         .columnOrigin = 600,
                                         .ownFlag = &Game::twin20active,
                                         .otherFlag = &Game::twin36active,
                                         .otherCards = kTwin36Cards};
const Game::DealParameters Game::kTwin36{.handler = &Game::twin36_Click,
                                         .cards = kTwin36Cards,
                                         .multiplier = float{kTwin36Cards},
                                         .rowLength = 6,
                                         .firstRowTop = 120,
                                         .columnOrigin = 120,
                                         .ownFlag = &Game::twin36active,
                                         .otherFlag = &Game::twin20active,
                                         .otherCards = kTwin20Cards};

template <typename Body> void Game::trapped(Body&& body) {
    try {
        body();
    } catch (const platform::Fault& fault) {
        rt_.messageBox(fault.description());
    }
}

// --- dealing -------------------------------------------------------------------------------

void Game::twin20_Click() {
    deal(kTwin20);
}

void Game::twin36_Click() {
    deal(kTwin36);
}

void Game::deal(const DealParameters& d) {
    if (!isTrue(this->*d.ownFlag)) {
        freshDeal(d);
        return;
    }
    // A board of this size is in play: clear it away and run the handler once more, which
    // then takes the fresh deal. Faults here are not trapped.
    this->*d.ownFlag = kFalse;
    std::int16_t i = 0;
    destroyBoard(i, d.cards);
    (this->*d.handler)();
}

void Game::destroyBoard(std::int16_t& counter, std::int16_t cards) {
    // After a fault cut a deal short only some cards exist; the others are skipped.
    forEach(counter, 1, cards, [&] {
        if (rt_.cardExists(counter)) {
            rt_.destroyCard(counter);
        }
    });
}

void Game::freshDeal(const DealParameters& d) {
    trapped([&] {
        // Each board counts its own attempts and starts with no pick pending.
        clickcount = 0;
        rt_.setVisible(platform::lblcompletemsg, kFalse);

        const platform::DateTime dealtAt = services_.now();
        const std::int64_t dealtSteady = services_.steadyMilliseconds();
        const std::string dealt = services_.formatTime(dealtAt, "hh:mm:ss");
        starttime = services_.timeToText(services_.textToTime(dealt));
        dealSteadyMs_ = dealtSteady;
        dealMsIntoSecond_ = dealtAt.millisecond % 1000;
        rt_.setTimerEnabled(kTrue);

        this->*d.ownFlag = kTrue;
        if (isTrue(this->*d.otherFlag)) {
            destroyBoard(cardindex, d.otherCards);
        }
        this->*d.otherFlag = kFalse;

        rt_.setVisible(platform::pictureofwin, kTrue);
        rt_.setHeight(platform::pictureofwin, kBoardHeight);
        rt_.setWidth(platform::pictureofwin, kBoardWidth);
        rt_.setTop(platform::pictureofwin, kBoardTop);
        rt_.setLeft(platform::pictureofwin, kBoardLeft);

        shuffle(d);
        numbering(d);
        placement(d);
    });
}

std::int16_t Game::drawCard(float multiplier) {
    const float r = services_.nextRandom();
    if (!(r >= 0.0F && r < 1.0F)) {
        throw platform::Fault("Floating-point fault: random number " + decimalText(r) +
                              " is not in [0, 1)");
    }
    // For r < 1 the single-precision product stays below the multiplier (20 or 36).
    const float scaled = std::floor(r * multiplier);
    return add16(static_cast<std::int16_t>(scaled), 1);
}

void Game::shuffle(const DealParameters& d) {
    forEach(position, 1, d.cards, [&] {
        services_.reseed();
        std::int16_t c = drawCard(d.multiplier);
        if (position == 1) {
            cardorder(1) = c;
            return;
        }
        // Redraw until c differs from every earlier position, scanning again from the start
        // after each redraw.
        const std::int16_t previous = add16(position, -1);
        std::int16_t i = 1;
        while (i <= previous) {
            if (c == cardorder(i)) {
                c = drawCard(d.multiplier);
                i = 1;
            } else {
                cardorder(position) = c;
                step16(i);
            }
        }
    });
}

void Game::numbering(const DealParameters& d) {
    const std::int16_t pairs = static_cast<std::int16_t>(d.cards / 2);
    forEach(pairnumber, 1, pairs, [&] {
        cardnumber(pairnumber) = pairnumber;
        cardnumber(add16(pairnumber, pairs)) = cardnumber(pairnumber);
    });
}

void Game::placement(const DealParameters& d) {
    std::int16_t x = 0;
    std::int16_t y = d.firstRowTop;
    forEach(position, 1, d.cards, [&] {
        cardindex = cardorder(position);
        rt_.createCard(cardindex);
        const Control card = rt_.card(cardindex);
        rt_.setVisible(card, kTrue);
        rt_.setHeight(card, kCardHeight);
        rt_.setWidth(card, kCardWidth);
        rt_.setBackColor(card, kFaceDownColour);
        rt_.setCaption(card, "");
        rt_.setLeft(card, add16(x, d.columnOrigin));
        rt_.setTop(card, y);
        x = add16(x, kColumnPitch);
        if (position % d.rowLength == 0) {
            x = 0;
            y = add16(y, kRowPitch);
        }
    });
}

// --- card picks ----------------------------------------------------------------------------

Boolean Game::matchnumber() const {
    return secondnumber == firstnumber ? kTrue : kFalse;
}

void Game::clear() {
    std::int16_t i = 0;
    if (isTrue(twin20active)) {
        forEach(i, 1, kTwin20Cards, [&] { rt_.setBackColor(rt_.card(i), kFaceDownColour); });
    }
    if (isTrue(twin36active)) {
        forEach(i, 1, kTwin36Cards, [&] { rt_.setBackColor(rt_.card(i), kFaceDownColour); });
    }
}

void Game::cmdnumber_Click(std::int16_t Index) {
    trapped([&] {
        rt_.setBackColor(rt_.card(Index), kRevealColour);
        rt_.setCaption(rt_.card(Index), services_.integerToText(cardnumber(Index)));
        step16(clickcount);

        if (clickcount % 2 != 0) {
            firstindex = Index;
            firstnumber = services_.textToInteger(rt_.caption(rt_.card(firstindex)));
            return;
        }

        secondindex = Index;
        secondnumber = services_.textToInteger(rt_.caption(rt_.card(secondindex)));
        // The pause: the handler goes on in judgement() once it is over.
        rt_.startPause(kJudgementPauseMs);
        judgementPending_ = true;
    });
}

void Game::judgement() {
    if (!std::exchange(judgementPending_, false)) {
        return;
    }
    judged_.reset();
    trapped([&] {
        if (secondindex == firstindex) {
            clear();
            rt_.setCaption(rt_.card(firstindex), "");
            rt_.setCaption(rt_.card(secondindex), "");
            judged_ = Judgement{Verdict::SameCard, firstnumber, secondnumber};
        } else {
            matchresult = matchnumber();
            if (isTrue(matchresult)) {
                rt_.setVisible(rt_.card(firstindex), kFalse);
                rt_.setVisible(rt_.card(secondindex), kFalse);
                judged_ = Judgement{Verdict::Pair, firstnumber, secondnumber};
            } else {
                clear();
                rt_.setCaption(rt_.card(firstindex), "");
                rt_.setCaption(rt_.card(secondindex), "");
                judged_ = Judgement{Verdict::NoPair, firstnumber, secondnumber};
            }
        }
        buttoncheck();
    });
}

// --- completion ----------------------------------------------------------------------------

void Game::buttoncheck() {
    const std::int16_t cards = isTrue(twin36active)   ? kTwin36Cards
                               : isTrue(twin20active) ? kTwin20Cards
                                                      : std::int16_t{0};
    std::int16_t i = 0;
    for (i = 1; i <= cards; step16(i)) {
        if (isTrue(rt_.visible(rt_.card(i)))) {
            return;
        }
    }
    if (cards == 0) {
        return;
    }

    rt_.setTimerEnabled(kFalse);
    rt_.setVisible(platform::pictureofwin, kFalse);
    rt_.setVisible(platform::lblcompletemsg, kTrue);
    rt_.setTop(platform::lblcompletemsg, kCompleteMessageTop);
    rt_.setLeft(platform::lblcompletemsg, kCompleteMessageLeft);
    rt_.setBackColor(platform::lblcompletemsg, kFaceDownColour);
    rt_.setCaption(platform::lblcompletemsg,
                   "You have completed the game in " + services_.integerToText(elapsedseconds) +
                       " Seconds and " + services_.integerToText(clickcount) + " Attempts.");
    twin20active = kFalse;
    twin36active = kFalse;
    forEach(cardindex, 1, cards, [&] { rt_.destroyCard(cardindex); });
}

// --- clock and exit ------------------------------------------------------------------------

std::int32_t Game::secondsSinceDeal() {
    const std::int64_t passed = services_.steadyMilliseconds() - dealSteadyMs_ + dealMsIntoSecond_;
    return static_cast<std::int32_t>(passed / 1000);
}

void Game::Timer1_Timer() {
    // The clock counts from the deal that `starttime` records; a start time that is no time
    // is a fault here, not trapped.
    services_.textToTime(starttime);
    // Counted on the steady clock, the seconds go on across midnight and do not follow the
    // computer's clock when it is set back or forward.
    elapsedseconds = secondsSinceDeal();
    rt_.setCaption(platform::lblsecond, services_.integerToText(elapsedseconds) + " Seconds");
}

void Game::Form_Load() {
    clickcount = 0;
    cardindex = 0;
    rt_.setVisible(platform::lblcompletemsg, kFalse);
    rt_.setVisible(platform::pictureofwin, kFalse);
    services_.reseed();
    rt_.setBackColor(platform::frmmain, kFaceDownColour);
    rt_.setBackColor(platform::lblsecond, kFaceDownColour);
}

void Game::exit1_Click() {
    rt_.unloadWindow();
}

} // namespace game
