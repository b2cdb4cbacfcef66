// bench_game: the game's frame-budget benchmarks (level_bench.cpp, enemy_bench.cpp,
// menu_bench.cpp, showcase_bench.cpp, engine_bench.cpp), run with Google Benchmark, then each figure printed
// beside its target.
//
//   bench_game [Google Benchmark flags] [--report FILE --machine TEXT --date YYYY-MM-DD]
//
// With --report the same table, and how each figure grows with its size, is
// written as the markdown section scripts/bench puts into docs/performance.md.
// The figures are CPU time per iteration (one thread; the machine may be
// shared, and CPU time is the less disturbed of the two); with
// --benchmark_repetitions they are the medians. Timings are reported, not
// judged: the exit status is 1 only when a benchmark could not run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/game_bench.h"

#ifndef PRIMEVAL_BUILD_TYPE
// Runs the registered benchmarks and judges their figures. main takes out its own flags, hands the
// rest to Google Benchmark, and a CollectingReporter keeps one Result per benchmark name while the
// usual console output goes on. BuildTable then looks those results up by name and turns them into
// rows with a target and a verdict, which are printed and, with --report, written as markdown. The
// names are plain strings that must match the registered benchmarks: after a rename the lookup
// finds nothing and the row says "not measured". ScratchDir and CreateBenchEngine serve the
// benchmarks themselves.
#define PRIMEVAL_BUILD_TYPE "unknown"
#endif
#ifndef PRIMEVAL_BUILD_FLAGS
#define PRIMEVAL_BUILD_FLAGS ""
#endif
#ifndef PRIMEVAL_COMPILER
#define PRIMEVAL_COMPILER "unknown"
#endif

namespace bench {

// ---- Shared pieces (game_bench.h)

namespace {
// Owns the scratch folder: the constructor creates it, the destructor deletes it with everything
// inside. An empty path means that creating it failed, and then nothing is deleted.
struct Scratch {
    std::string path;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_game-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer.
        if (char* made = ::mkdtemp(pattern.data())) path = made;
    }
    ~Scratch() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};
}  // namespace

const std::string& ScratchDir() {
    // A function-local static: the folder is made at the first call, and a run that never asks for
    // it makes none.
    static Scratch scratch;
    return scratch.path;
}

std::unique_ptr<eng::Engine> CreateBenchEngine() {
    // Numbers the engines across the whole run, so each gets a new file name (prefs-1.json,
    // prefs-2.json and so on) and no engine starts from the balance another one saved.
    static int engines = 0;
    app::GameOptions options;
    options.prefsPath = ScratchDir() + "/prefs-" + std::to_string(++engines) + ".json";
    options.echoLog = false;
    return app::CreateGameEngine(options);
}

namespace {

// ---- Collecting the results

struct Result {
    // This is the time most rows are judged by; realNs is for the frame that spreads its work over
    // several threads.
    double cpuNs = 0;   // per iteration
    double realNs = 0;  // per iteration, by the wall clock
    std::map<std::string, double> counters;
};

// Deriving from ConsoleReporter keeps the normal progress output, while ReportRuns also files each
// run under its name with arguments, such as "Level_EnemyStress/100". BuildTable uses the same
// names as keys.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Result> results;
    std::vector<std::string> errors;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            // A failed benchmark goes into errors and not into results, so its rows read "not
            // measured" and main returns 1.
            if (run.error_occurred) {
                errors.push_back(name + ": " + run.error_message);
                continue;
            }
            // With repetitions, the median replaces the single runs.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Other aggregates, such as the mean and the standard deviation, carry the same run
            // name and would otherwise overwrite the median.
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            // Once a median is stored, a single run arriving later under that name must not
            // replace it.
            if (!median && medians_.count(name)) continue;
            if (median) medians_.insert(name);
            Result r;
            // The adjusted time is per iteration in the benchmark's own unit, and the multiplier
            // is how many of those units make a second. For 0.25 ms: 0.25 / 1e3 * 1e9 = 250,000
            // ns. Everything after this point works in nanoseconds, whatever unit a benchmark was
            // registered with.
            r.cpuNs = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            r.realNs = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            for (const auto& [key, counter] : run.counters) r.counters[key] = counter.value;
            // Plain assignment, so a later run of the same name replaces an earlier one until a
            // median arrives.
            results[name] = r;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    // Names whose entry in results is already a median.
    std::set<std::string> medians_;
};

// ---- The figures and their targets

std::string Format(double v, int digits) {
    char buf[64];
    // The precision comes from the argument through ".*". snprintf cuts the text at the buffer
    // size and does not write past it.
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Time in the unit that reads best for its size.
std::string FormatTime(double ns) {
    // The limits are in nanoseconds: 2,500,000 gives "2.500 ms", 1,500 gives "1.500 µs" and 999
    // gives "999.0 ns".
    if (ns >= 1e6) return Format(ns / 1e6, 3) + " ms";
    if (ns >= 1e3) return Format(ns / 1e3, 3) + " µs";
    return Format(ns, 1) + " ns";
}

// One line of the table, already formatted as text. A row that is measured but has no limit to
// meet also leaves met empty, and Verdict shows a dash for both cases.
struct Row {
    std::string figure, target, result;
    std::optional<bool> met;  // empty: not measured
};

// Looks up results by benchmark name and gathers rows in the order they are added, which is the
// order they are printed in. It keeps a reference to the results, so the map must outlive the
// table; in main the reporter owns it until the end.
class Table {
public:
    explicit Table(const std::map<std::string, Result>& results) : results_(results) {}

    // Null means the benchmark did not run, was filtered out or failed. The pointer leads into the
    // results map, so it holds as long as that entry does.
    const Result* Get(const std::string& name) const {
        auto it = results_.find(name);
        return it == results_.end() ? nullptr : &it->second;
    }
    void Add(Row row) { rows_.push_back(std::move(row)); }
    // Keeps an unmeasured figure visible in the table. It does not touch the exit status, so a run
    // narrowed by a benchmark filter can still return 0.
    void Missing(const std::string& figure, const std::string& target) {
        rows_.push_back({figure, target, "not measured", {}});
    }

    // A time under a limit, optionally divided per item.
    void TimeUnder(const std::string& figure, const std::string& name, double limitNs, const std::string& target,
                   double perItems = 1, const std::string& perLabel = "") {
        const Result* r = Get(name);
        if (!r) return Missing(figure, target);
        // The limit applies to the time per item. A pass of 200,000 ns that resumed 5,000 routines
        // gives 40 ns, which meets a limit of 50; a value equal to the limit counts as missed.
        const double v = r->cpuNs / perItems;
        std::string text = FormatTime(v) + perLabel;
        if (perItems != 1) text += " (" + FormatTime(r->cpuNs) + " per pass)";
        Add({figure, target, text, v < limitNs});
    }
    // A counter that must equal a value.
    void CounterIs(const std::string& figure, const std::string& name, const std::string& counter, double want,
                   const std::string& target) {
        const Result* r = Get(name);
        // The empty iterator just gives the conditional a value when there is no result. The next
        // line tests r first, so that iterator is never compared.
        auto it = r ? r->counters.find(counter) : decltype(r->counters)::const_iterator{};
        if (!r || it == r->counters.end()) return Missing(figure, target);
        // The verdict uses the full value, the text two digits. One allocation in 240 frames is
        // about 0.004: it prints as "0.00" but misses a target of 0.
        Add({figure, target, Format(it->second, 2), std::fabs(it->second - want) < 1e-9});
    }

    const std::vector<Row>& rows() const { return rows_; }

private:
    const std::map<std::string, Result>& results_;
    std::vector<Row> rows_;
};

// The sizes the growth figures are built on. The benchmarks must be registered with the same
// arguments, and GrowthExponent and the column heads in GrowthMarkdown spell the sizes out again,
// so change them together.
constexpr int kSizes[] = {100, 1000, 10000};

// k in time ∝ N^k between the smallest and the largest size.
std::optional<double> GrowthExponent(const Table& t, const std::string& family) {
    const Result* lo = t.Get(family + "/100");
    const Result* hi = t.Get(family + "/10000");
    // A missing or zero time has no usable logarithm, so there is no exponent and the caller adds
    // a "not measured" row.
    if (!lo || !hi || lo->cpuNs <= 0 || hi->cpuNs <= 0) return {};
    // The divisor is the log of the size ratio, 10,000 / 100. A time that grows 100 times gives k
    // = 1, one that grows 10 times gives 0.5, and an unchanged one gives 0.
    return std::log(hi->cpuNs / lo->cpuNs) / std::log(100.0);
}

// Routines that wait several frames are not all resumed in each pass, so the divisor is the
// measured average and not N. With 10,000 routines split evenly over waits of 1 to 4 frames it is
// about 2,500 * (1 + 1/2 + 1/3 + 1/4), or 5,208. Without a usable counter it is 1, which leaves
// the time per pass unchanged.
double ResumedPerPass(const Result& r) {
    auto it = r.counters.find("resumed_per_pass");
    return it == r.counters.end() || it->second <= 0 ? 1 : it->second;
}

// Adds the rows group by group, and the number that opens each figure is its group. Limits are
// passed in nanoseconds (0.5e6 is 0.5 ms) and the target text beside them is written by hand, so a
// new limit has to be changed in both places.
Table BuildTable(const std::map<std::string, Result>& results) {
    Table t(results);
    // (1)
    t.TimeUnder("1. Tropical frame, largest wave out (simulation only)", "Level_TropicalLargestWave", 0.5e6,
                "< 0.5 ms");
    // (2)
    for (int n : kSizes) {
        const std::string name = "Level_DinosaurStress/" + std::to_string(n);
        const Result* r = t.Get(name);
        const std::string figure = "2. Stress scene, " + std::to_string(n) + " dinosaurs: frame (per dinosaur)";
        // A size that was not run gets its one row here, and the share row below is skipped for
        // it.
        if (!r) {
            t.Missing(figure, n == 10000 ? "< 5 ms (one core)" : "–");
            continue;
        }
        Row row{figure,
                n == 10000 ? "< 5 ms (one core)" : "– (growth below)",
                FormatTime(r->cpuNs) + " (" + FormatTime(r->cpuNs / n) + ")",
                {}};
        // The smaller sizes have no limit of their own and feed the growth rows further down.
        if (n == 10000) row.met = r->cpuNs < 5e6;
        t.Add(row);
        // Where that frame goes, by service.
        auto share = [r](const char* key) {
            auto it = r->counters.find(key);
            return it == r->counters.end() ? std::string("?") : Format(it->second, 0) + " %";
        };
        // The physics counter stands for the whole set: without it there is no share row, and any
        // other share that is absent shows as "?".
        if (r->counters.count("share_physics_pct"))
            t.Add({"2. … share of the frame, " + std::to_string(n) + " dinosaurs",
                   "–",
                   "physics " + share("share_physics_pct") + ", navigation " + share("share_navigation_pct") +
                       ", animation " + share("share_animation_pct") + ", audio " + share("share_audio_pct") +
                       ", behaviours " + share("share_behaviours_pct") + ", rest " + share("share_rest_pct"),
                   {}});
    }
    // Google Benchmark adds "/real_time" to the name of a benchmark timed by the wall clock. The
    // wall clock is the right measure here because the library's default CPU time covers just the
    // thread that runs the loop, not the work done on others.
    if (const Result* r = t.Get("Level_DinosaurStressAllCores/10000/real_time")) {
        auto it = r->counters.find("threads");
        const std::string threads = it == r->counters.end() ? "?" : Format(it->second, 0);
        t.Add({"2. Stress scene, 10000 dinosaurs, navigation on " + threads + " threads: frame (wall clock)",
               "< 2 ms (all cores)", FormatTime(r->realNs), r->realNs < 2e6});
    } else {
        t.Missing("2. Stress scene, 10000 dinosaurs, all cores: frame (wall clock)", "< 2 ms (all cores)");
    }
    // The allowance for noise is in the comparison: a k of 1.08 is shown against "≤ 1" and still
    // counts as met.
    if (auto k = GrowthExponent(t, "Level_DinosaurStress"))
        t.Add({"2. Stress scene: growth k in time ∝ N^k, 100 → 10,000", "≤ 1 (linear; 1.1 allowed for noise)",
               Format(*k, 2), *k <= 1.1});
    else t.Missing("2. Stress scene: growth k", "≤ 1");
    // The same growth as a plain ratio over the last tenfold step, where a
    // pair search or a neighbour pass that grows faster than N shows first.
    {
        const Result* lo = t.Get("Level_DinosaurStress/1000");
        const Result* hi = t.Get("Level_DinosaurStress/10000");
        // The smaller time is the divisor, so it must be above zero. A step from 0.4 ms to 4.0 ms
        // gives 10.0× and is met; 0.4 ms to 4.4 ms gives 11.0× and is missed.
        if (lo && hi && lo->cpuNs > 0)
            t.Add({"2. Stress scene: growth per 10× (frame at 10,000 ÷ frame at 1,000)", "≤ 10.5",
                   Format(hi->cpuNs / lo->cpuNs, 1) + "×", hi->cpuNs / lo->cpuNs <= 10.5});
        else t.Missing("2. Stress scene: growth per 10×", "≤ 10.5");
    }
    // (3)
    t.TimeUnder("3. Object by tag (\"Player\"), 10,000 objects", "Lookup_FindWithTag/10000", 1e3, "< 1 µs");
    // 1e3 ns is the 1 µs limit. The scene behind this name puts the ScoreManager last, so a lookup
    // that walked all the objects would show up here.
    t.TimeUnder("3. First component of a kind (ScoreManager), 10,000 objects", "Lookup_FindFirst/10000", 1e3, "< 1 µs");
    t.TimeUnder("3. All audio sources (16), 10,000 objects", "Lookup_FindAllAudioSources/10000", 1e3, "< 1 µs");
    // (4)
    t.TimeUnder("4. Store write and flush, balance unchanged", "Prefs_StoreUnchanged", 100, "< 100 ns");
    // The counter is the number of preference writes divided by the iterations, so a single write
    // anywhere in the timed loop already makes it more than 0.
    t.CounterIs("4. … files written per frame, unchanged", "Prefs_StoreUnchanged", "writes_per_frame", 0, "0");
    t.CounterIs("4. … heap allocations per frame, unchanged", "Prefs_StoreUnchanged", "allocs_per_frame", 0, "0");
    // The benchmark raises the score before every update, so exactly one write per iteration is
    // expected. Fewer would mean that changes go unsaved, more that one change is written twice.
    t.CounterIs("4. Store write and flush, balance changed: atomic file writes per frame", "Prefs_StoreChanged",
                "writes_per_frame", 1, "1");
    // Reported without a limit, and left out altogether when the benchmark did not run.
    if (const Result* r = t.Get("Prefs_StoreChanged"))
        t.Add({"4. … time of the changed frame (temp file, fsync, rename, fsync of the folder)",
               "–",
               FormatTime(r->cpuNs) + " CPU",
               {}});
    // The preference file at scale: opening and flushing grow linearly.
    for (const char* family : {"Prefs_Open", "Prefs_Flush"}) {
        const bool open = std::strcmp(family, "Prefs_Open") == 0;
        const std::string what = open ? "open" : "flush after one change";
        const Result* lo = t.Get(std::string(family) + "/1000");
        const Result* hi = t.Get(std::string(family) + "/100000");
        // If either size is missing, one "not measured" row stands in for both the time and the
        // growth row.
        if (!lo || !hi || lo->cpuNs <= 0 || hi->cpuNs <= 0) {
            t.Missing("4. Preference file of 100,000 entries: " + what, "–");
            continue;
        }
        t.Add({"4. Preference file of 100,000 entries: " + what, "–", FormatTime(hi->cpuNs) + " CPU", {}});
        // From 1,000 to 100,000 entries is again a factor of 100, so the divisor is the same
        // log(100) as in GrowthExponent.
        const double k = std::log(hi->cpuNs / lo->cpuNs) / std::log(100.0);
        t.Add({"4. … growth k in time ∝ N^k, 1,000 → 100,000 entries", "≤ 1 (linear; 1.15 allowed for noise)",
               Format(k, 2), k <= 1.15});
    }
    // (5)
    for (const char* family : {"Routines_WaitSeconds", "Routines_WaitFrames"}) {
        const std::string name = std::string(family) + "/10000";
        const std::string figure = std::string("5. Resume, 10,000 routines waiting on ") +
                                   (std::strstr(family, "Seconds") ? "seconds" : "frames") + ", per resumed routine";
        // TimeUnder copes with a missing result by itself, but ResumedPerPass needs the result to
        // find the divisor, so the check has to come first.
        if (const Result* r = t.Get(name)) t.TimeUnder(figure, name, 50, "< 50 ns", ResumedPerPass(*r));
        else t.Missing(figure, "< 50 ns");
    }
    // (6)
    t.TimeUnder("6. Load Tropical: file to first frame, mesh build included", "Level_LoadTropical", 300e6, "< 300 ms");
    t.TimeUnder("6. Load Desert: file to first frame, mesh build included", "Level_LoadDesert", 300e6, "< 300 ms");
    t.TimeUnder("6. Load JungleCar: file to first frame, mesh build included", "Level_LoadJungleCar", 300e6,
                "< 300 ms");
    t.TimeUnder("6. Load TropicalStorm: file to first frame, mesh build included", "Level_LoadTropicalStorm", 300e6,
                "< 300 ms");
    t.TimeUnder("6. Load Jungle: file to first frame, props and mesh build included", "Level_LoadJungle", 300e6,
                "< 300 ms");
    // A part of the Tropical load above, shown for information; it has no limit and no row when
    // unmeasured.
    if (const Result* r = t.Get("Level_BuildTropicalNavMesh"))
        t.Add({"6. … of which the navigation mesh build", "–", FormatTime(r->cpuNs), {}});
    // (7)
    t.CounterIs("7. Heap allocations per frame, Tropical (1)", "Level_TropicalLargestWave", "allocs_per_frame", 0, "0");
    for (int n : kSizes)
        t.CounterIs("7. Heap allocations per frame, stress scene, " + std::to_string(n) + " dinosaurs",
                    "Level_DinosaurStress/" + std::to_string(n), "allocs_per_frame", 0, "0");
    // (8) Hostile enemies: each looks up the health and blood markers by kind every frame.
    for (int n : {100, 1000}) {
        const std::string name = "Level_EnemyStress/" + std::to_string(n);
        const std::string figure = "8. Enemy scene, " + std::to_string(n) + " enemies: frame (per enemy)";
        // The time in brackets is the frame divided by N: 3 ms for 1,000 enemies shows as "3.000
        // ms (3.000 µs)". These two sizes must match the arguments Level_EnemyStress is registered
        // with.
        if (const Result* r = t.Get(name))
            t.Add({figure, "–", FormatTime(r->cpuNs) + " (" + FormatTime(r->cpuNs / n) + ")", {}});
        else t.Missing(figure, "–");
        // TimeFrames sets this counter from 240 frames stepped outside the timed loop, so the
        // benchmark library's own allocations stay out of it.
        t.CounterIs("8. Heap allocations per frame, enemy scene, " + std::to_string(n) + " enemies", name,
                    "allocs_per_frame", 0, "0");
    }
    // (9) The menu: the reward countdown rewritten every frame, and the music made at start.
    if (const Result* r = t.Get("Menu_RewardCountdownFrame"))
        t.Add({"9. Inventory frame, reward panel counting down", "–", FormatTime(r->cpuNs), {}});
    else t.Missing("9. Inventory frame, reward panel counting down", "–");
    t.CounterIs("9. Heap allocations per frame, Inventory counting down", "Menu_RewardCountdownFrame",
                "allocs_per_frame", 0, "0");
    if (const Result* r = t.Get("Menu_RenderMusicLoops"))
        t.Add({"9. Generated music, menu and level loops, rendered once at start", "–", FormatTime(r->cpuNs), {}});
    else t.Missing("9. Generated music, menu and level loops, rendered once at start", "–");
    // (10) The showcase: the viewer's panel open, every creature wandering.
    if (const Result* r = t.Get("Showcase_PanelOpenFrame"))
        t.Add({"10. Showcase frame, panel open, five creatures wandering", "–", FormatTime(r->cpuNs), {}});
    else t.Missing("10. Showcase frame, panel open, five creatures wandering", "–");
    t.CounterIs("10. Heap allocations per frame, Showcase panel open", "Showcase_PanelOpenFrame", "allocs_per_frame", 0,
                "0");
    // (11) NPCs: sight and hearing passes, the registry's search, turning and shooting.
    {
        const std::string name = "Level_NpcBattle/100";
        const std::string figure = "11. NPC battle, 100 NPCs perceiving and fighting: frame (per NPC)";
        if (const Result* r = t.Get(name))
            t.Add({figure, "–", FormatTime(r->cpuNs) + " (" + FormatTime(r->cpuNs / 100) + ")", {}});
        else t.Missing(figure, "–");
        t.CounterIs("11. Heap allocations per frame, NPC battle, 100 NPCs", name, "allocs_per_frame", 0, "0");
    }
    return t;
}

// A missed target changes this word and nothing else; main does not look at it when it picks the
// exit status.
const char* Verdict(const Row& r) { return !r.met ? "–" : *r.met ? "met" : "MISSED"; }

void PrintTable(const Table& t) {
    // The widths are minimums: a longer text pushes the columns after it to the right and is not
    // cut. The row format below must keep the same widths as this heading.
    std::printf("\n%-86s %-36s %-40s %s\n", "figure", "target", "result", "");
    for (const Row& r : t.rows())
        std::printf("%-86s %-36s %-40s %s\n", r.figure.c_str(), r.target.c_str(), r.result.c_str(), Verdict(r));
}

// Builds the table of times at the three sizes, one line per family, with the growth exponent at
// the end.
std::string GrowthMarkdown(const Table& t) {
    std::ostringstream md;
    md << "| Figure | 100 | 1,000 | 10,000 | growth k (time ∝ N^k) |\n|---|---|---|---|---|\n";
    struct Family {
        // The benchmark name without its size; the loop below adds "/100" and so on. perResume
        // marks families whose time is divided by the routines resumed per pass.
        const char* name;
        const char* label;
        bool perResume;
    };
    const Family families[] = {
        {"Level_DinosaurStress", "2. Stress scene frame (N dinosaurs)", false},
        {"Lookup_FindWithTag", "3. Object by tag (N objects)", false},
        {"Lookup_FindFirst", "3. First component of a kind (N objects)", false},
        {"Lookup_FindAllAudioSources", "3. All 16 audio sources (N objects)", false},
        {"Routines_WaitSeconds", "5. Routines waiting on seconds, per resumed routine (N routines)", true},
        {"Routines_WaitFrames", "5. Routines waiting on frames, per resumed routine (N routines)", true},
    };
    for (const Family& f : families) {
        md << "| " << f.label;
        std::vector<double> v;
        for (int n : kSizes) {
            const Result* r = t.Get(std::string(f.name) + "/" + std::to_string(n));
            // A missing size is stored as -1, which prints as a dash and fails the test for
            // positive times below.
            double x = r ? r->cpuNs / (f.perResume ? ResumedPerPass(*r) : 1) : -1;
            v.push_back(x);
            md << " | " << (r ? FormatTime(x) : "–");
        }
        if (v.front() > 0 && v.back() > 0) {
            // Taken from the first and last sizes, so a missing middle one does not matter. If a
            // resumed routine costs 30 ns at both ends, k is 0 and the line shows 1.00 for all N
            // routines.
            double k = std::log(v.back() / v.front()) / std::log(100.0);
            // Per-item figures: the whole grows as N^(k+1).
            md << " | " << Format(f.perResume ? k + 1 : k, 2) << (f.perResume ? " (for all N routines)" : "") << " |\n";
        } else {
            md << " | – |\n";
        }
    }
    return md.str();
}

// Puts the whole section together: how it was measured, the same rows as the printed table, then
// the growth table. The repeated flag affects just the wording, since the reporter has already
// chosen between single runs and medians.
std::string ReportMarkdown(const Table& t, const std::string& machine, const std::string& date, bool repeated) {
    std::ostringstream md;
    md << "## Frame budget of the game (`bench_game`)\n\n";
    md << "Headless, one thread, nothing drawn, 60 Hz frames; the real game's kinds and services "
          "(`app::CreateGameEngine`). Figures are CPU time per iteration"
       << (repeated ? ", the median of 3 repetitions" : "") << ".\n\n";
    // The build details are fixed when this file is compiled, while the date and machine are the
    // texts given on the command line.
    md << "- Measured: " << date << "\n- Machine: " << machine << "\n- Build: " << PRIMEVAL_COMPILER
       << ", CMAKE_BUILD_TYPE=" << PRIMEVAL_BUILD_TYPE << ", flags `" << PRIMEVAL_BUILD_FLAGS << "`\n\n";
    md << "| Figure | Target | Result | |\n|---|---|---|---|\n";
    for (const Row& r : t.rows())
        md << "| " << r.figure << " | " << r.target << " | " << r.result << " | " << Verdict(r) << " |\n";
    md << "\n### How each figure grows with its size\n\n" << GrowthMarkdown(t);
    // The leading newline leaves a blank line after the growth table; without it Markdown would
    // read this sentence as another table row.
    md << "\nk = log(t(10,000) / t(100)) / log(100): 0 is constant, 1 linear. The lookups' scenes hold the "
          "objects looked for last in creation order.\n";
    return md.str();
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    std::string reportPath, machine = "unknown", date = "unknown";
    bool repeated = false;
    // The arguments left for Google Benchmark, starting with the program name, which its
    // Initialize expects in the first place.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the flag and moves i past it, so the loop does not read the
        // value as a flag of its own. A flag that comes last has no value and ends the program
        // with status 2.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "bench_game: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            out = argv[++i];
        };
        if (a == "--report") value(reportPath);
        else if (a == "--machine") value(machine);
        else if (a == "--date") value(date);
        else {
            // The flag is noted for the report's wording and still passed on. One repetition has
            // no median, so it does not count as repeated.
            if (a.rfind("--benchmark_repetitions=", 0) == 0 && a != "--benchmark_repetitions=1") repeated = true;
            // Stores the pointer from argv and not one into a, which is gone at the end of each
            // turn of the loop.
            rest.push_back(argv[i]);
        }
    }
    int n = static_cast<int>(rest.size());
    // Initialize removes the flags it knows and lowers n to match, so whatever remains after the
    // program name is a mistyped or unknown argument, and the next line stops with status 2 before
    // anything runs.
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;
    bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Built after all benchmarks have finished, because the table reads the reporter's results by
    // reference and its growth rows need several sizes at once.
    const bench::Table table = bench::BuildTable(reporter.results);
    bench::PrintTable(table);
    // Printed after the table so that the reasons for missing rows stand at the end of the output,
    // on stderr.
    for (const std::string& e : reporter.errors) std::fprintf(stderr, "bench_game: %s\n", e.c_str());
    if (!reportPath.empty()) {
        std::ofstream out(reportPath);
        out << bench::ReportMarkdown(table, machine, date, repeated);
        // One check after writing covers a file that could not be opened too, since output to a
        // failed stream does nothing and leaves it failed.
        if (!out) {
            std::fprintf(stderr, "bench_game: cannot write %s\n", reportPath.c_str());
            return 1;
        }
    }
    return reporter.errors.empty() ? 0 : 1;
}
