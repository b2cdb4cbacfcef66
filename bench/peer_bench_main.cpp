// bench_peer: the like-for-like creature benchmark (see peer_creatures.h).
//
//   bench_peer [--data DIR] [--sizes 100,1000,10000] [--variants all|full,batch,...]
//              [--warmup 60] [--frames 600] [--runs 3]
//              [--report FILE --machine TEXT --date YYYY-MM-DD]
//   bench_peer --benchmark_filter=...   (Google Benchmark: one engine frame per iteration)
//
// Prints, per size, `N=<n> frames=<f> ms_per_frame=<x> us_per_creature=<y>` and
// the counts for the like-for-like run (medians when --runs > 1); the other
// variants print the same line prefixed with `variant=<name>`. The exit status
// is 1 when a standard-length run's counts differ from the peer's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/peer_creatures.h"

#ifndef PRIMEVAL_BENCH_DATA
// Fallback used when the build does not define the directory. It is a relative path, so it
// resolves against the working directory; --data replaces it.
#define PRIMEVAL_BENCH_DATA "bench/data"
#endif
#ifndef PRIMEVAL_BUILD_TYPE
// The fallbacks for build type, flags and compiler are labels for the build line and the report,
// and do not affect what is measured.
#define PRIMEVAL_BUILD_TYPE "unknown"
#endif
#ifndef PRIMEVAL_BUILD_FLAGS
#define PRIMEVAL_BUILD_FLAGS ""
#endif
#ifndef PRIMEVAL_COMPILER
#define PRIMEVAL_COMPILER "unknown"
#endif

namespace {

using bench::PeerVariant;

// Run length at which the creature counts can be compared with the peer's. main lets a mismatch
// decide the exit status only when both --warmup and --frames equal these values, 60 + 600 = 660
// frames in all.
constexpr int kStandardWarmup = 60;
constexpr int kStandardFrames = 600;

// The peer's figures on this machine (its runs vary by about 15 %).
struct PeerFigure {
    // Matched exactly against a requested size; a size with no entry gets a dash in the report's
    // peer columns.
    size_t creatures;
    double msPerFrame;
};
// Per creature these come to 2.9, 3.0 and 3.5 µs, which WriteReport derives as ms * 1000 /
// creatures. They appear in the report and have no say in the exit status.
constexpr PeerFigure kPeerFigures[] = {{100, 0.29}, {1000, 3.0}, {10000, 35.0}};
// In µs per creature per frame, so 0.15 at 10,000 creatures means 1.5 ms per frame. It is printed
// beside the results and not enforced.
constexpr double kTargetUsPerCreature = 0.15;  // at 10,000 creatures, with no worse than linear growth

// The defaults describe a complete standard run: three sizes, every variant, one round, no report.
// An empty reportPath means that no report is written.
struct Options {
    std::string dataDir = PRIMEVAL_BENCH_DATA;
    std::vector<size_t> sizes = {100, 1000, 10000};
    std::vector<PeerVariant> variants{bench::kAllPeerVariants.begin(), bench::kAllPeerVariants.end()};
    int warmup = kStandardWarmup;
    int frames = kStandardFrames;
    int runs = 1;
    std::string reportPath, machine, date;
};

std::string LevelPath(const std::string& dir, size_t n) { return dir + "/level_" + std::to_string(n) + ".csv"; }

// Splits a comma-separated list into creature counts, so "100,1000" gives {100, 1000}. An empty
// list or an empty part in front of a comma is refused, while one trailing comma is accepted
// because nothing remains to parse after it. On failure out may hold a partial list, so the caller
// must give up, as main does.
bool ParseSizes(std::string_view s, std::vector<size_t>& out) {
    out.clear();
    while (!s.empty()) {
        size_t comma = s.find(',');
        // strtoul needs a terminated string, which a piece of a string_view is not, hence the
        // copy.
        std::string part(s.substr(0, comma));
        char* end = nullptr;
        unsigned long v = std::strtoul(part.c_str(), &end, 10);
        // Anything left after the digits rejects the part, so "100x" fails. Zero is refused
        // because the size later divides the frame time to give the cost per creature.
        if (part.empty() || *end != '\0' || v == 0) return false;
        out.push_back(v);
        // When the comma is the last character, comma + 1 equals the length, which substr allows
        // and answers with an empty view; that ends the loop.
        s = comma == std::string_view::npos ? std::string_view{} : s.substr(comma + 1);
    }
    return !out.empty();
}

// Splits its list the same way as ParseSizes, and likewise leaves out partly filled on failure.
// "all" is a shortcut only as the whole value; within a list it is looked up like any other name.
bool ParseVariants(std::string_view s, std::vector<PeerVariant>& out) {
    out.clear();
    if (s == "all") {
        out.assign(bench::kAllPeerVariants.begin(), bench::kAllPeerVariants.end());
        return true;
    }
    while (!s.empty()) {
        size_t comma = s.find(',');
        auto v = bench::ParseVariant(s.substr(0, comma));
        if (!v) return false;
        out.push_back(*v);
        s = comma == std::string_view::npos ? std::string_view{} : s.substr(comma + 1);
    }
    return !out.empty();
}

// Accepts a whole decimal number from lo to 1,000,000 and leaves out untouched otherwise. The
// upper bound keeps the cast to int in range and also catches overflow, since strtol then returns
// the largest or smallest long.
bool ParseInt(const char* s, int lo, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (*s == '\0' || *end != '\0' || v < lo || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// Returns the exit status so that main can report and leave in one statement. Status 2 stands for
// bad usage or a failed run, apart from 1, which means the counts differ.
int Usage(const char* why) {
    std::fprintf(stderr, "bench_peer: %s\n", why);
    std::fprintf(stderr,
                 "usage: bench_peer [--data DIR] [--sizes 100,1000,10000] [--variants all|full,cached_player,"
                 "no_writes,empty_update,batch] [--warmup N] [--frames N] [--runs N] [--report FILE "
                 "--machine TEXT --date TEXT]\n       bench_peer --benchmark_filter=... (Google Benchmark)\n");
    return 2;
}

// Takes a copy because it sorts, which leaves the caller's samples in run order. With an even
// number of samples it averages the middle two: {4, 1, 3, 2} gives 2.5. An empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}

// Results of one variant at one size over all rounds. Each round adds a time, but the counts are
// overwritten, so those of the last round are the ones reported.
struct Series {
    std::vector<double> msPerFrame;
    bench::PeerCounts counts;
    double medianMs() const { return Median(msPerFrame); }
};

std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

void PrintLine(PeerVariant v, size_t n, int frames, double msPerFrame, const std::string& prefix = "") {
    // Milliseconds per frame to microseconds per creature: 1.5 ms over 10,000 creatures is 0.15
    // µs. n must not be zero, which ParseSizes ensures.
    const double us = msPerFrame * 1000.0 / static_cast<double>(n);
    // The temporary strings behind these c_str() pointers live until the end of the whole printf
    // statement, so the pointers must not be moved into variables set beforehand.
    std::printf("%s%sN=%zu frames=%d ms_per_frame=%s us_per_creature=%s\n", prefix.c_str(),
                v == PeerVariant::Full ? "" : ("variant=" + std::string(bench::VariantName(v)) + " ").c_str(), n,
                frames, Fixed(msPerFrame, 4).c_str(), Fixed(us, 4).c_str());
}

// ---- The markdown section scripts/bench splices into docs/performance.md

std::string CountsCell(size_t n, const bench::PeerCounts& got) {
    auto want = bench::ExpectedPeerCounts(n);
    std::string s = "`" + bench::FormatCounts(got) + "`";
    if (!want) return s + " (no peer figure)";
    return s + (got == *want ? " = peer" : " **differs**; peer: `" + bench::FormatCounts(*want) + "`");
}

bool WriteReport(const Options& o, const std::map<std::pair<int, size_t>, Series>& results) {
    // Median cost in µs per creature, or -1 for a combination that was not run. A time is not
    // negative, so cell and the check for complete rows can use the sign as the marker.
    auto us = [&](PeerVariant v, size_t n) -> double {
        auto it = results.find({static_cast<int>(v), n});
        return it == results.end() ? -1 : it->second.medianMs() * 1000.0 / static_cast<double>(n);
    };
    auto cell = [](double v) { return v < 0 ? std::string("–") : Fixed(v, 4); };
    std::ofstream out(o.reportPath);
    if (!out) return false;
    out << "## Like-for-like creature benchmark (`bench_peer`)\n\n"
        << "The peer engine's creature logic as ordinary components of our engine, on "
           "`bench/data/level_<N>.csv`, with the peer's shared PCG32 sequence; each run is "
        << o.warmup << " warm-up frames, then " << o.frames
        << " timed whole engine frames at dt = 1/60 s, one thread, nothing drawn.\n\n"
        << "- Measured: " << (o.date.empty() ? "(date not given)" : o.date) << "\n"
        << "- Machine: " << (o.machine.empty() ? "(not given)" : o.machine) << "\n"
        << "- Build: " << PRIMEVAL_COMPILER << ", CMAKE_BUILD_TYPE=" << PRIMEVAL_BUILD_TYPE << ", flags `"
        << PRIMEVAL_BUILD_FLAGS << "` (`cmake --preset release`)\n"
        << "- Figures: median of " << o.runs << " runs (range in brackets)\n\n"
        << "| N | ms/frame | µs/creature/frame | target µs/creature/frame | peer ms/frame | peer µs/creature/frame | "
           "counts after 660 frames |\n|---|---|---|---|---|---|---|\n";
    for (size_t n : o.sizes) {
        auto it = results.find({static_cast<int>(PeerVariant::Full), n});
        // Without the full variant a size has no row in this table; it still gets one in the
        // second table, with dashes for what is absent.
        if (it == results.end()) continue;
        const Series& s = it->second;
        // The dereferences below need at least one sample. main guarantees it by adding a time as
        // soon as it creates a Series.
        auto [lo, hi] = std::minmax_element(s.msPerFrame.begin(), s.msPerFrame.end());
        const double med = s.medianMs();
        std::string peerMs = "–", peerUs = "–";
        for (const PeerFigure& p : kPeerFigures)
            if (p.creatures == n) {
                peerMs = Fixed(p.msPerFrame, 2);
                peerUs = Fixed(p.msPerFrame * 1000.0 / static_cast<double>(n), 2);
            }
        out << "| " << n << " | " << Fixed(med, 3) << " (" << Fixed(*lo, 3) << "–" << Fixed(*hi, 3) << ") | "
            << Fixed(med * 1000.0 / static_cast<double>(n), 4) << " | ≤ " << Fixed(kTargetUsPerCreature, 2) << " | "
            << peerMs << " | " << peerUs << " | " << CountsCell(n, s.counts) << " |\n";
    }
    out << "\n### Where the time goes (µs per creature per frame, medians)\n\n"
        << "Measured variants: (a) the like-for-like run; (b) the player found once and kept in an `ObjectRef` "
           "instead of `FindWithTag` every frame; (c) the creature reads and writes its own copy of its "
           "placement instead of the engine's transform (same maths, same counts); (d) components whose "
           "`Update` is empty (the engine's frame and per-component dispatch). The batch column runs (a)'s "
           "logic from a plain loop after the engine frame; it is not like-for-like and is shown for "
           "reference only.\n\n"
        << "| N | (a) full | (b) player cached | (c) no placement writes | (d) empty Update | batch loop (reference) "
           "| lookup by tag = a−b | placement reads and writes = a−c | distance, state logic and facing maths = "
           "a−(a−b)−(a−c)−d "
           "| engine frame overhead = d |\n|---|---|---|---|---|---|---|---|---|---|\n";
    for (size_t n : o.sizes) {
        const double a = us(PeerVariant::Full, n), b = us(PeerVariant::CachedPlayer, n),
                     c = us(PeerVariant::NoWrites, n), d = us(PeerVariant::EmptyUpdate, n),
                     batch = us(PeerVariant::Batch, n);
        // The batch figure is left out because no difference uses it. If one of the other four is
        // absent, all the derived columns show a dash.
        const bool all = a >= 0 && b >= 0 && c >= 0 && d >= 0;
        // b + c - a - d is the heading's a−(a−b)−(a−c)−d simplified. With a = 0.10, b = 0.09, c =
        // 0.07 and d = 0.02, lookup is 0.01, placement 0.03, logic 0.04 and overhead 0.02, which
        // add up to a again.
        out << "| " << n << " | " << cell(a) << " | " << cell(b) << " | " << cell(c) << " | " << cell(d) << " | "
            << cell(batch) << " | " << (all ? Fixed(a - b, 4) : "–") << " | " << (all ? Fixed(a - c, 4) : "–") << " | "
            << (all ? Fixed(b + c - a - d, 4) : "–") << " | " << (all ? Fixed(d, 4) : "–") << " |\n";
    }
    out << "\nDifferences of medians are estimates. The logic column includes computing the facing "
           "(`Quat::LookRotation`), which (c) still does. At 10,000 creatures their objects and components no "
           "longer fit the second-level cache, so much of (a)−(c) is the cache misses of reaching the "
           "`GameObject` that holds the transform (which (c) never touches); the parts then stop adding up "
           "and the logic column is only indicative.\n";
    // A stream stays failed once a write fails, so this one test covers failures noticed during
    // all the output above.
    return static_cast<bool>(out);
}

// ---- Google Benchmark: one whole engine frame per iteration, after the warm-up

void RegisterGoogleBenchmarks(const Options& o) {
    for (PeerVariant v : o.variants)
        for (size_t n : o.sizes) {
            const std::string path = LevelPath(o.dataDir, n);
            const std::string name = "peer/" + std::string(bench::VariantName(v)) + "/" + std::to_string(n);
            // The callback runs later, from RunSpecifiedBenchmarks, when the loop variables are
            // gone, so everything it needs is captured by value. The library may call it several
            // times while choosing an iteration count, and each call builds and warms up a fresh
            // scene.
            benchmark::RegisterBenchmark(name.c_str(), [path, v, warmup = o.warmup](benchmark::State& state) {
                std::vector<bench::LevelRow> rows;
                std::string err;
                std::unique_ptr<bench::PeerScene> scene;
                // A failed load skips the creation, so either failure leaves scene null with its
                // reason in err.
                if (bench::LoadLevelCsv(path, rows, err)) scene = bench::PeerScene::Create(rows, v, err);
                if (!scene) {
                    state.SkipWithError(err.c_str());
                    return;
                }
                // Outside the timed loop, so the warm-up frames do not count towards the result.
                for (int i = 0; i < warmup; ++i) scene->StepFrame();
                for (auto _ : state) scene->StepFrame();
                // Seconds per creature per frame.
                state.counters["per_creature"] =
                    benchmark::Counter(static_cast<double>(scene->creatureCount()),
                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
            })->Unit(benchmark::kMillisecond);
        }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool googleBenchmark = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Any such argument selects Google Benchmark mode and is passed on unread. Its value must
        // be joined with "=", as a separate word would be rejected below as unknown.
        if (a.rfind("--benchmark", 0) == 0) {
            googleBenchmark = true;
            continue;
        }
        const bool hasValue = i + 1 < argc;
        // Advances i past the value, so it may be called only after hasValue has been checked. An
        // option that comes last without its value falls through to the final else.
        auto value = [&]() { return argv[++i]; };
        if (a == "--data" && hasValue) o.dataDir = value();
        else if (a == "--sizes" && hasValue) {
            if (!ParseSizes(value(), o.sizes)) return Usage("bad --sizes");
        } else if (a == "--variants" && hasValue) {
            if (!ParseVariants(value(), o.variants)) return Usage("bad --variants");
        } else if (a == "--warmup" && hasValue) {
            if (!ParseInt(value(), 0, o.warmup)) return Usage("bad --warmup");
        } else if (a == "--frames" && hasValue) {
            if (!ParseInt(value(), 1, o.frames)) return Usage("bad --frames");
        } else if (a == "--runs" && hasValue) {
            if (!ParseInt(value(), 1, o.runs)) return Usage("bad --runs");
        } else if (a == "--report" && hasValue) o.reportPath = value();
        else if (a == "--machine" && hasValue) o.machine = value();
        else if (a == "--date" && hasValue) o.date = value();
        else return Usage(("unknown or incomplete argument " + std::string(a)).c_str());
    }

    // This mode uses the data directory, sizes, variants and warm-up. --frames, --runs and the
    // report options are still validated but have no effect here, and counts are not compared.
    if (googleBenchmark) {
        // Our own options were read above; Google Benchmark reads its own.
        std::vector<char*> gargs{argv[0]};
        for (int i = 1; i < argc; ++i)
            if (std::string_view(argv[i]).rfind("--benchmark", 0) == 0) gargs.push_back(argv[i]);
        int gargc = static_cast<int>(gargs.size());
        benchmark::Initialize(&gargc, gargs.data());
        // Registration has to come before RunSpecifiedBenchmarks, which runs what is registered by
        // then.
        RegisterGoogleBenchmarks(o);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

    std::printf("build: %s %s flags=\"%s\"\n", PRIMEVAL_COMPILER, PRIMEVAL_BUILD_TYPE, PRIMEVAL_BUILD_FLAGS);
    // All levels are read before the first timed run, so an unreadable file stops the program
    // early and each round reuses the same rows.
    std::map<size_t, std::vector<bench::LevelRow>> levels;
    for (size_t n : o.sizes) {
        std::string err;
        if (!bench::LoadLevelCsv(LevelPath(o.dataDir, n), levels[n], err)) {
            std::fprintf(stderr, "bench_peer: %s\n", err.c_str());
            return 2;
        }
    }

    // Runs are interleaved (every size and variant once per round) so a slow
    // spell on the machine spreads over all of them instead of skewing one.
    std::map<std::pair<int, size_t>, Series> results;
    for (int run = 1; run <= o.runs; ++run) {
        for (size_t n : o.sizes)
            for (PeerVariant v : o.variants) {
                bench::PeerRunResult r = bench::RunPeerScenario(levels[n], o.warmup, o.frames, v);
                if (!r.error.empty()) {
                    std::fprintf(stderr, "bench_peer: %s: %s\n", LevelPath(o.dataDir, n).c_str(), r.error.c_str());
                    return 2;
                }
                // The first round creates the entry and later rounds add to it.
                Series& s = results[{static_cast<int>(v), n}];
                s.msPerFrame.push_back(r.msPerFrame());
                s.counts = r.counts;
                if (o.runs > 1) PrintLine(v, n, o.frames, r.msPerFrame(), "run=" + std::to_string(run) + " ");
            }
        // Shows each finished round at once even when the output goes to a pipe or file.
        std::fflush(stdout);
    }

    if (o.runs > 1) std::printf("median of %d runs:\n", o.runs);
    // The counts depend on how many frames were simulated, so the expected ones apply to the
    // standard length alone.
    const bool standard = o.warmup == kStandardWarmup && o.frames == kStandardFrames;
    bool countsMatch = true;
    for (size_t n : o.sizes)
        for (PeerVariant v : o.variants) {
            const Series& s = results[{static_cast<int>(v), n}];
            PrintLine(v, n, o.frames, s.medianMs());
            if (v != PeerVariant::Full) continue;
            std::string note;
            // A size without expected counts, or a run of another length, prints its counts
            // without a note and leaves the exit status alone.
            if (auto want = bench::ExpectedPeerCounts(n); want && standard) {
                if (s.counts == *want) note = " (= peer)";
                else {
                    note = " (DIFFERS; peer: " + bench::FormatCounts(*want) + ")";
                    countsMatch = false;
                }
            }
            std::printf("N=%zu %s%s\n", n, bench::FormatCounts(s.counts).c_str(), note.c_str());
        }

    // Comes before the exit status is decided, so a run whose counts differ still gets its report,
    // with the difference marked in the table.
    if (!o.reportPath.empty() && !WriteReport(o, results)) {
        std::fprintf(stderr, "bench_peer: cannot write %s\n", o.reportPath.c_str());
        return 2;
    }
    return countsMatch ? 0 : 1;
}
