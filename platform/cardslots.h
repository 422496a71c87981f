// The control array `cmdnumber` as a front end keeps it: what each of the elements 0..36
// holds, and the faults for naming a card that does not exist.
#pragma once

#include "platform/fault.h"
#include "platform/runtime.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace platform {

// `Slot` is what the front end keeps for one card (a widget, a window handle, a flag); its
// value-initialised state means "no card". Element 0 is the template, never dealt or destroyed.
template <typename Slot> class CardSlots {
public:
    static constexpr std::int16_t kLast = kMaxCards;

    bool exists(std::int16_t index) const {
        return index >= 1 && index <= kLast && static_cast<bool>(slots_[at(index)]);
    }

    // What card `index` holds, or the fault for a card that does not exist.
    const Slot& existing(std::int16_t index) const {
        if (!exists(index)) {
            throw Fault(name(index) + " does not exist");
        }
        return slots_[at(index)];
    }

    // The fault for an index that cannot take a new card.
    void checkNew(std::int16_t index) const {
        if (index < 1 || index > kLast) {
            throw Fault(name(index) + " is outside the card array 1 to " + std::to_string(kLast));
        }
        if (exists(index)) {
            throw Fault(name(index) + " already exists");
        }
    }

    void put(std::int16_t index, Slot slot) {
        checkNew(index);
        slots_[at(index)] = std::move(slot);
    }

    // Frees the index of an existing card at once and returns what it held.
    Slot take(std::int16_t index) {
        if (index == 0) {
            throw Fault("The card template cannot be destroyed");
        }
        Slot taken = existing(index);
        slots_[at(index)] = Slot{};
        return taken;
    }

    // Element `index` (0..kLast, the template included) as it is, or an empty slot.
    Slot get(std::int16_t index) const {
        return index >= 0 && index <= kLast ? slots_[at(index)] : Slot{};
    }

    void setTemplate(Slot slot) { slots_[0] = std::move(slot); }

    // Every card gone; the template stays.
    void clearCards() {
        for (std::size_t i = 1; i < slots_.size(); ++i) {
            slots_[i] = Slot{};
        }
    }

private:
    static std::size_t at(std::int16_t index) { return static_cast<std::size_t>(index); }
    static std::string name(std::int16_t index) { return "Card " + std::to_string(index); }

    std::array<Slot, kLast + 1> slots_{};
};

} // namespace platform
