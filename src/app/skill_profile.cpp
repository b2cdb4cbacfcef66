/*
 * Reads the autopilot's skill profiles out of a JSON file and refuses the whole load at the first
 * thing wrong. The path goes to the loader, which reads the text, parses it, then takes the
 * entries in file order: decode, check name, check ranges, append. Each failure writes a message
 * starting with the path to `err` and returns false.
 */
#include "app/skill_profile.h"

#include <fstream>
#include <set>
#include <sstream>

#include "app/game_setup.h"

namespace app {

std::string SkillProfilesPath(const std::string& assetsRoot) {
    return (assetsRoot.empty() ? DefaultAssetsRoot() : assetsRoot) + "/balance/skills.json";
}

// `out` is emptied first and grows entry by entry, so after a false return it may still hold the
// profiles before the bad one; go by the return value.
bool LoadSkillProfiles(const std::string& path, std::vector<SkillProfile>& out, std::string& err) {
    out.clear();
    // Binary mode keeps line ends untranslated, so the byte number in the parse message matches
    // the file on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    eng::Json doc;
    try {
        doc = eng::Json::parse(text.str());
    } catch (const eng::Json::parse_error& e) {
        err = path + ": not valid JSON (byte " + std::to_string(e.byte) + ")";
        return false;
    }
    // The order matters: the key is looked up only in an object, and indexed only once it is known
    // to exist.
    if (!doc.is_object() || !doc.contains("profiles") || !doc["profiles"].is_array()) {
        err = path + ": expected {\"profiles\": [ … ]}";
        return false;
    }
    std::set<std::string> names;
    eng::CodecContext ctx;
    for (size_t i = 0; i < doc["profiles"].size(); ++i) {
        const eng::Json& entry = doc["profiles"][i];
        const std::string where = path + ": profiles[" + std::to_string(i) + "]";
        // A new record per entry starts from the struct's defaults, so no value leaks over from
        // the profile before.
        SkillProfile p;
        std::string why;
        if (!eng::LoadRecord(&p, eng::RecordFields<SkillProfile>(), entry, ctx, why)) {
            err = where + ": " + why;
            return false;
        }
        if (p.name.empty()) {
            err = where + ": needs a name";
            return false;
        }
        // The set lives for one call, so names must be unique within a file; insert reports false
        // for a repeat.
        if (!names.insert(p.name).second) {
            err = where + ": a second profile named '" + p.name + "'";
            return false;
        }
        // A headShotShare of exactly 0 or 1 passes, while an aimToleranceDegrees of 0 is refused.
        const bool sane = p.reactionSeconds >= 0 && p.aimErrorDegrees >= 0 && p.aimToleranceDegrees > 0 &&
                          p.headShotShare >= 0 && p.headShotShare <= 1 && p.turnDegreesPerSecond > 0 &&
                          p.leadSeconds >= 0 && p.fireRange > 0 && p.stopRange >= 0 && p.backAwayWithin >= 0;
        if (!sane) {
            err = where + " ('" + p.name +
                  "'): times, angles and ranges must not be negative, "
                  "the tolerance, turn speed and fire range must be above 0, and headShotShare within [0, 1]";
            return false;
        }
        out.push_back(p);
    }
    // An empty "profiles" array parses well but counts as a failure, so success means at least one
    // profile.
    if (out.empty()) {
        err = path + ": no profiles";
        return false;
    }
    return true;
}

}  // namespace app
