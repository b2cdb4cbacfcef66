/*
 * Defines the text form of a balance row and the statistics that sum rows up per wave.
 * BalanceCsvLine and ParseBalanceCsv are the two ends of one format, used for runs.csv and for the
 * rows workers send. SummariseWaves groups rows by wave and gives each figure a 95 % interval:
 * Wilson for the clear rate, order statistics for the times, resampling for deaths per clear.
 * SummaryCsv and SummaryText only lay out the result. The random generator has a fixed seed, so
 * the same rows in the same order give the same summary.
 */
#include "app/balance_stats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string_view>

namespace app {

namespace {

// The point of the normal distribution with 2.5 % above it. It belongs with kTail: another
// confidence level means changing both.
constexpr double kZ95 = 1.959963984540054;
constexpr double kTail = 0.025;  // each side of a 95 % interval
constexpr int kBootstrapResamples = 2000;

// Used to name the bad column in error messages. The order must match the header, BalanceCsvLine
// and the checks in ParseBalanceCsv, which all go by position.
const char* const kColumns[] = {"seed",      "wave",         "cleared", "time_to_clear", "shots", "hits",
                                "head_hits", "damage_taken", "deaths",  "revives",       "coins"};
constexpr size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The number must fill the whole cell: "12x", " 3" and an empty cell all fail. from_chars ignores
// the locale, so the decimal sign is a point everywhere.
template <class T>
bool ParseField(std::string_view s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

bool ParseDouble(std::string_view s, double& out) {
    if (!ParseField(s, out)) return false;
    // from_chars also accepts "inf" and "nan", which would upset the sorting and the sums later
    // on.
    return std::isfinite(out) && out >= 0;
}

// P(B <= k) for B ~ Binomial(n, p), summed in log space so large n stays exact enough.
double BinomialCdf(int k, int n, double p) {
    // These cases are settled first because the logarithms below need p strictly between 0 and 1.
    if (k < 0) return 0;
    if (k >= n) return 1;
    if (p <= 0) return 1;
    if (p >= 1) return 0;
    double sum = 0;
    const double lp = std::log(p), lq = std::log1p(-p);
    for (int i = 0; i <= k; ++i) {
        // lgamma(n + 1) is the logarithm of n!, so this is the log of C(n, i) * p^i * (1-p)^(n-i).
        // For n = 2, i = 1, p = 0.5 it is log 2 + log 0.25, a probability of 0.5. The factorials
        // themselves would overflow a double for large n.
        const double logTerm =
            std::lgamma(n + 1.0) - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) + i * lp + (n - i) * lq;
        sum += std::exp(logTerm);
    }
    return std::min(1.0, sum);
}

// Interpolates between the two nearest ranks. For 10, 20, 30, 40 and q = 0.9, h is 2.7 and the
// result 30 + 0.7 * 10 = 37. The input must be sorted and not empty, as size - 1 would wrap
// around.
double QuantileOf(const std::vector<double>& sorted, double q) {
    const double h = (static_cast<double>(sorted.size()) - 1) * q;
    const size_t lo = static_cast<size_t>(std::floor(h));
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

// A fixed generator, so a summary is a pure function of its rows.
struct SplitMix {
    uint64_t state;
    uint64_t Next() {
        // The step is odd and the addition wraps, so the state visits all 2^64 values before it
        // repeats. Only the copy in z is mixed.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// Writes seeds as short ranges: 5, 1, 2, 3, 3 becomes "1-3, 5". Duplicates are normal, one for
// each wave of a run, and must go first, since a repeated seed would break a range.
std::string SeedRanges(std::vector<uint64_t> seeds) {
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    std::string out;
    for (size_t i = 0; i < seeds.size();) {
        size_t j = i;
        while (j + 1 < seeds.size() && seeds[j + 1] == seeds[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(seeds[i]);
        if (j > i) out += "-" + std::to_string(seeds[j]);
        i = j + 1;
    }
    return out;
}

}  // namespace

const char* BalanceCsvHeader() {
    return "seed,wave,cleared,time_to_clear,shots,hits,head_hits,damage_taken,deaths,revives,coins";
}

// Time is rounded to 3 decimals and damage to 1. Rows from workers pass through this text, so the
// summary works on the rounded values, the same ones that stand in runs.csv.
std::string BalanceCsvLine(const BalanceRow& r) {
    std::string s;
    s.reserve(96);
    s += std::to_string(r.seed);
    s += ',' + std::to_string(r.wave);
    s += r.cleared ? ",1" : ",0";
    s += ',' + Fixed(r.timeToClear, 3);
    s += ',' + std::to_string(r.shots);
    s += ',' + std::to_string(r.hits);
    s += ',' + std::to_string(r.headHits);
    s += ',' + Fixed(r.damageTaken, 1);
    s += ',' + std::to_string(r.deaths);
    s += ',' + std::to_string(r.revives);
    s += ',' + std::to_string(r.coins);
    return s;
}

// Stops at the first bad line and names it; `rows` then still holds the lines before it. Blank
// lines are skipped but counted, so the line numbers match the file.
bool ParseBalanceCsv(const std::string& text, std::vector<BalanceRow>& rows, std::string& err) {
    rows.clear();
    size_t pos = 0;
    int lineNo = 0;
    bool sawHeader = false;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // The last line may lack its newline.
        if (eol == std::string::npos) eol = text.size();
        std::string_view line(text.data() + pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (!sawHeader) {
            if (line != BalanceCsvHeader()) {
                err = "line 1: expected the header '" + std::string(BalanceCsvHeader()) + "'";
                return false;
            }
            sawHeader = true;
            continue;
        }
        std::string_view cells[kColumnCount];
        size_t count = 0, start = 0;
        // Runs one step past the end, so that the end of the line closes the last cell just as a
        // comma would. A trailing comma thus makes one more, empty cell.
        for (size_t i = 0; i <= line.size(); ++i) {
            if (i < line.size() && line[i] != ',') continue;
            // Checked before the store below, which would otherwise write past the end of `cells`.
            if (count == kColumnCount) {
                err = "line " + std::to_string(lineNo) + ": more than " + std::to_string(kColumnCount) + " columns";
                return false;
            }
            cells[count++] = line.substr(start, i - start);
            start = i + 1;
        }
        if (count != kColumnCount) {
            err = "line " + std::to_string(lineNo) + ": " + std::to_string(count) + " columns, expected " +
                  std::to_string(kColumnCount);
            return false;
        }
        BalanceRow r;
        int cleared = -1;
        // All columns are read first, then the first bad one is reported. Coins have no lower
        // limit because the balance can fall during a wave.
        const bool ok[kColumnCount] = {ParseField(cells[0], r.seed),
                                       ParseField(cells[1], r.wave) && r.wave >= 1,
                                       ParseField(cells[2], cleared) && (cleared == 0 || cleared == 1),
                                       ParseDouble(cells[3], r.timeToClear),
                                       ParseField(cells[4], r.shots) && r.shots >= 0,
                                       ParseField(cells[5], r.hits) && r.hits >= 0,
                                       ParseField(cells[6], r.headHits) && r.headHits >= 0,
                                       ParseDouble(cells[7], r.damageTaken),
                                       ParseField(cells[8], r.deaths) && r.deaths >= 0,
                                       ParseField(cells[9], r.revives) && r.revives >= 0,
                                       ParseField(cells[10], r.coins)};
        for (size_t c = 0; c < kColumnCount; ++c) {
            if (ok[c]) continue;
            err = "line " + std::to_string(lineNo) + ", column '" + kColumns[c] + "': bad value '" +
                  std::string(cells[c]) + "'";
            return false;
        }
        r.cleared = cleared == 1;
        rows.push_back(r);
    }
    if (!sawHeader) {
        err = "empty file: expected the header '" + std::string(BalanceCsvHeader()) + "'";
        return false;
    }
    return true;
}

void SortBalanceRows(std::vector<BalanceRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const BalanceRow& a, const BalanceRow& b) {
        return a.seed != b.seed ? a.seed < b.seed : a.wave < b.wave;
    });
}

// Unlike the plain normal interval, this one keeps a width at 0 % and 100 %. 8 successes in 10
// give about 0.49 to 0.94, and 10 in 10 give about 0.72 to 1. No trials give a default Interval.
Interval WilsonInterval(int successes, int trials) {
    if (trials <= 0) return {};
    const double n = trials, p = successes / n, z2 = kZ95 * kZ95;
    const double denom = 1 + z2 / n;
    const double centre = (p + z2 / (2 * n)) / denom;
    const double half = kZ95 * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / denom;
    return {p, std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

Interval QuantileInterval(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return {};
    const int n = static_cast<int>(sorted.size());
    // Starts with the full range of the sample, which stands if the loops find no rank. That
    // happens for the median of 5 values: even the lowest rank has a tail of 1/32, about 0.031,
    // above kTail.
    Interval out{QuantileOf(sorted, q), sorted.front(), sorted.back()};
    // Order statistic x(j) (1-based) lies below the quantile with probability
    // P(B >= j), B ~ Binomial(n, q). With few samples no rank reaches 95 %:
    // the interval then stays at the sample's ends.
    for (int j = n; j >= 1; --j)
        if (BinomialCdf(j - 1, n, q) <= kTail) {
            out.low = sorted[static_cast<size_t>(j - 1)];
            break;
        }
    // The loop above takes the highest rank that fits, this one the lowest, which makes the
    // interval as narrow as allowed. For the median of 10 values they settle on ranks 2 and 9,
    // each leaving a tail of 11/1024.
    for (int k = 1; k <= n; ++k)
        if (BinomialCdf(k - 1, n, q) >= 1 - kTail) {
            out.high = sorted[static_cast<size_t>(k - 1)];
            break;
        }
    // The value is interpolated and the bounds are sample values, so the value is not bound to lie
    // between them; this makes sure it does.
    out.low = std::min(out.low, out.value);
    out.high = std::max(out.high, out.value);
    return out;
}

std::vector<WaveSummary> SummariseWaves(const std::vector<BalanceRow>& rows) {
    // The map hands out the waves in ascending order. Its pointers lead into `rows`, which must
    // not change while they are in use.
    std::map<int, std::vector<const BalanceRow*>> byWave;
    for (const BalanceRow& r : rows) byWave[r.wave].push_back(&r);
    std::vector<WaveSummary> out;
    for (const auto& [wave, attempts] : byWave) {
        WaveSummary s;
        s.wave = wave;
        s.attempts = static_cast<int>(attempts.size());
        std::vector<double> times;
        int deaths = 0;
        for (const BalanceRow* r : attempts) {
            // Deaths in uncleared attempts count as well: 1, 0 and 2 deaths over three attempts
            // with two clears make 1.5 per clear.
            deaths += r->deaths;
            // An uncleared row carries time 0, which would pull the median down, so the times
            // describe cleared attempts only.
            if (!r->cleared) continue;
            ++s.clears;
            times.push_back(r->timeToClear);
        }
        s.clearRate = WilsonInterval(s.clears, s.attempts);
        std::sort(times.begin(), times.end());
        // Times exist exactly when there is a clear, so this also guards the division by s.clears.
        // Without one, times and ratio keep their defaults.
        if (!times.empty()) {
            s.medianTime = QuantileInterval(times, 0.5);
            s.p90Time = QuantileInterval(times, 0.9);
            s.deathsPerClear.value = static_cast<double>(deaths) / s.clears;
            // Resample the attempts; a resample without a clear has no ratio and is left out.
            SplitMix rng{0x5EEDull + static_cast<uint64_t>(wave)};
            std::vector<double> ratios;
            ratios.reserve(kBootstrapResamples);
            const uint64_t n = attempts.size();
            // Each resample draws as many attempts as there are, with repeats allowed. Whole
            // attempts are drawn, so an attempt's deaths stay tied to whether it was cleared.
            for (int b = 0; b < kBootstrapResamples; ++b) {
                int d = 0, c = 0;
                for (uint64_t i = 0; i < n; ++i) {
                    const BalanceRow* r = attempts[rng.Next() % n];
                    d += r->deaths;
                    c += r->cleared ? 1 : 0;
                }
                if (c > 0) ratios.push_back(static_cast<double>(d) / c);
            }
            std::sort(ratios.begin(), ratios.end());
            if (!ratios.empty()) {
                // The middle 95 % of the resampled ratios, widened where needed to take in the
                // measured value.
                s.deathsPerClear.low = std::min(s.deathsPerClear.value, QuantileOf(ratios, kTail));
                s.deathsPerClear.high = std::max(s.deathsPerClear.value, QuantileOf(ratios, 1 - kTail));
            }
        }
        out.push_back(s);
    }
    return out;
}

std::string SummaryCsv(const std::vector<WaveSummary>& waves) {
    std::string s =
        "wave,attempts,clears,clear_rate,clear_rate_low,clear_rate_high,median_time,median_time_low,"
        "median_time_high,p90_time,p90_time_low,p90_time_high,deaths_per_clear,deaths_per_clear_low,"
        "deaths_per_clear_high\n";
    auto triple = [&](const Interval& i, bool present, int decimals) {
        // Three empty cells keep the later columns in place for a wave that was never cleared, and
        // differ from a real 0.
        if (!present) {
            s += ",,,";
            return;
        }
        s += ',' + Fixed(i.value, decimals) + ',' + Fixed(i.low, decimals) + ',' + Fixed(i.high, decimals);
    };
    for (const WaveSummary& w : waves) {
        s += std::to_string(w.wave) + ',' + std::to_string(w.attempts) + ',' + std::to_string(w.clears);
        triple(w.clearRate, true, 4);
        triple(w.medianTime, w.hasTimes(), 2);
        triple(w.p90Time, w.hasTimes(), 2);
        triple(w.deathsPerClear, w.hasTimes(), 3);
        s += '\n';
    }
    return s;
}

std::string SummaryText(const std::vector<WaveSummary>& waves, const std::vector<BalanceRow>& rows,
                        const std::string& title) {
    std::vector<uint64_t> seeds;
    seeds.reserve(rows.size());
    for (const BalanceRow& r : rows) seeds.push_back(r.seed);
    // Runs are counted by the seeds found in the rows, so a run that never reached a wave is not
    // included.
    std::set<uint64_t> distinct(seeds.begin(), seeds.end());
    std::string s = title + "\n";
    s += std::to_string(distinct.size()) + " run(s), seeds " + SeedRanges(seeds) + "; intervals are 95 %\n";
    char line[256];
    // The column widths here must match those of the row format below, or the table falls out of
    // line.
    std::snprintf(line, sizeof line, "%-5s %9s %-22s %-24s %-24s %-20s\n", "wave", "attempts", "cleared",
                  "median time to clear", "90th pct time", "deaths per clear");
    s += line;
    for (const WaveSummary& w : waves) {
        // Rates are shown as whole percentages: 0.8 with bounds 0.49 and 0.943 reads "80%
        // [49-94]".
        const std::string rate = Fixed(100 * w.clearRate.value, 0) + "% [" + Fixed(100 * w.clearRate.low, 0) + "-" +
                                 Fixed(100 * w.clearRate.high, 0) + "]";
        auto span = [](const Interval& i, int d, const char* unit) {
            return Fixed(i.value, d) + unit + " [" + Fixed(i.low, d) + "-" + Fixed(i.high, d) + "]";
        };
        const std::string none = "-";
        // The strings made for this call live until it has ended, so their c_str() pointers hold
        // for the formatting but could not be kept for later.
        std::snprintf(line, sizeof line, "%-5d %9d %-22s %-24s %-24s %-20s\n", w.wave, w.attempts, rate.c_str(),
                      (w.hasTimes() ? span(w.medianTime, 1, " s") : none).c_str(),
                      (w.hasTimes() ? span(w.p90Time, 1, " s") : none).c_str(),
                      (w.hasTimes() ? span(w.deathsPerClear, 2, "") : none).c_str());
        s += line;
    }
    return s;
}

}  // namespace app
