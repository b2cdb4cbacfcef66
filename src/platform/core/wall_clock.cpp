/*
 * Converts between tick counts and calendar fields, reads and writes their text form, and keeps an
 * adjustable local clock. Calendar work goes through a day count: the date becomes days since
 * 0001-01-01 and the time of day is added in ticks, or the reverse. The clock is either a fixed
 * tick value or real time plus a signed offset, and the fixed value wins. While a fixed value is
 * set the offset is 0, since setting one clears it and advancing then moves only the fixed value.
 */
#include "platform/core/wall_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace eng {

namespace {

constexpr Ticks kTicksPerMinute = 60 * kTicksPerSecond;
constexpr Ticks kTicksPerHour = 60 * kTicksPerMinute;
// Day 0 of the algorithms below is 0000-03-01, which puts the leap day last
// in its year; 0001-01-01 is 306 days later.
constexpr int64_t kMarchZeroToEpochDays = 306;

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be known to be 1-12, as it indexes the table. Callers test the month
// before they ask for the day limit, so keep that order.
int DaysInMonth(int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 0001-01-01 for a valid date (Hinnant's days_from_civil, with the
// era arithmetic simplified because years here are never negative).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // January and February count as the last months of the previous year, in line with a year that
    // starts in March.
    y -= m <= 2;
    const int64_t era = y / 400;
    const int64_t yoe = y - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31
    // for April, 61 for May.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years. For 0001-01-01 the year becomes 0 and the day of
    // the year 306, so the result is 0.
    return era * 146097 + doe - kMarchZeroToEpochDays;
}

// The inverse of DaysFromCivil, for day counts of 0 and up.
void CivilFromDays(int64_t days, int64_t& y, int& m, int& d) {
    const int64_t z = days + kMarchZeroToEpochDays;
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this
    // gives (146096 - 100 + 4 - 1) / 365 = 399; without the final term it would give 400, a year
    // too many.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula: day 30 gives month 0 (31 March), day 31 gives month 1 (1 April).
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Kept within 0 and the largest tick rather than wrapping, which would turn a
// step back from 0 into the far future.
Ticks MoveSaturated(Ticks base, bool forward, Ticks distance) {
    constexpr Ticks kMax = std::numeric_limits<Ticks>::max();
    // Comparing with kMax - distance keeps the test itself from overflowing; base + distance would
    // already have wrapped.
    if (forward) return base > kMax - distance ? kMax : base + distance;
    return base < distance ? 0 : base - distance;
}

// Signs and spaces fail as non-digits. On failure `out` may hold a partial number. Callers ask for
// at most 7 digits, which an int holds.
bool ReadDigits(std::string_view text, size_t at, size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

CivilParseResult ParseFailure(std::string_view text, const std::string& why) {
    return {std::nullopt, "\"" + std::string(text) + "\": " + why};
}

std::string RangeText(const char* field, int value, int lo, int hi) {
    return std::string(field) + " " + std::to_string(value) + " is not " + std::to_string(lo) + "-" +
           std::to_string(hi);
}

}  // namespace

bool IsValid(const CivilDateTime& at) {
    return at.year >= 1 && at.year <= 9999 && at.month >= 1 && at.month <= 12 && at.day >= 1 &&
           at.day <= DaysInMonth(at.year, at.month) && at.hour >= 0 && at.hour <= 23 && at.minute >= 0 &&
           at.minute <= 59 && at.second >= 0 && at.second <= 59 && at.subTicks < kTicksPerSecond;
}

// Year 9999 ends near 3.2e18 ticks, well inside 64 bits, so the sum cannot overflow.
std::optional<Ticks> TicksFromCivil(const CivilDateTime& at) {
    if (!IsValid(at)) return std::nullopt;
    const Ticks days = static_cast<Ticks>(DaysFromCivil(at.year, at.month, at.day));
    return days * kTicksPerDay + static_cast<Ticks>(at.hour) * kTicksPerHour +
           static_cast<Ticks>(at.minute) * kTicksPerMinute + static_cast<Ticks>(at.second) * kTicksPerSecond +
           at.subTicks;
}

// Each division takes the largest unit left and the remainder passes on to the next. Dates past
// year 9999 come out too, but IsValid rejects them, so TicksFromCivil does not convert them back.
CivilDateTime CivilFromTicks(Ticks ticks) {
    CivilDateTime out;
    int64_t year = 0;
    CivilFromDays(static_cast<int64_t>(ticks / kTicksPerDay), year, out.month, out.day);
    out.year = static_cast<int>(year);  // at most about 58,000: fits
    Ticks rest = ticks % kTicksPerDay;
    out.hour = static_cast<int>(rest / kTicksPerHour);
    rest %= kTicksPerHour;
    out.minute = static_cast<int>(rest / kTicksPerMinute);
    rest %= kTicksPerMinute;
    out.second = static_cast<int>(rest / kTicksPerSecond);
    out.subTicks = static_cast<uint32_t>(rest % kTicksPerSecond);
    return out;
}

CivilParseResult ParseCivilDateTime(std::string_view text) {
    CivilDateTime at;
    // The length test must stay first, since it guards the fixed positions indexed after it.
    // Ranges are checked later, so month 13 gets a range message and a one-digit month gets the
    // shape message.
    const bool shapeOk = text.size() >= 19 && ReadDigits(text, 0, 4, at.year) && text[4] == '-' &&
                         ReadDigits(text, 5, 2, at.month) && text[7] == '-' && ReadDigits(text, 8, 2, at.day) &&
                         text[10] == 'T' && ReadDigits(text, 11, 2, at.hour) && text[13] == ':' &&
                         ReadDigits(text, 14, 2, at.minute) && text[16] == ':' && ReadDigits(text, 17, 2, at.second);
    if (!shapeOk) return ParseFailure(text, "expected a local date-time YYYY-MM-DDTHH:MM:SS");
    if (text.size() > 19) {
        const size_t digits = text.size() - 20;
        int fraction = 0;
        if (text[19] != '.' || digits < 1 || digits > 7 || !ReadDigits(text, 20, digits, fraction))
            return ParseFailure(text, "only a fraction of 1 to 7 digits (\".1234567\") may follow the seconds");
        at.subTicks = static_cast<uint32_t>(fraction);
        // Scales the fraction to ticks: ".5" reads as 5 and is multiplied by ten six times, giving
        // 5,000,000, half a second.
        for (size_t i = digits; i < 7; ++i) at.subTicks *= 10;
    }
    // Four digits cannot exceed 9999 or be negative, so only the lower bound needs a test; for the
    // time fields only the upper one does.
    if (at.year < 1) return ParseFailure(text, RangeText("year", at.year, 1, 9999));
    if (at.month < 1 || at.month > 12) return ParseFailure(text, RangeText("month", at.month, 1, 12));
    // Must follow the month check, because DaysInMonth indexes by month. 2023-02-29 fails here
    // with the range 1-28.
    if (at.day < 1 || at.day > DaysInMonth(at.year, at.month))
        return ParseFailure(text, RangeText("day", at.day, 1, DaysInMonth(at.year, at.month)) + " in that month");
    if (at.hour > 23) return ParseFailure(text, RangeText("hour", at.hour, 0, 23));
    if (at.minute > 59) return ParseFailure(text, RangeText("minute", at.minute, 0, 59));
    if (at.second > 59) return ParseFailure(text, RangeText("second", at.second, 0, 59));
    return {at, {}};
}

std::string FormatCivilDateTime(const CivilDateTime& at) {
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", at.year, at.month, at.day, at.hour,
                          at.minute, at.second);
    std::string out(buf, static_cast<size_t>(n > 0 ? n : 0));
    // Seven padded digits keep the place value before trailing zeros are cut: 5,000,000 becomes
    // ".5000000", then ".5". A non-zero fraction leaves at least one digit after the point.
    if (at.subTicks != 0) {
        std::snprintf(buf, sizeof buf, ".%07u", static_cast<unsigned>(at.subTicks));
        std::string fraction = buf;
        while (fraction.back() == '0') fraction.pop_back();
        out += fraction;
    }
    return out;
}

// Gives 0 when the local time cannot be worked out or falls outside years 1 to 9999.
Ticks WallClock::RealNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    if (!localtime_r(&now.tv_sec, &local)) return 0;
    CivilDateTime at;
    at.year = local.tm_year + 1900;
    at.month = local.tm_mon + 1;
    at.day = local.tm_mday;
    at.hour = local.tm_hour;
    at.minute = local.tm_min;
    at.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // zones with leap seconds report 60
    // One tick is 100 ns, so the remainder below that is dropped.
    at.subTicks = static_cast<uint32_t>(now.tv_nsec / 100);
    return TicksFromCivil(at).value_or(0);
}

Ticks WallClock::Now() const {
    if (fixed_) return *fixed_;
    const bool forward = offsetTicks_ >= 0;
    // |offset| without overflowing at INT64_MIN.
    const Ticks distance = forward ? static_cast<Ticks>(offsetTicks_) : static_cast<Ticks>(-(offsetTicks_ + 1)) + 1;
    return MoveSaturated(RealNow(), forward, distance);
}

void WallClock::SetFixed(Ticks at) {
    fixed_ = at;
    offsetTicks_ = 0;
}

CivilParseResult WallClock::SetFixed(std::string_view localDateTime) {
    CivilParseResult parsed = ParseCivilDateTime(localDateTime);
    // The parser enforces the same ranges as IsValid, so the conversion of a parsed value has a
    // result to dereference.
    if (parsed) SetFixed(*TicksFromCivil(*parsed.value));
    return parsed;
}

void WallClock::AdvanceSeconds(double seconds) {
    if (std::isnan(seconds)) return;
    const bool forward = seconds >= 0;
    // Clamped before converting: a double beyond the tick range does not convert.
    const double ticks = std::round(std::fabs(seconds) * static_cast<double>(kTicksPerSecond));
    // The largest tick, 2^64 - 1, has no exact double, so the test is against 2^64 itself.
    // Infinity also ends up at the largest tick.
    constexpr double kTickRange = 18446744073709551616.0;  // 2^64
    const Ticks distance = ticks >= kTickRange ? std::numeric_limits<Ticks>::max() : static_cast<Ticks>(ticks);
    // A fixed clock loses what it cannot hold: at 0, going back 10 seconds and forward 10 ends at
    // 10 seconds. On the real clock Now does the saturating and the offset keeps its value, so
    // within the offset's limits the same two moves cancel out.
    if (fixed_) {
        fixed_ = MoveSaturated(*fixed_, forward, distance);
        return;
    }
    // The offset is signed 64-bit (about 29,000 years either way) and clamps there.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    constexpr Ticks kMaxStep = static_cast<Ticks>(kMax);
    // Cut to the signed maximum first, so the cast cannot turn a long step negative.
    const int64_t step = static_cast<int64_t>(std::min(distance, kMaxStep));
    if (forward) offsetTicks_ = offsetTicks_ > kMax - step ? kMax : offsetTicks_ + step;
    else offsetTicks_ = offsetTicks_ < kMin + step ? kMin : offsetTicks_ - step;
}

// Clearing the offset matters for a clock advanced while running on real time; with a fixed point
// it is already 0.
void WallClock::UseRealTime() {
    fixed_.reset();
    offsetTicks_ = 0;
}

}  // namespace eng
