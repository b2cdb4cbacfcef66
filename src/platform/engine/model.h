#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

// One bone of the model multiplied by a colour on top of `tint` (a skin), or
// with `replace` shown in that colour outright (an eye whose own colour is
// not white). Bones are named in the model's description.
struct ModelPartTint {
    std::string part;
    Color tint = Color::White();
    bool replace = false;
    static void Describe(RecordBuilder<ModelPartTint>& r) {
        r.field("part", &ModelPartTint::part);
        r.field("tint", &ModelPartTint::tint);
        r.field("replace", &ModelPartTint::replace);
    }
};

// What to draw for an object: a model by name ("raptor", "tree", any model
// under assets/models/) or a plain shape ("box", "sphere", ...), a tint and a
// scale. Pure data: the renderer reads it.
//
// Which pose an animated model shows comes from the object's Animator (or its
// parent's): by default the current animation state's name is the pose name
// (a state "Run" shows the model's pose "Run"). `poseFrom` names a parameter
// instead: an int parameter shows poses[value], a bool shows poses[0] when
// false and poses[1] when true. Without an Animator, the clip the object's
// ClipAnimation is fading in names the pose ("shoot" shows the pose "shoot").
// A state, value or clip with no pose of that name, or neither source, falls
// back to idle, walk or run by ground speed.
class Model : public Component {
public:
    std::string kind = "box";
    Color tint{1, 1, 1, 1};
    Vec3 size{1, 1, 1};
    std::string poseFrom;                  // "" = the current state; else an Animator parameter name
    std::vector<std::string> poses;        // pose names by parameter value, for `poseFrom`
    std::vector<ModelPartTint> partTints;  // unknown bone names are ignored
    float sway = 0;                        // how far a scene's Weather wind bends it: 0 rigid, 1 a palm
    static void Describe(TypeBuilder<Model>& t);
};

}  // namespace eng
