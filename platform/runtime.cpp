// Standard implementations of the conversions of the game's services.
#include "runtime.h"

#include "fault.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace platform {

namespace {

// The first value past the end of a day, 86'400'000, which fits in 32 bits.
constexpr std::int32_t kMillisecondsPerDay = kSecondsPerDay * 1000;

// Right for 0 to 99 only: 7 gives "07", while 100 would put a character beyond '9' in front.
std::string twoDigits(std::int32_t value) {
    char buffer[3] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10), 0};
    return buffer;
}

// Expects a time that has passed validTime. Fractions of a second are cut, not rounded: 3'661'999
// ms is 3661 s and gives "01:01:01".
std::string clockText(DateTime time) {
    const std::int32_t seconds = time.millisecond / 1000;
    return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
           twoDigits(seconds % 60);
}

bool validTime(DateTime time) {
    return time.millisecond >= 0 && time.millisecond < kMillisecondsPerDay;
}

// Reads a field of one or two digits and the separator after it.
bool readField(std::string_view& text, int limit, std::int32_t& value, bool last) {
    // At most two digits are taken, so in "123:00:00" the field is 12 and the 3 left over fails as
    // a separator.
    std::size_t digits = 0;
    value = 0;
    while (digits < text.size() && digits < 2 && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0 || value >= limit) {
        return false;
    }
    text.remove_prefix(digits);
    // The last field must use up the text, so anything after the seconds is refused.
    if (last) {
        return text.empty();
    }
    if (text.empty() || text.front() != ':') {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

} // namespace

std::string Services::formatTime(DateTime time, std::string_view pattern) {
    if (pattern != "hh:mm:ss") {
        throw Fault("Unknown time pattern \"" + std::string(pattern) + "\"");
    }
    if (!validTime(time)) {
        throw Fault("Invalid time value");
    }
    return clockText(time);
}

DateTime Services::textToTime(std::string_view text) {
    // readField shortens `text` as it goes; the copy keeps the whole input for the fault's
    // message.
    const std::string original(text);
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    if (!readField(text, 24, hours, false) || !readField(text, 60, minutes, false) ||
        !readField(text, 60, seconds, true)) {
        throw Fault("Type mismatch: \"" + original + "\" is not a time");
    }
    // "01:02:03" gives 3723 seconds, so 3'723'000 ms. The limits above keep the result at or below
    // 86'399'000.
    return DateTime{0, ((hours * 60 + minutes) * 60 + seconds) * 1000};
}

std::string Services::timeToText(DateTime time) {
    if (!validTime(time)) {
        throw Fault("Invalid time value");
    }
    return clockText(time);
}

std::string Services::integerToText(std::int32_t value) {
    return std::to_string(value);
}

std::int16_t Services::textToInteger(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // `last` short of the end means trailing characters, as in "12a". Leading spaces and a plus
    // sign fail too, since from_chars accepts neither.
    if (text.empty() || error == std::errc::invalid_argument || last != end) {
        throw Fault("Type mismatch: \"" + std::string(text) + "\" is not a number");
    }
    // Digits too long even for 32 bits leave `value` at 0, so the error code must be tested as
    // well. "70000" parses and is caught by the range.
    if (error == std::errc::result_out_of_range ||
        value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        throw Fault("Overflow: \"" + std::string(text) + "\" leaves the 16-bit range");
    }
    return static_cast<std::int16_t>(value);
}

} // namespace platform
