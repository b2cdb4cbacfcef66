// The creatures' hit volumes match what is drawn: a shot from the side at the
// head, neck, tail or body of the model (placed from the model description
// at rest) registers one hit and names the part; the air above the back is
// not the creature.
#include "../level/level_fixture.h"

#include <fstream>
#include <map>

#include "creatures/dino_ai.h"
#include "platform/engine/model.h"
#include "platform/services/physics/physics_service.h"
#include "platform/services/render/model_registry.h"
#include "platform/packages/shooter/hit_delivery.h"
#include "platform/packages/shooter/view_ray.h"

using namespace leveltest;
using app::Json;

namespace {

class HitVolumeTest : public LevelTest {
protected:
    eng::ModelRegistry models;
    eng::GameObject* creature = nullptr;
    float modelScale = 1;

    void Place(const std::string& tpl) {
        Boot(PRIMEVAL_ASSETS);
        std::string err;
        if (models.Count() == 0) {
            ASSERT_TRUE(models.LoadFolder(std::string(PRIMEVAL_ASSETS) + "/models", err)) << err;
        }
        const std::string path = (dir.path / "scene.json").string();
        std::ofstream(path) << Json{{"name", "HitVolumes"},
                                    {"objects", Json::array({{{"template", tpl}, {"name", "Creature"}}})}}
                                   .dump();
        ASSERT_TRUE(engine->loader().LoadSceneFileNow(path, err)) << err;
        Frames(2);
        creature = engine->objects().Find("Creature");
        ASSERT_NE(creature, nullptr);
        modelScale = creature->GetComponent<eng::Model>()->size.y;
    }

    // The world box of a bone's shapes at rest.
    void BoneBox(const std::string& model, const std::string& bone, eng::Vec3& lo, eng::Vec3& hi) {
        const eng::ModelId id = models.Find(model);
        eng::Rig rest = models.RigOf(id);
        rest.animated = false;
        std::vector<eng::Mat4> m(rest.parts.size());
        eng::PoseRig(rest, eng::ModelPose{}, m);
        const std::vector<std::string>& names = BoneNames(model);
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] != bone) continue;
            eng::Vec3 a, b;
            rest.parts[i].mesh.Bounds(a, b);
            lo = {1e9f, 1e9f, 1e9f};
            hi = {-1e9f, -1e9f, -1e9f};
            for (int c = 0; c < 8; ++c) {
                const eng::Vec3 corner{c & 1 ? b.x : a.x, c & 2 ? b.y : a.y, c & 4 ? b.z : a.z};
                const eng::Vec3 w = m[i].TransformPoint(corner) * modelScale;
                lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
                hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
            }
            return;
        }
        ADD_FAILURE() << model << " has no bone " << bone;
    }

    // Bone names in part order, as the description lists them (twins follow
    // their originals).
    const std::vector<std::string>& BoneNames(const std::string& model) {
        static std::map<std::string, std::vector<std::string>> cache;
        auto& names = cache[model];
        if (!names.empty()) return names;
        std::ifstream in(std::string(PRIMEVAL_ASSETS) + "/models/" + model + ".json");
        const Json doc = Json::parse(in);
        for (const Json& b : doc["bones"]) {
            names.push_back(b["name"]);
            if (b.contains("mirror")) names.push_back(b["mirror"]);
        }
        return names;
    }

    struct Shot {
        int hits = 0;
        std::string part;
    };
    // One shot along +X (from the creature's left side) through `at`.
    Shot FireFromTheSideAt(eng::Vec3 at) {
        auto* dino = creature->GetComponent<creatures::DinoAi>();
        dino->BulletHit = 1;
        const int before = dino->BulletHit;
        Shot s;
        shooter::HitBatch batch(nullptr, 2);
        if (auto hit = shooter::RaycastIgnoring(*engine, at - eng::Vec3{12, 0, 0}, {1, 0, 0}, 24, nullptr)) {
            s.part = std::string(hit->part);
            batch.Add(*hit, 25);
        }
        batch.Deliver();
        s.hits = dino->BulletHit - before;
        return s;
    }
};

}  // namespace

TEST_F(HitVolumeTest, HeadNeckTailAndBodyEachTakeOneHitAndTheAirAboveTheBackNone) {
    struct Case {
        const char* tpl;
        const char* model;
        const char* bone;
        float up;  // of the bone box's half height, from its centre
    };
    static const Case kCases[] = {
        {"raptor", "raptor", "head", 0},  {"raptor", "raptor", "neck", 0},   {"raptor", "raptor", "tail2", 0},
        {"raptor", "raptor", "body", 0.6f}, {"trex", "trex", "head", 0},    {"trex", "trex", "neck", 0.3f},
        {"trex", "trex", "tail1", 0},     {"trex", "trex", "body", 0.6f},
    };
    std::string placed;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.tpl) + " " + c.bone);
        if (placed != c.tpl) {
            Place(c.tpl);
            placed = c.tpl;
        }
        eng::Vec3 lo, hi;
        BoneBox(c.model, c.bone, lo, hi);
        const eng::Vec3 centre = (lo + hi) * 0.5f;
        const Shot shot = FireFromTheSideAt(centre + eng::Vec3{0, (hi.y - lo.y) * 0.5f * c.up, 0});
        EXPECT_EQ(shot.hits, 1);
        EXPECT_EQ(shot.part, c.bone);

        if (std::string(c.bone) == "body") {
            // A hand's breadth above the highest point of the back.
            const Shot above = FireFromTheSideAt({centre.x, hi.y + 0.15f * modelScale, centre.z});
            EXPECT_EQ(above.hits, 0) << above.part;
        }
    }
}

TEST_F(HitVolumeTest, AHeadHitCountsDoubleDamageButStillOneCreatureHit) {
    Place("raptor");
    eng::Vec3 lo, hi;
    BoneBox("raptor", "head", lo, hi);
    auto hit = shooter::RaycastIgnoring(*engine, (lo + hi) * 0.5f - eng::Vec3{12, 0, 0}, {1, 0, 0}, 24, nullptr);
    ASSERT_TRUE(hit);
    // Three pellets of one shot: two in the head, one in the neck.
    shooter::HitBatch batch(nullptr, 2);
    batch.Add(*hit, 10);
    batch.Add(*hit, 10);
    eng::RaycastHit neck = *hit;
    neck.part = "neck";
    batch.Add(neck, 10);
    auto* dino = creature->GetComponent<creatures::DinoAi>();
    const int before = dino->BulletHit;
    EXPECT_EQ(batch.Deliver(), 1);
    EXPECT_TRUE(batch.deliveredHeadHit());
    EXPECT_EQ(dino->BulletHit, before + 1);
}
