/*
 * Pins down conversion between calendar fields, tick counts and text, then the clock that builds
 * on it. Hand-computed tick values come first because the round-trip checks only show that the two
 * directions agree with each other, not that either is right. Most cases sit in tables, with a
 * trace that names the row that failed. Each clock test makes its own clock, so fixed times and
 * offsets don't carry over between tests. The time zone belongs to the whole process, so the test
 * that changes it does so through a scope guard.
 */
#include "platform/core/wall_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

using namespace eng;

namespace {

constexpr Ticks kMaxTicks = std::numeric_limits<Ticks>::max();

// Sets TZ for one test and puts the old value back, so local time is known.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // survive a change to the environment. tzset then makes the C library read the new zone.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all. The destructor then removes the variable, since an empty
    // TZ is not the same as an absent one.
    std::optional<std::string> old_;
};

// Fills in midnight for omitted time fields and checks nothing, so the tests can also build
// impossible dates. The last argument counts ticks within the second: 5'000'000 is half a second.
CivilDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, uint32_t sub = 0) {
    return {y, mo, d, h, mi, s, sub};
}

}  // namespace

TEST(CivilTicks, KnownDatesHaveHandComputedTicks) {
    // One day is 86,400 s x 10^7 = 864,000,000,000 ticks. Days since 0001-01-01:
    //   1970-01-01: 365 x 1969 + (492 - 19 + 4) leap days = 719,162
    //   2000-01-01: 365 x 1999 + (499 - 19 + 4)            = 730,119
    //   2026-01-01: 365 x 2025 + (506 - 20 + 5)            = 739,616
    //   2024-02-29: 2026-01-01 - 366 (2024) - 365 (2025) + 31 + 28 = 738,944
    //   1900-03-01: 365 x 1899 + (474 - 18 + 4) + 31 + 28 (1900 not leap) = 693,654
    //   9999-12-31T23:59:59.9999999: 3,652,059 days x 864e9 - 1 (the last tick)
    struct Case {
        CivilDateTime at;
        Ticks ticks;
    };
    const Case cases[] = {
        {At(1, 1, 1), 0},
        {At(1, 1, 1, 0, 0, 0, 1), 1},
        {At(1970, 1, 1), 621'355'968'000'000'000},
        {At(2000, 1, 1), 630'822'816'000'000'000},
        {At(2026, 1, 1), 639'028'224'000'000'000},
        {At(2024, 2, 29), 638'447'616'000'000'000},
        {At(1900, 3, 1), 599'317'056'000'000'000},
        // 2025-01-01 minus one second: 739,616 - 365 days, then - 10^7.
        {At(2024, 12, 31, 23, 59, 59), 638'712'863'990'000'000},
        {At(9999, 12, 31, 23, 59, 59, 9'999'999), 3'155'378'975'999'999'999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatCivilDateTime(c.at));
        // Comparing optionals makes an unexpected empty result a plain mismatch, where
        // dereferencing it would be undefined.
        EXPECT_EQ(TicksFromCivil(c.at), std::optional<Ticks>(c.ticks));
        EXPECT_EQ(CivilFromTicks(c.ticks), c.at);
    }
    EXPECT_EQ(kUnixEpochTicks, 621'355'968'000'000'000u);
}

TEST(CivilTicks, RoundTripAcrossMonthAndYearEdges) {
    // Every day boundary over 400 years (one full Gregorian cycle) plus the
    // tick just before it must come back unchanged.
    const Ticks start = *TicksFromCivil(At(1899, 12, 31));
    const Ticks end = *TicksFromCivil(At(2300, 1, 2));
    // The end is exclusive, so the last day checked is 2300-01-01. The range holds 1900, 2100 and
    // 2200, which have no leap day, and 2000, which has one. ASSERT stops at the first bad day
    // instead of reporting up to 146,099 of them.
    for (Ticks t = start; t < end; t += kTicksPerDay) {
        ASSERT_EQ(TicksFromCivil(CivilFromTicks(t)), std::optional<Ticks>(t));
        ASSERT_EQ(TicksFromCivil(CivilFromTicks(t - 1)), std::optional<Ticks>(t - 1));
    }
    // Ticks past 9999-12-31 still map to a date that increases.
    CivilDateTime far = CivilFromTicks(kMaxTicks);
    EXPECT_GT(far.year, 9999);
    // Conversion past year 9999 works one way only: ticks still give a date, but that date is
    // refused on the way back.
    EXPECT_FALSE(TicksFromCivil(far).has_value());
}

TEST(CivilTicks, OutOfRangeFieldsHaveNoTicks) {
    // Each row breaks one field and keeps the others valid, mostly by a single step past the
    // limit. 2100 divides by 100 but not by 400, so it has no 29 February, and 10'000'000 ticks
    // would already be the next second.
    const CivilDateTime bad[] = {
        At(0, 12, 31),
        At(10000, 1, 1),
        At(2026, 0, 1),
        At(2026, 13, 1),
        At(2026, 2, 29),
        At(2100, 2, 29),
        At(2026, 4, 31),
        At(2026, 1, 1, 24),
        At(2026, 1, 1, 0, 60),
        At(2026, 1, 1, 0, 0, 60),
        At(2026, 1, 1, 0, 0, 0, 10'000'000),
    };
    for (const CivilDateTime& at : bad) {
        SCOPED_TRACE(FormatCivilDateTime(at));
        EXPECT_FALSE(IsValid(at));
        EXPECT_FALSE(TicksFromCivil(at).has_value());
    }
    EXPECT_TRUE(IsValid(At(2000, 2, 29)));
}

TEST(CivilText, ParsesAndFormatsTheLocalDateTimeForm) {
    struct Case {
        const char* text;
        CivilDateTime at;
        // Differs from the input only in the last row: trailing zeros are dropped, and a zero
        // fraction loses its point as well, so "05.000" comes back as "05".
        const char* formatted;
    };
    const Case cases[] = {
        {"2026-01-01T00:00:00", At(2026, 1, 1), "2026-01-01T00:00:00"},
        {"0001-01-01T00:00:00", At(1, 1, 1), "0001-01-01T00:00:00"},
        {"2024-02-29T23:59:59", At(2024, 2, 29, 23, 59, 59), "2024-02-29T23:59:59"},
        {"2026-06-15T08:30:05.5", At(2026, 6, 15, 8, 30, 5, 5'000'000), "2026-06-15T08:30:05.5"},
        {"2026-06-15T08:30:05.0000001", At(2026, 6, 15, 8, 30, 5, 1), "2026-06-15T08:30:05.0000001"},
        {"2026-06-15T08:30:05.000", At(2026, 6, 15, 8, 30, 5), "2026-06-15T08:30:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CivilParseResult r = ParseCivilDateTime(c.text);
        ASSERT_TRUE(r) << r.error;
        EXPECT_TRUE(r.error.empty());
        EXPECT_EQ(*r.value, c.at);
        EXPECT_EQ(FormatCivilDateTime(c.at), c.formatted);
        EXPECT_EQ(ParseCivilDateTime(FormatCivilDateTime(c.at)).value, c.at);
    }
}

TEST(CivilText, BadInputGivesAnErrorNamingTheProblem) {
    struct Case {
        const char* text;
        // A fragment that must occur somewhere in the message. It also shows which check speaks
        // up: wrong shape quotes the whole pattern, anything bad after the seconds (a "Z", or
        // eight digits where a tick allows seven) mentions the fraction, and a well-formed number
        // out of range gives its limits. The day limit follows the month, 28 for February 2026 and
        // 30 for April.
        const char* errorMentions;
    };
    const Case cases[] = {
        {"", "YYYY-MM-DDTHH:MM:SS"},
        {"2026-01-01", "YYYY-MM-DDTHH:MM:SS"},
        {"2026-01-01 00:00:00", "YYYY-MM-DDTHH:MM:SS"},
        {"2026-1-01T00:00:00", "YYYY-MM-DDTHH:MM:SS"},
        {"+026-01-01T00:00:00", "YYYY-MM-DDTHH:MM:SS"},
        {"2026-01-01T00:00:0x", "YYYY-MM-DDTHH:MM:SS"},
        {"2026-01-01T00:00:00Z", "fraction"},
        {"2026-01-01T00:00:00.", "fraction"},
        {"2026-01-01T00:00:00.12345678", "fraction"},
        {"2026-01-01T00:00:00.1 ", "fraction"},
        {"0000-01-01T00:00:00", "year 0 is not 1-9999"},
        {"2026-00-01T00:00:00", "month 0 is not 1-12"},
        {"2026-13-01T00:00:00", "month 13 is not 1-12"},
        {"2026-02-29T00:00:00", "day 29 is not 1-28"},
        {"2026-04-31T00:00:00", "day 31 is not 1-30"},
        {"2026-01-00T00:00:00", "day 0"},
        {"2026-01-01T24:00:00", "hour 24 is not 0-23"},
        {"2026-01-01T00:60:00", "minute 60 is not 0-59"},
        {"2026-01-01T00:00:60", "second 60 is not 0-59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CivilParseResult r = ParseCivilDateTime(c.text);
        EXPECT_FALSE(r);
        EXPECT_NE(r.error.find(c.errorMentions), std::string::npos) << r.error;
        // The message quotes the input so a console user sees what was read.
        EXPECT_NE(r.error.find(std::string("\"") + c.text + "\""), std::string::npos) << r.error;
    }
}

TEST(WallClock, FixedClockStaysPutUntilAdvanced) {
    WallClock clock;
    CivilParseResult r = clock.SetFixed("2026-01-01T00:00:00");
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(clock.IsFixed());
    const Ticks set = 639'028'224'000'000'000;
    EXPECT_EQ(clock.Now(), set);
    // Reading twice shows that a read does not move a fixed clock.
    EXPECT_EQ(clock.Now(), set);

    clock.AdvanceSeconds(90);
    EXPECT_EQ(clock.Now(), set + 90 * kTicksPerSecond);
    EXPECT_EQ(FormatCivilDateTime(CivilFromTicks(clock.Now())), "2026-01-01T00:01:30");
    // Fractions round to the nearest tick: 10.0001 s is 10 s + 1,000 ticks.
    clock.AdvanceSeconds(10.0001);
    EXPECT_EQ(clock.Now(), set + 100 * kTicksPerSecond + 1'000);
    // One step back undoes both earlier advances, 90 s + 10.0001 s = 1,000,001,000 ticks. It lands
    // exactly on the start only if negative amounts round to the nearest tick too.
    clock.AdvanceSeconds(-100.0001);
    EXPECT_EQ(clock.Now(), set);
    // Across midnight and a year end.
    clock.AdvanceSeconds(-1);
    EXPECT_EQ(FormatCivilDateTime(CivilFromTicks(clock.Now())), "2025-12-31T23:59:59");
}

TEST(WallClock, AdvancingSaturatesAtBothEnds) {
    WallClock clock;
    // The explicit Ticks picks the tick overload over the text one. Five ticks is far less than
    // the 10,000,000 in a second, so stepping back one second would pass below zero.
    clock.SetFixed(Ticks{5});
    clock.AdvanceSeconds(-1);
    EXPECT_EQ(clock.Now(), 0u);
    // Converting a double this large to an integer is undefined in C++, so the amount has to be
    // limited before the conversion.
    clock.AdvanceSeconds(1e300);
    EXPECT_EQ(clock.Now(), kMaxTicks);
    clock.AdvanceSeconds(1);
    EXPECT_EQ(clock.Now(), kMaxTicks);

    clock.AdvanceSeconds(-1e300);
    EXPECT_EQ(clock.Now(), 0u);
    // NaN fails every ordered comparison, so range checks written as plain comparisons can let it
    // through. The clock must still read 0 afterwards.
    clock.AdvanceSeconds(std::nan(""));
    EXPECT_EQ(clock.Now(), 0u);

    // The real clock's offset clamps rather than wrapping into the past.
    clock.UseRealTime();
    clock.AdvanceSeconds(1e300);
    // The first advance already takes the offset to its limit; the second checks that adding to a
    // full offset does not overflow.
    clock.AdvanceSeconds(1e300);
    EXPECT_GT(CivilFromTicks(clock.Now()).year, 20000);
    // Drops the large positive offset, so the next advance starts from zero instead of partly
    // cancelling it.
    clock.UseRealTime();
    clock.AdvanceSeconds(-1e300);
    EXPECT_EQ(clock.Now(), 0u);
}

TEST(WallClock, BadTextLeavesTheClockAsItWas) {
    WallClock clock;
    clock.SetFixed(Ticks{1234});
    // The text has the right shape and fails only on the day, so parsing must finish before the
    // clock is changed.
    CivilParseResult r = clock.SetFixed("2026-02-30T00:00:00");
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(clock.Now(), 1234u);
}

TEST(WallClock, RealTimeIsLocalNotUniversal) {
    // POSIX TZ "XXX-3" is three hours ahead of UTC, without daylight saving.
    // time() counts whole seconds and may lag the fine clock, hence 2 s slack.
    const Ticks hour = 3600 * kTicksPerSecond;
    // time() counts from 1970 in UTC while ticks count from year 1, hence the added epoch.
    auto utcNow = [] { return kUnixEpochTicks + static_cast<Ticks>(std::time(nullptr)) * kTicksPerSecond; };
    {
        // Must exist before the clock is read. Its block ends before the next zone is set, so the
        // guards don't overlap.
        ScopedTimeZone tz("UTC0");
        Ticks before = utcNow();
        Ticks now = WallClock::RealNow();
        EXPECT_GE(now, before);
        EXPECT_LT(now, utcNow() + 2 * kTicksPerSecond);
    }
    {
        ScopedTimeZone tz("XXX-3");
        Ticks before = utcNow() + 3 * hour;
        Ticks now = WallClock::RealNow();
        EXPECT_GE(now, before);
        EXPECT_LT(now, utcNow() + 3 * hour + 2 * kTicksPerSecond);
    }
}

TEST(WallClock, ReturnsToRealTimeAndOffsetsItWhenAdvanced) {
    WallClock clock;
    EXPECT_FALSE(clock.IsFixed());
    clock.SetFixed("2000-01-01T00:00:00");
    clock.AdvanceSeconds(5);
    // Leaves both the fixed time and the 5 s advance behind: the reading below must be within one
    // second of real time.
    clock.UseRealTime();
    EXPECT_FALSE(clock.IsFixed());
    // Sampled before the clock under test, so time passing between the two reads can only make the
    // difference larger.
    Ticks before = WallClock::RealNow();
    Ticks now = clock.Now();
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, kTicksPerSecond);

    // On the real clock an advance is a lasting offset.
    clock.AdvanceSeconds(3600);
    before = WallClock::RealNow();
    now = clock.Now();
    EXPECT_GE(now, before + 3600 * kTicksPerSecond);
    EXPECT_LT(now - before, 3601 * kTicksPerSecond);
    // Called while already on real time, this still clears the one-hour offset.
    clock.UseRealTime();
    before = WallClock::RealNow();
    EXPECT_LT(clock.Now() - before, kTicksPerSecond);
}
