#include <fstream>

#include "level/score_manager.h"
#include "platform/packages/shooter/weapon.h"
#include "level_fixture.h"
#include "platform/engine/engine.h"

using namespace leveltest;
using app::Json;

TEST_F(LevelTest, BalanceStartsFromThePreferenceAndIsShownAndStoredEveryFrame) {
    LoadFixture();
    Frames(1);
    EXPECT_EQ(Value("Canvas/GamePlayPanel/Coins:Text.text"), "0");
    // A direct write, as the armoury does, is shown and persisted next frame.
    Run("set GameManager:ScoreManager.score -250");
    Frames(1);
    EXPECT_EQ(Value("Canvas/GamePlayPanel/Coins:Text.text"), "-250");
    Boot();  // the file on disk holds it
    EXPECT_EQ(Run("pref get HightScore")["value"], -250);
    LoadFixture();
    Frames(1);
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), -250);
}

TEST_F(LevelTest, AddScoreTwiceInOneFrameCountsBothAndSaturatesInsteadOfOverflowing) {
    LoadFixture();
    Frames(1);
    Run("call GameManager:ScoreManager.AddScore 20");
    Run("call GameManager:ScoreManager.AddScore 20");
    EXPECT_EQ(Run("pref get HightScore")["value"], 40);
    Run("set GameManager:ScoreManager.score 2147483600");
    Run("call GameManager:ScoreManager.AddScore 500");
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 2147483647);
    for (int i = 0; i < 3; ++i) Run("call GameManager:ScoreManager.MinusScore 2147483647");
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), -2147483648LL);
}

TEST_F(LevelTest, UnchangedBalanceFlushWritesNothing) {
    LoadFixture();
    Frames(2);
    const uint64_t writes = engine->prefs().WriteCount();
    Frames(30);
    EXPECT_EQ(engine->prefs().WriteCount(), writes);
    Run("call GameManager:ScoreManager.AddScore 1");
    EXPECT_EQ(engine->prefs().WriteCount(), writes + 1);
}

TEST_F(LevelTest, TwoStoresInOneSceneKeepOneBalance) {
    // Levels with hostile enemies carry a second store on "GameMaster".
    LoadFixture();
    std::string err;
    ASSERT_TRUE(engine->loader().AddObjects(
        Json::parse(R"([{"name": "GameMaster", "components": [{"kind": "ScoreManager"}]}])"), "test", err))
        << err;
    Frames(2);
    Run("call GameMaster:ScoreManager.AddScore 50");
    Frames(1);
    Run("call GameManager:ScoreManager.AddScore 20");
    Frames(3);
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 70);
    EXPECT_EQ(Value("GameMaster:ScoreManager.score"), 70);
    EXPECT_EQ(Run("pref get HightScore")["value"], 70);
    // A direct write to one, as the armoury does, reaches the other.
    Run("set GameManager:ScoreManager.score 10");
    Frames(2);
    EXPECT_EQ(Value("GameMaster:ScoreManager.score"), 10);
    EXPECT_EQ(Run("pref get HightScore")["value"], 10);
}

TEST_F(LevelTest, InstanceFollowsTheSceneAfterAChange) {
    LoadFixture();
    level::ScoreManager* first = level::ScoreManager::Instance(*engine);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&first->gameObject(), engine->objects().Find("GameManager"));
    Run("load OtherScene");
    level::ScoreManager* second = level::ScoreManager::Instance(*engine);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->serial(), 0u);
    EXPECT_EQ(&second->gameObject(), engine->objects().Find("GameManager"));
    EXPECT_EQ(engine->objects().FindAll<level::ScoreManager>().size(), 1u);
}

// ---------------------------------------------------------------------------
// Wave spawner

namespace {

class WaveTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        LoadFixture();
        Run("set WaveSpawner.active true");
    }
    std::string State() { return Value("WaveSpawner:WaveSpawner.State").get<std::string>(); }
    size_t Enemies() { return Run("count tag Enemy")["count"].get<size_t>(); }
    void KillAll() {
        for (const Json& o : Json(Run("find tag Enemy")["objects"]))
            for (int i = 0; i < 3; ++i) Run("call #" + std::to_string(o["id"].get<uint64_t>()) + ":DinoAi.ApplyDamage");
    }
};

}  // namespace

TEST_F(WaveTest, FirstWaveStartsAfterThePauseAndReleasesCreaturesAtItsRate) {
    Run("seconds 4.9");
    EXPECT_EQ(State(), "COUNTING");
    EXPECT_EQ(Enemies(), 0u);
    // count 3 at rate 2: at 0, 0.5 and 1 s after the start; WAITING at 1.5 s.
    int frames = 0;
    while (Enemies() == 0 && frames < 60) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(State(), "SPAWNING");
    EXPECT_EQ(LogCount("Spawning Wave: First"), 1u);
    Run("seconds 0.45");
    EXPECT_EQ(Enemies(), 1u);
    Run("seconds 0.1");
    EXPECT_EQ(Enemies(), 2u);
    Run("seconds 0.5");
    EXPECT_EQ(Enemies(), 3u);
    EXPECT_EQ(State(), "SPAWNING");
    Run("seconds 0.5");
    EXPECT_EQ(State(), "WAITING");
    EXPECT_EQ(LogCount("Spawning Enemy: testdino"), 3u);
}

TEST_F(WaveTest, CompletedWaveAdvancesThePrefsAndShowsLevelCompleteTwoSecondsLater) {
    Run("seconds 7");
    ASSERT_EQ(State(), "WAITING");
    KillAll();
    // Dead creatures keep their tag until removed 4.4 s later, plus up to 1 s
    // for the throttled search.
    Run("seconds 4.3");
    EXPECT_EQ(State(), "WAITING");
    EXPECT_EQ(Enemies(), 3u);
    Run("seconds 1.2");
    EXPECT_EQ(Enemies(), 0u);
    Run("seconds 1.0");
    EXPECT_EQ(State(), "COUNTING");
    EXPECT_EQ(LogCount("wave complete"), 1u);
    EXPECT_EQ(Run("pref get nextWave")["value"], 1);
    EXPECT_EQ(Run("pref get CURRENTWAVE")["value"], 2);
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "GamePlayPanel");
    Run("seconds 2.1");
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "LevelCompletPanel");
    EXPECT_EQ(Value("Canvas/GamePlayPanel/LevelText:Text.text"), "Level: 2");
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 60);    // 3 x 20 coins
    EXPECT_EQ(Value("GameManager:GameMaster.totalEnemy"), 2);  // 5 - 3
}

TEST_F(WaveTest, LastWaveWrapsToTheFirstWithoutAPanelAndCountZeroCompletesAtOnce) {
    Run("pref set nextWave 2");  // "Third": count 0
    Run("pref set CURRENTWAVE 7");
    Run("seconds 5.1");
    EXPECT_EQ(State(), "WAITING");
    Run("seconds 1.1");
    EXPECT_EQ(State(), "COUNTING");
    EXPECT_EQ(LogCount("ALL WAVES COMPLETE! Looping..."), 1u);
    EXPECT_EQ(Run("pref get nextWave")["value"], 0);
    EXPECT_EQ(Run("pref get CURRENTWAVE")["value"], 7);
    Run("seconds 3");
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "GamePlayPanel");
    EXPECT_EQ(Value("Canvas/GamePlayPanel/LevelText:Text.text"), "Level: 1");
}

TEST_F(WaveTest, StoredIndexBeyondThisLevelsWavesStartsAgainAtTheFirst) {
    Run("pref set nextWave 9");
    Run("seconds 5.2");
    EXPECT_EQ(LogCount("Spawning Wave: First"), 1u);
    EXPECT_EQ(Run("pref get nextWave")["value"], 0);
}

TEST_F(WaveTest, SearchIsThrottledToOncePerSecond) {
    Run("seconds 7");
    ASSERT_EQ(State(), "WAITING");
    // Remove the creatures outright: the wave still waits for the next search.
    for (const Json& o : Json(Run("find tag Enemy")["objects"]))
        Run("set #" + std::to_string(o["id"].get<uint64_t>()) + ".active false");
    Frames(1);
    const double waited = Value("WaveSpawner:WaveSpawner.searchCountdown").get<double>();
    EXPECT_GT(waited, 0.0);
    EXPECT_EQ(State(), "WAITING");
    Run("seconds 1.0");
    EXPECT_EQ(State(), "COUNTING");
}

TEST_F(LevelTest, SpawnerWithoutSpawnPointsReportsIt) {
    LoadFixture();
    std::string err;
    ASSERT_TRUE(engine->loader().AddObjects(Json::parse(R"([{"name":"Bare","components":[{"kind":"WaveSpawner"}]}])"),
                                            "inline", err))
        << err;
    Frames(1);
    EXPECT_EQ(LogCount("No spawn points referenced."), 1u);
}

// A player who had fired every round could never finish a wave: the guns are
// filled again as each wave starts (what they were loaded with, no more).
TEST_F(WaveTest, EachWaveStartsWithTheCarriedGunsFull) {
    shooter::Weapon& gun = engine->objects().Create("Gun").AddComponent<shooter::Weapon>();
    shooter::Weapon& spare = engine->objects().Create("Spare").AddComponent<shooter::Weapon>();
    spare.carried = false;
    const int32_t magazine = gun.ammoInMagazine, reserve = gun.reserveAmmo;
    ASSERT_GT(magazine, 0);
    for (shooter::Weapon* w : {&gun, &spare}) w->ammoInMagazine = w->reserveAmmo = 0;
    Run("seconds 4.9");
    EXPECT_EQ(gun.ammoInMagazine, 0);  // not before the wave
    Run("seconds 0.5");
    ASSERT_EQ(State(), "SPAWNING");
    EXPECT_EQ(gun.ammoInMagazine, magazine);
    EXPECT_EQ(gun.reserveAmmo, reserve);
    EXPECT_EQ(spare.reserveAmmo, 0);  // a gun the player does not have stays as it is
    // More than it started with is kept.
    gun.reserveAmmo = reserve + 100;
    gun.Resupply();
    EXPECT_EQ(gun.reserveAmmo, reserve + 100);
}

// Guns emptied part way through a wave, with creatures left: the level fills
// them after a while instead of leaving the wave unfinishable.
TEST_F(WaveTest, GunsEmptiedDuringAWaveAreFilledAgainAfterAWhile) {
    shooter::Weapon& gun = engine->objects().Create("Gun").AddComponent<shooter::Weapon>();
    Run("seconds 7");
    ASSERT_EQ(State(), "WAITING");
    gun.ammoInMagazine = gun.reserveAmmo = 0;
    Run("seconds 5");
    EXPECT_EQ(gun.reserveAmmo, 0);  // not at once: a reload or a pickup may come
    Run("seconds 7");
    EXPECT_GT(gun.ammoInMagazine, 0);
    EXPECT_GT(gun.reserveAmmo, 0);
    EXPECT_EQ(LogCount("Resupply: every gun ran dry with creatures left"), 1u);
}
