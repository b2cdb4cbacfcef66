// ControlHints: the first time a level is played, a short panel of the
// controls for the input in use (keyboard and mouse, touch or gamepad),
// fading out after a few seconds. It sits on the level's play panel, so it
// shows only in play and its time stands still while the level is paused.
//
// Once per install and input: the preference "HintsShown" (UserSettings::
// hintsShown) holds a bit per input whose hints have shown, written with
// the other settings the moment they first show. While the panel is up its
// text follows the input used last (eng::Input::lastDevice), and a new input
// taken up later in a level shows its own hints once.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/type_registry.h"

namespace frontend {

class ControlHints : public eng::Component {
public:
    float showSeconds = 8;  // level seconds the panel stays, the fade included
    float fadeSeconds = 2;  // the last of those, fading out

    // Run time, for the console and tests.
    bool showing = false;
    float shownFor = 0;  // seconds the panel has been up
    std::string device;  // the input whose hints show: "keyboard", "touch", "gamepad"

    static void Describe(eng::TypeBuilder<ControlHints>& t);
    void Update() override;
    void OnGUI() override;

    // One control: the keys, buttons or on-screen control, and what it does.
    struct Hint {
        const char* keys;
        const char* action;
    };
    static std::span<const Hint> HintsFor(eng::InputDevice d);
    static uint32_t BitOf(eng::InputDevice d) { return 1u << static_cast<uint32_t>(d); }
    // Opacity at `shownFor` seconds: 1, then falling to 0 over the fade.
    float Alpha() const;

private:
    // Marks the input's hints as seen and writes the settings when new.
    void MarkSeen(eng::InputDevice d);
    eng::InputDevice shownDevice_ = eng::InputDevice::KeyboardMouse;
};

}  // namespace frontend
