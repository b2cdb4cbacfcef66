/*
 * Drives the engine through console command lines and checks the JSON that comes back. The fixture
 * tests run in process: a line goes through Run to Console::Execute, which acts on the fixture's
 * engine, so a test can check both the answer and the engine itself. Commands within a test build
 * on one another, so their order matters: frame counts add up, and object paths resolve against
 * the scene loaded first. The last test, built only when PRIMEVAL_BINARY is defined, feeds script
 * files to the real program and judges its output and exit code.
 */
#include "app/console.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/engine/engine_fixture.h"
#include "platform/engine/engine.h"

using namespace enginetest;
using app::Console;
using app::Json;

namespace {

class ConsoleTest : public EngineTest {
protected:
    std::unique_ptr<Console> console;
    void SetUp() override {
        EngineTest::SetUp();
        // The base SetUp has to run first, because the console is built on the engine it
        // dereferences here. The step of 1/60 s is what turns frame counts into the times expected
        // below.
        console = std::make_unique<Console>(*engine, 1.0 / 60.0);
    }
    Json Run(const std::string& line) { return console->Execute(line); }
};

}  // namespace

TEST_F(ConsoleTest, SceneFramesAndTimeCommands) {
    // Loading already runs one frame, so the 59 that follow end at frame 60, which is 60 × 1/60 =
    // 1 second.
    Json load = Run("load First");
    EXPECT_EQ(load, Json::parse(R"({"ok":true,"scene":"First","frames":1})"));
    Json frames = Run("frames 59");
    EXPECT_EQ(frames["frame"], 60);
    EXPECT_NEAR(frames["time"].get<double>(), 1.0, 1e-9);
    // Half a second at 1/60 s a frame is 30 frames, taking the count from 60 to 90.
    Json secs = Run("seconds 0.5");
    EXPECT_EQ(secs["frame"], 90);
    Json t = Run("time");
    EXPECT_EQ(t["timeScale"], 1.0);
    EXPECT_NEAR(t["sinceLevelLoad"].get<double>(), 90.0 / 60.0, 1e-9);  // the load frame counts
    EXPECT_EQ(Run("scene")["scene"], "First");
    // A failed load must leave the current scene in place, which the next line confirms.
    EXPECT_FALSE(Run("load Nowhere")["ok"]);
    EXPECT_EQ(Run("scene")["scene"], "First");
    // Comments and blank lines answer with a null Json rather than an object, so a caller can tell
    // them from a command that ran.
    EXPECT_TRUE(Run("# a comment").is_null());
    EXPECT_TRUE(Run("   ").is_null());
}

TEST_F(ConsoleTest, GetSetCallAndInspectReachDeclaredFields) {
    Run("load First");
    EXPECT_EQ(Run("get Root:Recorder.label")["value"], "root");
    EXPECT_EQ(Run("set Root:Recorder.value 41")["value"], 41);
    // Add has no result to report, so its answer is ok alone; its effect shows in the field, 41 +
    // 1 = 42.
    EXPECT_EQ(Run("call Root:Recorder.Add 1"), Json::parse(R"({"ok":true})"));
    EXPECT_EQ(Run("get Root:Recorder.value")["value"], 42);
    EXPECT_EQ(Run("call Root:Recorder.Twice 21")["result"], 42);
    EXPECT_EQ(Run("get Root/Child.position")["value"], Json::parse("[1.0,2.0,3.0]"));
    EXPECT_EQ(Run("set Root/Child.position [4, 5, 6]")["value"], Json::parse("[4.0,5.0,6.0]"));
    // Switching Root off takes both tagged objects out of the count, and switching it on again
    // brings back 2.
    EXPECT_EQ(Run("set Root.active false")["value"], false);
    EXPECT_EQ(Run("count tag Thing")["count"], 0);
    Run("set Root.active true");
    EXPECT_EQ(Run("count tag Thing")["count"], 2);
    EXPECT_EQ(Run("get Root:Recorder.other")["value"]["name"], "Child");
    EXPECT_EQ(Run("call Root:Recorder.Blink")["result"]["running"], true);

    Json insp = Run("inspect Crate1");
    ASSERT_TRUE(insp["ok"]);
    EXPECT_EQ(insp["object"]["tag"], "Box");
    EXPECT_EQ(insp["object"]["components"][0]["kind"], "Recorder");
    EXPECT_EQ(insp["object"]["components"][0]["fields"]["label"], "crate");
    // An object can also be addressed as "#" plus its numeric id, in the same place a path would
    // go.
    const std::string id = "#" + std::to_string(insp["object"]["id"].get<uint64_t>());
    EXPECT_EQ(Run("get " + id + ":Recorder.label")["value"], "crate");

    Json found = Run("find tag Thing");
    ASSERT_EQ(found["objects"].size(), 2u);
    EXPECT_EQ(found["objects"][0]["name"], "Root");
    // Unlike the tag count above, a search by name also reaches inactive objects.
    EXPECT_EQ(Run("find name Hidden")["objects"][0]["active"], false);
    EXPECT_EQ(Run("find kind Recorder")["objects"].size(), 5u);
}

TEST_F(ConsoleTest, PrefsInputClockEchoLogAndQuit) {
    EXPECT_EQ(Run("pref get HightScore"), Json::parse(R"({"ok":true,"value":null})"));
    // The kind follows from the JSON value: 20 is stored as an int, 0.5 as a float and a quoted
    // text as a string.
    EXPECT_EQ(Run("pref set HightScore 20")["kind"], "int");
    EXPECT_EQ(Run("pref set Volume 0.5")["kind"], "float");
    EXPECT_EQ(Run("pref set SoundOn \"True\"")["kind"], "string");
    EXPECT_EQ(Run("pref get SoundOn")["value"], "True");
    EXPECT_EQ(Run("pref all")["values"].size(), 3u);
    EXPECT_EQ(Run("pref flush")["status"], "written");
    // Nothing changed since the flush before, so a second one reports that there was nothing to
    // write.
    EXPECT_EQ(Run("pref flush")["status"], "unchanged");
    Run("pref delete Volume");
    EXPECT_TRUE(Run("pref get Volume")["value"].is_null());

    // Axis and key names may contain spaces; the value or the up/down word is the last one on the
    // line.
    EXPECT_TRUE(Run("input axis Mouse X 0.25")["ok"]);
    EXPECT_TRUE(Run("input key Left Shift down")["ok"]);
    EXPECT_TRUE(Run("input button 0 down")["ok"]);
    EXPECT_TRUE(Run("input pointer 10 20")["ok"]);
    EXPECT_TRUE(Run("input scroll -1")["ok"]);
    // The queued input is read after a frame has run. GetKeyDown holds for that one frame only,
    // while GetKey stays true after the next.
    Run("frames 1");
    EXPECT_FLOAT_EQ(engine->input().GetAxis("Mouse X"), 0.25f);
    EXPECT_TRUE(engine->input().GetKeyDown("Left Shift"));
    EXPECT_TRUE(engine->input().GetButtonDown(0));
    EXPECT_FLOAT_EQ(engine->input().GetAxis("Mouse ScrollWheel"), -1.0f);
    Run("frames 1");
    EXPECT_TRUE(engine->input().GetKey("Left Shift"));
    EXPECT_FALSE(engine->input().GetKeyDown("Left Shift"));

    Json c = Run("clock set 2026-12-24T08:00:00");
    EXPECT_EQ(c["local"], "2026-12-24T08:00:00");
    EXPECT_EQ(Run("clock advance 90")["local"], "2026-12-24T08:01:30");
    EXPECT_TRUE(Run("clock real")["ok"]);

    EXPECT_EQ(Run("echo hello world")["text"], "hello world");
    engine->log().Info("a line");
    Json log = Run("log");
    ASSERT_FALSE(log["lines"].empty());
    EXPECT_EQ(log["lines"].back(), Json::parse(R"({"level":"info","text":"a line"})"));
    // Reading the log empties it, so asking again at once gives no lines.
    EXPECT_TRUE(Run("log")["lines"].empty());
    EXPECT_FALSE(console->quitRequested());
    Run("quit");
    EXPECT_TRUE(console->quitRequested());
}

TEST_F(ConsoleTest, BadCommandsAnswerWithAClearError) {
    Run("load First");
    struct Case {
        const char* line;
        const char* error;
    };
    // Each error is a fragment to be found in the answer, not the whole message.
    const Case cases[] = {
        {"jump", "unknown command 'jump'"},
        {"frames many", "usage: frames N"},
        {"frames -3", "usage: frames N"},
        {"get Nobody:Recorder.label", "no object 'Nobody'"},
        {"get Root:Nope.label", "unknown component kind 'Nope'"},
        {"get Root:Recorder.nothing", "Recorder has no field 'nothing'"},
        {"get Root", "expected OBJECT:Kind.field"},
        {"set Root:Recorder.value \"x\"", "expected an integer"},
        {"set Root:Recorder.value", "usage: set TARGET JSON"},
        {"set Root:Recorder.value {oops", "expected a JSON value"},
        {"call Root:Recorder.Add", "expects 1 argument(s), got 0"},
        {"call Root:Recorder.Add \"one\"", "argument 1: expected an integer"},
        {"call Root:Recorder.Fly", "Recorder has no operation 'Fly'"},
        {"inspect", "usage: inspect OBJECT"},
        {"find colour red", "find: expected tag, name or kind"},
        {"pref set K [1]", "value must be an integer, a number or a text"},
        {"pref set K 99999999999", "out of 32-bit range"},
        {"input key W sideways", "usage: input key NAME down|up"},
        {"input button 7 down", "usage: input button"},
        {"clock set yesterday", "clock set:"},
        {"get Root:Recorder.label[0]", "index 0 out of range"},
    };
    for (const Case& c : cases) {
        Json a = Run(c.line);
        EXPECT_EQ(a["ok"], false) << c.line;
        EXPECT_NE(a.value("error", std::string()).find(c.error), std::string::npos) << c.line << " -> " << a.dump();
    }
}

#ifdef PRIMEVAL_BINARY
TEST(HeadlessRunner, PrintsOneJsonObjectPerCommandAndExitsWithTheOutcome) {
    TempDir dir;
    const std::string script = (dir.path / "s.txt").string();
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program opens it.
    std::ofstream(script) << "# comment\n\necho hi\nframes 2\npref set HightScore 7\npref flush\nquit\necho never\n";
    // Preferences go to the temporary folder, and stderr is dropped so that only the answers reach
    // the pipe.
    const std::string cmd = std::string(PRIMEVAL_BINARY) + " --headless --prefs " + (dir.path / "p.json").string() +
                            " --script " + script + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string outText;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) outText.append(buf.data(), n);
    int status = pclose(p);
    std::istringstream lines(outText);
    std::vector<Json> answers;
    for (std::string l; std::getline(lines, l);) answers.push_back(Json::parse(l));
    // The comment and the blank line print nothing and quit ends the script before the last echo,
    // leaving five answers: echo, frames, pref set, pref flush and quit.
    ASSERT_EQ(answers.size(), 5u) << outText;
    EXPECT_EQ(answers[0]["text"], "hi");
    EXPECT_EQ(answers[1]["frame"], 2);
    EXPECT_EQ(answers[3]["status"], "written");
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The same path is overwritten, so the command can be reused. An unknown command does not stop
    // the script: all three lines answer, but the exit code becomes 1.
    std::ofstream(script) << "echo fine\nnot-a-command\necho still runs\n";
    p = popen(cmd.c_str(), "r");
    outText.clear();
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) outText.append(buf.data(), n);
    status = pclose(p);
    EXPECT_EQ(std::count(outText.begin(), outText.end(), '\n'), 3);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
#endif
