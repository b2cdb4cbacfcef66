// The local wall clock: the device's local date and time (not UTC) as ticks,
// 100-ns intervals since 0001-01-01T00:00:00 in the proleptic Gregorian
// calendar, unsigned 64-bit. The daily reward stores these in the preferences
// as decimal text, so the epoch and unit must never change.
//
// Tests and the console can fix the clock at a local date-time, move it by
// seconds, and hand it back to the real clock. Real local time comes from the
// C library's time zone (TZ), so it jumps with daylight-saving changes exactly
// as the device clock does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

using Ticks = uint64_t;

inline constexpr Ticks kTicksPerMillisecond = 10'000;
inline constexpr Ticks kTicksPerSecond = 1'000 * kTicksPerMillisecond;
inline constexpr Ticks kTicksPerDay = 86'400 * kTicksPerSecond;
// 1970-01-01T00:00:00 is day 719162 after 0001-01-01.
inline constexpr Ticks kUnixEpochTicks = 719'162 * kTicksPerDay;

// A local calendar date and time of day. Valid years are 1 to 9999 (the range
// the text form can spell); subTicks is the fraction of a second in ticks.
struct CivilDateTime {
    int year = 1;
    int month = 1;          // 1-12
    int day = 1;            // 1-31, within the month
    int hour = 0;           // 0-23
    int minute = 0;         // 0-59
    int second = 0;         // 0-59; leap seconds are not represented
    uint32_t subTicks = 0;  // 0-9'999'999
    constexpr bool operator==(const CivilDateTime&) const = default;
};

bool IsValid(const CivilDateTime& at);
// Absent when a field is out of range.
std::optional<Ticks> TicksFromCivil(const CivilDateTime& at);
// Every tick value maps to a date; beyond 9999-12-31 the year keeps counting.
CivilDateTime CivilFromTicks(Ticks ticks);

struct CivilParseResult {
    std::optional<CivilDateTime> value;
    std::string error;  // empty on success; says what was wrong and shows the text
    explicit operator bool() const { return value.has_value(); }
};

// "YYYY-MM-DDTHH:MM:SS" with an optional fraction of up to 7 digits
// (".1234567"). Nothing else is accepted: no zone, no spaces.
CivilParseResult ParseCivilDateTime(std::string_view text);
// The same form; the fraction is written only when it is not zero.
std::string FormatCivilDateTime(const CivilDateTime& at);

class WallClock {
public:
    // Current local time: real, or the fixed point when one is set, in both
    // cases plus whatever AdvanceSeconds added.
    Ticks Now() const;
    // The device's local time, ignoring any setting of this clock.
    static Ticks RealNow();

    // Stops the clock at a local date-time; it stays there until advanced.
    void SetFixed(Ticks at);
    // Returns the parse result; the clock changes only when it succeeded.
    CivilParseResult SetFixed(std::string_view localDateTime);
    // Moves the clock by whole or fractional seconds (negative goes back),
    // rounded to the nearest tick and kept within 0 and the largest tick.
    // On the real clock this adds a lasting offset, itself limited to about
    // 29,000 years either way. NaN is ignored.
    void AdvanceSeconds(double seconds);
    // Back to the device's local time, dropping the fixed point and offset.
    void UseRealTime();

    bool IsFixed() const { return fixed_.has_value(); }

private:
    std::optional<Ticks> fixed_;
    int64_t offsetTicks_ = 0;  // added to real time while not fixed
};

}  // namespace eng
