/*
 * Registers the Model component's fields by name with the type builder, each tied to its member.
 */
#include "platform/engine/model.h"

namespace eng {

void Model::Describe(TypeBuilder<Model>& t) {
    t.field("kind", &Model::kind);
    t.field("tint", &Model::tint);
    t.field("size", &Model::size);
    t.field("poseFrom", &Model::poseFrom);
    t.field("poses", &Model::poses);
    t.field("partTints", &Model::partTints);
    t.field("sway", &Model::sway);
}

}  // namespace eng
