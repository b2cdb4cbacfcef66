// PropScatter: repeatable placement within spacing, keep-clear radii and the
// area, kinds by weight, and the moment it runs during a scene load.
#include <cmath>
#include <fstream>
#include <map>

#include "engine_fixture.h"
#include "platform/engine/model.h"
#include "platform/engine/prop_scatter.h"
#include "platform/engine/terrain.h"
#include "platform/engine/world_kinds.h"

using namespace eng;
using namespace enginetest;

namespace {

// Installed after the scatter: records what a later service (the navigation
// build) finds when the scene has loaded.
class LoadProbe : public EngineService {
public:
    explicit LoadProbe(Engine& e) : engine_(e) {}
    // Counts the children of the object named Props at the moment the hook runs, so the tests
    // learn what this service found then and not what is there later.
    void OnSceneLoaded() override {
        GameObject* props = engine_.objects().FindAnyByName("Props");
        propsSeen = props ? static_cast<int>(props->transform().children().size()) : -1;
    }
    // Still -2 if OnSceneLoaded has not run, -1 if it ran and found no Props object, otherwise the
    // number of children, where 0 means an empty Props.
    int propsSeen = -2;

private:
    Engine& engine_;
};

// Each test writes a scene as JSON, loads it through the engine's own file loader and then
// inspects the children of Props or the log, so field parsing, load order and placement are
// exercised together.
class ScatterTest : public EngineTest {
protected:
    // Not owned: the unique_ptr goes to the engine in SetUp, and this only points at the service
    // it holds.
    LoadProbe* probe = nullptr;

    // The order matters. The base fixture provides the engine, the world kinds must be known
    // before a scene names Terrain, and the scatter goes in ahead of the probe so that the probe
    // stands for a service installed after it.
    void SetUp() override {
        EngineTest::SetUp();
        RegisterWorldKinds();
        InstallPropScatter(*engine);
        probe = &engine->AddService(std::make_unique<LoadProbe>(*engine));
    }

    // A 200 x 200 hilly terrain, the scatter, then `after` (objects later in
    // the file than the scatter).
    bool Load(Json scatter, Json after = Json::array(), std::string* errOut = nullptr) {
        Json objects = Json::array();
        objects.push_back(Json::parse(R"({"name": "Ground", "components": [{"kind": "Terrain", "fields":
            {"size": [200, 200], "resolution": 33, "hillHeight": 8, "flatRadius": 0, "shoreWidth": 0}}]})"));
        // The name Props is what Props(), the probe and the expected log messages rely on.
        objects.push_back({{"name", "Props"}, {"components", {{{"kind", "PropScatter"}, {"fields", scatter}}}}});
        for (const Json& o : after) objects.push_back(o);
        const std::string path = (dir.path / "scatter.json").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file. Each call overwrites the same path.
        std::ofstream(path) << Json{{"name", "Scatter"}, {"objects", objects}}.dump();
        std::string err;
        const bool ok = engine->loader().LoadSceneFileNow(path, err);
        // A caller that passes errOut expects the load may fail and judges the result itself.
        // Without it, a failed load is recorded here with its message.
        if (errOut) *errOut = err;
        else EXPECT_TRUE(ok) << err;
        return ok;
    }
    // Returns the children in transform order, which the tests index into, or an empty list if
    // there is no Props object.
    std::vector<GameObject*> Props() const {
        GameObject* p = engine->objects().FindAnyByName("Props");
        return p ? p->transform().children() : std::vector<GameObject*>{};
    }
    // A small valid setup that tests extend or override field by field. The fixed default seed
    // keeps the random layout, and so the checks on it, the same on every run.
    static Json Fields(int count, int seed = 5) {
        return {{"seed", seed},
                {"count", count},
                {"kinds", {{{"template", "post"}, {"weight", 1}, {"minScale", 0.5}, {"maxScale", 2}}}}};
    }
    // Matches any buffered error line containing the text, whichever load wrote it. Loops over
    // several bad cases therefore drain the log between cases.
    bool LoggedError(const std::string& part) const {
        for (const LogLine& l : engine->log().Buffered())
            if (l.level == LogLevel::Error && l.text.find(part) != std::string::npos) return true;
        return false;
    }
};

// Copies the positions out as values, so a layout can still be compared after another scene has
// been loaded.
std::vector<Vec3> Positions(const std::vector<GameObject*>& objects) {
    std::vector<Vec3> out;
    for (GameObject* o : objects) out.push_back(o->transform().position());
    return out;
}

}  // namespace

TEST_F(ScatterTest, PlacesItsPropsBeforeLaterServicesSeeTheLoadedScene) {
    ASSERT_TRUE(Load(Fields(40)));
    const std::vector<GameObject*> props = Props();
    ASSERT_EQ(props.size(), 40u);
    EXPECT_EQ(probe->propsSeen, 40);  // in place when the navigation build would run
    EXPECT_EQ(engine->objects().FindAnyByName("Props")->GetComponent<PropScatter>()->placed, 40);
    // Props are named after their template, capitalised, with a number that starts at 1: index 0
    // is Post1 and index 39 is Post40.
    EXPECT_EQ(props[0]->name(), "Post1");
    EXPECT_EQ(props[39]->name(), "Post40");
    const Terrain* ground = engine->objects().FindFirst<Terrain>();
    for (GameObject* p : props) {
        const Vec3 at = p->transform().position(), s = p->transform().localScale();
        EXPECT_NEAR(at.y, ground->HeightAt(at.x, at.z), 1e-3f) << p->name();
        // The scale must lie within minScale and maxScale, and the exact equality demands one
        // factor for all three axes.
        EXPECT_TRUE(s.x >= 0.5f && s.x <= 2.0f && s.x == s.y && s.y == s.z) << p->name();
    }
    // Placing again does nothing.
    engine->objects().FindAnyByName("Props")->GetComponent<PropScatter>()->Place();
    EXPECT_EQ(Props().size(), 40u);
}

TEST_F(ScatterTest, TheSameSeedGivesTheSameLayoutAndAnotherSeedAnother) {
    ASSERT_TRUE(Load(Fields(25, 9)));
    const std::vector<Vec3> first = Positions(Props());
    ASSERT_TRUE(Load(Fields(25, 9)));
    const std::vector<Vec3> again = Positions(Props());
    ASSERT_TRUE(Load(Fields(25, 10)));
    const std::vector<Vec3> other = Positions(Props());
    ASSERT_EQ(first.size(), 25u);
    ASSERT_EQ(again.size(), 25u);
    // Compared with exactly zero and no tolerance: the same seed has to repeat every position, not
    // just come close.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(Length(first[i] - again[i]), 0.0f) << i;
    EXPECT_GT(Length(first[0] - other[0]), 0.0f);
}

TEST_F(ScatterTest, KeepsSpacingKeepClearRadiiAndTheAreaLessItsMargin) {
    Json f = Fields(60);
    f["spacing"] = 6;
    f["areaSize"] = {120, 80};
    f["edgeMargin"] = 10;
    f["keepClear"] = {{{"tag", "Camp"}, {"radius", 20}}, {{"tag", "Player"}, {"radius", 12}}};
    // Keep-clear objects after the scatter in the file count too.
    Json after = Json::parse(R"([
        {"name": "CampA", "tag": "Camp", "position": [20, 0, 5]},
        {"name": "CampB", "tag": "Camp", "position": [-30, 0, -10]},
        {"name": "Hidden", "tag": "Camp", "active": false, "position": [0, 0, 0]},
        {"name": "Hero", "tag": "Player", "position": [-5, 0, 20]}])");
    ASSERT_TRUE(Load(f, after));
    const std::vector<Vec3> at = Positions(Props());
    ASSERT_EQ(at.size(), 60u);
    // Distance on the ground plane only. The terrain is hilly, and a height difference must not
    // count towards spacing or a keep-clear radius.
    auto flat = [](Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
    bool nearHidden = false;
    for (size_t i = 0; i < at.size(); ++i) {
        // The 120 x 80 area around the origin spans x from -60 to 60 and z from -40 to 40; the
        // margin of 10 leaves -50 to 50 and -30 to 30.
        EXPECT_TRUE(at[i].x >= -50 && at[i].x <= 50 && at[i].z >= -30 && at[i].z <= 30) << i;
        // Both objects tagged Camp get their own circle of 20, not just the first one found.
        EXPECT_GE(flat(at[i], {20, 0, 5}), 20.0f) << i;
        EXPECT_GE(flat(at[i], {-30, 0, -10}), 20.0f) << i;
        EXPECT_GE(flat(at[i], {-5, 0, 20}), 12.0f) << i;
        // The origin is about 20.6 from both CampA and Hero, so free ground remains inside
        // Hidden's circle. A prop there shows that Hidden was ignored.
        nearHidden |= flat(at[i], {0, 0, 0}) < 20;
        for (size_t j = 0; j < i; ++j) EXPECT_GE(flat(at[i], at[j]), 6.0f) << i << " " << j;
    }
    EXPECT_TRUE(nearHidden);  // an inactive object keeps nothing clear
}

TEST_F(ScatterTest, PathsStayClearAndKeepDryKeepsPropsOutOfTheRiver) {
    Json f = Fields(300);
    f["spacing"] = 3;
    f["paths"] = {{{"points", {{-90, -90}, {0, 0}, {90, 0}}}, {"width", 8}}};
    f["keepDry"] = true;
    std::string err;
    // A river along x = 40 that the dry rule keeps clear.
    Json objects = Json::array();
    // Flat ground at height 0 with water at -1, unlike the hills that Load builds, so the expected
    // river and bank heights can be worked out by hand.
    objects.push_back(Json::parse(R"({"name": "Ground", "components": [{"kind": "Terrain", "fields":
        {"size": [200, 200], "resolution": 65, "hillHeight": 0, "flatRadius": 0, "shoreWidth": 0, "waterLevel": -1,
         "riverPath": [[40, -100], [40, 100]], "riverWidth": 10, "riverDepth": 1.5, "riverBankWidth": 4}}]})"));
    objects.push_back({{"name", "Props"}, {"components", {{{"kind", "PropScatter"}, {"fields", f}}}}});
    const std::string path = (dir.path / "river.json").string();
    std::ofstream(path) << Json{{"name", "River"}, {"objects", objects}}.dump();
    ASSERT_TRUE(engine->loader().LoadSceneFileNow(path, err)) << err;
    const std::vector<Vec3> at = Positions(Props());
    // Spacing, the path and the river may leave less than the 300 asked for, so only a lower bound
    // is checked, enough to make the loop below meaningful.
    ASSERT_GT(at.size(), 200u);
    const Terrain* ground = engine->objects().FindFirst<Terrain>();
    // The channel: a flat bed 1.5 under the water across its width, banks
    // easing back to the plain over 4 units.
    EXPECT_NEAR(ground->HeightAt(40, 0), -2.5f, 1e-3f);
    // Two units off the centre line is inside the half width of 5, so the bed is still flat: water
    // level -1 less depth 1.5 gives -2.5.
    EXPECT_NEAR(ground->HeightAt(42, 30), -2.5f, 1e-3f);
    // Ten units from the centre is past the half width of 5 plus the bank of 4, so the ground is
    // back at the plain's height.
    EXPECT_NEAR(ground->HeightAt(50, 0), 0.0f, 1e-3f);
    // Measured from the river's centre line, not its edge: 47 - 40 = 7.
    EXPECT_NEAR(ground->RiverDistance(47, 12), 7.0f, 1e-3f);
    bool besideRiver = false;
    for (size_t i = 0; i < at.size(); ++i) {
        // Off the path's band (short of its ends): 4 from the diagonal leg and from
        // the leg along z = 0.
        const float diag = std::fabs(at[i].x - at[i].z) / std::sqrt(2.0f);
        // With x and z both in this range, the nearest point of the line x = z lies on the leg
        // itself, so diag is the true distance to the path. A prop at (-50, -44) has 6 / 1.414 =
        // 4.24 and passes; half the path width of 8 is the limit.
        if (at[i].x <= 0 && at[i].x >= -88 && at[i].z <= 0 && at[i].z >= -88) {
            EXPECT_GE(diag, 4.0f) << i;
        }
        if (at[i].x >= 0 && at[i].x <= 90) {
            EXPECT_GE(std::fabs(at[i].z), 4.0f) << i;
        }
        // The water level is -1, so no prop may stand on ground below it.
        EXPECT_GE(ground->HeightAt(at[i].x, at[i].z), -1.0f) << i;
        EXPECT_GE(std::fabs(at[i].x - 40), 5.0f) << i;
        besideRiver |= std::fabs(at[i].x - 40) < 12;
    }
    EXPECT_TRUE(besideRiver);  // the banks above the water are still planted

    struct Case {
        const char* fields;
        const char* error;
    };
    const Case cases[] = {
        {R"({"count": 5, "kinds": [{"template": "post"}], "paths": [{"points": [[0, 0]]}]})",
         "field 'paths[0].points': needs two points or more"},
        {R"({"count": 5, "kinds": [{"template": "post"}], "paths": [{"points": [[0, 0], [1, 1]], "width": -1}]})",
         "field 'paths[0].width': must not be negative"},
    };
    for (const Case& c : cases) {
        engine->log().Drain();
        // The load itself succeeds: these errors go to the log, and the scatter is left empty.
        ASSERT_TRUE(Load(Json::parse(c.fields))) << c.fields;
        EXPECT_TRUE(LoggedError(std::string("PropScatter on 'Props': ") + c.error)) << c.fields;
        EXPECT_TRUE(Props().empty()) << c.fields;
    }
}

TEST_F(ScatterTest, GrovesClumpThePropsLeaveOpenGroundAndStillKeepThePlacesClear) {
    // The same number of props evenly and in three groves: the groves fill
    // far fewer 20 x 20 cells of the 200 x 200 ground, and leave some empty
    // by a wide margin, while spacing and keep-clear radii still hold.
    auto cellsFilled = [](const std::vector<Vec3>& at) {
        // Floor is needed because a plain cast rounds towards zero and would merge the cells on
        // both sides of an axis: -5 and 5 would both land in cell 0 instead of -1 and 0.
        std::map<std::pair<int, int>, int> cells;
        for (const Vec3& p : at)
            cells[{static_cast<int>(std::floor(p.x / 20)), static_cast<int>(std::floor(p.z / 20))}]++;
        return cells.size();
    };
    Json even = Fields(80);
    even["spacing"] = 4;
    ASSERT_TRUE(Load(even));
    const size_t evenCells = cellsFilled(Positions(Props()));

    Json f = Fields(80);
    f["spacing"] = 4;
    f["groves"] = 3;
    f["groveRadius"] = 18;
    f["groveShare"] = 1;
    // Tighter than the general spacing of 4, so the pair check below uses 2.5 as its limit.
    f["groveSpacing"] = 2.5;
    f["keepClear"] = {{{"tag", "Camp"}, {"radius", 10}}};
    f["kinds"] = {{{"template", "post"}, {"weight", 1}, {"colorVariation", 0.2}},
                  {{"template", "stone"}, {"weight", 1}, {"colorVariation", 0.2}}};
    ASSERT_TRUE(Load(f, Json::parse(R"([{"name": "CampA", "tag": "Camp", "position": [0, 0, 0]}])")));
    const std::vector<GameObject*> props = Props();
    const std::vector<Vec3> at = Positions(props);
    ASSERT_EQ(at.size(), 80u);
    // The groves must fill fewer than half the cells of the even layout: if that fills 50, at most
    // 24.
    EXPECT_LT(cellsFilled(at) * 2, evenCells) << "evenly " << evenCells;
    bool tintsDiffer = false;
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(std::hypot(at[i].x, at[i].z), 10.0f) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_GE(std::hypot(at[i].x - at[j].x, at[i].z - at[j].z), 2.5f) << i;
        const Color c = props[i]->GetComponent<Model>()->tint;
        for (float v : {c.r, c.g, c.b}) EXPECT_TRUE(v >= 0.65f && v <= 1.35f) << i << " " << v;
        // A visible difference in red from the first prop is enough to show that tints vary from
        // prop to prop.
        tintsDiffer |= std::fabs(c.r - props[0]->GetComponent<Model>()->tint.r) > 0.01f;
    }
    EXPECT_TRUE(tintsDiffer);
    // A grove favours one kind: some 20 x 20 cell holds mostly one of the two.
    std::map<std::pair<int, int>, std::pair<int, int>> kindsByCell;
    for (GameObject* p : props) {
        const Vec3 q = p->transform().position();
        auto& k = kindsByCell[{static_cast<int>(std::floor(q.x / 20)), static_cast<int>(std::floor(q.z / 20))}];
        (p->name().rfind("Post", 0) == 0 ? k.first : k.second)++;
    }
    bool oneSided = false;
    // A cell counts if it holds at least 6 props and one kind outnumbers the other three to one: 6
    // against 2 passes, 5 against 2 does not, and 5 against 0 is too few.
    for (const auto& [cell, k] : kindsByCell)
        oneSided |= k.first + k.second >= 6 && std::max(k.first, k.second) >= 3 * std::min(k.first, k.second);
    EXPECT_TRUE(oneSided);
}

TEST_F(ScatterTest, KindsAreChosenByWeightAndWeightZeroNever) {
    Json f = Fields(400);
    f["kinds"] = {{{"template", "post"}, {"weight", 3}},
                  {{"template", "stone"}, {"weight", 1}},
                  {{"template", "crate"}, {"weight", 0}}};
    ASSERT_TRUE(Load(f));
    std::map<std::string, int> byKind;
    // Cuts the name at its first digit, so Post12 is counted under Post.
    for (GameObject* p : Props()) byKind[p->name().substr(0, p->name().find_first_of("0123456789"))]++;
    // Checked before the lookup below, since operator[] would add an entry for a missing kind. Two
    // kinds means no crate was placed.
    EXPECT_EQ(byKind.size(), 2u);
    // Weights 3 and 1 give posts a share of 3/4, or 300 of 400; the tolerance allows 276 to 324.
    EXPECT_NEAR(byKind["Post"] / 400.0, 0.75, 0.06);
}

TEST_F(ScatterTest, ACrowdedAreaPlacesWhatFitsAndWarns) {
    Json f = Fields(50);
    // Fifty can't fit: circles of radius 4 around props 8 apart don't overlap and stay within 28 x
    // 28, which has room for 15 at most.
    f["areaSize"] = {20, 20};
    f["spacing"] = 8;
    ASSERT_TRUE(Load(f));
    const int placed = engine->objects().FindAnyByName("Props")->GetComponent<PropScatter>()->placed;
    EXPECT_GT(placed, 0);
    EXPECT_LT(placed, 50);
    EXPECT_EQ(Props().size(), static_cast<size_t>(placed));
    // The warning has to quote the number really placed, so the text is built from the component's
    // own count.
    EXPECT_TRUE(engine->log().Contains("PropScatter on 'Props': placed " + std::to_string(placed) +
                                       " of 50 props; the area is too crowded for the spacing and keep-clear radii"));
}

TEST_F(ScatterTest, BadFieldsAreReportedByFieldAndPlaceNothing) {
    struct Case {
        const char* fields;
        const char* error;
    };
    // Some entries pin the whole message, others only the field's path with its list index. An
    // edgeMargin of 100 on the 200 wide terrain takes all of it from both sides.
    const Case cases[] = {
        {R"({"count": 5})", "field 'kinds': no kinds to place"},
        {R"({"count": -1, "kinds": [{"template": "post"}]})", "field 'count': must not be negative"},
        {R"({"count": 5, "kinds": [{"template": "post", "weight": 0}]})", "field 'kinds': every weight is 0"},
        {R"({"count": 5, "kinds": [{"template": "post", "weight": -1}]})", "field 'kinds[0].weight'"},
        {R"({"count": 5, "kinds": [{"template": "post", "minScale": 2, "maxScale": 1}]})", "field 'kinds[0].minScale'"},
        {R"({"count": 5, "kinds": [{"template": "post"}], "edgeMargin": 100})", "field 'edgeMargin'"},
        {R"({"count": 5, "kinds": [{"template": "post"}], "keepClear": [{"tag": "A", "radius": -2}]})",
         "field 'keepClear[0].radius'"},
        {R"({"count": 5, "kinds": [{"template": "post", "colorVariation": 0.8}]})", "field 'kinds[0].colorVariation'"},
        {R"({"count": 5, "kinds": [{"template": "post"}], "groves": -1})", "field 'groves'"},
        {R"({"count": 5, "kinds": [{"template": "post"}], "groves": 2, "groveRadius": 0})", "field 'groveRadius'"},
        {R"({"count": 5, "kinds": [{"template": "post"}], "groveShare": 1.5})", "field 'groveShare'"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(Json::parse(c.fields))) << c.fields;
        EXPECT_TRUE(LoggedError(std::string("PropScatter on 'Props': ") + c.error)) << c.fields;
        EXPECT_TRUE(Props().empty()) << c.fields;
        // Drained after the checks so that this case's error can't satisfy the next one.
        engine->log().Drain();
    }
    // A missing template fails the load itself, naming the field.
    std::string err;
    // Passing err keeps Load from recording the expected failure as a test failure.
    EXPECT_FALSE(Load(Json::parse(R"({"count": 5, "kinds": [{"template": "no_such_prop"}]})"), Json::array(), &err));
    EXPECT_NE(err.find("component 'PropScatter': field 'kinds': [0]: template:"), std::string::npos) << err;
    EXPECT_NE(err.find("no_such_prop"), std::string::npos) << err;

    // No area and no terrain to take one from.
    std::vector<GameObject*> roots;
    ASSERT_TRUE(engine->loader().AddObjects(Json::parse(R"([{"name": "Loose", "components": [{"kind": "PropScatter",
        "fields": {"count": 3, "kinds": [{"template": "post"}]}}]}])"),
                                            "case.json", err, &roots))
        << err;
    // Needs a Ground object still present after the failed load above, as the result is
    // dereferenced directly.
    engine->objects().Destroy(*engine->objects().FindAnyByName("Ground"));
    // Runs a frame between the removal and Place, so that the terrain is gone when the scatter
    // looks for one.
    Frames(1);
    roots[0]->GetComponent<PropScatter>()->Place();
    EXPECT_TRUE(LoggedError("PropScatter on 'Loose': field 'areaSize': no area given and the scene has no Terrain"));
}
