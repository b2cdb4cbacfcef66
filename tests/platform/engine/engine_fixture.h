// Shared fixture for engine tests: an engine on the small test assets, with
// a Recorder component that writes its lifecycle calls to a journal.
#pragma once

#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace enginetest {

// A static inside an inline function is one object for the whole program, so the fixture and the
// tests share a single journal. It outlives each engine.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Entries use the label held at the time of the call, so objects are told apart once their labels
// differ.
class Recorder : public eng::Component {
public:
    std::string label = "r";
    eng::ObjectRef other;
    int updates = 0;
    int value = 0;
    float speed = 1.5f;

    static void Describe(eng::TypeBuilder<Recorder>& t) {
        t.field("label", &Recorder::label);
        t.field("other", &Recorder::other);
        t.field("value", &Recorder::value);
        t.field("speed", &Recorder::speed);
        // Registered as state, not as a field: scene and template data that tries to set it is
        // refused.
        t.state("updates", &Recorder::updates);
        t.op("Add", &Recorder::Add);
        t.op("Twice", &Recorder::Twice);
        t.routine("Blink", &Recorder::Blink);
    }

    void Awake() override { Journal().push_back(label + ":Awake"); }
    void OnEnable() override { Journal().push_back(label + ":OnEnable"); }
    void Start() override { Journal().push_back(label + ":Start"); }
    // Counted rather than journaled, so comparing the whole journal isn't upset by the number of
    // frames run.
    void Update() override { ++updates; }
    void OnDisable() override { Journal().push_back(label + ":OnDisable"); }
    void OnDestroy() override { Journal().push_back(label + ":OnDestroy"); }

    void Add(int n) { value += n; }
    int Twice(int n) { return 2 * n; }
    // Blink1 is written before the first suspension and Blink2 after two seconds of scaled time.
    eng::Routine Blink() {
        Journal().push_back(label + ":Blink1");
        co_await eng::WaitSeconds{2};
        Journal().push_back(label + ":Blink2");
    }
};

using testsupport::TempDir;

class EngineTest : public ::testing::Test {
protected:
    // Declared before the engine and so destroyed after it; the preferences file lies in this
    // directory.
    TempDir dir;
    std::unique_ptr<eng::Engine> engine;

    void SetUp() override {
        eng::RegisterKind<Recorder>("Recorder");
        Journal().clear();
        eng::EngineConfig cfg;
        cfg.assetsRoot = std::string(PRIMEVAL_TEST_DATA) + "/engine";
        cfg.prefsPath = (dir.path / "prefs.json").string();
        cfg.echoLog = false;
        engine = std::make_unique<eng::Engine>(cfg);
    }
    void TearDown() override { engine.reset(); }

    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine->Step(dt);
    }
    // Counts entries equal to the whole string, label included; each match adds 1.
    size_t CountJournal(const std::string& entry) const {
        size_t n = 0;
        for (const auto& e : Journal()) n += e == entry;
        return n;
    }
};

}  // namespace enginetest
