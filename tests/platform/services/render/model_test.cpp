// The shipped models (assets/models) and their animation: shapes stand on the
// ground at believable sizes, and poses move the parts a player watches for
// (legs when walking, the head in an attack, the body when dying).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/render/draw_list.h"
#include "platform/services/render/model_registry.h"
#include "platform/services/render/rig.h"

using namespace eng;

namespace {

// The folder is loaded once, on the first call, and the same constant registry then serves each
// test. A load error is therefore reported in whichever test asks first; later ones see whatever
// had been loaded and fail on the names they miss.
const ModelRegistry& Shipped() {
    static const ModelRegistry registry = [] {
        ModelRegistry r;
        std::string error;
        EXPECT_TRUE(r.LoadFolder(std::string(PRIMEVAL_ASSETS) + "/models", error)) << error;
        return r;
    }();
    return registry;
}

// An unknown name fails the test but still returns a valid reference, to an empty rig that
// outlives the call. The check is an EXPECT because gtest's ASSERT macros need a function
// returning void.
const Rig& RigNamed(const std::string& name) {
    const ModelId id = Shipped().Find(name);
    EXPECT_NE(id, kNoModel) << "no model " << name;
    static const Rig empty;
    return id == kNoModel ? empty : Shipped().RigOf(id);
}

// A private copy of a rig with one matrix per part. Members are initialised in the order they are
// declared, and parts takes its size from rig, so rig must stay declared first.
struct Posed {
    Rig rig;
    std::vector<Mat4> parts;

    explicit Posed(const std::string& name) : rig(RigNamed(name)), parts(rig.parts.size()) {}
    // Overwrites the matrices of the previous pose and returns the object, so that a reading can
    // be chained on, as in Pose(...).Origin(...). Call it before any reading, since the
    // constructor just sizes the matrices.
    Posed& Pose(const ModelPose& pose) {
        PoseRig(rig, pose, parts);
        return *this;
    }
    // Moves each vertex by its part's matrix and widens the box to hold it, so the result is the
    // posed size and not the rest size. The box starts inverted; a rig without vertices would
    // leave lo above hi.
    void Bounds(Vec3& lo, Vec3& hi) const {
        lo = {1e9f, 1e9f, 1e9f};
        hi = {-1e9f, -1e9f, -1e9f};
        for (size_t i = 0; i < parts.size(); ++i)
            for (const MeshVertex& v : rig.parts[i].mesh.vertices) {
                const Vec3 p = parts[i].TransformPoint({v.position[0], v.position[1], v.position[2]});
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
            }
    }
    // Model-space origin of the first part with this role.
    Vec3 Origin(PartRole role) const {
        // Transforming the zero point gives where the part's own origin ends up, which follows its
        // joint. With a pair of legs the first match is one particular leg, so repeated calls
        // track the same foot.
        for (size_t i = 0; i < parts.size(); ++i)
            if (rig.parts[i].role == role) return parts[i].TransformPoint({});
        return {-999, -999, -999};
    }
    // Takes parts[0] as the body, so the body must be a model's first part. Transforming a vector
    // leaves out the translation and keeps the turn.
    Vec3 BodySide() const { return parts[0].TransformVector(Vec3::Right()); }
};

// The first pose of a model playing `motion`.
int PoseWith(const Rig& rig, PoseMotion motion) {
    // When no pose has the motion, the failure is recorded and the by-gait value returned, so the
    // caller carries on with a usable pose number.
    for (size_t i = 0; i < rig.poses.size(); ++i)
        if (rig.poses[i].motion == motion) return static_cast<int>(i);
    ADD_FAILURE() << "no pose with motion " << static_cast<int>(motion);
    return ModelPose::kByGait;
}

// Fields not set here keep their defaults; the attack and death tests fill in attackPhase and
// poseTime on the result themselves.
ModelPose Playing(const Rig& rig, PoseMotion motion, float time, float speed = 0) {
    ModelPose p;
    p.pose = PoseWith(rig, motion);
    p.time = time;
    p.speed = speed;
    return p;
}

// How far the feet travel front to back over one second of a gait.
float FootTravel(const std::string& name, PoseMotion motion) {
    Posed m(name);
    float lo = 1e9f, hi = -1e9f;
    // Takes 60 samples, from 0 to 59/60 of a second, and returns the spread of one shin's z. No
    // speed is passed, so the motion has to swing the legs by itself even at speed 0.
    for (int i = 0; i < 60; ++i) {
        const float z = m.Pose(Playing(m.rig, motion, static_cast<float>(i) / 60)).Origin(PartRole::Shin).z;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
    }
    return hi - lo;
}

// A creature added here must have a body as its first part, a part with the Shin role, and poses
// for idling, walking, running and falling, because the tests below look for each of these.
const char* const kCreatures[] = {"raptor", "trex", "triceratops", "deer", "enemy", "npc"};

}  // namespace

TEST(ShippedModels, StandOnTheGroundAtBelievableSizes) {
    struct Case {
        const char* name;
        float minHeight, maxHeight, minLength, maxLength;
    };
    // Height is the model's extent along y and length its extent along z, both measured in the
    // default pose. Width along x is not limited.
    const Case cases[] = {
        {"raptor", 1.2f, 2.0f, 2.5f, 3.8f},      {"trex", 3.8f, 5.5f, 8.0f, 11.0f},
        {"triceratops", 2.3f, 3.8f, 5.5f, 8.0f}, {"deer", 1.5f, 2.1f, 1.2f, 2.2f},
        {"npc", 1.6f, 2.0f, 0.3f, 1.2f},         {"enemy", 1.5f, 2.1f, 0.4f, 1.6f},
        {"tree", 5.5f, 8.0f, 2.5f, 5.0f},        {"palm", 6.5f, 9.0f, 2.0f, 7.0f},
        {"jeep", 1.6f, 2.2f, 3.5f, 4.5f},        {"rifle", 0.2f, 0.4f, 1.0f, 1.4f},
        {"pistol", 0.15f, 0.3f, 0.18f, 0.35f},
    };
    for (const Case& c : cases) {
        Posed m(c.name);
        m.Pose({});
        Vec3 lo, hi;
        m.Bounds(lo, hi);
        const std::string name = c.name;
        // The two guns are held rather than stood on the ground, so their lowest point may lie
        // anywhere.
        if (name != "rifle" && name != "pistol") {
            EXPECT_NEAR(lo.y, 0.0f, 0.12f) << "feet on the ground: " << name;
        }
        EXPECT_GE(hi.y - lo.y, c.minHeight) << name;
        EXPECT_LE(hi.y - lo.y, c.maxHeight) << name;
        EXPECT_GE(hi.z - lo.z, c.minLength) << name;
        EXPECT_LE(hi.z - lo.z, c.maxLength) << name;
    }
}

TEST(ShippedModels, EveryModelAndShapeHasGeometry) {
    // A lower bound, so adding a model does not break the test. Coarser copies are registered as
    // models too and count towards it.
    ASSERT_GE(Shipped().Count(), 18u) << "every model the levels and the rig use";
    // Ids run from 0 without gaps, so counting up visits each model, coarser copies included. Even
    // the coarsest copy must keep more than 10 triangles.
    for (ModelId id = 0; id < Shipped().Count(); ++id) {
        size_t triangles = 0;
        for (const RigPart& part : Shipped().RigOf(id).parts) triangles += part.mesh.indices.size() / 3;
        EXPECT_GT(triangles, 10u) << Shipped().Name(id);
    }
    // Count closes the enumeration and is not a shape itself; a kind added before it is covered by
    // this loop without further change.
    for (int k = 0; k < static_cast<int>(MeshKind::Count); ++k)
        EXPECT_FALSE(BuildPrimitiveMesh(static_cast<MeshKind>(k)).indices.empty()) << "mesh kind " << k;
}

TEST(CreatureAnimation, IdleStandsStillAndWalkingSwingsTheLegs) {
    for (const char* name : kCreatures) {
        EXPECT_NEAR(FootTravel(name, PoseMotion::Idle), 0.0f, 1e-4f) << name;
        // The floor of 0.02 on the walk gives the second check meaning: without it, two nearly
        // still gaits could satisfy the ratio of 1.2 through rounding noise.
        const float walk = FootTravel(name, PoseMotion::Walk), run = FootTravel(name, PoseMotion::Run);
        EXPECT_GT(walk, 0.02f) << name;
        EXPECT_GT(run, walk * 1.2f) << "a run strides further: " << name;
    }
}

TEST(CreatureAnimation, StrideCadenceFollowsSpeed) {
    // At twice the speed the legs reach each phase of the stride in half the
    // time, so the knee is on the same side of its rest position throughout.
    Posed rest("raptor");
    // The knee's z in the default pose is the zero line from which both swings below are measured.
    const float restZ = rest.Pose({}).Origin(PartRole::Shin).z;
    int compared = 0;
    // Nineteen moments from 0.05 to 0.95 s. At t = 0.5 the slow raptor has covered 1.0 * 0.5 = 0.5
    // and the fast one 2.0 * 0.25 = 0.5, so both should be at the same phase.
    for (int i = 1; i < 20; ++i) {
        const float t = 0.05f * static_cast<float>(i);
        Posed slow("raptor"), fast("raptor");
        const float a = slow.Pose(Playing(slow.rig, PoseMotion::Walk, t, 1.0f)).Origin(PartRole::Shin).z - restZ;
        const float b = fast.Pose(Playing(fast.rig, PoseMotion::Walk, t / 2, 2.0f)).Origin(PartRole::Shin).z - restZ;
        // Within 1 cm of the rest position the sign can flip on a tiny difference, so such moments
        // are skipped. Only the side is compared, which leaves the size of the swing free to vary
        // with speed.
        if (std::fabs(a) < 0.01f || std::fabs(b) < 0.01f) continue;  // mid-swing crossings
        EXPECT_EQ(a > 0, b > 0) << "at t = " << t;
        ++compared;
    }
    // At least 11 of the 19 moments must have been compared, or the loop could pass by skipping
    // nearly everything.
    EXPECT_GT(compared, 10);
}

TEST(CreatureAnimation, AttackLungesTheHeadForward) {
    for (const char* name : {"raptor", "trex", "triceratops"}) {
        Posed idle(name), bite(name);
        idle.Pose({});
        ModelPose attack = Playing(bite.rig, PoseMotion::Attack, 0);
        // A phase of 0.5 is halfway through the attack, where the head must be more than 0.05
        // further along +z than at rest, and lower.
        attack.attackPhase = 0.5f;
        bite.Pose(attack);
        EXPECT_GT(bite.Origin(PartRole::Head).z, idle.Origin(PartRole::Head).z + 0.05f) << name;
        EXPECT_LT(bite.Origin(PartRole::Head).y, idle.Origin(PartRole::Head).y) << name;
    }
}

TEST(CreatureAnimation, DeathRollsOntoTheSideOverOneSecond) {
    // The body's side axis turns from level to vertical as it rolls over;
    // before the fall begins the creature is still running.
    struct Case {
        float sinceDeath;
        float minSideUp, maxSideUp;
    };
    // The two limits bound how upright the side axis is: 0 is level and 1 vertical. Halfway, a
    // roll of 45 degrees would give sin 45 = 0.71, inside the range of 0.5 to 0.9. The row at 5 s
    // checks that the body stays down afterwards.
    const Case cases[] = {
        {-0.5f, 0.0f, 0.01f}, {0.0f, 0.0f, 0.01f}, {0.5f, 0.5f, 0.9f}, {1.0f, 0.98f, 1.0f}, {5.0f, 0.98f, 1.0f}};
    for (const char* name : kCreatures)
        for (const Case& c : cases) {
            Posed m(name);
            ModelPose pose = Playing(m.rig, c.sinceDeath >= 0 ? PoseMotion::Fall : PoseMotion::Run, 10);
            // The fall is timed by poseTime, while time stays at 10 in each case, so a roll driven
            // by the general clock would fail. Moments before death are clamped to 0.
            pose.poseTime = std::max(0.0f, c.sinceDeath);
            m.Pose(pose);
            // Normalizing removes any scale, so y is the sine of the axis's tilt. The absolute
            // value accepts a roll to either side.
            const float sideUp = std::fabs(Normalize(m.BodySide()).y);
            EXPECT_GE(sideUp, c.minSideUp - 1e-4f) << name << " at " << c.sinceDeath;
            EXPECT_LE(sideUp, c.maxSideUp + 1e-4f) << name << " at " << c.sinceDeath;
            if (c.sinceDeath >= 1) {
                Vec3 lo, hi;
                m.Bounds(lo, hi);
                EXPECT_GT(lo.y, -0.35f) << "lies on the ground, not under it: " << name;
                EXPECT_LT(lo.y, 0.15f) << "lies on the ground, not above it: " << name;
            }
        }
}

TEST(CreatureAnimation, PosesAreFoundByTheNamesOfTheStatesThatShowThem) {
    // The deer's state machine calls its death "Dead", the dinosaurs' "Die";
    // a state with no pose of its name (or none at all) strides by speed.
    struct Case {
        const char* model;
        const char* pose;
        PoseMotion motion;
    };
    // The deer has no pose called "Attack", so with the default speed of 0 its motion falls back
    // to Idle.
    const Case cases[] = {
        {"deer", "Dead", PoseMotion::Fall},       {"raptor", "Die", PoseMotion::Fall},
        {"raptor", "Attack", PoseMotion::Attack}, {"deer", "Attack", PoseMotion::Idle},
        {"raptor", "Idle", PoseMotion::Idle},     {"npc", "Run", PoseMotion::Run},
    };
    for (const Case& c : cases) {
        const Rig& rig = RigNamed(c.model);
        ModelPose pose;
        pose.pose = FindPose(rig, c.pose);
        EXPECT_EQ(MotionOf(rig, pose), c.motion) << c.model << " " << c.pose;
    }
    const Rig& raptor = RigNamed("raptor");
    ModelPose byGait;
    // Naming std::pair on the first entry gives the list its element type, and the other entries
    // convert to it. byGait never has its pose set, so speed alone decides the motion.
    for (auto [speed, motion] :
         {std::pair{0.0f, PoseMotion::Idle}, {1.5f, PoseMotion::Walk}, {6.0f, PoseMotion::Run}}) {
        byGait.speed = speed;
        EXPECT_EQ(MotionOf(raptor, byGait), motion) << "at " << speed << " m/s";
    }
}

TEST(DrawList, BatchesOneDrawPerMeshAndCullsWhatIsOutOfView) {
    ModelCatalog catalog;
    uint32_t next = 0;
    // The callback takes the place of uploading a mesh: it hands out 0, 1, 2 and so on, giving
    // each mesh its own id without a graphics context. The tests below compare batches by these
    // ids.
    catalog.Build(Shipped(), [&next](const MeshData&) { return next++; });
    RenderFrame frame;
    frame.camera.position = {0, 2, 0};
    frame.sunDirection = {0, -1, 0};  // sun below the horizon: no shadow pass
    std::vector<RenderModel> models;
    // The rocks form 20 columns, from x = -10 to 9, and 15 rows: i / 20 is a whole-number
    // division, so z runs from 20 to 20 + 14 * 3 = 62.
    for (int i = 0; i < 300; ++i) {
        RenderModel m;
        m.model = Shipped().Find("rock");  // one part and no coarser copies
        m.position = {static_cast<float>(i % 20) - 10, 0, 20 + static_cast<float>(i / 20) * 3};
        models.push_back(m);
    }
    RenderModel behind;
    behind.model = Shipped().Find("trex");
    behind.position = {0, 0, -60};
    models.push_back(behind);
    RenderModel gun;
    gun.model = Shipped().Find("rifle");
    gun.firstPersonViewModel = true;
    gun.position = ViewModelRestOffset();
    models.push_back(gun);
    frame.models = models;

    DrawList list;
    const InstanceData* firstData = nullptr;
    // Each frame must run Clear, Collect and Finish in this order. The first two frames let the
    // lists grow to size; the address noted in the second is compared after the third.
    for (int f = 0; f < 3; ++f) {
        const FrameViews views = FrameViews::Make(frame, 16.0f / 9.0f, 1024);
        list.Clear();
        list.Collect(frame, catalog, views);
        list.Finish();
        if (f == 1) firstData = list.Instances().data();
    }
    ASSERT_EQ(list.Batches(DrawPass::Main).size(), 1u) << "300 rocks, one instanced draw";
    EXPECT_EQ(list.Batches(DrawPass::Main)[0].count, 300u);
    EXPECT_EQ(list.CulledModels(), 1) << "the T-rex behind the camera";
    EXPECT_TRUE(list.Batches(DrawPass::Shadow).empty());
    // The rifle gets a pass of its own, so it adds nothing to the main pass's single batch of
    // rocks.
    ASSERT_EQ(list.Batches(DrawPass::ViewModel).size(), 1u);
    // The gun sits in camera space, in front of the eye and to the lower right.
    const InstanceData& g = list.Instances()[list.Batches(DrawPass::ViewModel)[0].first];
    // Elements 12, 13 and 14 of the matrix hold the translation along x, y and z.
    EXPECT_GT(g.model[12], 0.05f);
    EXPECT_LT(g.model[13], 2.0f);
    EXPECT_GT(g.model[14], 0.1f);
    EXPECT_EQ(list.Instances().data(), firstData) << "a steady scene reuses its buffers";

    // An id the catalogue was not built with draws nothing rather than
    // reading past its tables.
    RenderModel stray;
    // Ids start at 0, so Count() is the first one past the end. A default RenderModel with no
    // model chosen goes in beside it.
    stray.model = static_cast<ModelId>(Shipped().Count());
    const std::vector<RenderModel> strays{stray, RenderModel{}};
    frame.models = strays;
    list.Clear();
    list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 1024));
    list.Finish();
    EXPECT_TRUE(list.Instances().empty());
}

TEST(DrawList, PartTintsMultiplyOrReplaceTheirOwnPartsOnly) {
    ModelCatalog catalog;
    uint32_t next = 0;
    catalog.Build(Shipped(), [&next](const MeshData&) { return next++; });
    const ModelId raptorId = Shipped().Find("raptor");
    const CatalogModel& raptor = *catalog.Model(raptorId);
    // A part's position in the rig is also its index into partMeshes and the number a tint names,
    // so one lookup serves all three uses.
    auto partNamed = [&](const char* name) {
        for (size_t i = 0; i < raptor.rig.parts.size(); ++i)
            if (raptor.rig.parts[i].name == name) return static_cast<uint32_t>(i);
        ADD_FAILURE() << "no part " << name;
        return 0u;
    };
    const uint32_t eye = partNamed("eye_r"), tail = partNamed("tail2"), body = partNamed("body");
    // Each entry holds a part's index, a colour, and whether that colour replaces the model's tint
    // (true, the eye) or multiplies it (false, the tail).
    const std::vector<RenderPartTint> tints{{tail, {0.5f, 0.5f, 0.5f, 1}, false}, {eye, {0, 0, 1, 1}, true}};

    RenderFrame frame;
    frame.camera.position = {0, 1, -6};
    frame.sunDirection = {0, -1, 0};
    RenderModel m;
    m.model = raptorId;
    m.tint = {1, 0.5f, 1, 1};
    m.partTintFirst = 0;
    m.partTintCount = 2;
    const std::vector<RenderModel> models{m};
    frame.models = models;
    frame.partTints = tints;

    DrawList list;
    list.Clear();
    list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 1024));
    list.Finish();
    // Recognises a part by its mesh id and reads the first instance of that batch. This works
    // because the frame holds one raptor, close enough to be drawn from its full meshes; a coarser
    // copy would have other ids.
    auto tintOf = [&](uint32_t part) {
        for (const DrawBatch& b : list.Batches(DrawPass::Main))
            if (b.mesh == raptor.partMeshes[part]) {
                const float* t = list.Instances()[b.first].tint;
                return Color{t[0], t[1], t[2], t[3]};
            }
        ADD_FAILURE() << "part " << part << " not drawn";
        return Color{};
    };
    EXPECT_EQ(tintOf(body), (Color{1, 0.5f, 1, 1}));
    // The tail's grey times the model's tint, channel by channel: 0.5 * 1, 0.5 * 0.5, 0.5 * 1 and
    // 1 * 1. The body above has no entry and shows the model's tint unchanged.
    EXPECT_EQ(tintOf(tail), (Color{0.5f, 0.25f, 0.5f, 1}));
    // The shader reads a negative alpha as "show this colour".
    EXPECT_EQ(tintOf(eye), (Color{0, 0, 1, -1}));

    // A range past the frame's tints is ignored rather than read.
    m.partTintCount = 5;
    const std::vector<RenderModel> stray{m};
    frame.models = stray;
    list.Clear();
    list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 1024));
    list.Finish();
    // Five tints are asked for where the frame has two. The whole range is dropped, not just its
    // missing end, so the eye loses its blue and takes the model's tint.
    EXPECT_EQ(tintOf(eye), (Color{1, 0.5f, 1, 1}));
}

TEST(DrawList, WindBendsSwayingModelsFromTheFootAndLeavesTheRestAlone) {
    ModelCatalog catalog;
    uint32_t next = 0;
    catalog.Build(Shipped(), [&next](const MeshData&) { return next++; });
    RenderFrame frame;
    frame.camera.position = {0, 3, -15};
    frame.sunDirection = {0, -1, 0};
    RenderModel palm;
    palm.model = Shipped().Find("palm");
    palm.position = {2, 1, 5};
    palm.sway = 1;
    // Copying the palm gives the rock the same position, so the height formula below, measured
    // from the palm's foot, is right for both.
    RenderModel rock = palm;
    rock.model = Shipped().Find("rock");
    rock.sway = 0;
    // Wind time is fixed, so two calls differ in the lean alone and meet the same gust. The
    // instances are returned as a copy because the list they belong to ends with the call.
    auto collect = [&](const std::vector<RenderModel>& models, Vec3 lean) {
        frame.models = models;
        frame.weather.windLean = lean;
        frame.weather.windTime = 3.7f;
        DrawList list;
        list.Clear();
        list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 0));
        list.Finish();
        return std::vector<InstanceData>(list.Instances().begin(), list.Instances().end());
    };
    const std::vector<RenderModel> both{palm, rock};
    const auto still = collect(both, {});
    const auto windy = collect(both, {0.1f, 0, 0});
    ASSERT_EQ(still.size(), windy.size());
    float highest = 0;
    // A point of a part moves along the wind by the lean times its height
    // above the foot (gusts scale the lean between half and all of it).
    auto pointOf = [](const InstanceData& d, float up) {
        // Elements 4 to 6 are the part's up axis and 12 to 14 its origin, so this is the point
        // lying up units along that axis. A lean shows in the axis as well as in the origin.
        return Vec3{d.model[4] * up + d.model[12], d.model[5] * up + d.model[13], d.model[6] * up + d.model[14]};
    };
    for (size_t i = 0; i < still.size(); ++i) {
        const Vec3 a = pointOf(still[i], 4.0f), b = pointOf(windy[i], 4.0f);
        EXPECT_NEAR(b.y, a.y, 1e-4f);
        EXPECT_NEAR(b.z, a.z, 1e-4f);
        const float height = a.y - palm.position.y;
        // Instances that did not move, such as the rock's, are skipped. For the others the shift
        // per unit of height must lie between 0.05 and 0.1: a point 4 above the foot moves by 0.2
        // to 0.4.
        if (std::fabs(b.x - a.x) > 1e-5f) {
            EXPECT_GT((b.x - a.x) / height, 0.1f * 0.5f);
            EXPECT_LE((b.x - a.x) / height, 0.1f * 1.0f + 1e-4f);
            highest = std::max(highest, height);
        }
    }
    // Also guards the loop above, which would pass without a single check if nothing had moved.
    EXPECT_GT(highest, 2.0f) << "the crown leans";
    // Without the palm, the rock alone is drawn exactly as on a still day.
    const std::vector<RenderModel> rockOnly{rock};
    const auto rockStill = collect(rockOnly, {});
    const auto rockWindy = collect(rockOnly, {0.1f, 0, 0});
    ASSERT_EQ(rockStill.size(), rockWindy.size());
    for (size_t i = 0; i < rockStill.size(); ++i)
        for (int k = 0; k < 16; ++k) EXPECT_EQ(rockStill[i].model[k], rockWindy[i].model[k]);
}

TEST(DrawList, FarModelsDrawTheirCoarserCopiesAndSpecksAreLeftOut) {
    ModelCatalog catalog;
    uint32_t next = 0;
    catalog.Build(Shipped(), [&next](const MeshData&) { return next++; });
    const ModelId raptorId = Shipped().Find("raptor");
    const CatalogModel& raptor = *catalog.Model(raptorId);
    // coarser[0] is the model for level 1 and coarser[1] the one for level 2; kNoModel marks a
    // level that does not exist.
    ASSERT_NE(raptor.coarser[0], kNoModel) << "raptor.json asks for coarser copies";
    ASSERT_NE(raptor.coarser[1], kNoModel);
    EXPECT_EQ(catalog.Model(Shipped().Find("rock"))->coarser[0], kNoModel) << "the rock has none";
    // Each copy's part meshes are its own and lighter.
    auto trianglesOf = [&](ModelId id) { return catalog.Model(id)->triangles; };
    EXPECT_LT(trianglesOf(raptor.coarser[0]), trianglesOf(raptorId));
    EXPECT_LT(trianglesOf(raptor.coarser[1]), trianglesOf(raptor.coarser[0]));

    RenderFrame frame;
    frame.camera.position = {0, 1.7f, 0};
    frame.sunDirection = {0, -1, 0};
    DrawList list;
    struct Case {
        const char* model;
        float distance;
        int level;  // -1: left out
    };
    // A raptor's bounds (padded for its motion) are about 2.2 m in radius: in
    // a view 720 pixels high that is 60 pixels at 23 m, 25 at 56 m and under
    // 1.5 pixels past 930 m.
    const Case cases[] = {
        {"raptor", 5, 0}, {"raptor", 35, 1}, {"raptor", 80, 2}, {"raptor", 1500, -1}, {"rock", 60, 0}};
    for (const Case& c : cases) {
        RenderModel m;
        m.model = Shipped().Find(c.model);
        m.position = {0, 0, c.distance};
        const std::vector<RenderModel> models{m};
        frame.models = models;
        // The far plane is moved well past 1500, so the most distant raptor is left out for its
        // size on screen and not for lying beyond the view.
        frame.camera.farClip = 5000;
        list.Clear();
        // The last argument is the view's height in pixels, from which sizes on screen follow.
        // With 60 pixels at 23 m, the raptor covers about 276 at 5 m, 39 at 35 m, 17 at 80 m and
        // 0.9 at 1500 m.
        list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 1024, 720));
        list.Finish();
        const std::array<int, 3> counts = list.DetailCounts();
        if (c.level < 0) {
            EXPECT_EQ(list.CulledModels(), 1) << c.model << " at " << c.distance;
            EXPECT_TRUE(list.Batches(DrawPass::Main).empty());
            continue;
        }
        EXPECT_EQ(counts[static_cast<size_t>(c.level)], 1) << c.model << " at " << c.distance;
        // Level n is stored at coarser[n - 1], and level 0 is the model itself. Looking for this
        // copy's mesh proves that it was really drawn, beyond the level having been counted.
        const CatalogModel& drawn =
            *catalog.Model(c.level == 0 ? m.model : catalog.Model(m.model)->coarser[static_cast<size_t>(c.level) - 1]);
        const auto batches = list.Batches(DrawPass::Main);
        EXPECT_TRUE(std::any_of(batches.begin(), batches.end(),
                                [&](const DrawBatch& b) { return b.mesh == drawn.partMeshes[0]; }))
            << c.model << " at " << c.distance;
    }
    // The level follows pixels, not metres: a taller view keeps the detail
    // farther out, a shorter one drops it nearer.
    RenderModel m;
    m.model = raptorId;
    m.position = {0, 0, 30};
    const std::vector<RenderModel> one{m};
    frame.models = one;
    list.Clear();
    // At 30 m the raptor covers about 46 pixels in a view 720 high and 92 in this one, enough for
    // full detail. Detail counts are ready after Collect, so Finish is not needed here.
    list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 1024, 1440));
    EXPECT_EQ(list.DetailCounts()[0], 1);
    m.position = {0, 0, 15};
    const std::vector<RenderModel> nearer{m};
    frame.models = nearer;
    list.Clear();
    list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 1024, 720));
    EXPECT_EQ(list.DetailCounts()[0], 1) << "radius " << raptor.boundsRadius;
    list.Clear();
    // Half the height at the same 15 m halves the size from about 92 pixels to 46, which falls in
    // the range of level 1.
    list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 1024, 360));
    EXPECT_EQ(list.DetailCounts()[1], 1) << "radius " << raptor.boundsRadius;
}

TEST(DrawList, ShadowsAreCastByCoarserCopiesAndSmallFarCastersCastNone) {
    ModelCatalog catalog;
    uint32_t next = 0;
    catalog.Build(Shipped(), [&next](const MeshData&) { return next++; });
    const ModelId raptorId = Shipped().Find("raptor");
    const CatalogModel& raptor = *catalog.Model(raptorId);
    const ModelId rockId = Shipped().Find("rock");
    RenderFrame frame;
    frame.camera.position = {0, 1.7f, 0};
    frame.sunDirection = {0.3f, 0.8f, -0.5f};
    DrawList list;
    // Replaces the list's contents with a frame holding a single model, so whatever the checks
    // find afterwards belongs to it. The scale is uniform and enlarges the radius by the same
    // factor.
    auto collect = [&](ModelId id, float distance, float scale) {
        RenderModel m;
        m.model = id;
        m.position = {0, 0, distance};
        m.scale = Vec3::One() * scale;
        const std::vector<RenderModel> models{m};
        frame.models = models;
        list.Clear();
        list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 1024, 720));
        list.Finish();
    };
    auto has = [&](DrawPass pass, uint32_t mesh) {
        const auto batches = list.Batches(pass);
        return std::any_of(batches.begin(), batches.end(), [&](const DrawBatch& b) { return b.mesh == mesh; });
    };
    // The raptor covers about 77 pixels at 18 m and 34 at 40 m: its shadow
    // is one level coarser than what the eye sees, and full near the player.
    struct Case {
        float distance;
        int mainLevel, shadowLevel;
    };
    const Case cases[] = {{5, 0, 0}, {18, 0, 1}, {40, 1, 2}};
    auto meshOf = [&](int level) {
        return level == 0 ? raptor.partMeshes[0] : catalog.Model(raptor.coarser[static_cast<size_t>(level) - 1])->partMeshes[0];
    };
    for (const Case& c : cases) {
        collect(raptorId, c.distance, 1);
        EXPECT_TRUE(has(DrawPass::Main, meshOf(c.mainLevel))) << c.distance;
        EXPECT_TRUE(has(DrawPass::Shadow, meshOf(c.shadowLevel))) << c.distance;
        // A shadow drawn from two levels at once would also contain the expected mesh, so the
        // other two levels are checked to be absent.
        for (int other = 0; other < 3; ++other) {
            if (other != c.shadowLevel) {
                EXPECT_FALSE(has(DrawPass::Shadow, meshOf(other))) << c.distance;
            }
        }
        // Every part casts, each once, from the same placement as its main-pass twin.
        size_t shadowInstances = 0;
        for (const DrawBatch& b : list.Batches(DrawPass::Shadow)) shadowInstances += b.count;
        // The sum equals the full raptor's part count even when a coarser copy casts, which relies
        // on the copies keeping the same number of parts.
        EXPECT_EQ(shadowInstances, raptor.partMeshes.size()) << c.distance;
    }
    // A pebble a few pixels across at 30 m, well inside the shadow's reach,
    // casts nothing there, but does at 3 m; still drawn in both cases.
    const float ppu = FrameViews::Make(frame, 16.0f / 9.0f, 1024, 720).pixelsPerUnit;
    // Solves radius * scale * ppu / distance = 4 pixels for a distance of 30. At 3 m the same
    // pebble covers ten times as much, 40 pixels.
    const float scale = 4.0f * 30.0f / (catalog.Model(rockId)->boundsRadius * ppu);
    // The rock has no coarser copies, so one mesh id identifies it in both passes and at either
    // distance.
    const uint32_t rockMesh = catalog.Model(rockId)->partMeshes[0];
    collect(rockId, 30, scale);
    EXPECT_TRUE(has(DrawPass::Main, rockMesh));
    EXPECT_TRUE(list.Batches(DrawPass::Shadow).empty());
    collect(rockId, 3, scale);
    EXPECT_TRUE(has(DrawPass::Main, rockMesh));
    EXPECT_TRUE(has(DrawPass::Shadow, rockMesh));
    // Behind the eye and small: neither seen nor casting, so left out.
    collect(rockId, -30, scale);
    EXPECT_EQ(list.CulledModels(), 1);
}

TEST(DrawList, OpaquePassesDrawNearestFirstAndWaterKeepsItsOrder) {
    ModelCatalog catalog;
    uint32_t next = 0;
    catalog.Build(Shipped(), [&next](const MeshData&) { return next++; });
    RenderFrame frame;
    frame.camera.position = {0, 1.7f, 0};
    frame.sunDirection = {0.3f, 1, 0.2f};  // shadows on: the shadow pass is sorted too
    frame.shadowDistance = 60;
    // Rocks and raptors mixed, given far to near and out of order.
    std::vector<RenderModel> models;
    // Rocks end up at z = 40, 8, 25, 4 and 15 and each raptor one unit further, so neither the
    // given order nor its reverse is sorted.
    for (float z : {40.0f, 8.0f, 25.0f, 4.0f, 15.0f}) {
        RenderModel rock;
        rock.model = Shipped().Find("rock");
        rock.position = {1, 0, z};
        models.push_back(rock);
        RenderModel raptor;
        raptor.model = Shipped().Find("raptor");
        raptor.position = {-1, 0, z + 1};
        models.push_back(raptor);
    }
    frame.models = models;
    // The far plane comes first. Sorting nearest first, as in the opaque passes, would put z = 10
    // ahead of 30 and fail the last two checks.
    const std::vector<RenderWater> water{{{0, 0.5f, 30}, 20, 20}, {{0, 0.2f, 10}, 20, 20}};
    frame.water = water;
    DrawList list;
    list.Clear();
    list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 1024));
    list.Finish();
    auto distanceOf = [&](uint32_t instance) {
        const float* m = list.Instances()[instance].model;
        return Length(Vec3{m[12], m[13], m[14]} - frame.camera.position);
    };
    for (DrawPass pass : {DrawPass::Main, DrawPass::Shadow}) {
        const auto batches = list.Batches(pass);
        // With too few batches the order between them would hardly be tested; this makes sure both
        // meshes of rock and raptor parts are present.
        ASSERT_GT(batches.size(), 2u);
        float previousNearest = 0;
        for (const DrawBatch& b : batches) {
            EXPECT_GE(b.nearest, previousNearest) << "batches nearest first";
            previousNearest = b.nearest;
            // Starts at the second instance, since each is compared with the one before it in the
            // same batch.
            for (uint32_t i = b.first + 1; i < b.first + b.count; ++i)
                EXPECT_GE(distanceOf(i), distanceOf(i - 1)) << "instances nearest first, mesh " << b.mesh;
        }
    }
    // Water is blended: its planes stay in the order the frame gave them.
    const auto waterBatches = list.Batches(DrawPass::Water);
    ASSERT_EQ(waterBatches.size(), 1u);
    ASSERT_EQ(waterBatches[0].count, 2u);
    EXPECT_FLOAT_EQ(list.Instances()[waterBatches[0].first].model[14], 30.0f);
    EXPECT_FLOAT_EQ(list.Instances()[waterBatches[0].first + 1].model[14], 10.0f);
}

TEST(DrawList, TurningToABusierViewDoesNotRegrowItsLists) {
    // Ahead only rocks (one mesh); behind, creatures and trees of many parts
    // and meshes. The lists must have room for the busier view before the
    // camera turns to it, or a steady scene allocates mid-game.
    ModelCatalog catalog;
    uint32_t next = 0;
    catalog.Build(Shipped(), [&next](const MeshData&) { return next++; });
    std::vector<RenderModel> models;
    for (int i = 0; i < 5; ++i) {
        RenderModel rock;
        rock.model = Shipped().Find("rock");
        rock.position = {static_cast<float>(i) - 2, 0, 10};
        models.push_back(rock);
    }
    for (const char* name : {"raptor", "trex", "palm", "fern"}) {
        RenderModel m;
        m.model = Shipped().Find(name);
        ASSERT_NE(m.model, kNoModel) << name;
        // models.size() grows from 5 to 8 as the loop runs, which spreads the four at x = -1, 0, 1
        // and 2.
        m.position = {static_cast<float>(models.size()) - 6, 0, -12};
        models.push_back(m);
    }
    RenderFrame frame;
    frame.camera.position = {0, 1.7f, 0};
    frame.sunDirection = {0.3f, 1, 0.2f};
    frame.shadowDistance = 8;  // the shadow volume reaches neither group
    frame.models = models;
    DrawList list;
    // Turns the camera and nothing else, so both draws get the same models and differ just in
    // which are visible.
    auto draw = [&](float yawDeg) {
        frame.camera.rotation = Quat::Euler({0, yawDeg, 0});
        list.Clear();
        list.Collect(frame, catalog, FrameViews::Make(frame, 16.0f / 9.0f, 1024));
        list.Finish();
    };
    draw(0);
    ASSERT_EQ(list.Batches(DrawPass::Main).size(), 1u) << "only the rocks ahead";
    // Noted after the quiet view, before the busy one has been drawn. A list that grows moves to
    // new memory, so unchanged addresses below mean that room for the unseen models was already
    // set aside.
    const DrawBatch* batches = list.Batches(DrawPass::Main).data();
    const InstanceData* instances = list.Instances().data();
    draw(180);
    // Confirms that the second view really needs far more batches than the first one's single
    // batch; otherwise equal addresses would prove nothing.
    ASSERT_GT(list.Batches(DrawPass::Main).size(), 10u) << "the creatures' and trees' parts behind";
    EXPECT_EQ(list.Batches(DrawPass::Main).data(), batches);
    EXPECT_EQ(list.Instances().data(), instances);
}
