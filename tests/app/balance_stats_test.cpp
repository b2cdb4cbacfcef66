#include "app/balance_stats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadCsv(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// A hand-made runs.csv whose figures are worked out on paper: wave 1 was
// reached by five runs and cleared by four in 10, 20, 30 and 40 s; wave 2 by
// three, cleared by two in 30 and 50 s, with four deaths among the three.
TEST(BalanceSummary, MatchesAHandWorkedRunsFile) {
    std::vector<app::BalanceRow> rows;
    std::string err;
    ASSERT_TRUE(app::ParseBalanceCsv(ReadCsv(PRIMEVAL_TEST_DATA "/app/balance_runs.csv"), rows, err)) << err;
    ASSERT_EQ(rows.size(), 8u);
    const std::vector<app::WaveSummary> w = app::SummariseWaves(rows);
    ASSERT_EQ(w.size(), 2u);

    EXPECT_EQ(w[0].wave, 1);
    EXPECT_EQ(w[0].attempts, 5);
    EXPECT_EQ(w[0].clears, 4);
    EXPECT_DOUBLE_EQ(w[0].clearRate.value, 0.8);
    // Wilson's 95 % interval for 4 of 5.
    EXPECT_NEAR(w[0].clearRate.low, 0.3755, 1e-4);
    EXPECT_NEAR(w[0].clearRate.high, 0.9638, 1e-4);
    EXPECT_DOUBLE_EQ(w[0].medianTime.value, 25.0);
    EXPECT_DOUBLE_EQ(w[0].p90Time.value, 37.0);
    // Four samples are too few for a 95 % rank interval: it spans the sample.
    EXPECT_DOUBLE_EQ(w[0].medianTime.low, 10.0);
    EXPECT_DOUBLE_EQ(w[0].medianTime.high, 40.0);
    EXPECT_DOUBLE_EQ(w[0].deathsPerClear.value, 0.25);  // run 5 died in wave 1
    EXPECT_LE(w[0].deathsPerClear.low, 0.25);
    EXPECT_GE(w[0].deathsPerClear.high, 0.25);

    EXPECT_EQ(w[1].attempts, 3);
    EXPECT_EQ(w[1].clears, 2);
    EXPECT_DOUBLE_EQ(w[1].medianTime.value, 40.0);
    EXPECT_DOUBLE_EQ(w[1].p90Time.value, 48.0);
    EXPECT_DOUBLE_EQ(w[1].deathsPerClear.value, 2.0);

    // The text names every seed played, as ranges.
    const std::string text = app::SummaryText(w, rows, "Fixture");
    EXPECT_NE(text.find("5 run(s), seeds 1-5"), std::string::npos) << text;
    EXPECT_NE(text.find("80% [38-96]"), std::string::npos) << text;
    // A wave nobody cleared has no times, and says so rather than printing zeros.
    const std::string csv = app::SummaryCsv(w);
    EXPECT_NE(csv.find("\n1,5,4,0.8000,0.3755,0.9638,25.00,10.00,40.00,37.00,"), std::string::npos) << csv;
}

TEST(BalanceSummary, RowsSurviveTheCsvRoundTripAndTheSummaryIsRepeatable) {
    std::vector<app::BalanceRow> rows;
    std::string err;
    const std::string text = ReadCsv(PRIMEVAL_TEST_DATA "/app/balance_runs.csv");
    ASSERT_TRUE(app::ParseBalanceCsv(text, rows, err)) << err;
    std::string again = std::string(app::BalanceCsvHeader()) + "\n";
    for (const app::BalanceRow& r : rows) again += app::BalanceCsvLine(r) + "\n";
    EXPECT_EQ(again, text);
    EXPECT_EQ(app::SummaryCsv(app::SummariseWaves(rows)), app::SummaryCsv(app::SummariseWaves(rows)));
}

TEST(BalanceSummary, QuantileIntervalsNarrowWithMoreRuns) {
    std::vector<double> many;
    for (int i = 1; i <= 200; ++i) many.push_back(i);
    const app::Interval m = app::QuantileInterval(many, 0.5);
    EXPECT_DOUBLE_EQ(m.value, 100.5);
    // The binomial ranks for n = 200, q = 0.5 with at least 95 % coverage:
    // x(86) and x(115), P(B <= 85) = 0.020 on each side.
    EXPECT_DOUBLE_EQ(m.low, 86);
    EXPECT_DOUBLE_EQ(m.high, 115);
    const app::Interval none = app::WilsonInterval(0, 10);
    EXPECT_DOUBLE_EQ(none.low, 0);
    EXPECT_GT(none.high, 0.2);  // nothing cleared in ten runs is no proof of an impossible wave
}

TEST(BalanceSummary, BadRunsFilesNameTheLineAndColumn) {
    const std::string header = std::string(app::BalanceCsvHeader()) + "\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "empty file"},
        {"seed,wave\n1,1\n", "line 1: expected the header"},
        {header + "1,1,1,10.0,1,1,0,0.0,0,0\n", "line 2: 10 columns, expected 11"},
        {header + "1,1,1,10.0,1,1,0,0.0,0,0,5,9\n", "line 2: more than 11 columns"},
        {header + "1,0,1,10.0,1,1,0,0.0,0,0,5\n", "line 2, column 'wave'"},
        {header + "1,1,2,10.0,1,1,0,0.0,0,0,5\n", "line 2, column 'cleared'"},
        {header + "1,1,1,nan,1,1,0,0.0,0,0,5\n", "line 2, column 'time_to_clear'"},
        {header + "1,1,1,1e999,1,1,0,0.0,0,0,5\n", "line 2, column 'time_to_clear'"},
        {header + "1,1,1,10.0,-1,1,0,0.0,0,0,5\n", "line 2, column 'shots'"},
        {header + "x,1,1,10.0,1,1,0,0.0,0,0,5\n", "line 2, column 'seed'"},
    };
    for (const auto& c : cases) {
        std::vector<app::BalanceRow> rows;
        std::string err;
        EXPECT_FALSE(app::ParseBalanceCsv(c.text, rows, err)) << c.text;
        EXPECT_NE(err.find(c.error), std::string::npos) << "got: " << err;
    }
}
