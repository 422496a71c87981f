// The game of twins: its state as plain fields and the handlers of the window's events.
#pragma once

#include "game/checked.h"
#include "platform/runtime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace game {

using platform::Boolean;

// What a judgement found, once its effects are on the board.
enum class Verdict : std::uint8_t { Pair, NoPair, SameCard };
struct Judgement {
    Verdict verdict;
    std::int16_t firstnumber;
    std::int16_t secondnumber;

    friend bool operator==(const Judgement&, const Judgement&) = default;
};

// All state of one game window and every rule of the game. Each effect goes through the
// runtime services (the window's, and the clocks, random numbers and conversions); a handler runs
// to its end on the window's one thread. A second pick's handler ends by starting the judgement
// pause; its continuation, judgement(), runs when the pause is over, and the event wiring holds
// every other event until it has returned.
class Game {
public:
    // `runtime` is the window as the game changes it; `services` what no screen shows.
    Game(platform::Runtime& runtime, platform::Services& services)
        : rt_(runtime), services_(services) {}

    // --- procedures of the window ------------------------------------------------------
    // True when the two picks carry the same number.
    Boolean matchnumber() const;
    // The completion check: when every card has left the board, ends the game.
    void buttoncheck();
    // Repaints every card of the board in play in the face-down colour.
    void clear();

    // --- event handlers -------------------------------------------------------------------
    // Reveals the card and makes it a pick; a second pick ends by asking for the judgement.
    void cmdnumber_Click(std::int16_t Index);
    // The rest of a second pick's click, once its pause is over: the judgement, the clearing
    // and the completion check, under the click's fault trap.
    void judgement();
    // True from a second pick until its judgement has run.
    bool judgementPending() const { return judgementPending_; }
    // What the latest judgement found; nothing when a fault cut it short before its effects
    // were done.
    const std::optional<Judgement>& judged() const { return judged_; }
    void exit1_Click();
    void Form_Load();
    void Timer1_Timer();
    void twin20_Click();
    void twin36_Click();

    // --- game state --------------------------------------------------------------------------
    std::int16_t position = 0;   // grid position being dealt, 1..N
    std::int16_t clickcount = 0; // card clicks on the board in play; odd while a pick is pending
    std::int16_t firstnumber = 0;
    std::int16_t secondnumber = 0;
    std::int16_t firstindex = 0;
    std::int16_t secondindex = 0;
    Boolean matchresult = platform::kFalse;
    std::int16_t cardindex = 0; // card being placed while dealing, else the destroy counter
    std::string starttime;      // time of day of the deal, as text
    std::int16_t pairnumber = 0;
    Boolean twin20active = platform::kFalse;
    Boolean twin36active = platform::kFalse;
    std::int32_t elapsedseconds = 0;
    BoundedArray<std::int16_t, 0, platform::kMaxCards> cardnumber; // number carried by card i
    BoundedArray<std::int16_t, 0, platform::kMaxCards> cardorder;  // card at grid position p

private:
    struct DealParameters {
        void (Game::*handler)();
        std::int16_t cards;     // N
        float multiplier;       // scales a random number in [0, 1) to a card draw
        std::int16_t rowLength; // cards per row
        std::int16_t firstRowTop;
        std::int16_t columnOrigin; // added to every card's Left
        Boolean Game::*ownFlag;
        Boolean Game::*otherFlag;
        std::int16_t otherCards; // M, the size of the other board
    };
    static const DealParameters kTwin20;
    static const DealParameters kTwin36;

    void deal(const DealParameters& deal);
    void freshDeal(const DealParameters& deal);
    void shuffle(const DealParameters& deal);
    void numbering(const DealParameters& deal);
    void placement(const DealParameters& deal);
    std::int16_t drawCard(float multiplier);
    // Destroys cards 1..cards that exist, counting with `counter`.
    void destroyBoard(std::int16_t& counter, std::int16_t cards);
    // Whole seconds that have really passed since the latest fresh deal, as the steady clock
    // counts them from the deal's time of day.
    std::int32_t secondsSinceDeal();

    // Runs `body`; a fault inside it is shown in a message box and ends the body there.
    template <typename Body> void trapped(Body&& body);

    platform::Runtime& rt_;
    platform::Services& services_;
    bool judgementPending_ = false;
    std::optional<Judgement> judged_;
    // The steady clock at the latest fresh deal, and how many ms past its whole second the
    // deal's time of day was: the clock counts from the second that `starttime` names, and its
    // seconds turn where the time of day's turned then, whatever is done to the time later.
    std::int64_t dealSteadyMs_ = 0;
    std::int32_t dealMsIntoSecond_ = 0;
};

} // namespace game
