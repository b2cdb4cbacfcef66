/*
 * Places a viewing camera round the selected creature and feeds a panel that edits it. Update
 * advances the frame count and the zoom, then derives the camera's pose from the shared angles,
 * zoom and distance; OnGUI opens or closes the panel and passes values between the fields and the
 * creature's controller. The `load` flag sets the direction: while it is false the creature is
 * read into the fields, and once true the fields are written back as long as the panel is open.
 * The write comes before the panel is drawn, so an edit reaches the creature on the next OnGUI
 * call.
 */
#include "cameras/camera_cs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/services/ui/platform_service.h"
#include "platform/services/ui/ui_service.h"

namespace cameras {

namespace {

constexpr const char* kRule = "---------------------------------------------------------";

// The rectangle has the whole screen's width and height, so a long text is not limited to the
// panel's 240 units.
eng::ScreenRect LabelAt(const eng::Gui& g, float top) {
    return {5, top, static_cast<float>(g.ScreenWidth()), static_cast<float>(g.ScreenHeight())};
}
eng::ScreenRect ControlAt(float left, float top) { return {left, top, 120, 20}; }

// "60", or "59.5" for a count that is not whole.
std::string Number(float v) {
    char buf[32];
    // The 1e9 bound keeps the plain form to ten digits and a sign, well inside the buffer. Larger,
    // fractional and non-finite values take "%g", which gives six significant digits.
    if (v == std::floor(v) && std::fabs(v) < 1e9f) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

// Registers `target` as a field and the values that change while running as state; the warning
// flag stays private to the class.
void camera_cs::Describe(eng::TypeBuilder<camera_cs>& t) {
    t.field("target", &camera_cs::target);
    t.state("dino", &camera_cs::dino);
    t.state("comp", &camera_cs::comp);
    t.state("load", &camera_cs::load);
    t.state("name", &camera_cs::name);
    t.state("infos", &camera_cs::infos);
    t.state("AI", &camera_cs::AI);
    t.state("body", &camera_cs::body);
    t.state("eyes", &camera_cs::eyes);
    t.state("lod", &camera_cs::lod);
    t.state("scale", &camera_cs::scale);
    t.state("cammode", &camera_cs::cammode);
    t.state("wireframe", &camera_cs::wireframe);
    t.state("gui", &camera_cs::gui);
    t.state("yadd", &camera_cs::yadd);
    t.state("distance", &camera_cs::distance);
    t.state("zoom", &camera_cs::zoom);
    t.state("x", &camera_cs::x);
    t.state("y", &camera_cs::y);
    t.state("distanceVector", &camera_cs::distanceVector);
    t.state("timer", &camera_cs::timer);
    t.state("frame", &camera_cs::frame);
    t.state("fps", &camera_cs::fps);
}

// Callers must test the result: an index outside `target`, which includes 0 on an empty list,
// gives null.
eng::GameObject* camera_cs::Shown() const {
    if (dino < 0 || static_cast<size_t>(dino) >= target.size()) return nullptr;
    return target[static_cast<size_t>(dino)].get();
}

void camera_cs::Update() {
    const eng::Input& in = engine().input();
    frame += 1;
    timer += static_cast<float>(engine().time().deltaTime);
    // The window closes on the first frame that takes the sum past 1, and fps then holds that
    // count until the next window closes. With frames of 0.3 s the sum reaches 1.2 on the fourth,
    // so fps becomes 4.
    if (timer > 1) {
        fps = frame;
        timer = 0;
        frame = 0;
    }

    const float wheel = in.GetAxis("Mouse ScrollWheel");
    // The limits follow `distance`: at 5, zooming out from 0 stops at -20, which puts the camera
    // 25 units back before scaling. Until a creature has been read distance is 0, neither test
    // passes and zoom stays at 0.
    if (wheel > 0 && zoom < distance) zoom += 2;
    else if (wheel < 0 && zoom > -kZoomOutLimit * distance) zoom -= 2;

    eng::GameObject* creature = Shown();
    if (!creature) return;
    const eng::Transform& ct = creature->transform();
    const float s = ct.localScale().x;
    // An offset in the camera's own axes, up and back, multiplied by the creature's scale so that
    // small and large ones fill the view alike. With scale 0.5, yadd 2, distance 5 and zoom 0 it
    // is {0, 1, -2.5}. Only the x scale is read, so the creature is taken to be scaled evenly.
    distanceVector = {0, yadd * s, (zoom - distance) * s};

    const bool middle = in.GetButton(kMiddleButton);
    eng::Quat r;
    switch (cammode) {
        case 0:
            // The free view keeps its angles when the button is released, because x (yaw) and y
            // (pitch) change only while it is held.
            if (middle) {
                x += in.GetAxis("Mouse X") * 5;
                y -= in.GetAxis("Mouse Y") * 5;
            }
            r = eng::Quat::Euler(y, x, 0);
            break;
        case 1: {
            const eng::Vec3 e = ct.eulerAngles();
            if (middle) {
                y += in.GetAxis("Mouse Y") * -5;
                x += in.GetAxis("Mouse X") * 10;
            } else {
                // Without the button the yaw closes a twentieth of the remaining angle to the
                // creature's heading on each Update: from 0 towards 90 it goes to 4.5, then 8.775.
                // The step is per frame, not per second.
                x = eng::LerpAngle(x, e.y, 0.05f);
            }
            r = eng::Quat::Euler(e.z + y, x, 0);
            break;
        }
        // Mode 2, and any value without a case, returns before the position is set: the camera
        // stays where it was and only turns.
        default: transform().LookAt(ct.position(), eng::Vec3::Up()); return;
    }
    transform().SetRotation(r);
    // Turning the offset by the same rotation the camera has keeps the creature at the same place
    // in the picture whatever the angles are.
    transform().SetPosition(ct.position() + r * distanceVector);
}

void camera_cs::LateUpdate() {
    // The renderer draws after the frame's passes: this is "just before".
    if (auto* platform = engine().service<eng::PlatformService>()) platform->SetWireframe(wireframe);
}

// The `wireframe` field itself is kept, so LateUpdate applies the choice again if the camera is
// enabled later.
void camera_cs::OnDisable() {
    if (auto* platform = engine().service<eng::PlatformService>()) platform->SetWireframe(false);
}

// Copies the controller's values into the fields. Without a controller `load` stays false, so
// OnGUI tries again on its next call; the flag keeps that to one warning for this camera,
// whichever creature is shown.
void camera_cs::ReadCreature(eng::GameObject& creature) {
    creaturepack::CreatureController* c = creature.GetComponent<creaturepack::CreatureController>();
    if (!c) {
        if (!warnedNoController_) {
            warnedNoController_ = true;
            engine().log().Warning("camera_cs: '" + creature.name() + "' has no CreatureController");
        }
        return;
    }
    comp = c;
    // The panel is titled after the creature shown; "Compsognathus" only
    // when the creature gives no name.
    name = c->displayName.empty() ? "Compsognathus" : c->displayName;
    yadd = 2;
    distance = 5;
    infos = c->infoText;
    AI = c->ai;
    body = static_cast<int32_t>(c->bodySkin);
    eyes = static_cast<int32_t>(c->eyeTexture);
    lod = static_cast<int32_t>(c->levelOfDetail);
    scale = c->modelScale;
    // Set last, once every field holds this creature's values, because OnGUI writes the fields to
    // the creature from then on.
    load = true;
}

void camera_cs::OnGUI() {
    eng::UiService* ui = engine().service<eng::UiService>();
    if (!ui) return;
    const float px = engine().input().pointerPosition().x;
    // Between 5 and 240 the panel keeps its state, so it opens at the edge and stays open while
    // the pointer is over it.
    if (px < 5) gui = true;
    else if (px > kPanelWidth) gui = false;

    if (eng::GameObject* creature = Shown()) {
        const auto& children = creature->transform().children();
        if (!children.empty() && children.front()->name() == "Comp") {
            if (!load) {
                ReadCreature(*creature);
            } else if (gui) {
                if (creaturepack::CreatureController* c = comp.get()) {
                    // The text alone flows from the creature to the panel; the settings below flow
                    // the other way and replace what the controller held.
                    infos = c->infoText;
                    c->ai = AI;
                    c->bodySkin = static_cast<creaturepack::BodySkin>(body);
                    c->eyeTexture = static_cast<creaturepack::EyeTexture>(eyes);
                    c->levelOfDetail = static_cast<creaturepack::LevelOfDetail>(lod);
                    c->modelScale = scale;
                }
            }
        }
    }
    if (gui) DrawPanel();
}

// Needs the UI service to exist; OnGUI has checked that before calling.
void camera_cs::DrawPanel() {
    eng::Gui& g = engine().service<eng::UiService>()->gui();
    const float h = static_cast<float>(g.ScreenHeight());
    g.Box({0, 0, kPanelWidth, h}, name);
    g.SetColor({1, 0.92f, 0.016f, 1});
    struct Line {
        float top;
        const char* text;
    };
    for (const Line l : {Line{20, "KEYS:"}, Line{30, kRule}, Line{40, "Middle Mouse = Camera/Zoom"},
                         Line{60, "Right Mouse = Spine move"}, Line{80, "Left Mouse = Attack/Rise"},
                         Line{100, "W,A,S,D = Moves"}, Line{120, "LeftShift = Run/Landing/Fly Down"},
                         Line{140, "Space = Steps/Jump/Takeoff/Fly Up"}, Line{160, "E = Growl"},
                         Line{180, "Num 1-9 = Idles/Eat/Drink/Sit/Sleep/Die"}, Line{220, "SCREEN:"}, Line{230, kRule}})
        g.Label(LabelAt(g, l.top), l.text);

    g.Label({5, 250, 55, 20}, "Fps " + Number(fps));
    if (g.Button(ControlAt(60, 250), "Fullscreen"))
        if (auto* platform = engine().service<eng::PlatformService>()) platform->ToggleFullScreen();

    // One mode button per event: a click changes the mode and ends the step.
    if (cammode == 0) {
        if (g.Button(ControlAt(60, 270), "Cam Free")) cammode = 1;
    } else if (cammode == 1) {
        if (g.Button(ControlAt(60, 270), "Cam Chase")) cammode = 2;
    } else if (cammode == 2) {
        if (g.Button(ControlAt(60, 270), "Cam Lock")) cammode = 0;
    }
    if (wireframe) {
        if (g.Button(ControlAt(60, 290), "Wireframe : ON")) wireframe = false;
    } else if (g.Button(ControlAt(60, 290), "Wireframe : OFF")) {
        wireframe = true;
    }
    // The button stands first in the condition so that it is drawn even when there are no scenes;
    // the second test then protects front().
    if (g.Button(ControlAt(60, 310), "Reset World") && !engine().loader().sceneNames().empty())
        engine().loader().LoadSceneNextFrame(engine().loader().sceneNames().front());

    g.Label(LabelAt(g, 360), "MODEL:");
    g.Label(LabelAt(g, 370), kRule);
    g.Label(LabelAt(g, 390), infos);
    // The label shows the current level, and a click steps through -1 (automatic), 0, 1, 2 and
    // back to -1.
    if (g.Button(ControlAt(100, 390), lod == -1 ? std::string("LOD_Auto") : "LOD_" + std::to_string(lod)))
        lod = lod >= 2 ? -1 : lod + 1;
    g.Label(LabelAt(g, 430), "Dino AI");
    if (g.Button(ControlAt(100, 430), AI ? "True" : "False")) AI = !AI;
    g.Label(LabelAt(g, 450), "Body skin");
    if (g.Button(ControlAt(100, 450), "Skin " + std::to_string(body))) body = body >= 2 ? 0 : body + 1;
    g.Label(LabelAt(g, 470), "Eyes skin");
    // Steps through 0 to 15 and wraps, as the skin button above does through 0 to 2.
    if (g.Button(ControlAt(100, 470), "Type " + std::to_string(eyes))) eyes = eyes >= 15 ? 0 : eyes + 1;
    g.Label(LabelAt(g, 490), "Model Scale");
    scale = g.HorizontalSlider(ControlAt(100, 490), scale, 0.05f, 0.5f);
    g.Label(LabelAt(g, 510), "Change Dino");
    std::string childName;
    if (eng::GameObject* creature = Shown(); creature && creature->transform().childCount() > 0)
        childName = creature->transform().children().front()->name();
    if (g.Button(ControlAt(100, 510), childName)) {
        // With three targets the index runs 0, 1, 2, 0; a list of one or none gives 0. Clearing
        // `load` makes the next OnGUI call read the new creature before anything is written to it.
        dino = static_cast<size_t>(dino) + 1 >= target.size() ? 0 : dino + 1;
        load = false;
    }
}

}  // namespace cameras
