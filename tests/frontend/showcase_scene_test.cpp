// The "Showcase" scene: reached from the menu and back, its creatures (each
// with eyes of its own), and "Reset World" returning to the first scene of
// the build.
#include <fstream>
#include <set>

#include "frontend_fixture.h"

using namespace frontendtest;

namespace {

class ShowcaseSceneTest : public FrontendTest {};

TEST_F(ShowcaseSceneTest, TheMenuButtonOpensTheShowcaseAndItsMenuButtonComesBack) {
    OpenMenu();
    Run("click Canvas/Menu/ShowcaseButton");
    // A load replaces the scene at the start of a following frame, so the name is read only after
    // stepping.
    Frames(2);
    EXPECT_EQ(Scene(), "Showcase");
    Run("click Canvas/MenuButton");
    Frames(2);
    EXPECT_EQ(Scene(), "Inventory");
}

TEST_F(ShowcaseSceneTest, EveryShownCreatureHasCompFirstAControllerAndItsCoarserModels) {
    Run("load Showcase");
    Frames(2);
    // The camera's target list serves as the list of shown creatures, so one added there is
    // checked without changing this test.
    const Json targets = Value("MainCamera:camera_cs.target");
    ASSERT_GE(targets.size(), 5u);
    std::set<std::string> kinds, eyes;
    for (const Json& t : targets) {
        const std::string path = t["name"].get<std::string>();
        SCOPED_TRACE(path);
        const Json obj = Run("inspect " + path)["object"];
        ASSERT_FALSE(obj["children"].empty());
        EXPECT_EQ(obj["children"][0], "Comp");
        const std::string kind = Value(path + "/Comp:Model.kind").get<std::string>();
        // Cuts a coarser copy's name down to its base, so "raptor_lod1" counts as "raptor".
        // Without the suffix find returns npos and substr keeps the whole name.
        kinds.insert(kind.substr(0, kind.find("_lod")));
        const Json lods = Value(path + ":CreatureController.lodKinds");
        ASSERT_EQ(lods.size(), 3u);
        const std::string base = lods[0].get<std::string>();
        EXPECT_EQ(lods[1], base + "_lod1");
        EXPECT_EQ(lods[2], base + "_lod2");
        // A model file without a "lods" entry reads as 0 here and fails the check.
        const Json model = Json::parse(std::ifstream(std::string(PRIMEVAL_ASSETS) + "/models/" + base + ".json"));
        EXPECT_EQ(model.value("lods", 0), 2) << base << " registers the coarser copies";
        EXPECT_FALSE(Value(path + ":CreatureController.displayName").get<std::string>().empty());
        EXPECT_FALSE(Value(path + ":CreatureController.infoText").get<std::string>().empty());
        // The value is kept as dumped JSON text in a set, so two creatures sharing the same eyes
        // make the set smaller than the target list.
        eyes.insert(Value(path + ":CreatureController.eyeTexture").dump());
    }
    EXPECT_EQ(eyes.size(), targets.size()) << "each creature has eyes of its own";
    for (const char* wanted : {"raptor", "trex", "triceratops"}) EXPECT_TRUE(kinds.count(wanted)) << wanted;
    EXPECT_GE(kinds.size(), 5u);
}

TEST_F(ShowcaseSceneTest, ResetWorldLoadsTheFirstSceneOfTheBuild) {
    Run("load Showcase");
    // The pointer rests near the left edge for two frames before it moves to the spot it clicks.
    // The button is then held for one frame, so that press and release fall on different frames.
    Run("input pointer 2 300");
    Frames(2);
    Run("input pointer 100 315");
    Run("input button 0 down");
    Frames(1);
    Run("input button 0 up");
    Frames(2);
    EXPECT_EQ(Scene(), "Splash");
}

}  // namespace
