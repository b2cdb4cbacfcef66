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

// Builds `out` from one description. `where` names the source (a file path)
// in errors. On failure `out` is left empty and `error` says what is wrong.
bool BuildRigFromDescription(const nlohmann::json& description, const std::string& where, Rig& out,
                             std::string& error);

}  // namespace eng
