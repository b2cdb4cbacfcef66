/*
 * Loads a level from CSV, builds it into a fresh engine and steps it at a fixed frame time to
 * measure the cost per creature. Rows go from the parser to PeerScene::Create, which checks them
 * before it makes an object, and then into creature components whose decisions go through the
 * shared ThinkAndMove, except in the empty variant. The variants differ in how they find the
 * player, where they keep placement and who calls them. The creatures of a scene draw from one
 * generator, so the order they tick in decides which numbers each gets. RunPeerScenario ties this
 * together: build, warm up, time, count.
 */
#include "bench/peer_creatures.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <concepts>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bench {

// ---------------------------------------------------------------------------
// Level data

namespace {

// A trailing '\r' goes too, so lines ending in "\r\n" parse like those ending in "\n".
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Succeeds only if the whole field is one finite number. from_chars stops at the first character
// it cannot use, so "1.5x" leaves end short of the field's end and fails; it also accepts "inf"
// and "nan", which isfinite turns away.
bool ParseFloat(std::string_view s, float& out) {
    s = Trim(s);
    // from_chars takes a leading minus but not a plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(out);
}

}  // namespace

// Rows hold copies, so text need not outlive the call. After a failure rows is empty; after a
// success err is left as it was.
bool ParseLevelCsv(std::string_view text, const std::string& fileLabel, std::vector<LevelRow>& rows, std::string& err) {
    rows.clear();
    bool sawHeader = false;
    int lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = Trim(text.substr(0, nl));
        // A last line without a newline leaves text empty, which ends the loop after this pass.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        // Blank lines are skipped after being counted, so the line number in an error matches the
        // file.
        if (line.empty()) continue;
        auto fail = [&](const std::string& what) {
            err = fileLabel + ":" + std::to_string(lineNo) + ": " + what;
            rows.clear();
            return false;
        };
        if (!sawHeader) {
            if (line != "kind,name,x,y,z") return fail("expected the header 'kind,name,x,y,z'");
            sawHeader = true;
            continue;
        }
        std::string_view fields[5];
        size_t count = 0;
        // Counts past five so the error can report the real number, but stores only the first
        // five. For "a,b" the step counts the first field and the break path the last, giving 2.
        for (std::string_view rest = line;; ++count) {
            size_t comma = rest.find(',');
            if (count < 5) fields[count] = Trim(rest.substr(0, comma));
            if (comma == std::string_view::npos) {
                ++count;
                break;
            }
            rest = rest.substr(comma + 1);
        }
        if (count != 5) return fail("expected 5 fields (kind,name,x,y,z), got " + std::to_string(count));
        LevelRow row;
        row.kind = std::string(fields[0]);
        row.name = std::string(fields[1]);
        if (row.kind != "waypoint" && row.kind != "player" && row.kind != "creature")
            return fail("unknown kind '" + row.kind + "' (expected waypoint, player or creature)");
        if (row.name.empty()) return fail("empty name");
        const char* axes[3] = {"x", "y", "z"};
        float v[3];
        for (int i = 0; i < 3; ++i)
            if (!ParseFloat(fields[2 + i], v[i]))
                return fail("object '" + row.name + "': field " + axes[i] + " is not a number: '" +
                            std::string(fields[2 + i]) + "'");
        row.position = {v[0], v[1], v[2]};
        rows.push_back(std::move(row));
    }
    // Text with nothing but blank lines ends up here as well.
    if (!sawHeader) {
        err = fileLabel + ": empty file";
        return false;
    }
    return true;
}

bool LoadLevelCsv(const std::string& path, std::vector<LevelRow>& rows, std::string& err) {
    // Binary mode hands the bytes over unchanged; Trim deals with any '\r'.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot open";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseLevelCsv(text.str(), path, rows, err);
}

// ---------------------------------------------------------------------------
// Creature logic

namespace {

constexpr float kRoamBeyond = 35.0f;    // farther than this: roam
constexpr float kAttackWithin = 10.0f;  // nearer than this: attack; between: chase
constexpr float kWaypointReach = 2.0f;
constexpr float kMinStep = 0.001f;  // below this there is no direction to step or face
constexpr double kRoamSpeed = 3.0;
constexpr double kChaseSpeed = 6.0;
// The counter is compared once a frame and restarts from zero, so the real gap is a whole number
// of frames: at 1/60 s, 126 frames give 2.1, still short, and the attack falls on frame 127, at
// about 2.117 s.
constexpr double kFireInterval = 2.11;  // seconds between attacks

// Where the logic reads and writes the creature's placement: the engine's
// transform, or a private copy when measuring without placement writes.
template <class B>
concept CreatureBody = requires(B& b, eng::Vec3 p, eng::Quat q) {
    { b.position() } -> std::same_as<eng::Vec3>;
    b.SetPosition(p);
    b.SetRotation(q);
};

// Satisfies CreatureBody with plain member access, so no placement call reaches the engine.
struct DetachedBody {
    eng::Vec3 pos{};
    eng::Quat rot{};
    eng::Vec3 position() const { return pos; }
    void SetPosition(eng::Vec3 p) { pos = p; }
    void SetRotation(eng::Quat q) { rot = q; }
};

// Yaw only: the creatures stay upright.
eng::Quat FaceAlong(float dx, float dz) { return eng::Quat::LookRotation({dx, 0.0f, dz}); }

// One frame of one creature: pick the state from the distance to the player, let the state choose
// a destination and speed or an attack, then take at most one step. Position is read once at the
// top, so everything is judged from where the creature stood when the frame began. Changing the
// order of draws, the float and double mix or the comparisons can shift the counts that are
// compared exactly.
template <CreatureBody B>
void ThinkAndMove(CreatureMind& m, B& body, eng::Vec3 player,
                  const std::array<eng::ObjectRef, kPeerWaypointCount>& waypoints, eng::Pcg32& rng, double dt) {
    const eng::Vec3 here = body.position();
    // Runs in every state, so a creature that has roamed or chased for longer than kFireInterval
    // attacks on its first frame in range.
    m.fireCounter += dt;
    const float d = eng::Distance(here, player);
    // Exactly on a threshold the previous state stands, as in the peer.
    if (d > kRoamBeyond) m.state = CreatureState::Roam;
    else if (d > kAttackWithin && d < kRoamBeyond) m.state = CreatureState::Chase;
    else if (d < kAttackWithin) m.state = CreatureState::Attack;

    double speed = 0;
    eng::Vec3 dest{};
    switch (m.state) {
        case CreatureState::Roam:
            // The frame that draws does not move. A draw of 200 to 399 is followed by that many
            // roaming frames before the next draw. The counter stands still while chasing or
            // attacking, and it starts at 0, so the first roaming frame draws.
            if (m.timethink <= 0) {
                // Two draws in this order: the shared sequence must match the peer's.
                m.timethink = 200 + static_cast<int32_t>(rng.Next() % 200u);
                m.waypoint = rng.Next() % static_cast<uint32_t>(kPeerWaypointCount);
            } else {
                --m.timethink;
                // With no object behind the reference, speed stays 0 and the creature waits for
                // its next draw.
                if (eng::GameObject* wp = waypoints[m.waypoint].get()) {
                    dest = wp->transform().position();
                    // Arriving does not bring on a new choice: the creature stands within reach
                    // until timethink runs out.
                    if (!(eng::Distance(here, dest) < kWaypointReach)) speed = kRoamSpeed;
                }
            }
            break;
        case CreatureState::Chase:
            dest = player;
            speed = kChaseSpeed;
            break;
        case CreatureState::Attack: {
            const float dx = player.x - here.x, dz = player.z - here.z;
            if (std::sqrt(dx * dx + dz * dz) >= kMinStep) body.SetRotation(FaceAlong(dx, dz));
            if (m.fireCounter >= kFireInterval) {
                m.fireCounter = 0;
                ++m.attacks;
            }
            break;
        }
    }
    if (speed > 0) {
        // A straight step on the ground plane; the height stays.
        const float dx = dest.x - here.x, dz = dest.z - here.z;
        // Divides the direction below, so the kMinStep check has to come first.
        const float remaining = std::sqrt(dx * dx + dz * dz);
        if (remaining >= kMinStep) {
            // Capped at the distance left so a step cannot overshoot. At 1/60 s a chaser covers
            // 0.1 and a roamer 0.05; with 0.04 left, either moves just 0.04.
            const double step = std::min(speed * dt, static_cast<double>(remaining));
            const float ux = dx / remaining, uz = dz / remaining;
            // ux * step is a double, so each sum is done in double and rounded to float once, at
            // the end.
            body.SetPosition({static_cast<float>(here.x + ux * step), here.y, static_cast<float>(here.z + uz * step)});
            body.SetRotation(FaceAlong(dx, dz));
        }
    }
}

}  // namespace

// The angle comes from total time, not from the last position, so the level's player position is
// replaced on the first update. At t = 5 the angle is a quarter turn and the player is at about
// (0, 0, 60). It covers about 18.8 units a second, roughly three times kChaseSpeed, so it outruns
// its chasers.
void PlayerWalker::Update() {
    t += engine().time().deltaTime;
    const double a = 2.0 * 3.14159265358979323846 * t / kSecondsPerTurn;
    transform().SetPosition(
        {static_cast<float>(kRadius * std::cos(a)), 0.0f, static_cast<float>(kRadius * std::sin(a))});
}

// Index 0 holds Waypoint1 and index 19 holds Waypoint20, so the drawn index is one less than the
// number in the name.
void PeerCreatureBase::Start() {
    // By name once, as the peer does; the level was checked to have all of them.
    for (int i = 0; i < kPeerWaypointCount; ++i)
        waypoints_[static_cast<size_t>(i)] = engine().objects().Find("Waypoint" + std::to_string(i + 1));
}

void PeerCreatureBase::TickLikePeer(double dt) {
    // Looked up again every frame: that is what the peer's game code does.
    eng::GameObject* player = engine().objects().FindWithTag("Player");
    // Leaves before any thinking: no timer advances and no random number is drawn.
    if (!player) return;
    ThinkAndMove(mind, transform(), player->transform().position(), waypoints_, *rng, dt);
}

void PeerCreature::Update() { TickLikePeer(engine().time().deltaTime); }

namespace {

// Same logic as PeerCreature, but the tag search happens once in Start and each frame just
// resolves the stored reference.
class PeerCreatureCachedPlayer : public PeerCreatureBase {
public:
    void Start() override {
        PeerCreatureBase::Start();
        player_ = engine().objects().FindWithTag("Player");
    }
    void Update() override {
        eng::GameObject* player = player_.get();
        if (!player) return;
        ThinkAndMove(mind, transform(), player->transform().position(), waypoints_, *rng, engine().time().deltaTime);
    }

private:
    eng::ObjectRef player_;
};

class PeerCreatureNoWrites : public PeerCreatureBase {
public:
    void Start() override {
        // The base Start must still run, since it fills waypoints_.
        PeerCreatureBase::Start();
        body_.pos = transform().position();
        body_.rot = transform().rotation();
    }
    void Update() override {
        eng::GameObject* player = engine().objects().FindWithTag("Player");
        if (!player) return;
        // The creature thinks and moves on body_, so its transform keeps the starting placement.
        // The player's position still comes from the engine.
        ThinkAndMove(mind, body_, player->transform().position(), waypoints_, *rng, engine().time().deltaTime);
    }

private:
    DetachedBody body_;
};

// Its mind keeps the default values, so Counts reports these creatures as roaming with no attacks.
class EmptyCreature : public PeerCreatureBase {
public:
    void Update() override {}
};

// PeerCreature's frame without the engine's per-frame hook: the scene ticks
// these from a plain loop.
class BatchCreature : public PeerCreatureBase {
public:
    void Tick(double dt) { TickLikePeer(dt); }
};

void RegisterPeerKinds() {
    eng::RegisterKind<PlayerWalker>("PlayerWalker");
    eng::RegisterKind<PeerCreature>("PeerCreature");
    eng::RegisterKind<PeerCreatureCachedPlayer>("PeerCreatureCachedPlayer");
    eng::RegisterKind<PeerCreatureNoWrites>("PeerCreatureNoWrites");
    eng::RegisterKind<EmptyCreature>("EmptyCreature");
    eng::RegisterKind<BatchCreature>("BatchCreature");
}

// The variant given here must be the one kept in PeerScene::variant_, because StepFrame casts on
// the strength of it.
PeerCreatureBase& AddCreature(eng::GameObject& obj, PeerVariant v) {
    switch (v) {
        case PeerVariant::Full: return obj.AddComponent<PeerCreature>();
        case PeerVariant::CachedPlayer: return obj.AddComponent<PeerCreatureCachedPlayer>();
        case PeerVariant::NoWrites: return obj.AddComponent<PeerCreatureNoWrites>();
        case PeerVariant::EmptyUpdate: return obj.AddComponent<EmptyCreature>();
        case PeerVariant::Batch: return obj.AddComponent<BatchCreature>();
    }
    // Reached only by a value outside the enumerators.
    return obj.AddComponent<PeerCreature>();
}

}  // namespace

// ---------------------------------------------------------------------------
// Scenario

std::string_view VariantName(PeerVariant v) {
    switch (v) {
        case PeerVariant::Full: return "full";
        case PeerVariant::CachedPlayer: return "cached_player";
        case PeerVariant::NoWrites: return "no_writes";
        case PeerVariant::EmptyUpdate: return "empty_update";
        case PeerVariant::Batch: return "batch";
    }
    return "?";
}

// Matches VariantName exactly, case included: "batch" is found, "Batch" is not. A new variant must
// also be in kAllPeerVariants to be found.
std::optional<PeerVariant> ParseVariant(std::string_view name) {
    for (PeerVariant v : kAllPeerVariants)
        if (VariantName(v) == name) return v;
    return std::nullopt;
}

std::string FormatCounts(const PeerCounts& c) {
    return "roaming=" + std::to_string(c.roaming) + " chasing=" + std::to_string(c.chasing) +
           " attacking=" + std::to_string(c.attacking) + " total_attacks=" + std::to_string(c.totalAttacks);
}

// Order is roaming, chasing, attacking, total attacks. The first three add up to the creature
// count, as in 955 + 43 + 2 = 1000; the last builds up over the run, so it can be 7 with nobody
// attacking at the end. The lookup knows just the number of creatures, not which level they came
// from.
std::optional<PeerCounts> ExpectedPeerCounts(size_t creatures) {
    switch (creatures) {
        case 100: return PeerCounts{93, 7, 0, 7};
        case 1000: return PeerCounts{955, 43, 2, 44};
        case 10000: return PeerCounts{9655, 312, 33, 414};
        default: return std::nullopt;
    }
}

std::unique_ptr<PeerScene> PeerScene::Create(const std::vector<LevelRow>& rows, PeerVariant variant, std::string& err) {
    // Check the level before building anything, so nothing half-built runs.
    const LevelRow* player = nullptr;
    for (const LevelRow& r : rows) {
        if (r.kind != "player") continue;
        if (player) {
            err = "level: more than one player ('" + player->name + "', '" + r.name + "')";
            return nullptr;
        }
        // Points into rows, which stays unchanged during the call; the build loop compares
        // addresses to skip this row.
        player = &r;
    }
    if (!player) {
        err = "level: no player row";
        return nullptr;
    }
    for (int i = 1; i <= kPeerWaypointCount; ++i) {
        const std::string name = "Waypoint" + std::to_string(i);
        if (std::none_of(rows.begin(), rows.end(),
                         [&](const LevelRow& r) { return r.kind == "waypoint" && r.name == name; })) {
            err = "level: missing waypoint '" + name + "'";
            return nullptr;
        }
    }

    std::unique_ptr<PeerScene> scene(new PeerScene());
    // Together with the process id this gives each scene its own directory, even when scenes are
    // created from several threads.
    static std::atomic<int> sceneCounter{0};
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("primeval-bench-" + std::to_string(::getpid()) + "-" + std::to_string(sceneCounter++));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        err = dir.string() + ": cannot create: " + ec.message();
        return nullptr;
    }
    // Set only once the directory exists, so a scene dropped before this point has nothing to
    // remove.
    scene->scratchDir_ = dir.string();
    eng::EngineConfig cfg;
    cfg.assetsRoot = dir.string();  // no scenes: the level is built here
    cfg.prefsPath = (dir / "prefs.json").string();
    cfg.echoLog = false;
    scene->engine_ = std::make_unique<eng::Engine>(cfg);
    scene->variant_ = variant;
    RegisterPeerKinds();

    eng::Engine& engine = *scene->engine_;
    // The player first: its Update must run before every creature's.
    eng::GameObject& p = engine.objects().Create(player->name);
    p.transform().SetPosition(player->position);
    p.SetTag("Player");
    p.AddComponent<PlayerWalker>();
    for (const LevelRow& r : rows) {
        if (&r == player) continue;
        eng::GameObject& obj = engine.objects().Create(r.name);
        obj.transform().SetPosition(r.position);
        if (r.kind != "creature") continue;
        PeerCreatureBase& c = AddCreature(obj, variant);
        // The generator lives in the heap-allocated scene, which cannot be copied, so this address
        // holds for as long as the scene does.
        c.rng = &scene->rng_;
        // Not owning: the components belong to objects in engine_.
        scene->creatures_.push_back(&c);
    }
    return scene;
}

PeerScene::~PeerScene() {
    // The engine goes first, while the directory with its preferences path still exists. The
    // removal below uses the error_code form, so a failed delete is ignored instead of throwing
    // from a destructor.
    engine_.reset();
    if (!scratchDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratchDir_, ec);
    }
}

void PeerScene::StepFrame() {
    engine_->Step(kPeerFrameDt);
    // Runs after Step, so the player has already walked this frame, as it has for creatures ticked
    // by the engine.
    if (variant_ == PeerVariant::Batch) {
        const double dt = engine_->time().deltaTime;
        // The cast holds because Create made every creature with the same variant.
        for (PeerCreatureBase* c : creatures_) static_cast<BatchCreature*>(c)->Tick(dt);
    }
}

// States are those left by the latest tick, while attacks are summed since the scene was built,
// warm-up included.
PeerCounts PeerScene::Counts() const {
    PeerCounts out;
    for (const PeerCreatureBase* c : creatures_) {
        switch (c->mind.state) {
            case CreatureState::Roam: ++out.roaming; break;
            case CreatureState::Chase: ++out.chasing; break;
            case CreatureState::Attack: ++out.attacking; break;
        }
        out.totalAttacks += c->mind.attacks;
    }
    return out;
}

// Building and tearing down the scene fall outside the timed span. The span covers whole engine
// frames, so the player's update is in it too. If Create fails, the result carries just the error,
// with zero creatures and frames.
PeerRunResult RunPeerScenario(const std::vector<LevelRow>& rows, int warmupFrames, int timedFrames,
                              PeerVariant variant) {
    PeerRunResult result;
    std::unique_ptr<PeerScene> scene = PeerScene::Create(rows, variant, result.error);
    if (!scene) return result;
    result.creatures = scene->creatureCount();
    for (int i = 0; i < warmupFrames; ++i) scene->StepFrame();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < timedFrames; ++i) scene->StepFrame();
    const auto t1 = std::chrono::steady_clock::now();
    result.timedFrames = timedFrames;
    result.timedMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    result.counts = scene->Counts();
    return result;
}

// A load error comes back in result.error, before a scene is built.
PeerRunResult RunPeerScenario(const std::string& csvPath, int warmupFrames, int timedFrames, PeerVariant variant) {
    std::vector<LevelRow> rows;
    PeerRunResult result;
    if (!LoadLevelCsv(csvPath, rows, result.error)) return result;
    return RunPeerScenario(rows, warmupFrames, timedFrames, variant);
}

}  // namespace bench
