// Model descriptions: a model written as data (one JSON file under
// assets/models/, named after the model) and built here into a Rig of bones,
// each carrying simple shapes, plus the model's named poses. The format is
// documented with examples in docs/models.md; keep the two in sync.
//
// Every field is checked: an unknown field, a missing size or a bad colour
// fails the whole model with a message naming the file, the bone, the shape
// and the field, so a typo never draws a half-built model.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/services/render/rig.h"

namespace eng {

// The coarsest level of detail a description may ask for.
constexpr int kMaxDetailLevel = 2;

// Builds `out` from one description. `where` names the source (a file path)
// in errors. On failure `out` is left empty and `error` says what is wrong.
// `detail` 1 and 2 build coarser copies: each level halves every shape's
// segments and rings, and level 2 also leaves out shapes under 5 cm (teeth,
// claws, pupils) except a bone's largest.
bool BuildRigFromDescription(const nlohmann::json& description, const std::string& where, Rig& out, std::string& error,
                             int detail = 0);

// The description's "lods": how many coarser levels it wants registered
// beside it (0 when absent; BuildRigFromDescription rejects a bad value).
int DetailLevelsOf(const nlohmann::json& description);

}  // namespace eng
