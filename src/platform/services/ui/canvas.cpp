/*
 * Works out a canvas's scale and answers whether and where an object sits in a canvas tree. The
 * tree helpers all start from the object and climb the parent transforms to the root.
 */
#include "platform/services/ui/canvas.h"

#include <cmath>

#include "platform/engine/engine.h"

namespace eng {

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.field("scaleMode", &Canvas::scaleMode);
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.field("scaleFactor", &Canvas::scaleFactor);
    t.field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::ScaleFor(Vec2 screen) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    // Blending logarithms makes opposite changes cancel. With reference 1280x720, screen 640x1440
    // and match 0.5, logW is -1 and logH is 1, so the blend is 0 and the scale 1.
    return std::exp2(logW + (logH - logW) * Clamp01(matchWidthOrHeight));
}

}  // namespace eng

namespace eng {

Canvas* RootCanvasOf(const GameObject& obj) {
    Canvas* root = nullptr;
    // Climbs past the first Canvas found, as each higher one overwrites `root` and the last one
    // met is the top-most.
    for (const GameObject* o = &obj; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        if (Canvas* c = o->GetComponent<Canvas>()) root = c;
    return root;
}

bool IsUnderShownCanvas(const GameObject& obj) {
    if (!obj.activeInHierarchy()) return false;
    bool any = false;
    for (const GameObject* o = &obj; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        if (const Canvas* c = o->GetComponent<Canvas>()) {
            // One disabled Canvas settles the answer, even when a nearer one is enabled.
            if (!c->enabled()) return false;
            any = true;
        }
    return any;
}

std::string ObjectPathOf(const GameObject& obj) {
    std::string path = obj.name();
    for (const Transform* p = obj.transform().parent(); p; p = p->parent()) path = p->gameObject().name() + "/" + path;
    return path;
}

}  // namespace eng
