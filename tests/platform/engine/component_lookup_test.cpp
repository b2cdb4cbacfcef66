// Lookups the frame leans on: components by kind (kinds, their bases and
// interfaces beside Component), lookups kept between frames (CachedComponent,
// tag keys) giving the same answers as asking again while objects and
// components come and go, and where objects and components are placed.
#include "engine_fixture.h"

#include <cstdint>

using namespace eng;
using namespace enginetest;

namespace {

class Pinged {
public:
    virtual ~Pinged() = default;
    virtual int ping() const = 0;
};
class LookupBase : public Component {};
class LookupDerived : public LookupBase, public Pinged {
public:
    int ping() const override { return 7; }
};
class LookupOther : public Component {};

class LookupTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterKind<LookupBase>("LookupBase");
        RegisterKind<LookupDerived>("LookupDerived");
        RegisterKind<LookupOther>("LookupOther");
    }
    ObjectStore& store() { return engine->objects(); }
};

bool OnCacheLine(const void* p) { return reinterpret_cast<uintptr_t>(p) % 64 == 0; }

}  // namespace

TEST_F(LookupTest, GetComponentFindsKindsBasesAndInterfacesInOrder) {
    GameObject& obj = store().Create("A");
    LookupOther& other = obj.AddComponent<LookupOther>();
    LookupBase& base = obj.AddComponent<LookupBase>();
    LookupDerived& derived = obj.AddComponent<LookupDerived>();
    GameObject& solo = store().Create("B");
    LookupDerived& only = solo.AddComponent<LookupDerived>();
    // Twice: the second pass answers from what the first learnt about each kind.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(obj.GetComponent<LookupBase>(), &base);  // the first of the kind or a kind derived from it
        EXPECT_EQ(obj.GetComponent<LookupDerived>(), &derived);
        EXPECT_EQ(obj.GetComponent<Pinged>(), static_cast<Pinged*>(&derived));
        EXPECT_EQ(obj.GetComponent<LookupOther>(), &other);
        EXPECT_EQ(obj.GetComponent<Component>(), &other);
        EXPECT_EQ(solo.GetComponent<LookupBase>(), &only);
        EXPECT_EQ(solo.GetComponent<Pinged>()->ping(), 7);
        EXPECT_EQ(solo.GetComponent<LookupOther>(), nullptr);
        EXPECT_EQ(obj.GetComponentsInChildren<LookupBase>(), (std::vector<LookupBase*>{&base, &derived}));
    }
    // Objects and components each start a cache line.
    for (const void* p :
         {static_cast<const void*>(&obj), static_cast<const void*>(&solo), static_cast<const void*>(&other),
          static_cast<const void*>(&base), static_cast<const void*>(&derived), static_cast<const void*>(&only)})
        EXPECT_TRUE(OnCacheLine(p));
}

TEST_F(LookupTest, KeptLookupsFollowComponentsAddedAndRemovedAndObjectsReplaced) {
    GameObject& obj = store().Create("A");
    CachedComponent<Pinged> ping;
    CachedComponent<LookupBase> base;
    EXPECT_EQ(ping.Get(obj), nullptr);
    LookupDerived& derived = obj.AddComponent<LookupDerived>();
    EXPECT_EQ(ping.Get(obj), static_cast<Pinged*>(&derived));
    EXPECT_EQ(base.Get(obj), &derived);
    LookupBase& plain = obj.AddComponent<LookupBase>();
    EXPECT_EQ(base.Get(obj), &derived);  // still the first
    // A removal happens at the end of the frame; until then both still see it.
    store().Destroy(derived);
    EXPECT_EQ(obj.GetComponent<LookupBase>(), &derived);
    EXPECT_EQ(base.Get(obj), &derived);
    Frames(1);
    EXPECT_EQ(base.Get(obj), &plain);
    EXPECT_EQ(ping.Get(obj), nullptr);

    // An object made after another was removed (perhaps in its memory) is
    // not mistaken for it.
    CachedComponent<LookupBase> kept;
    for (int i = 0; i < 3; ++i) {
        GameObject& old = store().Create("Old");
        // Added first: the order the two sides of a comparison run in is the compiler's.
        LookupBase& added = old.AddComponent<LookupBase>();
        EXPECT_EQ(kept.Get(old), &added);
        store().Destroy(old);
        Frames(1);
        GameObject& fresh = store().Create("Fresh");
        EXPECT_EQ(kept.Get(fresh), nullptr);
        store().Destroy(fresh);
        Frames(1);
    }
}

TEST_F(LookupTest, TagLookupsByNameAndByKeyAgreeAsTagsAndActivationChange) {
    // The key is taken before any object has the tag.
    const ObjectStore::TagKey hunter = store().KeyOfTag("Hunter");
    EXPECT_EQ(store().FindWithTag(hunter), nullptr);
    GameObject& a = store().Create("a");
    GameObject& b = store().Create("b");
    GameObject& c = store().Create("c");
    c.SetTag("Hunted");
    auto expectBoth = [&](GameObject* want) {
        EXPECT_EQ(store().FindWithTag(hunter), want);
        EXPECT_EQ(store().FindWithTag("Hunter"), want);
        // Names alike but different never answer from the last lookup.
        EXPECT_EQ(store().FindWithTag("Hunte"), nullptr);
        EXPECT_EQ(store().FindWithTag("Hunters"), nullptr);
        EXPECT_EQ(store().FindWithTag("Hunted"), &c);
        EXPECT_EQ(store().FindWithTag("Hunter"), want);
    };
    expectBoth(nullptr);
    b.SetTag("Hunter");
    expectBoth(&b);
    a.SetTag("Hunter");
    expectBoth(&a);  // scene order
    a.SetActive(false);
    expectBoth(&b);
    store().Destroy(b);
    Frames(1);
    expectBoth(nullptr);
    a.SetActive(true);
    expectBoth(&a);
}
