// The standard conversions of the runtime services: time and integer texts.
#include "fakeruntime.h"
#include "platform/fault.h"

#include <gtest/gtest.h>

using platform::DateTime;
using platform::Fault;
using testing_support::FakeRuntime;

namespace {

// Turns a time of day into milliseconds since midnight: 9:05:07.999 becomes ((9 * 60 + 5) * 60 +
// 7) * 1000 + 999 = 32,707,999. The parts are not range-checked.
DateTime at(int hours, int minutes, int seconds, int milliseconds = 0, int day = 0) {
    return DateTime{day, ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds};
}

} // namespace

TEST(Conversions, FormatsTimesOfDayWithTwoDigitsEach) {
    FakeRuntime rt;
    const struct {
        DateTime time;
        const char* text;
    } cases[] = {{at(0, 0, 0), "00:00:00"},
                 {at(9, 5, 7, 999, 19'000), "09:05:07"},
                 {at(23, 59, 59, 999), "23:59:59"},
                 {at(13, 0, 0), "13:00:00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(rt.formatTime(c.time, "hh:mm:ss"), c.text);
    }
}

TEST(Conversions, TimeTextReadsBackAsTheSameTimeWithoutDate) {
    FakeRuntime rt;
    // Whole seconds on day 0 are used because the text carries neither milliseconds nor a date;
    // other values would not compare equal.
    for (const DateTime time : {at(0, 0, 0), at(12, 34, 56), at(23, 59, 59)}) {
        const DateTime back = rt.textToTime(rt.timeToText(time));
        EXPECT_EQ(back, time);
        EXPECT_EQ(back.day, 0);
    }
}

TEST(Conversions, TextThatIsNoTimeIsAFault) {
    FakeRuntime rt;
    for (const char* text : {"", "12", "12:34", "24:00:00", "12:60:00", "12:00:60", "1a:00:00",
                             "12:00:00 ", "123:00:00"}) {
        EXPECT_THROW(rt.textToTime(text), Fault) << '"' << text << '"';
    }
}

TEST(Conversions, IntegerTextsRoundTrip) {
    FakeRuntime rt;
    for (const int value : {0, 7, 18, -1, 32767, -32768}) {
        EXPECT_EQ(rt.textToInteger(rt.integerToText(value)), value);
    }
    // This value does not fit sixteen bits, so it is checked in one direction only:
    // `textToInteger` would fault on it.
    EXPECT_EQ(rt.integerToText(-86380), "-86380");
    EXPECT_EQ(rt.integerToText(95), "95");
}

TEST(Conversions, TextThatIsNoSixteenBitNumberIsAFault) {
    FakeRuntime rt;
    // 32768 and -32769 lie one past either end of the range; surrounding spaces and a sign without
    // digits are refused too.
    for (const char* text : {"", "x", "7 ", " 7", "32768", "-32769", "1e3", "+"}) {
        EXPECT_THROW(rt.textToInteger(text), Fault) << '"' << text << '"';
    }
}
