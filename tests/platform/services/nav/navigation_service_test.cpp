// The navigation service on a 60 x 60 flat field with one rock (a 6 x 6 box
// turned 30 degrees) in the middle: mesh build from scene objects, agents
// moving their objects, orders, teleports, off-mesh agents and scene settings.
#include "platform/services/nav/navigation_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/engine/engine_fixture.h"
#include "platform/engine/terrain.h"
#include "platform/engine/world_kinds.h"
#include "platform/services/nav/nav_agent.h"

using namespace eng;

namespace {

constexpr double kDt = 1.0 / 60.0;
const std::string kData = std::string(PRIMEVAL_TEST_DATA) + "/bindings";

class NavBindingTest : public ::testing::Test {
protected:
    enginetest::TempDir dir;
    std::unique_ptr<Engine> engine;
    NavigationService* nav = nullptr;

    void SetUp() override {
        RegisterWorldKinds();
        EngineConfig cfg;
        cfg.assetsRoot = kData;
        cfg.prefsPath = (dir.path / "prefs.json").string();
        cfg.echoLog = false;
        engine = std::make_unique<Engine>(cfg);
        nav = &InstallNavService(*engine);
    }

    bool Load(const std::string& scene, std::string* errOut = nullptr) {
        std::string err;
        bool ok = engine->loader().LoadSceneFileNow(kData + "/scenes/" + scene, err);
        if (errOut) *errOut = err;
        return ok;
    }
    void LoadField() { ASSERT_TRUE(Load("nav_field.json")); }

    NavAgent& Agent(const char* name) {
        GameObject* o = engine->objects().Find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o->GetComponent<NavAgent>();
    }
    Vec3 Pos(const char* name) { return engine->objects().Find(name)->transform().position(); }

    // True when `p` stands on the rock's footprint.
    bool OnRock(Vec3 p) {
        Vec3 local = engine->objects().Find("Rock")->transform().InverseTransformPoint(p);
        return std::fabs(local.x) < 3 && std::fabs(local.z) < 3;
    }
    static float FlatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
    size_t LogLinesWith(std::string_view text) const {
        size_t n = 0;
        for (const LogLine& l : engine->log().Buffered()) n += l.text.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(NavBindingTest, SceneLoadBuildsMeshFromTerrainAndObstaclesAndLogsIt) {
    LoadField();
    ASSERT_NE(nav->mesh(), nullptr);
    EXPECT_EQ(LogLinesWith("Navigation mesh built in"), 1u);
    EXPECT_EQ(LogLinesWith(" tiles, "), 1u);
    EXPECT_FLOAT_EQ(nav->buildSettings().cellSize, 0.25f);

    EXPECT_TRUE(nav->IsOnMesh({-12, 0, 0}));
    EXPECT_FALSE(nav->IsOnMesh({0, 0, 0})) << "the rock's footprint is not walkable";
    EXPECT_FALSE(nav->IsOnMesh({80, 0, 0})) << "beyond the terrain";
    ASSERT_TRUE(nav->ClosestPoint({-12, 1, 0}).has_value());
    EXPECT_NEAR(nav->ClosestPoint({-12, 1, 0})->y, 0, 0.15f);

    NavPath path = nav->FindPath({-12, 0, 0}, {12, 0, 0});
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_GT(path.corners.size(), 2u) << "the straight line crosses the rock, so the path bends";
}

TEST_F(NavBindingTest, AgentWalksAroundTheRockToItsDestinationFacingItsMotion) {
    LoadField();
    NavAgent& walker = Agent("Walker");
    ASSERT_TRUE(walker.isOnNavMesh());
    ASSERT_TRUE(walker.SetDestination({12, 0, 0}));

    int movingFrames = 0;
    for (int i = 0; i < 60 * 15 && (walker.hasPath() || i == 0); ++i) {
        engine->Step(kDt);
        const Vec3 p = Pos("Walker");
        ASSERT_FALSE(OnRock(p)) << "frame " << i << " at " << p.x << ", " << p.z;
        const Vec3 v = walker.velocity();
        const Vec3 flat{v.x, 0, v.z};
        if (Length(flat) > 0.5f) {
            ++movingFrames;
            // angularSpeed 0 turns at once: the object faces where it goes.
            const Vec3 fwd = engine->objects().Find("Walker")->transform().forward();
            EXPECT_GT(Dot(Normalize(Vec3{fwd.x, 0, fwd.z}), Normalize(flat)), 0.99f) << "frame " << i;
        }
    }
    EXPECT_FALSE(walker.hasPath());
    EXPECT_LT(FlatDistance(Pos("Walker"), {12, 0, 0}), 0.3f);
    EXPECT_GT(movingFrames, 60 * 4) << "24 units at 4 units/s";
}

TEST_F(NavBindingTest, TurningIsLimitedByAngularSpeed) {
    LoadField();
    NavAgent& turner = Agent("Turner");  // faces +Z, 120 degrees per second
    ASSERT_TRUE(turner.SetDestination({0, 0, 25}));
    for (int i = 0; i < 90; ++i) engine->Step(kDt);
    const float yawBefore = engine->objects().Find("Turner")->transform().eulerAngles().y;

    // Now a destination behind it: half a turn, which must take 1.5 s.
    ASSERT_TRUE(turner.SetDestination({0, 0, 8}));
    Quat prev = engine->objects().Find("Turner")->transform().rotation();
    for (int i = 0; i < 30; ++i) {
        engine->Step(kDt);
        Quat now = engine->objects().Find("Turner")->transform().rotation();
        EXPECT_LE(AngleBetween(prev, now), 120.0f * kDt + 0.05f) << "frame " << i;
        prev = now;
    }
    EXPECT_GT(std::fabs(DeltaAngle(yawBefore, engine->objects().Find("Turner")->transform().eulerAngles().y)), 30.0f);
}

// A whole crowd through the service, one thread against four: 2,400 agents
// that keep apart on hills round a rock (enough for the service to share
// them out), a third chasing a point that circles, the rest walking to far
// points and new ones on arrival, two of them teleported and one disabled on
// the way. A digest of every agent object's position and rotation after each
// stretch must be the same on one and on four threads, and the same as the
// figure recorded here: seeded runs and recorded balance figures rely on the
// walking, the separation and the facing giving the same places to the bit
// from one build to the next, so a change that moves anything fails here.
TEST(NavServiceCrowd, PlacementsAreTheSameOnOneThreadAndOnFourAndAsRecorded) {
    auto run = [](int threads) {
        enginetest::TempDir dir;
        RegisterWorldKinds();
        EngineConfig cfg;
        cfg.assetsRoot = kData;
        cfg.prefsPath = (dir.path / "prefs.json").string();
        cfg.echoLog = false;
        Engine engine(cfg);
        NavigationService& nav = InstallNavService(engine);
        nav.SetThreads(threads);
        std::string err;
        EXPECT_TRUE(engine.loader().LoadSceneFileNow(kData + "/scenes/nav_crowd_hills.json", err)) << err;
        const Terrain* ground = engine.objects().FindFirst<Terrain>();
        uint32_t state = 2718;
        auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / 16777216.0f;
        };
        auto spot = [&] {
            const float x = -40 + 80 * next(), z = -40 + 80 * next();
            return Vec3{x, ground ? ground->HeightAt(x, z) : 0, z};
        };
        std::vector<NavAgent*> agents;
        for (int i = 0; i < 2400; ++i) {
            GameObject& o = engine.objects().Create("Agent");
            o.transform().SetPosition(spot());
            NavAgent& a = o.AddComponent<NavAgent>();
            a.radius = 0.3f + 0.2f * next();
            a.speed = 2 + 3 * next();
            a.keepApart = true;
            a.angularSpeed = i % 5 == 0 ? 0 : 240;
            agents.push_back(&a);
        }
        std::vector<std::string> digests;
        std::vector<Vec3> starts;
        for (NavAgent* a : agents) starts.push_back(a->transform().position());
        for (int f = 0; f < 240; ++f) {
            const float t = static_cast<float>(f) * static_cast<float>(kDt);
            const Vec3 chased{20 * std::cos(t), 0, 20 * std::sin(t)};
            for (size_t i = 0; i < agents.size(); ++i) {
                NavAgent& a = *agents[i];
                if (!a.enabled()) continue;
                if (i % 3 == 0) {
                    if (f % 10 == 0) a.SetDestination(chased);
                } else if (f == 0 || !a.hasPath()) {
                    a.SetDestination(spot());
                }
            }
            if (f == 100) {
                agents[7]->transform().SetPosition({-30, 0, 30});
                agents[8]->transform().SetPosition(agents[9]->transform().position());
                agents[11]->SetEnabled(false);
            }
            engine.Step(kDt);
            if (f % 80 == 79) {
                uint64_t h = 1469598103934665603ull;
                auto mix = [&](const void* p, size_t n) {
                    const auto* b = static_cast<const unsigned char*>(p);
                    for (size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
                };
                for (NavAgent* a : agents) {
                    const Vec3 p = a->transform().position();
                    const Quat q = a->transform().rotation();
                    mix(&p, sizeof p);
                    mix(&q, sizeof q);
                }
                char text[24];
                std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
                digests.emplace_back(text);
            }
        }
        int onMesh = 0, walked = 0, turned = 0;
        for (size_t i = 0; i < agents.size(); ++i) {
            onMesh += agents[i]->isOnNavMesh();
            walked += Distance(agents[i]->transform().position(), starts[i]) > 3;
            turned += agents[i]->transform().rotation().w < 0.999f;
        }
        // The run did what it is for: nearly all on the mesh, walking and turning.
        EXPECT_GT(onMesh, 2350);
        EXPECT_GT(walked, 2000);
        EXPECT_GT(turned, 2000);
        return digests;
    };
    const std::vector<std::string> one = run(1), four = run(4);
    EXPECT_EQ(one, four);
    EXPECT_EQ(one, (std::vector<std::string>{"9dd585e01a0cc916", "7d19f8ae3a9f8b1d", "d20c6800788cc4da"}));
}

// The facing's turn against RotateTowards, to the bit: creatures' yaw-only
// rotations with turns from nothing to half a turn, most of them right at the
// edge of the frame's allowance (where the short cut must hand over), for the
// frame turns the game uses and some odd ones, including a full turn and more.
TEST(NavFacing, TurnTowardsIsRotateTowardsToTheBit) {
    uint32_t state = 4242;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    NavigationService::TurnCut cut;
    int shortCuts = 0, nearTheEdge = 0;
    for (float maxDegrees : {120.0f / 60, 120.0f / 30, 90.0f / 60, 720.0f / 60, 0.05f, 0.5f, 30.0f, 179.0f, 360.0f,
                             500.0f}) {
        for (int i = 0; i < 20000; ++i) {
            const float yaw = 360 * next();
            float turn;
            const float roll = next();
            if (roll < 0.5f) turn = maxDegrees * (0.995f + 0.01f * next());  // at the edge
            else if (roll < 0.8f) turn = maxDegrees * next();
            else if (roll < 0.9f) turn = 1e-4f * next();
            else turn = 180 * next();
            if (next() < 0.5f) turn = -turn;
            const Quat now = Quat::Euler(0, yaw, 0), want = Quat::Euler(0, yaw + turn, 0);
            const Quat theirs = RotateTowards(now, want, maxDegrees);
            const Quat ours = NavigationService::TurnTowards(now, want, maxDegrees, cut);
            ASSERT_EQ(std::memcmp(&theirs, &ours, sizeof(Quat)), 0)
                << "yaw " << yaw << ", turn " << turn << ", at most " << maxDegrees;
            const float d = std::min(std::fabs(Dot(now, want)), 1.0f);
            shortCuts += d < 1 && d > cut.cosine;
            nearTheEdge += std::fabs(std::fabs(turn) - maxDegrees) < 0.01f * maxDegrees;
        }
    }
    EXPECT_GT(shortCuts, 30000);
    EXPECT_GT(nearTheEdge, 50000);
}

TEST_F(NavBindingTest, StopHaltsAtOnceAndResumeContinues) {
    LoadField();
    NavAgent& walker = Agent("Walker");
    ASSERT_TRUE(walker.SetDestination({-12, 0, 20}));
    for (int i = 0; i < 60; ++i) engine->Step(kDt);

    walker.Stop();
    engine->Step(kDt);
    const Vec3 held = Pos("Walker");
    for (int i = 0; i < 60; ++i) engine->Step(kDt);
    EXPECT_TRUE(walker.isStopped());
    EXPECT_TRUE(walker.hasPath()) << "a stopped agent keeps its destination";
    EXPECT_LT(Distance(Pos("Walker"), held), 1e-4f);

    // An order while stopped does not resume it.
    ASSERT_TRUE(walker.SetDestination({-12, 0, 22}));
    for (int i = 0; i < 30; ++i) engine->Step(kDt);
    EXPECT_LT(Distance(Pos("Walker"), held), 1e-4f);

    walker.Resume();
    for (int i = 0; i < 60; ++i) engine->Step(kDt);
    EXPECT_GT(Distance(Pos("Walker"), held), 1.0f);
}

TEST_F(NavBindingTest, AgentsStandStillWhileTimeScaleIsZero) {
    LoadField();
    NavAgent& walker = Agent("Walker");
    ASSERT_TRUE(walker.SetDestination({-12, 0, 20}));
    for (int i = 0; i < 30; ++i) engine->Step(kDt);
    engine->SetTimeScale(0);
    const Vec3 held = Pos("Walker");
    for (int i = 0; i < 60; ++i) engine->Step(kDt);
    EXPECT_LT(Distance(Pos("Walker"), held), 1e-4f);
    engine->SetTimeScale(1);
    for (int i = 0; i < 30; ++i) engine->Step(kDt);
    EXPECT_GT(Distance(Pos("Walker"), held), 0.5f);
}

TEST_F(NavBindingTest, AgentOffTheMeshReportsItWarnsOnceAndStaysPut) {
    LoadField();
    NavAgent& stray = Agent("Stray");
    EXPECT_FALSE(stray.isOnNavMesh());
    EXPECT_FALSE(stray.SetDestination({0, 0, 10}));
    for (int i = 0; i < 60; ++i) engine->Step(kDt);
    EXPECT_EQ(Pos("Stray"), (Vec3{200, 0, 200}));
    EXPECT_FALSE(stray.hasPath());
    EXPECT_EQ(LogLinesWith("NavAgent on 'Stray'"), 1u);

    // Moved onto the mesh from outside, it joins it.
    engine->objects().Find("Stray")->transform().SetPosition({-20, 0, -20});
    engine->Step(kDt);
    EXPECT_TRUE(stray.isOnNavMesh());
    EXPECT_TRUE(stray.SetDestination({-20, 0, -10}));
}

// A creature spawned a step off the mesh (here on a rock) stood there for
// good, out of reach, and its wave never ended.
TEST_F(NavBindingTest, AgentThatJoinsJustOffTheMeshStepsOntoItsNearestPoint) {
    LoadField();
    const Vec3 rock = Pos("Rock");
    ASSERT_TRUE(OnRock(rock));
    GameObject& spawned = engine->objects().Create("Spawned");
    spawned.transform().SetPosition(rock);
    NavAgent& agent = spawned.AddComponent<NavAgent>();
    engine->Step(kDt);
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_FALSE(OnRock(Pos("Spawned")));
    EXPECT_LT(FlatDistance(Pos("Spawned"), rock), 8.5f);
    EXPECT_EQ(LogLinesWith("was off the navigation mesh; moved to"), 1u);
    EXPECT_TRUE(agent.SetDestination({-20, 0, -10}));
}

TEST_F(NavBindingTest, MovingTheObjectFromOutsideWarpsTheAgent) {
    LoadField();
    NavAgent& walker = Agent("Walker");
    ASSERT_TRUE(walker.SetDestination({12, 0, 0}));
    for (int i = 0; i < 30; ++i) engine->Step(kDt);

    engine->objects().Find("Walker")->transform().SetPosition({10, 0, -15});
    engine->Step(kDt);
    EXPECT_LT(FlatDistance(Pos("Walker"), {10, 0, -15}), 0.2f) << "not snapped back to the old path";
    EXPECT_TRUE(walker.hasPath()) << "the destination is kept and re-planned";
    for (int i = 0; i < 60 * 8 && walker.hasPath(); ++i) engine->Step(kDt);
    EXPECT_LT(FlatDistance(Pos("Walker"), {12, 0, 0}), 0.3f);

    // Warp does the same at once and says whether it could.
    EXPECT_TRUE(walker.Warp({-5, 0, 20}));
    EXPECT_LT(FlatDistance(Pos("Walker"), {-5, 0, 20}), 0.05f);
    EXPECT_FALSE(walker.Warp({500, 0, 0}));
    EXPECT_LT(FlatDistance(Pos("Walker"), {-5, 0, 20}), 0.05f);
}

TEST_F(NavBindingTest, SpeedAssignedDirectlyTakesEffect) {
    LoadField();
    NavAgent& walker = Agent("Walker");
    ASSERT_TRUE(walker.SetDestination({-12, 0, 25}));
    walker.speed = 0;  // as the creature behaviours do while attacking
    for (int i = 0; i < 60; ++i) engine->Step(kDt);
    EXPECT_LT(FlatDistance(Pos("Walker"), {-12, 0, 0}), 0.01f);
    walker.SetSpeed(6);
    for (int i = 0; i < 60; ++i) engine->Step(kDt);
    EXPECT_GT(FlatDistance(Pos("Walker"), {-12, 0, 0}), 3.0f);
}

TEST_F(NavBindingTest, AgentsAddedBeforeTheBuildJoinItWithTheirOrders) {
    // Objects added without a scene load: nothing is built until asked.
    std::string err;
    ASSERT_TRUE(engine->loader().AddObjects(Json::parse(R"([
        {"name": "Ground", "components": [{"kind": "Terrain",
            "fields": {"size": [40, 40], "resolution": 41, "hillHeight": 0, "shoreWidth": 0}}]},
        {"name": "Early", "position": [-5, 0, 0], "components": [{"kind": "NavAgent"}]}
    ])"),
                                            "inline", err))
        << err;
    NavAgent& early = Agent("Early");
    EXPECT_TRUE(nav->isPending());
    EXPECT_TRUE(early.SetDestination({5, 0, 0})) << "kept until the mesh exists";
    EXPECT_FALSE(early.isOnNavMesh());

    ASSERT_TRUE(nav->BuildMesh());
    EXPECT_TRUE(early.isOnNavMesh());
    EXPECT_TRUE(early.hasPath());
    for (int i = 0; i < 60 * 6 && early.hasPath(); ++i) engine->Step(kDt);
    EXPECT_LT(FlatDistance(Pos("Early"), {5, 0, 0}), 0.3f);
}

TEST_F(NavBindingTest, SceneWithoutTerrainHasNoMeshAndItsAgentsAreOffMesh) {
    ASSERT_TRUE(Load("no_ground.json"));
    EXPECT_EQ(nav->mesh(), nullptr);
    NavAgent& walker = Agent("Walker");
    EXPECT_FALSE(walker.isOnNavMesh());
    EXPECT_FALSE(walker.SetDestination({3, 0, 0}));
    EXPECT_EQ(nav->FindPath({0, 0, 0}, {3, 0, 0}).status, NavPathStatus::StartOffMesh);
    EXPECT_FALSE(nav->IsOnMesh({0, 0, 0}));
    EXPECT_FALSE(nav->ClosestPoint({0, 0, 0}).has_value());
    EXPECT_EQ(LogLinesWith("NavAgent on 'Walker': this scene has no navigation mesh"), 1u);
    engine->Step(kDt);
    EXPECT_EQ(Pos("Walker"), Vec3{});
}

TEST_F(NavBindingTest, BadNavigationSettingsFailTheLoadNamingTheKey) {
    struct Case {
        const char* scene;
        const char* expected;
    } cases[] = {
        {"nav_unknown_key.json", "settings.navigation: unknown field 'cellSise'"},
        {"nav_bad_value.json", "partition"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(Load(c.scene, &err)) << c.scene;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_NE(err.find(c.scene), std::string::npos) << "names the file: " << err;
    }
    // A later good scene reads its own settings, not the failed ones'.
    LoadField();
    EXPECT_FLOAT_EQ(nav->buildSettings().cellSize, 0.25f);
    EXPECT_FLOAT_EQ(nav->buildSettings().agentRadius, 0.4f);
}

TEST_F(NavBindingTest, SurvivingAgentRejoinsTheNextScenesMesh) {
    LoadField();
    GameObject* keeper = engine->objects().Find("Walker");
    engine->objects().MarkSurviveLoad(*keeper);
    ASSERT_TRUE(Load("nav_field.json"));
    // Two walkers now: the survivor (first in scene order) and the new one.
    std::vector<NavAgent*> agents = engine->objects().FindAll<NavAgent>();
    ASSERT_GE(agents.size(), 2u);
    EXPECT_TRUE(agents.front()->isOnNavMesh());
    EXPECT_TRUE(agents.front()->SetDestination({-12, 0, 10}));
    for (int i = 0; i < 60; ++i) engine->Step(kDt);
    EXPECT_GT(Distance(agents.front()->transform().position(), {-12, 0, 0}), 2.0f);
}

TEST_F(NavBindingTest, AgentConsoleCommandAnswersTheDocumentedShape) {
    LoadField();
    ASSERT_TRUE(Agent("Walker").SetDestination({12, 0, 0}));
    engine->Step(kDt);
    const ConsoleHandler* agent = nullptr;
    for (const auto& [name, h] : engine->consoleCommands())
        if (name == "agent") agent = &h;
    ASSERT_NE(agent, nullptr);

    Json out;
    ASSERT_TRUE((*agent)({"Walker"}, "Walker", out)) << out.dump();
    EXPECT_EQ(out["speed"], 4.0);
    EXPECT_EQ(out["destination"].size(), 3u);
    EXPECT_NEAR(out["destination"][0].get<double>(), 12, 0.1);
    EXPECT_EQ(out["stopped"], false);
    EXPECT_EQ(out["hasPath"], true);
    EXPECT_EQ(out["onMesh"], true);
    EXPECT_EQ(out["position"].size(), 3u);

    Json bad;
    EXPECT_FALSE((*agent)({"Nobody"}, "Nobody", bad));
    EXPECT_TRUE(bad.contains("error"));
    Json noAgent;
    EXPECT_FALSE((*agent)({"Rock"}, "Rock", noAgent));
    EXPECT_NE(noAgent["error"].get<std::string>().find("NavAgent"), std::string::npos);
}

}  // namespace
