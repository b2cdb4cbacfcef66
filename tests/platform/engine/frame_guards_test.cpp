// The frame's guards: no frame hook before Start, no Start for a component
// that is off or on its way out, and the cap on fixed steps a frame may owe.
#include "engine_fixture.h"

using namespace eng;
using namespace enginetest;

namespace {

// Writes "<label>:<hook>@<frame>" for every hook it sees.
class Probe : public Component {
public:
    std::string label = "p";
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* hook) {
        Journal().push_back(label + ":" + hook + "@" + std::to_string(engine().time().frameCount));
    }
};

enum class AddIn { Start, FixedUpdate, Update, LateUpdate };

// Adds a probe to its own object once, from the hook it is told.
class Adder : public Component {
public:
    AddIn when = AddIn::Update;
    bool done = false;
    void Start() override { AddOnceIf(AddIn::Start); }
    void FixedUpdate() override { AddOnceIf(AddIn::FixedUpdate); }
    void Update() override { AddOnceIf(AddIn::Update); }
    void LateUpdate() override { AddOnceIf(AddIn::LateUpdate); }

private:
    void AddOnceIf(AddIn hook) {
        if (done || hook != when) return;
        done = true;
        gameObject().AddComponent<Probe>().label = "added";
        Journal().push_back("added@" + std::to_string(engine().time().frameCount));
    }
};

class FixedCounter : public Component {
public:
    int steps = 0;
    double stepDt = 0;
    void FixedUpdate() override {
        ++steps;
        stepDt = engine().time().deltaTime;
    }
};

class FixedStepService : public EngineService {
public:
    int steps = 0;
    void FixedStep(double) override { ++steps; }
};

class FrameGuardTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterKind<Probe>("Probe");
        RegisterKind<Adder>("Adder");
        RegisterKind<FixedCounter>("FixedCounter");
    }
    // The journal entries of one label, without the frame numbers.
    static std::vector<std::string> HooksOf(const std::string& label) {
        std::vector<std::string> out;
        for (const std::string& e : Journal())
            if (e.rfind(label + ":", 0) == 0) out.push_back(e.substr(label.size() + 1, e.find('@') - label.size() - 1));
        return out;
    }
    static std::string FrameOf(const std::string& entry) {
        for (const std::string& e : Journal())
            if (e.rfind(entry + "@", 0) == 0) return e.substr(entry.size() + 1);
        return "";
    }
};

TEST_F(FrameGuardTest, ComponentsAddedMidFrameStartAtTheNextFrameBeforeAnyFrameHook) {
    const struct {
        AddIn when;
        const char* name;
    } cases[] = {
        {AddIn::Start, "in another component's Start"},
        {AddIn::FixedUpdate, "in FixedUpdate"},
        {AddIn::Update, "in Update"},
        {AddIn::LateUpdate, "in LateUpdate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        GameObject& obj = engine->objects().Create("Host");
        obj.AddComponent<Adder>().when = c.when;
        Frames(3, 0.02);
        std::vector<std::string> hooks = HooksOf("added");
        ASSERT_FALSE(hooks.empty());
        EXPECT_EQ(hooks.front(), "Start");
        EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "Start"), 1);
        // Added during Start: the pending starts of the same frame pick it up.
        // Added later in a frame: it waits for the next one.
        const int addedAt = std::stoi(FrameOf("added"));
        const int startedAt = std::stoi(FrameOf("added:Start"));
        EXPECT_EQ(startedAt, c.when == AddIn::Start ? addedAt : addedAt + 1);
        engine->objects().Destroy(obj);
        Frames(1);
    }
}

TEST_F(FrameGuardTest, StartNeverRunsForAComponentThatIsOffOrBeingRemoved) {
    const struct {
        const char* name;
        void (*before)(Engine&, GameObject& parent, GameObject& obj, Probe& p);
        bool starts;
    } cases[] = {
        {"disabled", [](Engine&, GameObject&, GameObject&, Probe& p) { p.SetEnabled(false); }, false},
        {"object inactive", [](Engine&, GameObject&, GameObject& o, Probe&) { o.SetActive(false); }, false},
        {"parent inactive", [](Engine&, GameObject& parent, GameObject&, Probe&) { parent.SetActive(false); }, false},
        {"component removed", [](Engine& e, GameObject&, GameObject&, Probe& p) { e.objects().Destroy(p); }, false},
        {"object removed", [](Engine& e, GameObject&, GameObject& o, Probe&) { e.objects().Destroy(o); }, false},
        {"parent removed", [](Engine& e, GameObject& parent, GameObject&, Probe&) { e.objects().Destroy(parent); },
         false},
        // A later removal leaves the object alive meanwhile, so it runs.
        {"object removed in 1 s", [](Engine& e, GameObject&, GameObject& o, Probe&) { e.objects().Destroy(o, 1.0); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        GameObject& parent = engine->objects().Create("Parent");
        const ObjectId parentId = parent.id();
        GameObject& obj = engine->objects().Create("Child", &parent.transform());
        Probe& probe = obj.AddComponent<Probe>();
        c.before(*engine, parent, obj, probe);
        Frames(3);
        std::vector<std::string> hooks = HooksOf("p");
        if (c.starts) {
            ASSERT_FALSE(hooks.empty());
            EXPECT_EQ(hooks.front(), "Start");
        } else {
            // Nothing but the removal, if there was one.
            EXPECT_TRUE(hooks.empty() || hooks == std::vector<std::string>{"OnDestroy"})
                << testing::PrintToString(hooks);
        }
        if (GameObject* p = engine->objects().Get(parentId)) engine->objects().Destroy(*p);
        Frames(1);
    }
}

TEST_F(FrameGuardTest, AComponentTurnedOnLaterStartsThenRunsItsHooksInThatFrame) {
    GameObject& obj = engine->objects().Create("Late");
    Probe& probe = obj.AddComponent<Probe>();
    probe.SetEnabled(false);
    Frames(2, 0.02);
    EXPECT_TRUE(HooksOf("p").empty());
    probe.SetEnabled(true);
    Frames(1, 0.02);
    EXPECT_EQ(HooksOf("p"), (std::vector<std::string>{"Start", "FixedUpdate", "Update", "LateUpdate"}));
    EXPECT_EQ(FrameOf("p:Start"), FrameOf("p:Update"));
}

TEST_F(FrameGuardTest, FixedStepsCatchUpAtMostEightAFrameAndDropTheRest) {
    auto& service = engine->AddService(std::make_unique<FixedStepService>());
    GameObject& obj = engine->objects().Create("Clock");
    auto& counter = obj.AddComponent<FixedCounter>();
    Frames(1, 0);  // starts it; no time passes
    ASSERT_EQ(counter.steps, 0);

    const struct {
        const char* name;
        float timeScale;
        std::vector<double> frames;  // unscaled frame times
        std::vector<int> steps;      // fixed steps in each frame
    } cases[] = {
        {"steady frames", 1, {0.02, 0.02}, {1, 1}},
        {"the remainder carries over", 1, {0.05, 0.01}, {2, 1}},
        {"scaled time", 0.5f, {0.08, 0.02}, {2, 0}},
        // A long frame is capped; what it still owes is not paid later.
        {"a long frame", 1, {1.0, 0.02, 0.02}, {8, 1, 1}},
        {"a long slowed frame", 0.5f, {1.0, 0.02}, {8, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->SetTimeScale(c.timeScale);
        Frames(1, 1.0);  // a capped frame: nothing is owed when the case begins
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const int before = counter.steps, serviceBefore = service.steps;
            Frames(1, c.frames[i]);
            EXPECT_EQ(counter.steps - before, c.steps[i]) << "frame " << i;
            EXPECT_EQ(service.steps - serviceBefore, c.steps[i]) << "frame " << i;
        }
    }
    // FixedUpdate sees the step, Update the frame.
    EXPECT_DOUBLE_EQ(counter.stepDt, engine->time().fixedDeltaTime);
    EXPECT_DOUBLE_EQ(engine->time().deltaTime, 0.02 * 0.5);
}

}  // namespace
