// camera_cs: the Showcase scene's viewer camera. It orbits (free), chases or
// watches (locked) one creature of `target` at a time, counts frames per
// second, and draws an immediate-mode side panel when the pointer touches the
// left edge of the screen: camera mode, wireframe, full screen, "Reset
// World", and the shown creature's skin, eyes, level of detail, scale and AI
// switch, which it reads from and writes to the creature's
// creaturepack::CreatureController. Only creatures whose first child is
// named "Comp" are read or written.
//
// Input: the mouse axes "Mouse X", "Mouse Y", "Mouse ScrollWheel", the
// middle button (pointer button 2) and the pointer position. Wireframe is
// handed to the PlatformService every frame before the view is drawn and
// switched off when the camera goes away. Angles in degrees.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/packages/creaturepack/creature_controller.h"

namespace cameras {

class camera_cs : public eng::Component {
public:
    std::vector<eng::ObjectRef> target;  // the creatures that can be shown
    int32_t dino = 0;
    eng::Ref<creaturepack::CreatureController> comp;
    bool load = false;
    std::string name;
    std::string infos;
    bool AI = false;
    int32_t body = 0;
    int32_t eyes = 0;
    int32_t lod = 0;
    float scale = 0;
    int32_t cammode = 0;
    bool wireframe = false;
    bool gui = false;
    float yadd = 0;
    float distance = 0;
    float zoom = 0;
    float x = 0;
    float y = 0;
    eng::Vec3 distanceVector;
    float timer = 0;
    float frame = 0;
    float fps = 0;

    // The farthest zoom-out, in multiples of `distance` beyond the base
    // distance: the camera stays within 5 x `distance` x scale of the
    // creature, so even the smallest creature stays in view.
    static constexpr float kZoomOutLimit = 4;
    static constexpr int kMiddleButton = 2;
    static constexpr float kPanelWidth = 240;

    static void Describe(eng::TypeBuilder<camera_cs>& t);
    void Update() override;
    void LateUpdate() override;
    void OnGUI() override;
    void OnDisable() override;

private:
    eng::GameObject* Shown() const;
    void ReadCreature(eng::GameObject& creature);
    void DrawPanel();
    bool warnedNoController_ = false;
};

}  // namespace cameras
