// Balance figures: one row per run and wave, as runs.csv holds them, and the
// per-wave summary a designer reads (clear rate, time to clear, deaths per
// clear), each with a 95 % confidence interval. Pure functions of the rows, so
// the same CSV always gives the same summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct BalanceRow {
    uint64_t seed = 0;
    int wave = 0;  // 1-based, as the HUD shows it
    bool cleared = false;
    double timeToClear = 0;  // game seconds from the wave's first spawn to its last death; 0 when not cleared
    int shots = 0, hits = 0, headHits = 0;
    double damageTaken = 0;  // hit points lost
    int deaths = 0, revives = 0;
    int coins = 0;  // coins earned during the wave
};

struct Interval {
    double value = 0, low = 0, high = 0;
};

struct WaveSummary {
    int wave = 0;
    int attempts = 0;  // runs that reached the wave
    int clears = 0;
    Interval clearRate;   // Wilson score interval
    Interval medianTime;  // of cleared attempts; order-statistic interval
    Interval p90Time;
    Interval deathsPerClear;  // deaths in the wave over its clears; bootstrap interval
    bool hasTimes() const { return clears > 0; }
};

const char* BalanceCsvHeader();
std::string BalanceCsvLine(const BalanceRow& row);  // no newline
// Parses a runs.csv text (header first). False with `err` naming the line and column.
bool ParseBalanceCsv(const std::string& text, std::vector<BalanceRow>& rows, std::string& err);

// Sorted by seed, then wave: the order runs.csv is written in.
void SortBalanceRows(std::vector<BalanceRow>& rows);

std::vector<WaveSummary> SummariseWaves(const std::vector<BalanceRow>& rows);

// The summary as CSV (one line per wave) and as text for the terminal and the
// docs, which also names the seeds played.
std::string SummaryCsv(const std::vector<WaveSummary>& waves);
std::string SummaryText(const std::vector<WaveSummary>& waves, const std::vector<BalanceRow>& rows,
                        const std::string& title);

// Building blocks, exposed for tests.
Interval WilsonInterval(int successes, int trials);
// The q-quantile of `sorted` (linear interpolation) with a distribution-free
// interval from the binomial order statistics.
Interval QuantileInterval(const std::vector<double>& sorted, double q);

}  // namespace app
