/*
 * Drives a real engine through object lifecycles, deferred removal, lookups, routines, scene and
 * template loading, fixed steps and transforms, and checks what each leaves behind. The EngineTest
 * cases get a fresh engine and an empty journal, create or load objects, step frames where needed,
 * then compare the journal, the object store and the log. Removals, next-frame scene loads and
 * routine waits take effect inside a step, so checks before and after a step expect different
 * answers. The Placement tests build their own engine and look at transforms without stepping it.
 */
#include "engine_fixture.h"

using namespace eng;
using namespace enginetest;

namespace {

std::vector<std::string> Only(const std::string& prefix) {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start, so this keeps entries that begin with the
    // prefix, in journal order. A short prefix such as "r" would also take in "root:" entries.
    for (const auto& e : Journal())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

}  // namespace

// The relabelling splits the journal: entries under "r" come from inside AddComponent, those under
// "late" from everything after it.
TEST_F(EngineTest, LifecycleRunsCreatedEnabledStartedThenDisabledRemoved) {
    GameObject& obj = engine->objects().Create("A");
    auto& r = obj.AddComponent<Recorder>();
    r.label = "late";  // label was "r" during Awake/OnEnable, which ran inside AddComponent
    EXPECT_EQ(Journal(), (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
    EXPECT_EQ(r.updates, 0);
    Frames(1);
    EXPECT_EQ(Only("late"), (std::vector<std::string>{"late:Start"}));
    EXPECT_EQ(r.updates, 1);  // started before its first frame
    // OnDisable runs here for the first time. The removal below disables the object again while it
    // is active, which makes the two counted at the end.
    obj.SetActive(false);
    Frames(1);
    EXPECT_EQ(r.updates, 1);
    obj.SetActive(true);
    EXPECT_EQ(CountJournal("late:OnEnable"), 1u);
    EXPECT_EQ(CountJournal("late:Start"), 1u);  // Start runs once per life
    engine->objects().Destroy(obj);
    EXPECT_EQ(CountJournal("late:OnDestroy"), 0u);  // at the end of the frame
    Frames(1);
    // Being last in the list shows that OnDestroy comes after the final OnDisable.
    EXPECT_EQ(Only("late").back(), "late:OnDestroy");
    EXPECT_EQ(CountJournal("late:OnDisable"), 2u);
}

// No frame is stepped in this test, so whatever the journal holds was written during Instantiate
// itself. The parent's calls come before the child's.
TEST_F(EngineTest, TemplateInstanceRunsCreatedAndEnabledInsideTheCall) {
    GameObject* crate = engine->loader().Instantiate("crate", {1, 2, 3}, Quat::Euler(0, 90, 0));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"crate:Awake", "crate:OnEnable", "lid:Awake", "lid:OnEnable"}));
    EXPECT_EQ(crate->transform().position(), (Vec3{1, 2, 3}));
    // The child keeps its local offset; its reference resolved inside the copy.
    Transform* lid = crate->transform().Find("Lid");
    ASSERT_NE(lid, nullptr);
    // The crate stands at y = 2 and its turn about Y leaves heights alone, so 3 means the lid's
    // offset of 1 was added to the parent's position.
    EXPECT_NEAR(lid->position().y, 3.0f, 1e-5f);
    EXPECT_EQ(crate->GetComponent<Recorder>()->other.get(), &lid->gameObject());
    // A second copy is a fresh tree.
    GameObject* second = engine->loader().Instantiate("crate", {}, Quat::Identity());
    // The copy's reference must lead to its own lid. Pointing at the first crate's lid would tie
    // the two instances together.
    EXPECT_NE(second->GetComponent<Recorder>()->other.get(), &lid->gameObject());

    std::string err;
    EXPECT_EQ(engine->loader().Instantiate("no_such_template", {}, Quat::Identity(), &err), nullptr);
    EXPECT_NE(err.find("no_such_template"), std::string::npos);
    // First is a scene that another test loads, yet a name that climbs out to it gives null like
    // an unknown template.
    EXPECT_EQ(engine->loader().Instantiate("../scenes/First", {}, Quat::Identity(), &err), nullptr);
}

TEST_F(EngineTest, DelayedRemovalKeepsTheFirstRequest) {
    GameObject& obj = engine->objects().Create("Dino");
    obj.SetTag("Enemy");
    // The loop watches this reference rather than the object, since obj itself can't be used once
    // the removal has happened.
    ObjectRef ref(&obj);
    const double dt = 0.1;
    // Asked again every frame, as a dying creature does: removed 4.4 s after the first ask.
    int frames = 0;
    // If each new request restarted the 4.4 s delay, the object would never go. The limit of 100
    // frames turns that into a failed check instead of an endless loop.
    while (ref && frames < 100) {
        engine->objects().Destroy(obj, 4.4);
        engine->Step(dt);
        ++frames;
    }
    EXPECT_FALSE(ref);
    EXPECT_EQ(frames, 44);  // first asked at t = 0; frame 44 ends at t = 4.4 and removes it
    // The tag lookup must drop the object together with the references to it.
    EXPECT_EQ(engine->objects().FindWithTag("Enemy"), nullptr);
}

TEST_F(EngineTest, ReferencesToRemovedObjectsReadAsNoneEvenWhenSelfRemoved) {
    // Asks for its own removal in the middle of Update. The object has to last until the end of
    // the frame, because the call is still running inside one of its components.
    struct SelfRemover : Component {
        void Update() override { engine().objects().Destroy(gameObject()); }
    };
    // Registration must come before AddComponent, which throws for a kind that has no name.
    RegisterKind<SelfRemover>("SelfRemover");
    GameObject& obj = engine->objects().Create("Temp");
    auto& rec = obj.AddComponent<Recorder>();
    obj.AddComponent<SelfRemover>();
    GameObject& child = engine->objects().Create("Kid", &obj.transform());
    // Only the parent is asked to go. The child's reference must read as none too, because removal
    // takes the whole tree.
    ObjectRef objRef(&obj), childRef(&child);
    Ref<Recorder> recRef(&rec);
    Frames(1);
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(recRef);
    EXPECT_EQ(recRef.get(), nullptr);
    // A new object in the freed slot is not mistaken for the old one.
    GameObject& reuse = engine->objects().Create("New");
    // Checked again after the new object exists: a reference that compared only the slot or the
    // address could come back to life here.
    EXPECT_FALSE(objRef);
    EXPECT_TRUE(ObjectRef(&reuse));
}

TEST_F(EngineTest, IndexedLookupsSkipInactiveObjectsAndKeepSceneOrder) {
    GameObject& a = engine->objects().Create("A");
    GameObject& b = engine->objects().Create("B");
    GameObject& c = engine->objects().Create("C", &b.transform());
    // C is a child of B, and all three carry both the tag and the component, so each lookup below
    // differs only by activation or tag.
    for (GameObject* o : {&a, &b, &c}) {
        o->SetTag("Enemy");
        o->AddComponent<Recorder>();
    }
    EXPECT_EQ(engine->objects().FindWithTag("Enemy"), &a);
    EXPECT_EQ(engine->objects().CountWithTag("Enemy"), 3u);
    a.SetActive(false);
    EXPECT_EQ(engine->objects().FindWithTag("Enemy"), &b);
    b.SetActive(false);  // hides its child too
    EXPECT_EQ(engine->objects().FindWithTag("Enemy"), nullptr);
    // The component lookup follows the same rule as the tag lookup: A is off itself, and C is off
    // through its parent.
    EXPECT_EQ(engine->objects().FindFirst<Recorder>(), nullptr);
    EXPECT_EQ(engine->objects().Find("C"), nullptr);      // active objects only
    EXPECT_EQ(engine->objects().FindAnyByName("C"), &c);  // the console's lookup: active or not
    b.SetActive(true);
    // A is still inactive, so B comes first. C was never switched off itself and returns with its
    // parent, which makes two in the list below.
    EXPECT_EQ(engine->objects().FindFirst<Recorder>(), b.GetComponent<Recorder>());
    EXPECT_EQ(engine->objects().FindAll<Recorder>().size(), 2u);
    // Retagging moves C from one tag to the other. With A inactive, B is the one Enemy left to
    // count.
    c.SetTag("Player");
    EXPECT_EQ(engine->objects().FindWithTag("Player"), &c);
    EXPECT_EQ(engine->objects().CountWithTag("Enemy"), 1u);
    EXPECT_EQ(engine->objects().FindByPath("B/C"), &c);
    // A path may also be "#" and a serial number, which picks out one object whatever its name or
    // parent.
    EXPECT_EQ(engine->objects().FindByPath("#" + std::to_string(c.serial())), &c);
}

// Services walk a kind's components every frame from a kept flat list; every
// change to the kind must show in the next walk, in scene order.
TEST_F(EngineTest, ComponentWalksFollowEveryChangeInSceneOrder) {
    ObjectStore& store = engine->objects();
    GameObject& a = store.Create("A");
    GameObject& b = store.Create("B");
    GameObject& c = store.Create("C");
    Recorder* ra = &a.AddComponent<Recorder>();
    Recorder* rb = &b.AddComponent<Recorder>();
    Recorder* rc = &c.AddComponent<Recorder>();
    using List = std::vector<Recorder*>;
    // This first walk gives the kept list something to hold, so the later walks would show stale
    // entries if a change went unnoticed.
    EXPECT_EQ(store.FindAll<Recorder>(), (List{ra, rb, rc}));
    a.SetActive(false);
    EXPECT_EQ(store.FindAll<Recorder>(), (List{rb, rc}));
    a.SetActive(true);  // back in its place, not at the end
    EXPECT_EQ(store.FindAll<Recorder>(), (List{ra, rb, rc}));
    store.Destroy(b);
    // The removal waits for the end of a frame, so the step must come before the next walk.
    engine->Step(1.0 / 60);
    EXPECT_EQ(store.FindAll<Recorder>(), (List{ra, rc}));
    GameObject& d = store.Create("D");
    Recorder* rd = &d.AddComponent<Recorder>();
    Recorder* rc2 = &c.AddComponent<Recorder>();  // older object, newer component
    // C is older than D, yet its second component follows D's: the order goes by when components
    // were added, not by the object they sit on.
    EXPECT_EQ(store.FindAll<Recorder>(), (List{ra, rc, rd, rc2}));
    // Removes one component and not its object, so C's second Recorder stays in the walk.
    store.Destroy(*rc);
    engine->Step(1.0 / 60);
    EXPECT_EQ(store.FindAll<Recorder>(), (List{ra, rd, rc2}));
}

// Blink waits 2 s of scaled time. The frames run before, during and after the pause show which of
// them count towards it.
TEST_F(EngineTest, RoutineFirstStepRunsAtOnceAndScaledWaitsFreezeAtTimeScaleZero) {
    GameObject& obj = engine->objects().Create("R");
    auto& r = obj.AddComponent<Recorder>();
    RoutineHandle h = r.StartRoutine("Blink");
    EXPECT_EQ(Journal().back(), "r:Blink1");
    EXPECT_TRUE(engine->routines().IsRunning(h));
    Frames(60);  // 1 s
    // With a scale of 0 the wait keeps the 1 s it has already counted, and the 10 s of frames add
    // nothing to it.
    engine->SetTimeScale(0);
    Frames(600);  // 10 s of paused play
    EXPECT_EQ(CountJournal("r:Blink2"), 0u);
    engine->SetTimeScale(1);
    // 60 + 59 frames make 119/60, about 1.98 s, just short of the wait. Two more reach 121/60,
    // about 2.02 s, leaving a frame of slack for rounding.
    Frames(59);
    EXPECT_EQ(CountJournal("r:Blink2"), 0u);
    Frames(2);
    EXPECT_EQ(CountJournal("r:Blink2"), 1u);
    EXPECT_FALSE(engine->routines().IsRunning(h));
    // Unknown names are logged, not fatal.
    EXPECT_FALSE(r.StartRoutine("NoSuchRoutine"));
    EXPECT_TRUE(
        engine->log().Contains("Coroutine 'NoSuchRoutine' couldn't be started: Recorder has no routine of that name"));
}

TEST_F(EngineTest, RoutinesStopWithStopAllDeactivationAndRemoval) {
    GameObject& obj = engine->objects().Create("R");
    auto& r = obj.AddComponent<Recorder>();
    RoutineHandle a = r.StartRoutine("Blink");
    // StopAllRoutines and deactivation take effect at once, so both handles are checked without
    // stepping a frame.
    r.StopAllRoutines();
    EXPECT_FALSE(engine->routines().IsRunning(a));
    RoutineHandle b = r.StartRoutine("Blink");
    obj.SetActive(false);
    EXPECT_FALSE(engine->routines().IsRunning(b));
    obj.SetActive(true);
    // Reactivation doesn't restart the earlier routine, so a new one is started for the removal
    // case.
    RoutineHandle c = r.StartRoutine("Blink");
    engine->objects().Destroy(obj);
    // 200 frames are about 3.3 s, longer than Blink's 2 s wait, so a routine that was still alive
    // would have written Blink2 by now.
    Frames(200);
    EXPECT_FALSE(engine->routines().IsRunning(c));
    EXPECT_EQ(CountJournal("r:Blink2"), 0u);
    // Besides no longer running, stopped routines must not stay behind in the engine's live count.
    EXPECT_EQ(engine->routines().liveCount(), 0u);
}

TEST_F(EngineTest, RoutineCanWaitForFramesAndForAnotherRoutine) {
    GameObject& obj = engine->objects().Create("R");
    auto& r = obj.AddComponent<Recorder>();
    std::vector<int64_t> marks;
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's frame. It
    // must therefore stay a named local while the routine runs; a temporary would leave the
    // captures dangling after the first wait.
    auto inner = [&]() -> Routine {
        co_await NextFrame{};
        marks.push_back(engine->time().frameCount);
        co_await NextFrame{};
        marks.push_back(engine->time().frameCount);
    };
    RoutineHandle innerHandle = r.StartRoutine(inner());
    auto outer = [&]() -> Routine {
        co_await WaitRoutine{innerHandle};
        // The minus sign tells the outer routine's mark from the inner one's when both fall in the
        // same frame.
        marks.push_back(-engine->time().frameCount);
    };
    r.StartRoutine(outer());
    // Inner runs to its first wait when started, then marks frames 1 and 2 and ends. Outer wakes
    // in that same frame 2 and adds -2, so the third frame adds nothing.
    Frames(3);
    EXPECT_EQ(marks, (std::vector<int64_t>{1, 2, -2}));
}

TEST_F(EngineTest, AsyncSceneLoadReplacesTheSceneAtTheNextFrameAndKeepsSurvivors) {
    std::string err;
    // Loads within the call, so the scene's name and objects can be checked without a step.
    ASSERT_TRUE(engine->loader().LoadSceneNow("First", err)) << err;
    EXPECT_EQ(engine->loader().activeSceneName(), "First");
    GameObject* keeper = engine->objects().Find("Keeper");
    ASSERT_NE(keeper, nullptr);
    // 30 frames of 1/60 s make the 0.5 s expected of the level clock.
    Frames(30);
    EXPECT_NEAR(engine->time().timeSinceLevelLoad(), 0.5, 1e-9);
    // References across the scene resolve at load.
    GameObject* root = engine->objects().Find("Root");
    EXPECT_EQ(root->GetComponent<Recorder>()->other.get(), engine->objects().FindByPath("Root/Child"));
    EXPECT_EQ(engine->objects().CountWithTag("Thing"), 2u);  // "Hidden" is inactive

    // A true result means the request was accepted; the scene changes during the next step.
    ASSERT_TRUE(engine->loader().LoadSceneNextFrame("Second"));
    EXPECT_EQ(engine->loader().activeSceneName(), "First");  // begins now, replaces later
    EXPECT_NE(engine->objects().Find("Root"), nullptr);
    Frames(1);
    EXPECT_EQ(engine->loader().activeSceneName(), "Second");
    EXPECT_EQ(engine->objects().Find("Root"), nullptr);
    // Comparing the pointer shows that the same object was carried over, not a new one made with
    // the same name.
    EXPECT_EQ(engine->objects().Find("Keeper"), keeper);
    EXPECT_NE(engine->objects().Find("Only"), nullptr);
    EXPECT_EQ(CountJournal("root:OnDestroy"), 1u);
    // The level clock restarts with the new scene and has counted just the one frame. Without a
    // restart it would read more than 0.5 s.
    EXPECT_NEAR(engine->time().timeSinceLevelLoad(), 1.0 / 60.0, 1e-9);

    EXPECT_FALSE(engine->loader().LoadSceneNextFrame("Nowhere"));
    EXPECT_TRUE(engine->log().Contains(
        "Scene 'Nowhere' couldn't be loaded because it has not been added to the build list or does not exist"));
    // One more frame shows that the refused request left nothing waiting to replace the scene.
    Frames(1);
    EXPECT_EQ(engine->loader().activeSceneName(), "Second");
}

// The removal is queued first and the scene is loaded before the frame that would carry it out, so
// the load must not drop the queue.
TEST_F(EngineTest, ASurvivorsPendingRemovalOutlivesASceneLoadInTheSameFrame) {
    GameObject& keeper = engine->objects().Create("Leaving");
    keeper.AddComponent<Recorder>().label = "leaving";
    engine->objects().MarkSurviveLoad(keeper);
    Frames(1);
    // The id is taken while the object exists. After the removal, keeper dangles and the id is the
    // way left to ask about it.
    const ObjectId id = keeper.id();
    engine->objects().Destroy(keeper);
    std::string err;
    ASSERT_TRUE(engine->loader().LoadSceneNow("Second", err)) << err;
    ASSERT_EQ(engine->objects().Get(id), &keeper);  // survived the load...
    Frames(1);
    EXPECT_EQ(engine->objects().Get(id), nullptr);  // ...and its removal still happened
    // Exactly one call: the load and the removal must not each run OnDestroy.
    EXPECT_EQ(CountJournal("leaving:OnDestroy"), 1u);
}

TEST_F(EngineTest, BadSceneDataNamesFileObjectAndFieldAndLeavesTheOldScene) {
    std::string err;
    ASSERT_TRUE(engine->loader().LoadSceneNow("Second", err));
    // Cleared after the good load, so the empty-journal checks below cover the failed loads alone.
    Journal().clear();
    // The old scene must still be in place afterwards, so bad data has to be found before anything
    // of the current scene is removed.
    EXPECT_FALSE(engine->loader().LoadSceneNow("Broken", err));
    EXPECT_NE(err.find("Broken.json"), std::string::npos) << err;
    EXPECT_NE(err.find("object 'Bad'"), std::string::npos) << err;
    EXPECT_NE(err.find("field 'nosuchfield'"), std::string::npos) << err;
    EXPECT_TRUE(Journal().empty());  // nothing of the bad scene ran
    EXPECT_EQ(engine->loader().activeSceneName(), "Second");
    EXPECT_NE(engine->objects().Find("Only"), nullptr);

    struct Case {
        const char* json;
        const char* expect;
    };
    // Each case has one mistake and a piece of the message it must give. Among them, 1.5 is
    // refused for an integer field rather than rounded, and a reference to a path with no object
    // is an error, not an empty reference.
    const Case cases[] = {
        {R"([{"name":"X","components":[{"kind":"Nope"}]}])", "component 'Nope': unknown component kind"},
        {R"([{"name":"X","components":[{"kind":"Recorder","fields":{"value":"ten"}}]}])",
         "field 'value': expected an integer"},
        {R"([{"name":"X","components":[{"kind":"Recorder","fields":{"value":1.5}}]}])", "expected an integer"},
        {R"([{"name":"X","components":[{"kind":"Recorder","fields":{"other":"Missing/Thing"}}]}])",
         "no object at path 'Missing/Thing'"},
        {R"([{"name":"X","components":[{"kind":"Recorder","fields":{"updates":3}}]}])", "run-time state"},
        {R"([{"name":"X","colour":"red"}])", "unknown key 'colour'"},
        {R"([{"name":"X","layer":40}])", "layer must be 0 to 31"},
        {R"([{"name":"X","position":[1,2]}])", "field 'position'"},
        {R"([{"template":"missing_tpl"}])", "missing_tpl"},
    };
    // Taken once before all the cases, so an object leaked by any one of them shows in the final
    // count.
    size_t before = engine->objects().count();
    for (const Case& c : cases) {
        std::string e;
        EXPECT_FALSE(engine->loader().AddObjects(Json::parse(c.json), "case.json", e)) << c.json;
        EXPECT_NE(e.find(c.expect), std::string::npos) << c.json << " -> " << e;
        // The source name passed to AddObjects must appear in the message, since the parsed JSON
        // itself doesn't say where it came from.
        EXPECT_NE(e.find("case.json"), std::string::npos) << e;
    }
    EXPECT_EQ(engine->objects().count(), before);  // half-built objects were freed
    // Several cases name a valid Recorder and go wrong in its fields. The empty journal shows that
    // Awake hadn't run on it by then.
    EXPECT_TRUE(Journal().empty());
}

TEST_F(EngineTest, TemplateInstanceFieldsOverrideTheTemplatesOwnValues) {
    std::string err;
    std::vector<eng::GameObject*> roots;
    // A key of "Recorder" means the component on the template's root, and "Lid:Recorder" the one
    // on its child Lid. Big's lid refers to Plain/Lid, which comes later in the same list, so
    // paths are resolved after all the objects are made.
    ASSERT_TRUE(engine->loader().AddObjects(Json::parse(R"([
        {"template": "crate", "name": "Big", "fields": {"Recorder": {"value": 7}, "Lid:Recorder": {"label": "top",
                                                                                       "other": "Plain/Lid"}}},
        {"template": "crate", "name": "Plain"}])"),
                                            "case.json", err, &roots))
        << err;
    ASSERT_EQ(roots.size(), 2u);
    auto* big = roots[0]->GetComponent<Recorder>();
    EXPECT_EQ(big->value, 7);
    EXPECT_EQ(big->label, "crate");  // fields not named keep the template's value
    // This reference comes from the template, so it leads to the lid inside the same instance.
    EXPECT_EQ(big->other.get(), engine->objects().FindByPath("Big/Lid"));
    auto* lid = engine->objects().FindByPath("Big/Lid")->GetComponent<Recorder>();
    EXPECT_EQ(lid->label, "top");
    EXPECT_EQ(lid->other.get(), engine->objects().FindByPath("Plain/Lid"));  // a path of the scene, where it is written
    // Another instance of the same template is untouched.
    EXPECT_EQ(roots[1]->GetComponent<Recorder>()->value, 0);
    EXPECT_EQ(engine->objects().FindByPath("Plain/Lid")->GetComponent<Recorder>()->label, "lid");

    struct Case {
        const char* json;
        const char* expect;
    };
    // Overrides are checked as strictly as ordinary fields: the component, child and field must
    // exist, the value must have the right type, and run-time state can't be set.
    const Case cases[] = {
        {R"([{"template":"crate","fields":{"Nope":{"value":1}}}])", "component 'Nope': the template has no such"},
        {R"([{"template":"crate","fields":{"Hinge:Recorder":{"value":1}}}])", "no object 'Hinge' in the template"},
        {R"([{"template":"crate","fields":{"Recorder":{"nosuch":1}}}])", "field 'nosuch': unknown field"},
        {R"([{"template":"crate","fields":{"Recorder":{"updates":1}}}])", "run-time state"},
        {R"([{"template":"crate","fields":{"Recorder":{"value":"x"}}}])", "expected an integer"},
        {R"([{"template":"crate","fields":[1]}])", "field 'fields'"},
    };
    for (const Case& c : cases) {
        std::string e;
        EXPECT_FALSE(engine->loader().AddObjects(Json::parse(c.json), "case.json", e)) << c.json;
        EXPECT_NE(e.find(c.expect), std::string::npos) << c.json << " -> " << e;
    }
}

// A kind that was never given a name must not get a made-up one: it would
// reach templates, saved data and the console as a mangled type name.
TEST_F(EngineTest, AddingAComponentOfAnUnregisteredKindFailsAndNamesTheFix) {
    // Local to this test, so no other test can register it and hide the error.
    struct NeverRegistered : Component {};
    GameObject& obj = engine->objects().Create("Host");
    try {
        obj.AddComponent<NeverRegistered>();
        // Reached only if AddComponent didn't throw; without it the test would pass when the error
        // is missing.
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        // The message must name the object and the call that is needed, so the mistake can be
        // found from the text alone.
        EXPECT_NE(std::string(e.what()).find("'Host'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("RegisterKind"), std::string::npos) << e.what();
    }
    // The failed call must leave no trace: the kind is still unregistered and the object has no
    // such component.
    EXPECT_EQ(KindInfo<NeverRegistered>::info, nullptr);
    EXPECT_EQ(obj.GetComponent<NeverRegistered>(), nullptr);
}

TEST_F(EngineTest, FixedStepsFollowScaledTimeAndUpdateRunsEveryFrame) {
    struct Stepper : Component {
        int fixed = 0;
        void FixedUpdate() override { ++fixed; }
    };
    RegisterKind<Stepper>("Stepper");
    GameObject& obj = engine->objects().Create("S");
    auto& s = obj.AddComponent<Stepper>();
    // Frames run before counting starts, so fixed steps from the component's first frame are wiped
    // by the reset below.
    Frames(1);  // starts
    s.fixed = 0;
    Frames(60);  // 1 s at the default 0.02 s step
    // 60 frames of 1/60 s are 1 s, and 1 / 0.02 gives 50 steps. That is fewer than one per frame,
    // so some frames run none.
    EXPECT_EQ(s.fixed, 50);
    engine->SetTimeScale(0);
    Frames(60);
    // A scale of 0 adds no time for fixed steps, so the count stands still although 60 more frames
    // ran.
    EXPECT_EQ(s.fixed, 50);
}

// Uses a plain TEST with its own engine and no assets root, since nothing is loaded. The
// preferences file goes to the system's temporary directory.
TEST(Placement, ChildrenFollowTheirParent) {
    eng::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.prefsPath = (std::filesystem::temp_directory_path() / "primeval-placement-prefs.json").string();
    Engine engine(cfg);
    GameObject& parent = engine.objects().Create("P");
    GameObject& child = engine.objects().Create("C", &parent.transform());
    child.transform().SetLocalPosition({0, 0, 2});
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetRotation(Quat::Euler(0, 90, 0));
    Vec3 p = child.transform().position();
    // The quarter turn about Y swings the child's offset of 2 from +Z to +X, so it stands at 10 +
    // 2 = 12 with z back at 0.
    EXPECT_NEAR(p.x, 12, 1e-4f);
    EXPECT_NEAR(p.z, 0, 1e-4f);
    // Passing true keeps the world position when the parent is dropped. Keeping the local one
    // instead would put the child back at x = 0.
    child.transform().SetParent(nullptr, true);
    EXPECT_NEAR(child.transform().position().x, 12, 1e-4f);
    // The target is straight ahead along +Z from (12, 0, 0), so forward becomes (0, 0, 1).
    child.transform().LookAt({12, 0, 10});
    EXPECT_NEAR(child.transform().forward().z, 1, 1e-4f);
    child.transform().Translate({0, 0, 1});
    EXPECT_NEAR(child.transform().position().z, 1, 1e-4f);
    // A quarter turn about up takes forward from +Z to +X, the same way round as the parent's turn
    // above.
    child.transform().Rotate(Vec3::Up(), 90);
    EXPECT_NEAR(child.transform().forward().x, 1, 1e-4f);
    std::filesystem::remove(cfg.prefsPath);
}

// What services that copy placements rely on: a version that grows with
// any move up the parents (also across reparenting, onto a parent that has
// moved far less), and a listener told of the object's own changes only.
TEST(Placement, VersionsFollowEveryMoveUpTheParentsAndListenersHearOnlyTheirOwn) {
    eng::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.prefsPath = (std::filesystem::temp_directory_path() / "primeval-placement-versions-prefs.json").string();
    Engine engine(cfg);
    GameObject& a = engine.objects().Create("A");
    GameObject& b = engine.objects().Create("B");
    GameObject& child = engine.objects().Create("C", &a.transform());
    GameObject& grandchild = engine.objects().Create("G", &child.transform());
    // Counts the calls, so the checks can tell none from one and one from several.
    struct Heard : eng::TransformListener {
        int calls = 0;
        void OnTransformChanged(eng::Transform&) override { ++calls; }
    } heard;
    child.transform().SetListener(&heard);

    // Starts with the version before any move. Each later reading must be greater than the last
    // one, so no earlier value can come back.
    std::vector<uint32_t> seen{grandchild.transform().version()};
    // Reads the grandchild, two levels below A, so a move has to be noticed through the parent
    // between them.
    auto changed = [&](const char* what) {
        const uint32_t v = grandchild.transform().version();
        EXPECT_GT(v, seen.back()) << what;
        seen.push_back(v);
    };
    a.transform().SetPosition({1, 0, 0});
    changed("grandparent moved");
    EXPECT_EQ(heard.calls, 0) << "a parent's move is not the child's own";
    child.transform().SetLocalRotation(Quat::Euler(0, 30, 0));
    changed("parent turned");
    EXPECT_EQ(heard.calls, 1);
    // version() takes in moves made further up, while localVersion() must stay the same when A
    // moves.
    const uint32_t own = grandchild.transform().localVersion();
    a.transform().SetPosition({2, 0, 0});
    EXPECT_EQ(grandchild.transform().localVersion(), own);
    // Reparenting onto a parent that has moved far less must not land on a
    // value read before.
    for (int i = 0; i < 5; ++i) b.transform().SetPosition({0, 0, static_cast<float>(i)});
    for (int i = 0; i < 20; ++i) a.transform().SetPosition({static_cast<float>(i), 0, 0});
    changed("grandparent moved again");
    child.transform().SetParent(&b.transform(), true);
    changed("parent moved to another object");
    EXPECT_GT(heard.calls, 1) << "a reparent is the child's own change";
    // Going back to A is the harder direction for repeats: the grandchild has been read under A
    // before, and must not show one of those values again.
    child.transform().SetParent(&a.transform(), true);
    changed("and back");
    // Counting from here makes the check exact: one layer change gives one call, however many the
    // reparents gave.
    const int before = heard.calls;
    child.SetLayer(5);
    EXPECT_EQ(heard.calls, before + 1) << "a layer change is heard too";
    std::filesystem::remove(cfg.prefsPath);
}
