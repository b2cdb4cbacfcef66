// Fixture for the physics binding tests: an engine with the physics service
// installed, objects built from JSON, frames of exactly one physics step, and
// a Probe component that journals every contact and trigger call it gets.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine_fixture.h"
#include "platform/engine/world_kinds.h"
#include "platform/services/physics/physics_service.h"

namespace physicstest {

inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Journals "<own object>:<call>:<other object>".
class Probe : public eng::Component {
public:
    void OnCollisionEnter(const eng::Collision& c) override {
        last = c;
        Note("CollisionEnter", c.gameObject->name());
    }
    void OnCollisionExit(const eng::Collision& c) override { Note("CollisionExit", c.gameObject->name()); }
    void OnTriggerEnter(eng::Collider& other) override { Note("TriggerEnter", other.gameObject().name()); }
    void OnTriggerExit(eng::Collider& other) override { Note("TriggerExit", other.gameObject().name()); }
    // The last contact seen, for its fields.
    eng::Collision last;

private:
    void Note(const char* call, const std::string& other) {
        Calls().push_back(gameObject().name() + ":" + call + ":" + other);
    }
};

class PhysicsSceneTest : public ::testing::Test {
protected:
    static constexpr double kStep = 0.02;  // one physics step per frame

    enginetest::TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    eng::PhysicsService* physics = nullptr;

    void SetUp() override {
        eng::RegisterWorldKinds();
        eng::RegisterPhysicsKinds();
        eng::RegisterKind<Probe>("Probe");
        Calls().clear();
        eng::EngineConfig cfg;
        cfg.assetsRoot = std::string(PRIMEVAL_TEST_DATA) + "/physics";
        cfg.prefsPath = (dir.path / "prefs.json").string();
        cfg.echoLog = false;
        engine = std::make_unique<eng::Engine>(cfg);
        physics = &eng::InstallPhysicsService(*engine);
    }
    void TearDown() override { engine.reset(); }

    // Builds objects from a JSON list; returns the roots by name.
    void Add(const char* json) {
        std::string err;
        ASSERT_TRUE(engine->loader().AddObjects(eng::Json::parse(json), "test", err)) << err;
    }
    eng::GameObject& Obj(const char* path) {
        eng::GameObject* o = engine->objects().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    template <class T>
    T& Get(const char* path) {
        T* c = Obj(path).GetComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    void Seconds(double s) {
        for (int i = 0, n = static_cast<int>(s / kStep + 0.5); i < n; ++i) engine->Step(kStep);
    }
    size_t Count(const std::string& call) const {
        size_t n = 0;
        for (const auto& c : Calls()) n += c == call;
        return n;
    }
    std::vector<std::string> NamesAlong(eng::Vec3 origin, eng::Vec3 dir,
                                        uint32_t mask = eng::Physics::kDefaultRaycastLayers,
                                        eng::QueryTriggerMode triggers = eng::QueryTriggerMode::Default) {
        std::vector<eng::RaycastHit> hits;
        physics->RaycastAll(origin, dir, 1000, hits, mask, triggers);
        std::vector<std::string> names;
        for (const auto& h : hits) names.push_back(h.object->name());
        return names;
    }
};

}  // namespace physicstest
