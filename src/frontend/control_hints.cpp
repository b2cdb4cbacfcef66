/*
 * Shows a timed panel of controls for the input device used last. Update decides each frame
 * whether the panel is up, marks the device as seen in the settings and advances the timer. OnGUI
 * draws from that state, taking its entries from HintsFor and its opacity from Alpha. A device's
 * seen bit keeps the panel from opening, but does not close one that is already up.
 */
#include "frontend/control_hints.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/services/ui/gui.h"
#include "platform/services/ui/ui_service.h"

namespace frontend {

namespace {

// Keep in step with docs/controls.md and the default bindings (the input
// bridge, eng::Gamepad, the touch controls).
constexpr ControlHints::Hint kKeyboard[] = {
    {"W A S D", "move"}, {"Mouse", "look"},     {"Left click", "fire"},    {"Right click", "aim"},
    {"R", "reload"},     {"Space", "jump"},     {"C", "crouch"},           {"Shift", "sprint"},
    {"E", "use"},        {"N, 1-9", "weapons"}, {"Esc", "free the mouse"}, {"G", "grenade"},
};
constexpr ControlHints::Hint kTouch[] = {
    {"Stick", "move"},      {"Drag right", "look"}, {"Fire", "shoot"},     {"Zoom", "aim"},
    {"Reload", "reload"},   {"Jump", "jump"},       {"Crouch", "crouch"},  {"Use", "use"},
    {"Grenade", "grenade"}, {"Camera", "view"},     {"Pause", "settings"},
};
constexpr ControlHints::Hint kGamepad[] = {
    {"Left stick", "move"}, {"Right stick", "look"}, {"RT", "fire"},     {"LT", "aim"},
    {"X", "reload"},        {"A", "jump"},           {"B", "crouch"},    {"L3", "sprint"},
    {"LB", "use"},          {"Y", "next weapon"},    {"Start", "pause"}, {"RB", "grenade"},
};

constexpr float kHintsW = 560, kHintRowH = 26, kFont = 16;
constexpr float kKeyW = 130, kActionW = 140;

}  // namespace

void ControlHints::Describe(eng::TypeBuilder<ControlHints>& t) {
    t.field("showSeconds", &ControlHints::showSeconds);
    t.field("fadeSeconds", &ControlHints::fadeSeconds);
    t.state("showing", &ControlHints::showing);
    t.state("shownFor", &ControlHints::shownFor);
    t.state("device", &ControlHints::device);
}

std::span<const ControlHints::Hint> ControlHints::HintsFor(eng::InputDevice d) {
    switch (d) {
        case eng::InputDevice::Touch: return kTouch;
        case eng::InputDevice::Gamepad: return kGamepad;
        case eng::InputDevice::KeyboardMouse: break;
    }
    // Shared by the keyboard case and by a value outside the enum's named ones, so the caller gets
    // a filled list either way.
    return kKeyboard;
}

float ControlHints::Alpha() const {
    const float left = showSeconds - shownFor;
    if (left <= 0) return 0;
    // With the defaults, 5 s in leaves 3 s and 3 / 2 is capped at 1; at 7 s, 1 / 2 gives 0.5. A
    // fade of zero or less skips the division and stays opaque until the time is up.
    return fadeSeconds > 0 ? std::min(left / fadeSeconds, 1.0f) : 1.0f;
}

void ControlHints::MarkSeen(eng::InputDevice d) {
    eng::UserSettings& s = engine().settings();
    const auto seen = static_cast<uint32_t>(s.hintsShown);
    // Switching back to a device already seen stops here, so the settings are not saved again.
    if (seen & BitOf(d)) return;
    s.hintsShown = static_cast<int32_t>(seen | BitOf(d));
    // With the other settings, in one flush of the preference file.
    s.Save(engine().prefs());
}

void ControlHints::Update() {
    const eng::InputDevice now = engine().input().lastDevice();
    const bool seen = (static_cast<uint32_t>(engine().settings().hintsShown) & BitOf(now)) != 0;
    if (!showing) {
        if (seen) return;
        showing = true;
        shownFor = 0;
    }
    // True on the frame the panel opens, as the bit is still unset, and when the device changes
    // while it is up. The timer is not reset: a switch at 6 of 8 s leaves the new text 2 s.
    if (!seen || shownDevice_ != now || device.empty()) {
        shownDevice_ = now;
        device = eng::InputDeviceName(now);
        MarkSeen(now);
    }
    shownFor += static_cast<float>(engine().time().deltaTime);
    if (shownFor >= showSeconds) {
        showing = false;
        device.clear();
    }
}

void ControlHints::OnGUI() {
    if (!showing) return;
    eng::UiService* ui = engine().service<eng::UiService>();
    if (!ui) return;
    eng::Gui& gui = ui->gui();
    const std::span<const Hint> hints = HintsFor(shownDevice_);
    // Rounds up so that an odd last entry keeps its row: 11 touch hints need 6 rows, as do 12
    // keyboard hints.
    const size_t rows = (hints.size() + 1) / 2;
    const float w = static_cast<float>(gui.ScreenWidth());
    const float h = static_cast<float>(gui.ScreenHeight());
    // Six rows give 44 + 26 * 6 = 200. Rows start 40 below the top, so the last one ends 4 above
    // the bottom edge.
    const float panelH = 44 + kHintRowH * static_cast<float>(rows);
    // Above the crosshair, clear of the wave banner at the top and of the
    // captions at the bottom.
    const eng::ScreenRect panel{(w - kHintsW) * 0.5f, h * 0.5f - panelH - 50, kHintsW, panelH};
    // Every colour set below carries this alpha, so box, keys and actions fade together.
    const float a = Alpha();
    gui.SetColor({1, 1, 1, a});
    gui.Box(panel, "");
    gui.Label({panel.x + 20, panel.y + 10, kHintsW - 40, kHintRowH}, "Controls", 18);
    // Two columns of "key  action", read across.
    for (size_t i = 0; i < hints.size(); ++i) {
        // The right column starts 130 + 140 + 10 = 280 after the left; entries 0 and 1 share row
        // 0, 2 and 3 row 1.
        const float x = panel.x + 20 + (i % 2 == 0 ? 0.0f : kKeyW + kActionW + 10);
        const float y = panel.y + 40 + kHintRowH * static_cast<float>(i / 2);
        gui.SetColor({1.0f, 0.82f, 0.35f, a});
        gui.Label({x, y, kKeyW, kHintRowH}, hints[i].keys, kFont);
        gui.SetColor({1, 1, 1, a});
        gui.Label({x + kKeyW, y, kActionW, kHintRowH}, hints[i].action, kFont);
    }
}

}  // namespace frontend
