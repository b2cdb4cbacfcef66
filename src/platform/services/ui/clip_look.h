// ClipLook: gives a widget the look of the clip that plays on its object.
// Each entry names a clip of the object's ClipAnimation and the size and
// colour the widget reaches by the clip's end; while that clip plays, the
// RectPlacement's size and the Image's colour move from where they were when
// it began to the entry's values over the clip's normalized time. A
// ClampForever clip then holds its look. The crosshair uses it to grow and
// turn red over flesh (assets/templates/level_hud.json).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

struct ClipLookEntry {
    std::string clip;
    Vec2 size{10, 10};  // reference pixels
    Color color = Color::White();
    static void Describe(RecordBuilder<ClipLookEntry>& r) {
        r.field("clip", &ClipLookEntry::clip);
        r.field("size", &ClipLookEntry::size);
        r.field("color", &ClipLookEntry::color);
    }
};

class ClipLook : public Component {
public:
    std::vector<ClipLookEntry> looks;
    int32_t current = -1;  // run time: the entry whose clip plays, -1 none

    static void Describe(TypeBuilder<ClipLook>& t) {
        t.field("looks", &ClipLook::looks);
        t.state("current", &ClipLook::current);
    }
    void LateUpdate() override;

private:
    Vec2 fromSize_;
    Color fromColor_;
};

}  // namespace eng
