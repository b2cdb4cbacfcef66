// Like-for-like creature benchmark: the creature logic a widely used peer
// engine runs as ordinary game code, run here as ordinary components of our
// engine on the same level with the same random numbers, so the time per
// creature per frame can be set beside the peer's.
//
// Relies on the engine's frame (Step), its tag and name lookups and world
// placements. Must stay in sync with bench/data/level_*.csv (columns
// kind,name,x,y,z) and with the peer's counts in ExpectedPeerCounts.
//
// Precision follows the peer, because the counts are compared exactly:
// positions and distances are float; dt, fireCounter, the player's clock and
// angle, and speed x dt are double.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/random.h"
#include "platform/engine/engine.h"

namespace bench {

inline constexpr double kPeerFrameDt = 1.0 / 60.0;
inline constexpr int kPeerWaypointCount = 20;

// ---- Level data

struct LevelRow {
    std::string kind;  // "waypoint", "player" or "creature"
    std::string name;
    eng::Vec3 position;
};

// Reads a level file; on bad data returns false with `err` naming the file and line.
bool LoadLevelCsv(const std::string& path, std::vector<LevelRow>& rows, std::string& err);
bool ParseLevelCsv(std::string_view text, const std::string& fileLabel, std::vector<LevelRow>& rows, std::string& err);

// ---- Components

// Walks a circle of radius 60 round the origin, one turn per 20 s of game time.
class PlayerWalker : public eng::Component {
public:
    static constexpr double kRadius = 60.0;
    static constexpr double kSecondsPerTurn = 20.0;
    double t = 0;  // seconds walked

    static void Describe(eng::TypeBuilder<PlayerWalker>& k) { k.state("t", &PlayerWalker::t); }
    void Update() override;
};

enum class CreatureState : uint8_t { Roam, Chase, Attack };

// What a creature remembers between frames; shared by every way of running it.
struct CreatureMind {
    CreatureState state = CreatureState::Roam;
    int32_t timethink = 0;   // frames until the next roam decision
    uint32_t waypoint = 0;   // index into the creature's waypoints
    double fireCounter = 0;  // seconds since the last attack
    int32_t attacks = 0;
};

// Fields and start-up common to the creature kinds below. It overrides no
// per-frame hook, so the engine only ticks the kinds that do.
class PeerCreatureBase : public eng::Component {
public:
    CreatureMind mind;
    eng::Pcg32* rng = nullptr;  // the scenario's shared generator; set before the first frame

    void Start() override;

protected:
    // One frame of the peer's creature: player by tag, think, move through the transform.
    void TickLikePeer(double dt);

    std::array<eng::ObjectRef, kPeerWaypointCount> waypoints_{};
};

// The like-for-like creature: finds the player by tag every frame and moves
// through the engine's placement interface.
class PeerCreature : public PeerCreatureBase {
public:
    void Update() override;
};

// ---- Scenario

enum class PeerVariant {
    Full,          // PeerCreature: the like-for-like figure
    CachedPlayer,  // the player is found once, at start: (full - this) is the tag lookup
    NoWrites,      // the creature keeps its own copy of its placement: (full - this) is placement reads and writes
    EmptyUpdate,   // a per-frame hook that does nothing: the engine's cost per ticked component
    Batch,         // PeerCreature's logic called from a plain loop after the engine frame (not like-for-like)
};
inline constexpr std::array<PeerVariant, 5> kAllPeerVariants = {
    PeerVariant::Full, PeerVariant::CachedPlayer, PeerVariant::NoWrites, PeerVariant::EmptyUpdate, PeerVariant::Batch};
std::string_view VariantName(PeerVariant v);  // "full", "cached_player", ...
std::optional<PeerVariant> ParseVariant(std::string_view name);

struct PeerCounts {
    int roaming = 0, chasing = 0, attacking = 0;
    int64_t totalAttacks = 0;
    bool operator==(const PeerCounts&) const = default;
};
std::string FormatCounts(const PeerCounts& c);  // "roaming=93 chasing=7 attacking=0 total_attacks=7"

// The peer's counts after 60 + 600 frames, for the levels in bench/data.
std::optional<PeerCounts> ExpectedPeerCounts(size_t creatures);

// One level built into a fresh engine, stepped a frame at a time.
class PeerScene {
public:
    static std::unique_ptr<PeerScene> Create(const std::vector<LevelRow>& rows, PeerVariant variant, std::string& err);
    ~PeerScene();
    PeerScene(const PeerScene&) = delete;
    PeerScene& operator=(const PeerScene&) = delete;

    void StepFrame();  // one whole engine frame at kPeerFrameDt
    PeerCounts Counts() const;
    size_t creatureCount() const { return creatures_.size(); }
    eng::Engine& engine() { return *engine_; }
    PeerVariant variant() const { return variant_; }

private:
    PeerScene() = default;
    std::string scratchDir_;  // holds the engine's preferences file; removed with the scene
    eng::Pcg32 rng_{12345u, 1442695040888963407ULL};
    std::unique_ptr<eng::Engine> engine_;
    PeerVariant variant_ = PeerVariant::Full;
    std::vector<PeerCreatureBase*> creatures_;  // level order
};

struct PeerRunResult {
    std::string error;  // empty when the run happened
    size_t creatures = 0;
    int timedFrames = 0;
    double timedMs = 0;  // wall time of the timed frames
    PeerCounts counts;
    double msPerFrame() const { return timedFrames > 0 ? timedMs / timedFrames : 0; }
    double usPerCreature() const { return creatures > 0 ? msPerFrame() * 1000.0 / static_cast<double>(creatures) : 0; }
};

// Builds the level, runs `warmupFrames` untimed and `timedFrames` timed whole
// engine frames, and returns the counts after all of them.
PeerRunResult RunPeerScenario(const std::string& csvPath, int warmupFrames, int timedFrames,
                              PeerVariant variant = PeerVariant::Full);
PeerRunResult RunPeerScenario(const std::vector<LevelRow>& rows, int warmupFrames, int timedFrames,
                              PeerVariant variant = PeerVariant::Full);

}  // namespace bench
