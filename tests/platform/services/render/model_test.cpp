// Procedural models and their animation: shapes stand on the ground at
// believable sizes, and poses move the parts a player watches for (legs when
// walking, the head in an attack, the body when dying).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/services/render/draw_list.h"
#include "platform/services/render/rig.h"

using namespace eng;

namespace {

struct Posed {
    Rig rig;
    std::vector<Mat4> parts;

    explicit Posed(ModelKind kind) : rig(BuildModelRig(kind)), parts(rig.parts.size()) {}
    Posed& Pose(const ModelPose& pose) {
        PoseRig(rig, pose, parts);
        return *this;
    }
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
        for (size_t i = 0; i < parts.size(); ++i)
            if (rig.parts[i].role == role) return parts[i].TransformPoint({});
        return {-999, -999, -999};
    }
    Vec3 BodySide() const { return parts[0].TransformVector(Vec3::Right()); }
};

ModelPose Walking(int state, float time, float speed = 0) {
    ModelPose p;
    p.animState = state;
    p.time = time;
    p.speed = speed;
    return p;
}

// How far the feet travel front to back over one second of a gait.
float FootTravel(ModelKind kind, int state) {
    Posed m(kind);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 60; ++i) {
        const float z = m.Pose(Walking(state, static_cast<float>(i) / 60)).Origin(PartRole::Shin).z;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
    }
    return hi - lo;
}

const ModelKind kCreatures[] = {ModelKind::Raptor, ModelKind::TRex, ModelKind::Triceratops,
                                ModelKind::Deer, ModelKind::EnemyCreature, ModelKind::Npc};

}  // namespace

TEST(ProceduralModels, StandOnTheGroundAtBelievableSizes) {
    struct Case { ModelKind kind; float minHeight, maxHeight, minLength, maxLength; };
    const Case cases[] = {
        {ModelKind::Raptor, 1.2f, 2.0f, 2.5f, 3.8f},      {ModelKind::TRex, 3.8f, 5.5f, 8.0f, 11.0f},
        {ModelKind::Triceratops, 2.3f, 3.8f, 5.5f, 8.0f}, {ModelKind::Deer, 1.5f, 2.1f, 1.2f, 2.2f},
        {ModelKind::Npc, 1.6f, 2.0f, 0.3f, 1.2f},         {ModelKind::EnemyCreature, 1.5f, 2.1f, 0.4f, 1.6f},
        {ModelKind::Tree, 5.5f, 8.0f, 2.5f, 5.0f},        {ModelKind::PalmTree, 6.5f, 9.0f, 2.0f, 7.0f},
        {ModelKind::Vehicle, 1.6f, 2.2f, 3.5f, 4.5f},     {ModelKind::Rifle, 0.2f, 0.4f, 1.0f, 1.4f},
        {ModelKind::Pistol, 0.15f, 0.3f, 0.18f, 0.35f},
    };
    for (const Case& c : cases) {
        Posed m(c.kind);
        m.Pose({});
        Vec3 lo, hi;
        m.Bounds(lo, hi);
        const bool gun = c.kind == ModelKind::Rifle || c.kind == ModelKind::Pistol;
        if (!gun) {
            EXPECT_NEAR(lo.y, 0.0f, 0.12f) << "feet on the ground, kind " << static_cast<int>(c.kind);
        }
        EXPECT_GE(hi.y - lo.y, c.minHeight) << static_cast<int>(c.kind);
        EXPECT_LE(hi.y - lo.y, c.maxHeight) << static_cast<int>(c.kind);
        EXPECT_GE(hi.z - lo.z, c.minLength) << static_cast<int>(c.kind);
        EXPECT_LE(hi.z - lo.z, c.maxLength) << static_cast<int>(c.kind);
    }
}

TEST(ProceduralModels, EveryKindAndShapeHasGeometry) {
    for (int k = 0; k < static_cast<int>(ModelKind::Count); ++k) {
        const Rig rig = BuildModelRig(static_cast<ModelKind>(k));
        size_t triangles = 0;
        for (const RigPart& part : rig.parts) triangles += part.mesh.indices.size() / 3;
        EXPECT_GT(triangles, 10u) << "model kind " << k;
    }
    for (int k = 0; k < static_cast<int>(MeshKind::Count); ++k)
        EXPECT_FALSE(BuildPrimitiveMesh(static_cast<MeshKind>(k)).indices.empty()) << "mesh kind " << k;
}

TEST(CreatureAnimation, IdleStandsStillAndWalkingSwingsTheLegs) {
    for (ModelKind kind : kCreatures) {
        EXPECT_NEAR(FootTravel(kind, 0), 0.0f, 1e-4f) << static_cast<int>(kind);
        const float walk = FootTravel(kind, 1), run = FootTravel(kind, 2);
        EXPECT_GT(walk, 0.02f) << static_cast<int>(kind);
        EXPECT_GT(run, walk * 1.2f) << "a run strides further, kind " << static_cast<int>(kind);
    }
}

TEST(CreatureAnimation, StrideCadenceFollowsSpeed) {
    // At twice the speed the legs reach each phase of the stride in half the
    // time, so the knee is on the same side of its rest position throughout.
    Posed rest(ModelKind::Raptor);
    const float restZ = rest.Pose({}).Origin(PartRole::Shin).z;
    int compared = 0;
    for (int i = 1; i < 20; ++i) {
        const float t = 0.05f * static_cast<float>(i);
        Posed slow(ModelKind::Raptor), fast(ModelKind::Raptor);
        const float a = slow.Pose(Walking(1, t, 1.0f)).Origin(PartRole::Shin).z - restZ;
        const float b = fast.Pose(Walking(1, t / 2, 2.0f)).Origin(PartRole::Shin).z - restZ;
        if (std::fabs(a) < 0.01f || std::fabs(b) < 0.01f) continue;  // mid-swing crossings
        EXPECT_EQ(a > 0, b > 0) << "at t = " << t;
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

TEST(CreatureAnimation, AttackLungesTheHeadForward) {
    for (ModelKind kind : {ModelKind::Raptor, ModelKind::TRex, ModelKind::Triceratops}) {
        Posed idle(kind), bite(kind);
        idle.Pose({});
        ModelPose attack;
        attack.animState = 3;
        attack.attackPhase = 0.5f;
        bite.Pose(attack);
        EXPECT_GT(bite.Origin(PartRole::Head).z, idle.Origin(PartRole::Head).z + 0.05f) << static_cast<int>(kind);
        EXPECT_LT(bite.Origin(PartRole::Head).y, idle.Origin(PartRole::Head).y) << static_cast<int>(kind);
    }
}

TEST(CreatureAnimation, DeathRollsOntoTheSideOverOneSecond) {
    // The body's side axis turns from level to vertical as it rolls over.
    struct Case { float sinceDeath; float minSideUp, maxSideUp; };
    const Case cases[] = {{-0.5f, 0.0f, 0.01f}, {0.0f, 0.0f, 0.01f}, {0.5f, 0.5f, 0.9f}, {1.0f, 0.98f, 1.0f},
                          {5.0f, 0.98f, 1.0f}};
    for (ModelKind kind : kCreatures)
        for (const Case& c : cases) {
            Posed m(kind);
            ModelPose pose;
            pose.dead = c.sinceDeath >= 0;
            pose.deathTime = 10;
            pose.time = 10 + c.sinceDeath;
            pose.animState = 2;  // a running creature shot dead stops running
            m.Pose(pose);
            const float sideUp = std::fabs(Normalize(m.BodySide()).y);
            EXPECT_GE(sideUp, c.minSideUp - 1e-4f) << static_cast<int>(kind) << " at " << c.sinceDeath;
            EXPECT_LE(sideUp, c.maxSideUp + 1e-4f) << static_cast<int>(kind) << " at " << c.sinceDeath;
            if (c.sinceDeath >= 1) {
                Vec3 lo, hi;
                m.Bounds(lo, hi);
                EXPECT_GT(lo.y, -0.35f) << "lies on the ground, not under it: " << static_cast<int>(kind);
                EXPECT_LT(lo.y, 0.15f) << "lies on the ground, not above it: " << static_cast<int>(kind);
            }
        }
}

TEST(CreatureAnimation, DeerAnimStateThreeMeansLyingDead) {
    Posed deer(ModelKind::Deer), raptor(ModelKind::Raptor);
    deer.Pose(Walking(3, 0.2f));
    raptor.Pose(Walking(3, 0.2f));
    EXPECT_GT(std::fabs(Normalize(deer.BodySide()).y), 0.98f);
    EXPECT_LT(std::fabs(Normalize(raptor.BodySide()).y), 0.01f) << "other creatures attack on state 3";
}

TEST(DrawList, BatchesOneDrawPerMeshAndCullsWhatIsOutOfView) {
    ModelCatalog catalog;
    uint32_t next = 0;
    catalog.Build([&next](const MeshData&) { return next++; });
    RenderFrame frame;
    frame.camera.position = {0, 2, 0};
    frame.sunDirection = {0, -1, 0};  // sun below the horizon: no shadow pass
    std::vector<RenderModel> models;
    for (int i = 0; i < 300; ++i) {
        RenderModel m;
        m.kind = ModelKind::Tree;
        m.position = {static_cast<float>(i % 20) - 10, 0, 20 + static_cast<float>(i / 20) * 3};
        models.push_back(m);
    }
    RenderModel behind;
    behind.kind = ModelKind::TRex;
    behind.position = {0, 0, -60};
    models.push_back(behind);
    RenderModel gun;
    gun.kind = ModelKind::Rifle;
    gun.firstPersonViewModel = true;
    gun.position = ViewModelRestOffset();
    models.push_back(gun);
    frame.models = models;

    DrawList list;
    const InstanceData* firstData = nullptr;
    for (int f = 0; f < 3; ++f) {
        const FrameViews views = FrameViews::Make(frame, 16.0f / 9.0f, 1024);
        list.Clear();
        list.Collect(frame, catalog, views);
        list.Finish();
        if (f == 1) firstData = list.Instances().data();
    }
    ASSERT_EQ(list.Batches(DrawPass::Main).size(), 1u) << "300 trees, one instanced draw";
    EXPECT_EQ(list.Batches(DrawPass::Main)[0].count, 300u);
    EXPECT_EQ(list.CulledModels(), 1) << "the T-rex behind the camera";
    EXPECT_TRUE(list.Batches(DrawPass::Shadow).empty());
    ASSERT_EQ(list.Batches(DrawPass::ViewModel).size(), 1u);
    // The gun sits in camera space, in front of the eye and to the lower right.
    const InstanceData& g = list.Instances()[list.Batches(DrawPass::ViewModel)[0].first];
    EXPECT_GT(g.model[12], 0.05f);
    EXPECT_LT(g.model[13], 2.0f);
    EXPECT_GT(g.model[14], 0.1f);
    EXPECT_EQ(list.Instances().data(), firstData) << "a steady scene reuses its buffers";
}
