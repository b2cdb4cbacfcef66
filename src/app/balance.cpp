/*
 * Plays a level many times over in forked worker processes and turns the runs into CSV files, a
 * text summary and charts. RunBalance checks the arguments, plays a one-frame probe to see that
 * the level loads, then forks the workers, each with a pipe back to the parent. A worker plays its
 * share of the seeds through PlayBalanceRun and sends the rows as text lines, which the parent
 * polls for, parses and counts. When the last pipe has closed, the parent reaps the workers, sorts
 * the rows and writes the files. Charts come last, since they are drawn from the runs.csv just
 * written.
 */
#include "app/balance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/autopilot.h"
#include "app/command_line.h"
#include "app/game_setup.h"
#include "app/run_tally.h"
#include "level/pref_keys.h"
#include "level/wave_spawner.h"
#include "platform/engine/engine.h"

extern char** environ;

namespace app {

namespace {

// Running totals at the moment a wave starts. PlayBalanceRun subtracts them from the totals at its
// end, so 40 shots here and 65 at the end make a row with 25. They are filled by position, so the
// order of the fields matters.
struct WaveMark {
    double startTime = 0;
    int shots = 0, hits = 0, headHits = 0;
    double damage = 0;
    int deaths = 0, revives = 0;
    int coins = 0;
};

// Writes a temporary file beside the target and renames it over the target, so a reader finds
// either the old file or the complete new one, never half of it.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& err) {
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        // Flushing here brings a write error, such as a full disk, to light while it can still be
        // reported; the destructor would swallow it.
        f.flush();
        if (!f) {
            err = tmp.string() + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        err = path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// A pipe may take only part of the bytes, so the loop goes on from where the last write stopped.
// On an error other than an interrupted call the rest is dropped, and the parent notices through
// the count of finished runs.
void WriteAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// Rounds to whole seconds and leaves the seconds out from one hour on: 125.4 gives "2m05s", 3725
// gives "1h02m". Negative input counts as 0.
std::string FormatDuration(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    char buf[32];
    if (s >= 3600) std::snprintf(buf, sizeof buf, "%ldh%02ldm", s / 3600, (s / 60) % 60);
    else std::snprintf(buf, sizeof buf, "%ldm%02lds", s / 60, s % 60);
    return buf;
}

// One worker: plays its share of the seeds and reports each run on `fd` as
// lines "row CSV", "done SEED" or "error SEED MESSAGE".
[[noreturn]] void WorkerMain(const BalanceOptions& o, const SkillProfile& skill, int worker, int jobs, int fd) {
    // Workers stride through the run indices: with 3 jobs, worker 1 plays 1, 4, 7 and so on. No
    // index is played twice and the workers need not talk to each other.
    for (int i = worker; i < o.runs; i += jobs) {
        const uint64_t seed = o.firstSeed + static_cast<uint64_t>(i);
        std::vector<BalanceRow> rows;
        std::string err;
        std::string msg;
        if (PlayBalanceRun(o, skill, seed, rows, err)) {
            for (const BalanceRow& r : rows) msg += "row " + BalanceCsvLine(r) + "\n";
            // "done" follows the rows, so the parent counts a run only after it has received them.
            msg += "done " + std::to_string(seed) + "\n";
        } else {
            // The protocol is one message per line; a newline inside the error would cut it into
            // pieces the parent does not recognise.
            std::replace(err.begin(), err.end(), '\n', ' ');
            msg = "error " + std::to_string(seed) + " " + err + "\n";
        }
        WriteAll(fd, msg);
    }
    ::close(fd);
    // _exit skips the exit handlers and static destructors inherited from the parent, and with
    // them the flushing of stdio, which is therefore done by hand.
    std::fflush(nullptr);
    ::_exit(0);
}

// Runs the plotting script on runs.csv and waits for it. Every problem ends in a message only, so
// charts have no effect on the exit code.
void DrawCharts(const BalanceOptions& o, const std::filesystem::path& out, std::ostream& errOut) {
    const std::string root = o.assetsRoot.empty() ? DefaultAssetsRoot() : o.assetsRoot;
    const std::filesystem::path script = std::filesystem::path(root) / ".." / "tools" / "balance_charts.py";
    if (!std::filesystem::exists(script)) {
        errOut << "balance: charts skipped (" << script.string() << " not found)\n";
        return;
    }
    // Arguments go to python3 as they are: no shell sees them.
    // Debian's interpreter, which has the plotting package, before any other on the path.
    const char* python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    std::vector<std::string> argv = {python,
                                     script.string(),
                                     "--title",
                                     o.scene + " (" + o.skill + ")",
                                     "--out",
                                     out.string(),
                                     o.skill + "=" + (out / "runs.csv").string()};
    // These pointers lead into the strings of argv, which must stay unchanged until the spawn; the
    // closing null marks the end of the list.
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, python, nullptr, nullptr, cargv.data(), environ) != 0) {
        errOut << "balance: charts skipped (python3 not found)\n";
        return;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // The exit code means something only for a child that exited by itself, so one killed by a
    // signal is caught by the first test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        errOut << "balance: the charts were not drawn (tools/balance_charts.py failed; is python3-matplotlib "
                  "installed?)\n";
}

}  // namespace

std::string BalanceUsageText() {
    return "usage: primeval --balance --scene NAME --runs N [--jobs J] [--skill PROFILE] [--seconds S]\n"
           "                [--seed FIRST] [--out DIR] [--assets DIR] [--no-charts]\n"
           "  plays N seeded runs of a level (seeds FIRST.. FIRST+N-1, FIRST 1 by default) in J worker\n"
           "  processes (all cores by default) at a skill of assets/balance/skills.json (average by\n"
           "  default), each for at most S game seconds (900 by default), and writes runs.csv,\n"
           "  summary.csv, summary.txt and two charts to DIR (balance/NAME-PROFILE by default)\n";
}

// Returns nothing and a reason in `err` when the line cannot be used. The reason "help" is a
// signal, not an error: RunBalance matches it to print the usage and return 0.
std::optional<BalanceOptions> ParseBalanceArguments(const std::vector<std::string>& args, std::string& err) {
    BalanceOptions o;
    bool sawBalance = false, sawRuns = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) { return FlagValue(args, i, out, err); };
        std::string v;
        double n = 0;
        // Leaves the number in `n` for the caller to cast. The comparison with floor turns away
        // fractions such as 2.5, and the limits given by the callers keep the later casts in
        // range.
        auto whole = [&](double lo, double hi, const char* what) {
            if (!value(v) || !ToNumber(v, n) || n != std::floor(n) || n < lo || n > hi) {
                err = a + " needs " + what;
                return false;
            }
            return true;
        };
        if (a == "--balance") sawBalance = true;
        else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--skill") {
            if (!value(o.skill)) return std::nullopt;
        } else if (a == "--out") {
            if (!value(o.outDir)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assetsRoot)) return std::nullopt;
        } else if (a == "--no-charts") o.charts = false;
        else if (a == "--runs") {
            if (!whole(1, 1000000, "a whole number of runs from 1 to 1000000")) return std::nullopt;
            o.runs = static_cast<int>(n);
            sawRuns = true;
        } else if (a == "--jobs") {
            if (!whole(1, 1024, "a whole number of workers from 1 to 1024")) return std::nullopt;
            o.jobs = static_cast<int>(n);
        } else if (a == "--seed") {
            // The number passes through a double, and 2^53 is the limit up to which every whole
            // number is held exactly; beyond it, a different seed could be played than the one
            // typed.
            if (!whole(0, 9007199254740992.0, "a whole number")) return std::nullopt;
            o.firstSeed = static_cast<uint64_t>(n);
        } else if (a == "--seconds") {
            if (!value(v) || !ToNumber(v, n) || n <= 0 || n > 1e7) {
                err = "--seconds needs game seconds above 0 (at most 10000000)";
                return std::nullopt;
            }
            o.seconds = n;
        } else if (a == "--help" || a == "-h") {
            err = "help";
            return std::nullopt;
        } else {
            err = "unknown argument '" + a + "' for --balance";
            return std::nullopt;
        }
    }
    if (!sawBalance) {
        err = "not a --balance command line";
        return std::nullopt;
    }
    // BalanceOptions has a default for the runs, but on the command line the number must be given.
    if (!sawRuns) {
        err = "--balance needs --runs N";
        return std::nullopt;
    }
    if (o.scene.empty() || o.skill.empty()) {
        err = "--scene and --skill need a name";
        return std::nullopt;
    }
    return o;
}

// Steps a new engine frame by frame and watches the wave spawner's state: entering SPAWNING opens
// a wave, going from WAITING to COUNTING closes it as cleared. Each row is the difference between
// the totals at those two moments.
bool PlayBalanceRun(const BalanceOptions& o, const SkillProfile& skill, uint64_t seed, std::vector<BalanceRow>& rows,
                    std::string& err) {
    rows.clear();
    // The process id and the seed in the name keep parallel workers from sharing saved data.
    // Removing the file first matters too, because process ids come round again and a leftover
    // would spoil the fresh start.
    const std::filesystem::path prefs =
        std::filesystem::temp_directory_path() /
        ("primeval-balance-" + std::to_string(::getpid()) + "-" + std::to_string(seed) + ".json");
    std::filesystem::remove(prefs);
    GameOptions g;
    g.assetsRoot = o.assetsRoot;
    g.prefsPath = prefs.string();
    g.seed = seed;
    g.echoLog = false;
    std::unique_ptr<eng::Engine> engine = CreateGameEngine(g);
    if (!engine->loader().LoadSceneNow(o.scene, err) || !LoadedSceneIsWhole(*engine, err)) {
        // The engine goes before the file, so that nothing it may still write on the way out
        // survives the removal.
        engine.reset();
        std::filesystem::remove(prefs);
        return false;
    }

    Autopilot pilot(*engine, skill, seed);
    RunTally tally;
    bool inWave = false;
    int wave = 0;  // 1-based, of the wave being played
    WaveMark mark;
    level::WaveSpawner::SpawnState lastState = level::WaveSpawner::SpawnState::COUNTING;
    // The limit counts steps of game time, not real time, so a slow machine gets as far into a
    // level as a fast one. 10 seconds at a dt of 0.5 are 20 frames; a part of a frame counts as a
    // whole one.
    const long long frames = static_cast<long long>(std::ceil(o.seconds / o.dt));
    auto coins = [&] { return static_cast<int>(engine->prefs().GetInt(level::prefkeys::kCoinBalance, 0)); };
    // Turns the totals since the mark into a row. An uncleared wave gets time 0, which has to be
    // read together with `cleared`. The coins are a difference of balances and can be negative.
    auto close = [&](bool cleared) {
        BalanceRow r;
        r.seed = seed;
        r.wave = wave;
        r.cleared = cleared;
        r.timeToClear = cleared ? engine->time().time - mark.startTime : 0;
        r.shots = tally.shots - mark.shots;
        r.hits = tally.hits - mark.hits;
        r.headHits = tally.headHits - mark.headHits;
        r.damageTaken = tally.damage - mark.damage;
        r.deaths = pilot.deaths() - mark.deaths;
        r.revives = pilot.revives() - mark.revives;
        r.coins = coins() - mark.coins;
        rows.push_back(r);
        inWave = false;
    };
    // -1 until a spawner has been seen; the number of waves is then read once and kept for the
    // rest of the run.
    int wavesInLevel = -1;
    uint64_t spawnerSerial = 0;
    for (long long f = 0; f < frames; ++f) {
        pilot.Drive();
        engine->Step(o.dt);
        // Observed after the step and before the state checks below, so this frame's hits are in
        // the totals when a row is closed or a mark is taken.
        tally.Observe(*engine);
        // Looked up again every frame, since a pointer kept across a level reload would lead to
        // the old spawner.
        const level::WaveSpawner* spawner = engine->objects().FindFirst<level::WaveSpawner>();
        if (!spawner) continue;
        if (wavesInLevel < 0) wavesInLevel = static_cast<int>(spawner->waves.size());
        const level::WaveSpawner::SpawnState state = spawner->State();
        // A level reload brings a new spawner: only the same spawner's step
        // from waiting to counting is a wave cleared.
        const bool sameSpawner = spawner->gameObject().serial() == spawnerSerial;
        spawnerSerial = spawner->gameObject().serial();
        using S = level::WaveSpawner::SpawnState;
        if (inWave && sameSpawner && lastState == S::WAITING && state == S::COUNTING) {
            close(true);
            // Inside the loop rows are added for cleared waves only, so their number is the number
            // of clears.
            if (static_cast<int>(rows.size()) >= wavesInLevel) break;  // every wave cleared once
        }
        // A wave opens on the change into SPAWNING, not on each frame spent there. A new spawner
        // that is already spawning counts as a change as well, although the state looks the same
        // as before.
        if (!inWave && state == S::SPAWNING && (lastState != S::SPAWNING || !sameSpawner)) {
            inWave = true;
            wave = spawner->NextWave();
            mark = {engine->time().time, tally.shots,    tally.hits,      tally.headHits,
                    tally.damage,        pilot.deaths(), pilot.revives(), coins()};
        }
        lastState = state;
        if (pilot.gaveUp()) break;
    }
    // A wave still open when the time runs out or the player gives up becomes an uncleared row. A
    // run that ends before its first wave yields no rows and still counts as played.
    if (inWave) close(false);
    engine.reset();
    std::filesystem::remove(prefs);
    return true;
}

// Returns 2 for a bad command line or an unknown profile, and 1 when something fails later on.
int RunBalance(const std::vector<std::string>& args, std::ostream& out, std::ostream& errOut) {
    std::string err;
    std::optional<BalanceOptions> parsed = ParseBalanceArguments(args, err);
    if (!parsed) {
        if (err == "help") {
            out << BalanceUsageText();
            return 0;
        }
        errOut << "primeval: " << err << "\n" << BalanceUsageText();
        return 2;
    }
    BalanceOptions o = *parsed;
    std::vector<SkillProfile> profiles;
    if (!LoadSkillProfiles(SkillProfilesPath(o.assetsRoot), profiles, err)) {
        errOut << "primeval: " << err << "\n";
        return 1;
    }
    const auto found =
        std::find_if(profiles.begin(), profiles.end(), [&](const SkillProfile& p) { return p.name == o.skill; });
    if (found == profiles.end()) {
        std::string names;
        for (const SkillProfile& p : profiles) names += (names.empty() ? "" : ", ") + p.name;
        errOut << "primeval: no skill profile '" << o.skill << "' (there are: " << names << ")\n";
        return 2;
    }
    const SkillProfile skill = *found;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    if (o.jobs <= 0) o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // A worker beyond the number of runs would have nothing to play: 8 cores and 3 runs make 3
    // workers.
    o.jobs = std::min(o.jobs, o.runs);
    const std::filesystem::path outDir = o.outDir.empty() ? std::filesystem::path("balance") / (o.scene + "-" + o.skill)
                                                          : std::filesystem::path(o.outDir);
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir)) {
        errOut << "primeval: " << outDir.string() << ": cannot be made a folder" << (ec ? ": " + ec.message() : "")
               << "\n";
        return 1;
    }
    // A level that does not load is reported once, here, not by every worker.
    {
        std::vector<BalanceRow> probe;
        BalanceOptions quick = o;
        // With seconds equal to dt the run lasts one frame, which is enough to find out whether
        // the level loads. The probe's rows are thrown away, and the first worker plays this seed
        // again in full.
        quick.seconds = o.dt;
        if (!PlayBalanceRun(quick, skill, o.firstSeed, probe, err)) {
            errOut << "primeval: " << err << "\n";
            return 1;
        }
    }

    // The parent's view of one worker: `fd` is the read end of its pipe, -1 once closed, and
    // `pending` holds text received after the last complete line.
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        std::string pending;
    };
    std::vector<Worker> workers(static_cast<size_t>(o.jobs));
    // Text still in a buffer at the fork would be copied into each child and could be printed more
    // than once.
    std::fflush(nullptr);
    out.flush();
    for (int w = 0; w < o.jobs; ++w) {
        int fds[2];
        if (::pipe(fds) != 0) {
            errOut << "primeval: cannot start worker processes: " << std::strerror(errno) << "\n";
            return 1;
        }
        // Below, the parent closes its own copy of the write end. A read reports end of file only
        // when the last writer is gone, so with that copy open the collecting loop would never
        // finish.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // The child inherits the read ends of the workers started before it. Closing them
            // leaves the parent as the only reader, so a worker's write fails instead of blocking
            // if the parent goes away.
            for (int k = 0; k < w; ++k) ::close(workers[static_cast<size_t>(k)].fd);
            WorkerMain(o, skill, w, o.jobs, fds[1]);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            errOut << "primeval: cannot start worker processes: " << std::strerror(errno) << "\n";
            return 1;
        }
        workers[static_cast<size_t>(w)] = {pid, fds[0], {}};
    }

    std::vector<BalanceRow> rows;
    std::vector<std::string> failures;
    int finished = 0;
    const bool tty = ::isatty(STDERR_FILENO) == 1;
    const auto start = std::chrono::steady_clock::now();
    // No tenth has this value, so the first call prints even when nothing has finished.
    int lastReported = -1;
    auto progress = [&] {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Assumes the remaining runs go at the average pace so far: 10 of 40 runs in 60 seconds
        // leave 6 * 30 = 180 seconds.
        const double left = finished > 0 ? elapsed / finished * (o.runs - finished) : 0;
        constexpr int kWidth = 30;
        // Whole-number division rounds the bar down, so it is full only when the last run is in:
        // 10 of 40 runs fill 7 of 30 places.
        const int filled = kWidth * finished / o.runs;
        char line[200];
        std::snprintf(line, sizeof line, "[%.*s%*s] %d/%d runs, %s elapsed, %s left", filled,
                      "##############################", kWidth - filled, "", finished, o.runs,
                      FormatDuration(elapsed).c_str(), finished > 0 ? FormatDuration(left).c_str() : "?");
        // A terminal gets the same line redrawn. Elsewhere a line is printed only when another
        // tenth is reached, for 200 runs every 20, to keep logs short.
        if (tty) errOut << "\r" << line << std::flush;
        else if (finished == o.runs || finished * 10 / o.runs != lastReported) errOut << line << "\n" << std::flush;
        lastReported = finished * 10 / o.runs;
    };
    progress();
    std::vector<pollfd> polls;
    char buf[65536];
    for (;;) {
        // Rebuilt on each pass from the pipes still open; when none is left, all workers have
        // finished sending.
        polls.clear();
        for (const Worker& w : workers)
            if (w.fd >= 0) polls.push_back({w.fd, POLLIN, 0});
        if (polls.empty()) break;
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (Worker& w : workers) {
            if (w.fd < 0) continue;
            const auto p = std::find_if(polls.begin(), polls.end(), [&](const pollfd& x) { return x.fd == w.fd; });
            // A hang-up is read as well: data left in the pipe comes out first, and only then does
            // read return 0 and the pipe get closed.
            if (p == polls.end() || !(p->revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(w.fd, buf, sizeof buf);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                ::close(w.fd);
                w.fd = -1;
                continue;
            }
            w.pending.append(buf, static_cast<size_t>(n));
            size_t eol;
            // A read can end in the middle of a line. Complete lines are taken off the front and
            // the rest waits for the next read.
            while ((eol = w.pending.find('\n')) != std::string::npos) {
                const std::string line = w.pending.substr(0, eol);
                w.pending.erase(0, eol + 1);
                if (line.rfind("row ", 0) == 0) {
                    std::vector<BalanceRow> one;
                    std::string why;
                    // The parser insists on a header, so each row is given one. This way a
                    // worker's row passes the same checks as a row from a file.
                    if (ParseBalanceCsv(std::string(BalanceCsvHeader()) + "\n" + line.substr(4), one, why))
                        rows.insert(rows.end(), one.begin(), one.end());
                    else failures.push_back("a worker's row could not be read: " + why);
                } else if (line.rfind("done ", 0) == 0) {
                    ++finished;
                    progress();
                } else if (line.rfind("error ", 0) == 0) {
                    // A failed run counts as finished too; otherwise it would be reported a second
                    // time below as one that never answered.
                    ++finished;
                    failures.push_back("seed " + line.substr(6));
                    progress();
                }
            }
        }
    }
    for (Worker& w : workers) {
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failures.push_back("worker " + std::to_string(w.pid) + " ended abnormally (status " +
                               std::to_string(status) + ")");
    }
    if (tty) errOut << "\n";
    // Catches the runs of a worker that died halfway: 18 of 20 reported gives "2 run(s) never
    // reported".
    if (finished != o.runs) failures.push_back(std::to_string(o.runs - finished) + " run(s) never reported");

    // Rows arrive in whatever order the workers finish. The summary's resampling picks attempts by
    // position, so without the sort its intervals would change from one command to the next.
    SortBalanceRows(rows);
    std::string csv = std::string(BalanceCsvHeader()) + "\n";
    for (const BalanceRow& r : rows) csv += BalanceCsvLine(r) + "\n";
    const std::vector<WaveSummary> waves = SummariseWaves(rows);
    const std::string title =
        o.scene + ", skill " + o.skill + ", at most " + FormatDuration(o.seconds) + " of play per run";
    const std::string text = SummaryText(waves, rows, title);
    // The first file that cannot be written stops the rest, and `err` then names it.
    if (!WriteFileAtomically(outDir / "runs.csv", csv, err) ||
        !WriteFileAtomically(outDir / "summary.csv", SummaryCsv(waves), err) ||
        !WriteFileAtomically(outDir / "summary.txt", text, err)) {
        errOut << "primeval: " << err << "\n";
        return 1;
    }
    out << text << "written: " << (outDir / "runs.csv").string() << ", summary.csv, summary.txt\n";
    if (o.charts) DrawCharts(o, outDir, errOut);
    // Failed runs do not hold back the files, which cover the runs that did report; they show up
    // here and in the exit code.
    for (const std::string& f : failures) errOut << "balance: " << f << "\n";
    return failures.empty() ? 0 : 1;
}

}  // namespace app
