// The whole front-end flow played through the game's headless console, the
// way a person at the console would: splash, menu, earning coins in
// "Tropical", back to the armoury, buying gun 1, carrying it into "Tropical"
// and firing it at a dinosaur. The test holds a two-way pipe to the game so
// each step can read the answer of the one before (creature ids, positions).
#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/console.h"

#ifdef PRIMEVAL_BINARY

namespace {

using app::Json;

// The game with its console on stdin/stdout; one JSON answer per command.
class ConsoleProcess {
public:
    explicit ConsoleProcess(const std::string& prefsPath) {
        int toGame[2], fromGame[2];
        if (pipe(toGame) != 0 || pipe(fromGame) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toGame[0], 0);
            dup2(fromGame[1], 1);
            close(toGame[1]);
            close(fromGame[0]);
            freopen("/dev/null", "w", stderr);
            execl(PRIMEVAL_BINARY, PRIMEVAL_BINARY, "--headless", "--scene", "Splash", "--prefs", prefsPath.c_str(),
                  "--script", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toGame[0]);
        close(fromGame[1]);
        in_ = fdopen(toGame[1], "w");
        out_ = fdopen(fromGame[0], "r");
    }
    ~ConsoleProcess() {
        if (in_) fclose(in_);
        if (out_) fclose(out_);
        if (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGTERM);
                waitpid(pid_, &status, 0);
            }
        }
    }
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    bool running() const { return in_ && out_; }

    Json Send(const std::string& line) {
        std::fprintf(in_, "%s\n", line.c_str());
        std::fflush(in_);
        std::string answer;
        for (int c; (c = std::fgetc(out_)) != EOF && c != '\n';) answer += static_cast<char>(c);
        Json j = Json::parse(answer, nullptr, false);
        return j.is_discarded() ? Json{{"ok", false}, {"error", "no answer to '" + line + "': " + answer}} : j;
    }

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

class FlowScenario : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ConsoleProcess game{dir / "prefs.json"};

    Json Run(const std::string& line) {
        Json a = game.Send(line);
        EXPECT_TRUE(a.value("ok", false)) << line << " -> " << a.dump();
        return a;
    }
    Json Value(const std::string& target) { return Run("get " + target)["value"]; }
    std::string Scene() { return Run("scene")["scene"].get<std::string>(); }
    int Coins() { return Value("GameManager:ScoreManager.score").get<int>(); }

    // Kills every living dinosaur with direct hits, as gunfire would.
    void KillTheLiving() {
        const Json living = Run("find tag Enemy")["objects"];
        for (const Json& o : living) {
            const std::string id = "#" + std::to_string(o["id"].get<int>());
            while (Value(id + ":DinoAi.BulletHit").get<int>() < 4) Run("call " + id + ":DinoAi.ApplyDamage");
        }
    }
};

}  // namespace

TEST_F(FlowScenario, SplashMenuEarnBuyCarryAndFireTheBoughtGun) {
    ASSERT_TRUE(game.running());
    // Splash, then the menu on its own after 6.5 s.
    EXPECT_EQ(Scene(), "Splash");
    Run("seconds 7");
    ASSERT_EQ(Scene(), "Inventory");

    // PLAY: the loading screen, then "Tropical" 8 s later.
    Run("click Canvas/Menu/PlayButton");
    EXPECT_EQ(Value("Canvas/Loading.active"), true);
    Run("seconds 8.2");
    ASSERT_EQ(Scene(), "Tropical");
    EXPECT_EQ(Value("Player/CameraPivot/MainCamera/Weapons:WeaponsManager.currentWeaponIndex"), 3);

    // Earn 200 coins: play waves, pressing Next on each level-complete
    // panel (and reviving, should the dinosaurs get the player first).
    for (int step = 0; step < 120 && Coins() < 200; ++step) {
        Run("seconds 1");
        const Json panel = Value("GameManager:GameMaster.PanelName");
        if (panel == "LevelCompletPanel") Run("click Canvas/LevelCompletPanel/NextButton");
        else if (panel == "GameOverPanel") Run("click Canvas/GameOverPanel/ReviveButton");
        else KillTheLiving();
    }
    const int earned = Coins();
    ASSERT_GE(earned, 200);

    // Pause, back to the armoury: it opens on gun 0.
    Run("frames 1");
    if (Value("GameManager:GameMaster.PanelName") == "LevelCompletPanel") {
        Run("click Canvas/LevelCompletPanel/ArmouryDoneButton");
    } else {
        Run("click Canvas/GamePlayPanel/PauseButton");
        Run("frames 1");
        Run("click Canvas/PausePanel/ArmouryButton");
    }
    Run("frames 2");
    ASSERT_EQ(Scene(), "Inventory");
    Run("click Canvas/Menu/ArmouryButton");
    Run("seconds 0.5");
    EXPECT_EQ(Value("Canvas/Armoury:WeaponSwitch.current"), 0);

    // Buy gun 1 and take it into "Tropical".
    Run("click Canvas/Armoury/NextButton");
    Run("frames 2");
    EXPECT_EQ(Value("Canvas/Armoury/GunName:Text.text"), "SHOTGUN");
    Run("click Canvas/Armoury/BuyButton");
    Run("frames 1");
    EXPECT_EQ(Value("ScoreManager:ScoreManager.score"), earned - 200);
    EXPECT_EQ(Run("pref get currentWeapon1")["value"], 1);
    Run("click Canvas/Armoury/PlayGunButton");
    Run("click Canvas/Armoury/LevelSelect/LevelSelectBox/TropicalButton");
    Run("frames 2");
    ASSERT_EQ(Scene(), "Tropical");
    const std::string weapons = "Player/CameraPivot/MainCamera/Weapons";
    EXPECT_EQ(Value(weapons + ":WeaponsManager.currentWeaponIndex"), 4);
    EXPECT_EQ(Value(weapons + "/Rifle:Weapon.carried"), false);

    // Wait for the next wave, stand in front of a dinosaur and fire.
    Json target;
    for (int step = 0; step < 30 && target.is_null(); ++step) {
        Run("seconds 1");
        const Json living = Run("find tag Enemy")["objects"];
        if (!living.empty()) target = living[0];
    }
    ASSERT_FALSE(target.is_null());
    const std::string id = "#" + std::to_string(target["id"].get<int>());
    const int hitsBefore = Value(id + ":DinoAi.BulletHit").get<int>();
    Json at = Value(id + ".position");
    Run("set Player.position [" + std::to_string(at[0].get<double>()) + ", " + std::to_string(at[1].get<double>()) +
        ", " + std::to_string(at[2].get<double>() - 7.0) + "]");
    Run("frames 30");  // the camera follows the player over a few frames
    // Turn the view onto the creature's body, as the look axes would.
    at = Value(id + ".position");
    const Json eye = Value("MainCamera.position");
    const double dx = at[0].get<double>() - eye[0].get<double>();
    const double dy = at[1].get<double>() + 0.9 - eye[1].get<double>();
    const double dz = at[2].get<double>() - eye[2].get<double>();
    const double toDegrees = 180.0 / M_PI;
    Run("set Player/CameraPivot:MouseLook.horizontal " + std::to_string(std::atan2(dx, dz) * toDegrees));
    Run("set Player/CameraPivot:MouseLook.vertical " + std::to_string(std::atan2(dy, std::hypot(dx, dz)) * toDegrees));
    Run("frames 1");
    Run("input button 0 down");
    Run("frames 20");
    Run("input button 0 up");
    Run("frames 1");
    EXPECT_GT(Value(weapons + "/Shotgun:Weapon.shotsFired").get<int>(), 0);
    EXPECT_GT(Value(weapons + "/Shotgun:Weapon.hitsLanded").get<int>(), 0);
    EXPECT_GT(Value(id + ":DinoAi.BulletHit").get<int>(), hitsBefore);
}

#endif  // PRIMEVAL_BINARY
