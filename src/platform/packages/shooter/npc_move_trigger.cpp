/*
 * Sends registered NPCs that come near this object to a goal, once each, and turns them once they
 * get there. Every Update runs two passes over the same goal position: the first finds newcomers
 * through the registry and adds them to sentNpcs, the second moves those that have arrived to
 * arrivedNpcs. Being in either list is what bars an NPC from a second order. Without a registry or
 * a goal, both passes are skipped.
 */
#include "platform/packages/shooter/npc_move_trigger.h"

#include "platform/packages/shooter/npc_controller.h"
#include "platform/packages/shooter/npc_registry.h"

namespace shooter {

namespace {

float FlatDistance(eng::Vec3 a, eng::Vec3 b) {
    // Both arguments are copies, so flattening them leaves the caller's vectors alone. Points (0,
    // 5, 0) and (3, 0, 4) come out 5 apart.
    a.y = b.y = 0;
    return eng::Distance(a, b);
}

}  // namespace

void NpcMoveTrigger::Describe(eng::TypeBuilder<NpcMoveTrigger>& t) {
    t.field("goal", &NpcMoveTrigger::goal);
    t.field("radius", &NpcMoveTrigger::radius);
    t.field("runToGoal", &NpcMoveTrigger::runToGoal);
    t.state("sentNpcs", &NpcMoveTrigger::sentNpcs);
    t.state("arrivedNpcs", &NpcMoveTrigger::arrivedNpcs);
    t.state("sentCount", &NpcMoveTrigger::sentCount);
}

void NpcMoveTrigger::Start() {
    if (eng::GameObject* mgr = engine().objects().Find("NPC Manager")) registry_ = mgr->GetComponent<NpcRegistry>();
    // Covers both a scene with no object of that name and one whose object lacks the component.
    if (!registry_) registry_ = engine().objects().FindFirst<NpcRegistry>();
}

bool NpcMoveTrigger::Known(const eng::Component& c) const {
    for (const auto& r : sentNpcs)
        if (r.get() == &c) return true;
    for (const auto& r : arrivedNpcs)
        if (r.get() == &c) return true;
    return false;
}

void NpcMoveTrigger::Update() {
    NpcRegistry* registry = registry_.get();
    eng::GameObject* target = goal.get();
    if (!registry || !target) return;
    const eng::Vec3 here = transform().position();
    const eng::Vec3 goalPos = target->transform().position();
    registry->ForEachNpc([&](NpcController& npc) {
        eng::Component& c = npc.NpcComponent();
        // A disabled NPC is passed over without being recorded, so it can still get its order once
        // it is enabled.
        if (!c.enabled() || Known(c)) return;
        // The comparison includes equality, so a radius of 0 sends nobody.
        if (FlatDistance(c.transform().position(), here) >= radius) return;
        npc.SetFollowed(true);
        npc.GoToPosition(goalPos, runToGoal);
        sentNpcs.emplace_back(&c);
        ++sentCount;
    });
    // The index moves on only when an entry stays, because an erase shifts the next entry into
    // slot i. NPCs sent a moment ago are checked here too.
    for (size_t i = 0; i < sentNpcs.size();) {
        eng::Component* c = sentNpcs[i].get();
        NpcController* npc = c ? c->GetComponent<NpcController>() : nullptr;
        if (!npc) {
            sentNpcs.erase(sentNpcs.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Height counts in this distance, unlike in the entry test above.
        if (eng::Distance(c->transform().position(), goalPos) < npc->ArrivalDistance()) {
            npc->SetCancelRotate(false);
            // With no player to look at, the NPC turns toward a point just beyond the goal along
            // its present heading.
            eng::Vec3 face = goalPos + c->transform().forward();
            if (eng::GameObject* player = engine().objects().FindWithTag("Player"))
                face = player->transform().position();
            c->StartRoutine(npc->RotateTowards(face, 10, 2, false));
            // The reference is copied before the erase, which would put another entry in slot i.
            arrivedNpcs.push_back(sentNpcs[i]);
            sentNpcs.erase(sentNpcs.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

}  // namespace shooter
