// Model descriptions as data: what a description builds (mirrored twins,
// repeated shapes, palettes, poses), the errors a hand-written file gets, and
// the registry that loads a folder of them by file name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/services/render/model_description.h"
#include "platform/services/render/model_registry.h"
#include "support/temp_dir.h"

using namespace eng;
using Json = nlohmann::json;

namespace {

// A small two-legged creature: a body, legs mirrored left to right with feet
// that follow their own side's leg, a row of three spikes and a palette.
const char* kCritter = R"({
  "colors": {"hide": "#336699"},
  "motion": {"stride": 0.8, "walkSpeed": 1.2},
  "poses": {"Idle": "idle", "Sprint": "run", "Die": {"motion": "fall", "seconds": 2}},
  "bones": [
    {"name": "body", "at": [0, 1, 0], "role": "body", "color": "hide",
     "shapes": [{"shape": "ellipsoid", "radii": [0.3, 0.3, 0.5]},
                {"shape": "cone", "at": [0, 0.25, -0.2], "radius": 0.05, "height": 0.2, "repeat": 3, "step": [0, 0, 0.2], "color": "#ffffff"}]},
    {"name": "leg_l", "parent": "body", "mirror": "leg_r", "at": [-0.2, -0.1, 0], "role": "thigh", "side": -1,
     "shapes": [{"shape": "limb", "from": [0, 0, 0], "to": [-0.05, -0.8, 0.1], "radius": [0.08, 0.05], "color": "hide"}]},
    {"name": "foot_l", "parent": "leg_l", "mirror": "foot_r", "at": [-0.05, -0.8, 0.1], "role": "shin", "side": -1,
     "shapes": [{"shape": "box", "at": [-0.02, -0.05, 0.08], "size": [0.1, 0.1, 0.25], "color": [0.5, 0.25, 0]}]}
  ]
})";

// A null error pointer means the text must build, so a refusal fails the test. With a pointer, the
// message comes back instead, empty on success. The rig is returned either way, which lets a
// caller check that a refused description left it without parts. The text itself must be
// well-formed JSON, because Json::parse throws otherwise.
Rig Build(const std::string& text, std::string* error = nullptr) {
    Rig rig;
    std::string err;
    const bool ok = BuildRigFromDescription(Json::parse(text), "critter.json", rig, err);
    if (error) *error = ok ? "" : err;
    else EXPECT_TRUE(ok) << err;
    return rig;
}

// Compares pivots within 1e-5 and returns the first match, or -1. Pivots are relative to the
// parent: leg_l is found at its own "at" of (-0.2, -0.1, 0), without the body's height of 1 added.
int PartIndex(const Rig& rig, Vec3 pivot) {
    for (size_t i = 0; i < rig.parts.size(); ++i)
        if (Length(rig.parts[i].pivot - pivot) < 1e-5f) return static_cast<int>(i);
    return -1;
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line reads it. Writing to an existing path replaces its contents, which the registry test uses
// to spoil broken.json a second way.
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

TEST(ModelDescriptions, MirroredTwinsRepeatsPalettesAndPosesBuildTheWholeModel) {
    const Rig rig = Build(kCritter);
    // The description lists three bones. leg_l and foot_l each name a mirror, which adds one part
    // apiece: 3 + 2 = 5.
    ASSERT_EQ(rig.parts.size(), 5u) << "body, two legs, two feet";
    EXPECT_TRUE(rig.animated);
    EXPECT_FLOAT_EQ(rig.strideLength, 0.8f);
    EXPECT_FLOAT_EQ(rig.walkSpeed, 1.2f);
    EXPECT_FLOAT_EQ(rig.runSpeed, Rig{}.runSpeed) << "fields left out keep their defaults";

    // A twin's pivot is its original's with x negated, so -0.2 becomes 0.2 while y and z stay.
    const int legL = PartIndex(rig, {-0.2f, -0.1f, 0}), legR = PartIndex(rig, {0.2f, -0.1f, 0});
    // These two are assertions because a missing part gives -1, which would then be used as an
    // index into rig.parts.
    ASSERT_GE(legL, 0);
    ASSERT_GE(legR, 0);
    EXPECT_EQ(rig.parts[legR].side, 1) << "the twin is on the other side";
    EXPECT_EQ(rig.parts[legR].role, PartRole::Thigh);
    // Each foot hangs on the leg of its own side.
    int feet = 0;
    for (const RigPart& part : rig.parts)
        if (part.role == PartRole::Shin) {
            ++feet;
            EXPECT_EQ(part.parent, part.side < 0 ? legL : legR);
            // The described foot has side -1 and x = -0.05, which is 0.05 * -1; its twin has side
            // 1 and x = 0.05. One formula therefore checks both feet.
            EXPECT_FLOAT_EQ(part.pivot.x, 0.05f * part.side);
        }
    EXPECT_EQ(feet, 2);
    // The twin's mesh is the original reflected across x = 0.
    Vec3 loL, hiL, loR, hiR;
    rig.parts[legL].mesh.Bounds(loL, hiL);
    rig.parts[legR].mesh.Bounds(loR, hiR);
    // Reflection swaps the ends of the range: the left leg's lowest x is the negative of the right
    // leg's highest, and the other way round. Heights are untouched.
    EXPECT_NEAR(loL.x, -hiR.x, 1e-4f);
    EXPECT_NEAR(hiL.x, -loR.x, 1e-4f);
    EXPECT_NEAR(loL.y, loR.y, 1e-4f);

    // Three spikes along the back, white over the palette's hide.
    const MeshData& body = rig.parts[0].mesh;
    int white = 0, hide = 0;
    // The range starts inverted, so the first white vertex replaces both ends. If no vertex were
    // white, the extents would keep these values and the checks on them would fail.
    float spikeLo = 1e9f, spikeHi = -1e9f;
    for (const MeshVertex& v : body.vertices) {
        // Vertex colours are bytes: "#ffffff" arrives as three times 255, and the palette's
        // "#336699" as 0x33, 0x66, 0x99.
        if (v.color[0] == 255 && v.color[1] == 255 && v.color[2] == 255) {
            ++white;
            spikeLo = std::min(spikeLo, v.position[2]);
            spikeHi = std::max(spikeHi, v.position[2]);
        } else if (v.color[0] == 0x33 && v.color[1] == 0x66 && v.color[2] == 0x99) {
            ++hide;
        }
    }
    EXPECT_GT(hide, 0) << "the bone's colour names the palette's hide";
    // Repeated copies of one cone have equal vertex counts, so three of them give a multiple of 3.
    EXPECT_EQ(white % 3, 0);
    // The first cone is centred at z = -0.2 with radius 0.05, so it reaches back to -0.25. The
    // third is centred at -0.2 + 2 * 0.2 = 0.2 and reaches forward to 0.25.
    EXPECT_NEAR(spikeLo, -0.25f, 0.005f);
    EXPECT_NEAR(spikeHi, 0.25f, 0.005f) << "the third spike is two steps along";

    ASSERT_EQ(rig.poses.size(), 3u);
    // Poses are looked up by name, so the test does not depend on the order in which they are
    // stored. "Die" uses the object form, which can also set seconds; the other two are plain
    // motion names.
    const int sprint = FindPose(rig, "Sprint"), die = FindPose(rig, "Die");
    ASSERT_GE(sprint, 0);
    ASSERT_GE(die, 0);
    EXPECT_EQ(rig.poses[static_cast<size_t>(sprint)].motion, PoseMotion::Run);
    EXPECT_EQ(rig.poses[static_cast<size_t>(die)].motion, PoseMotion::Fall);
    EXPECT_FLOAT_EQ(rig.poses[static_cast<size_t>(die)].seconds, 2);
    EXPECT_EQ(FindPose(rig, "sprint"), ModelPose::kByGait) << "pose names are case-sensitive";
}

TEST(ModelDescriptions, BadDataNamesTheFileBoneShapeAndField) {
    const std::string box = R"({"shape": "box", "size": [1, 1, 1]})";
    // Wraps one bone in a whole description, so that a case below spells out just the bone that is
    // wrong.
    auto one = [](const std::string& bone) { return R"({"bones": [)" + bone + "]}"; };
    struct Case {
        std::string text, expected;
    };
    // Each text is valid JSON with one mistake in it, and expected is a piece of the message
    // rather than the whole. A mirror claims its twin's name as well: "a_l" mirrored to "a_r"
    // clashes with a bone "a_r" listed later. "lods" gives the same message for a number out of
    // range and for a string.
    const Case cases[] = {
        {R"({"bones": []})", "critter.json: \"bones\" must list at least one bone"},
        {R"({"bone": [], "bones": [{"name": "a"}]})", "critter.json: unknown field \"bone\""},
        {one(R"({"shapes": [)" + box + "]}"), "critter.json: bone 0: missing \"name\""},
        {one(R"({"name": "a", "parent": "b"})"),
         "bone \"a\": \"parent\" must name a bone listed before this one (no \"b\")"},
        {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "bone \"a\": bone name \"a\" is used twice"},
        {R"({"bones": [{"name": "a_l", "mirror": "a_r"}, {"name": "a_r"}]})", "bone name \"a_r\" is used twice"},
        {one(R"({"name": "a", "role": "wing"})"), "bone \"a\": \"role\" must be one of fixed, body"},
        {one(R"({"name": "a", "shapes": [{"shape": "box"}]})"), "bone \"a\" shape 0 (box): missing \"size\""},
        {one(R"({"name": "a", "shapes": [{"shape": "box", "size": [1, 0, 1]}]})"),
         "shape 0 (box): \"size\" must be above 0 on every axis"},
        {one(R"({"name": "a", "shapes": [{"shape": "sphere", "radius": 1, "radii": [1, 1, 1]}]})"),
         "shape 0 (sphere): unknown field \"radii\" for a sphere"},
        {one(R"({"name": "a", "shapes": [{"shape": "torus"}]})"), "shape 0 (torus): \"shape\" must be one of box"},
        {one(R"({"name": "a", "shapes": [{"shape": "limb", "from": [0, 0, 0], "to": [0, 0, 0], "radius": 1}]})"),
         "shape 0 (limb): \"from\" and \"to\" must differ"},
        {one(R"({"name": "a", "shapes": [{"shape": "limb", "from": [0, 0], "to": [0, 1, 0], "radius": 1}]})"),
         "\"from\" must be 3 numbers [x, y, z]"},
        {one(R"({"name": "a", "shapes": [{"shape": "box", "size": [1, 1, 1], "color": "fur"}]})"),
         "colour \"fur\" is neither \"#rrggbb\" nor a name from \"colors\""},
        {one(R"({"name": "a", "shapes": [{"shape": "box", "size": [1, 1, 1], "color": [2, 0, 0]}]})"),
         "colour channels must be from 0 to 1"},
        {one(R"({"name": "a", "shapes": [{"shape": "cone", "radius": 1, "height": 1, "segments": 2}]})"),
         "\"segments\" must be a whole number from 3 to 64"},
        {R"({"poses": {"Run": "gallop"}, "bones": [{"name": "a"}]})",
         "critter.json: pose \"Run\": \"motion\" must be one of still, idle, walk, run, attack, fall"},
        {R"({"colors": {"hide": "#12345"}, "bones": [{"name": "a"}]})", "colour \"hide\": colour \"#12345\" must be"},
        {R"({"lods": 3, "bones": [{"name": "a"}]})", "critter.json: \"lods\" must be a whole number from 0 to 2"},
        {R"({"lods": "two", "bones": [{"name": "a"}]})", "critter.json: \"lods\" must be a whole number from 0 to 2"},
    };
    for (const Case& c : cases) {
        std::string error;
        const Rig rig = Build(c.text, &error);
        // A description that was wrongly accepted leaves error empty, so the search finds nothing
        // and this check fails too.
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error << "\nfor: " << c.text;
        EXPECT_TRUE(rig.parts.empty()) << "nothing half-built: " << c.text;
    }
}

TEST(ModelRegistry, LoadsAFolderByFileNameAndAddsModelsBuiltInCode) {
    testsupport::TempDir dir;
    Write(dir / "critter.json", kCritter);
    Write(dir / "block.json", R"({"bones": [{"name": "root", "shapes": [{"shape": "box", "size": [1, 1, 1]}]}]})");
    // A file that is not .json is passed over without an error, as the count of 2 and the missing
    // "notes" below confirm.
    Write(dir / "notes.txt", "not a model");
    ModelRegistry registry;
    std::string error;
    ASSERT_TRUE(registry.LoadFolder(dir.path.string(), error)) << error;
    ASSERT_EQ(registry.Count(), 2u);
    // critter.json was written first, yet block gets id 0, so ids follow the names and not the
    // order of creation.
    EXPECT_EQ(registry.Find("block"), 0u) << "files load in name order";
    const ModelId critter = registry.Find("critter");
    ASSERT_EQ(critter, 1u);
    EXPECT_EQ(registry.Name(critter), "critter");
    EXPECT_EQ(registry.PoseIndex(critter, "Die"), FindPose(registry.RigOf(critter), "Die"));
    // Needed beside the equality above, which would also hold if both lookups had failed with the
    // same result.
    EXPECT_GE(registry.PoseIndex(critter, "Die"), 0);
    EXPECT_EQ(registry.PoseIndex(critter, "Swim"), ModelPose::kByGait);
    EXPECT_EQ(registry.Find("notes"), kNoModel);

    // A model that needs code is built by its own folder and added by name.
    Rig coded;
    // A parent of -1 makes this a root part. It becomes parts[0], which the next line fills
    // through a temporary builder that writes straight into the part's mesh.
    AddRigPart(coded, -1, {});
    MeshBuilder(coded.parts[0].mesh).Box({}, {1, 2, 1});
    EXPECT_TRUE(registry.Add("totem", coded, error)) << error;
    // Models added from code take the next free id, here 2 after the two loaded files.
    EXPECT_EQ(registry.Find("totem"), 2u);
    EXPECT_FALSE(registry.Add("critter", coded, error));
    EXPECT_EQ(error, "model \"critter\" is already registered");
    // A rig without parts is refused, so a registered model has at least one.
    EXPECT_FALSE(registry.Add("empty", Rig{}, error));

    // A bad file stops the load and is named; so is a missing folder.
    Write(dir / "broken.json", R"({"bones": [{"name": "a", "shapes": [{"shape": "box"}]}]})");
    // A fresh registry has no names taken, so the failure can come from the bad file alone and not
    // from a clash with the models loaded above.
    ModelRegistry again;
    EXPECT_FALSE(again.LoadFolder(dir.path.string(), error));
    EXPECT_NE(error.find("broken.json: bone \"a\" shape 0 (box): missing \"size\""), std::string::npos) << error;
    Write(dir / "broken.json", "{ not json");
    // Text that does not parse is reported through error like other mistakes; no exception reaches
    // the caller.
    EXPECT_FALSE(ModelRegistry().LoadFile(dir / "broken.json", error));
    EXPECT_NE(error.find("broken.json: not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(ModelRegistry().LoadFolder(dir / "missing", error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
}

TEST(ModelDescriptions, CoarserLevelsHaveFewerVerticesAndDropOnlySmallShapes) {
    // A body, a 2 cm spike beside it, and an eye bone whose only shape is small.
    const char* kDetailed = R"({"lods": 2, "bones": [
      {"name": "body", "shapes": [{"shape": "ellipsoid", "radii": [0.3, 0.3, 0.5], "segments": 16, "rings": 8},
                                  {"shape": "cone", "at": [0, 0.3, 0], "radius": 0.01, "height": 0.02}]},
      {"name": "eye", "parent": "body", "shapes": [{"shape": "sphere", "radius": 0.02, "segments": 8, "rings": 4}]}]})";
    const Json doc = Json::parse(kDetailed);
    EXPECT_EQ(DetailLevelsOf(doc), 2);
    size_t body[3] = {}, eye[3] = {};
    // Level 0 is the description as written and each higher level is coarser. The part count must
    // stay 2 throughout, so that index 0 is the body and index 1 the eye at each level.
    for (int level = 0; level <= 2; ++level) {
        Rig rig;
        std::string err;
        ASSERT_TRUE(BuildRigFromDescription(doc, "critter.json", rig, err, level)) << err;
        ASSERT_EQ(rig.parts.size(), 2u);
        EXPECT_EQ(rig.parts[1].name, "eye");
        body[level] = rig.parts[0].mesh.vertices.size();
        eye[level] = rig.parts[1].mesh.vertices.size();
    }
    EXPECT_LT(body[1], body[0]);
    EXPECT_LT(body[2], body[1]);
    EXPECT_LT(eye[1], eye[0]);
    EXPECT_GT(eye[2], 0u) << "a bone keeps its largest shape";

    // The spike goes at level 2 only: level 2 equals an ellipsoid alone.
    Rig bare;
    std::string err;
    // At level 2 the ellipsoid's 16 segments and 8 rings are quartered to 4 and 2, the numbers
    // written out here. Had the spike survived, body[2] would hold its vertices as well and the
    // counts would differ.
    ASSERT_TRUE(BuildRigFromDescription(Json::parse(R"({"bones": [{"name": "body", "shapes": [
        {"shape": "ellipsoid", "radii": [0.3, 0.3, 0.5], "segments": 4, "rings": 2}]}]})"),
                                        "bare.json", bare, err));
    EXPECT_EQ(body[2], bare.parts[0].mesh.vertices.size());
    // Without a "lods" field the answer is 0. The empty bone list, which a build would refuse,
    // plays no part in this question.
    EXPECT_EQ(DetailLevelsOf(Json::parse(R"({"bones": []})")), 0);
}

TEST(ModelDescriptions, CoarserLevelsSimplifyOutlinesAndDropTheEdgesOfLeaves) {
    // A toothed leaf 2 cm thick and a 12 cm slab of the same outline: each
    // coarser level keeps fewer of the outline's points but its reach, and
    // only the leaf loses the walls round its edge.
    const char* kLeaves = R"({"lods": 2, "bones": [{"name": "root", "shapes": [
      {"shape": "extrude", "width": 0.02, "profile": [[0, 0], [0.17, 0.13], [0.33, 0.09], [0.5, 0.2], [0.67, 0.07],
        [0.83, 0.04], [1, 0], [0.83, -0.04], [0.67, -0.07], [0.5, -0.2], [0.33, -0.09], [0.17, -0.13]]}]},
      {"name": "slab", "parent": "root", "shapes": [
      {"shape": "extrude", "width": 0.12, "profile": [[0, 0], [0.17, 0.13], [0.33, 0.09], [0.5, 0.2], [0.67, 0.07],
        [0.83, 0.04], [1, 0], [0.83, -0.04], [0.67, -0.07], [0.5, -0.2], [0.33, -0.09], [0.17, -0.13]]}]}]})";
    const Json doc = Json::parse(kLeaves);
    size_t leaf[3] = {}, slab[3] = {};
    for (int level = 0; level <= 2; ++level) {
        Rig rig;
        std::string err;
        ASSERT_TRUE(BuildRigFromDescription(doc, "fern.json", rig, err, level)) << err;
        ASSERT_EQ(rig.parts.size(), 2u);
        leaf[level] = rig.parts[0].mesh.indices.size() / 3;
        slab[level] = rig.parts[1].mesh.indices.size() / 3;
        for (const RigPart& part : rig.parts) {
            Vec3 lo, hi;
            part.mesh.Bounds(lo, hi);
            // The profile's first coordinate runs along z, from 0 to 1, and its second along y,
            // from -0.2 to 0.2. The simplified outline must therefore keep the points at those
            // four extremes.
            EXPECT_NEAR(hi.z - lo.z, 1.0f, 1e-4f) << "level " << level << ": the tip and the base stay";
            EXPECT_NEAR(hi.y - lo.y, 0.4f, 1e-4f) << "level " << level << ": the widest points stay";
        }
    }
    // 12 points: 10 + 10 faces and 24 wall triangles; 9 points a level down,
    // then 6; a leaf's coarser copies are its two faces alone.
    EXPECT_EQ(leaf[0], 44u);
    // An outline of n points needs n - 2 triangles per face: 9 points give 7, and two faces 14.
    EXPECT_EQ(leaf[1], 14u);
    EXPECT_EQ(leaf[2], 8u);
    EXPECT_EQ(slab[0], 44u);
    // The slab adds two wall triangles for each outline edge: 9 edges give 18 here, and 6 edges
    // give 12 at level 2.
    EXPECT_EQ(slab[1], 14u + 18u);
    EXPECT_EQ(slab[2], 8u + 12u);
}

TEST(ModelRegistry, ADescriptionWithLodsRegistersItsCoarserCopies) {
    testsupport::TempDir dir;
    // Adding 1 skips kCritter's opening brace, so its fields continue the object opened here and
    // the result is one valid description with "lods" in front.
    Write(dir / "critter.json", std::string(R"({"lods": 2, )") + (kCritter + 1));
    ModelRegistry registry;
    std::string error;
    ASSERT_TRUE(registry.LoadFolder(dir.path.string(), error)) << error;
    // One file gives three models: the full one and two copies, named by appending _lod1 and
    // _lod2.
    EXPECT_EQ(registry.Count(), 3u);
    for (const char* name : {"critter", "critter_lod1", "critter_lod2"}) {
        const ModelId id = registry.Find(name);
        ASSERT_NE(id, kNoModel) << name;
        EXPECT_GE(registry.PoseIndex(id, "Die"), 0) << name << " keeps the poses";
    }
    EXPECT_EQ(registry.Find("critter_lod3"), kNoModel);
    // A file of the derived name clashes, and says so.
    Write(dir / "critter_lod1.json", R"({"bones": [{"name": "root"}]})");
    // critter.json already yields a model called critter_lod1, so the two files claim one name and
    // the folder is refused.
    EXPECT_FALSE(ModelRegistry().LoadFolder(dir.path.string(), error));
    EXPECT_NE(error.find("model \"critter_lod1\" is already registered"), std::string::npos) << error;
}
