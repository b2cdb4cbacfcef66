// How well the autopilot plays: reaction, aim, head shots, movement and
// whether it revives. Profiles are data (assets/balance/skills.json), so a
// designer tunes "novice", "average" and "expert" without a build.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/type_registry.h"

namespace app {

struct SkillProfile {
    std::string name;
    float reactionSeconds = 0;         // from a new target to the first shot at it
    float aimErrorDegrees = 0;         // spread (standard deviation) of each shot's aim, yaw and pitch
    float aimToleranceDegrees = 2.5f;  // how close the view must be to the aim point to fire
    float headShotShare = 0;           // share of shots aimed at the head rather than the body
    float turnDegreesPerSecond = 720;
    float leadSeconds = 0;     // how far ahead of a moving target the aim goes
    float fireRange = 45;      // fires within this (or the carried gun's range, if shorter)
    float stopRange = 22;      // walks no closer than this (at most half the fire range)
    float backAwayWithin = 0;  // backs off from a creature closer than this; 0: never
    bool useRevive = true;     // on game over: revive, or give the run up

    static void Describe(eng::RecordBuilder<SkillProfile>& r) {
        r.field("name", &SkillProfile::name);
        r.field("reactionSeconds", &SkillProfile::reactionSeconds);
        r.field("aimErrorDegrees", &SkillProfile::aimErrorDegrees);
        r.field("aimToleranceDegrees", &SkillProfile::aimToleranceDegrees);
        r.field("headShotShare", &SkillProfile::headShotShare);
        r.field("turnDegreesPerSecond", &SkillProfile::turnDegreesPerSecond);
        r.field("leadSeconds", &SkillProfile::leadSeconds);
        r.field("fireRange", &SkillProfile::fireRange);
        r.field("stopRange", &SkillProfile::stopRange);
        r.field("backAwayWithin", &SkillProfile::backAwayWithin);
        r.field("useRevive", &SkillProfile::useRevive);
    }
};

// The profiles of a skills file ({"profiles": [{"name": …, fields…}, …]}), in
// file order. False with `err` naming the file, the profile and the field.
bool LoadSkillProfiles(const std::string& path, std::vector<SkillProfile>& out, std::string& err);
// The shipped file under the assets root (empty: the default root).
std::string SkillProfilesPath(const std::string& assetsRoot);

}  // namespace app
