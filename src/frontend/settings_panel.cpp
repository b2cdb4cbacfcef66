/*
 * Draws and edits the player's settings from one table, kEntries, whose rows carry a key, a range
 * and accessors that pass every value as a float. OnGUI walks the table and writes changes
 * straight into the engine's shared UserSettings, so there is no separate copy to apply or cancel.
 * Toggles and the frame cap save at once, while a slider only sets dirty_, which Update, Close or
 * OnDestroy turns into a write. Awake and OnDestroy pair up to install and remove the hook through
 * which a level opens the panel, and openedByLevel remembers that origin until Close.
 */
#include "frontend/settings_panel.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "level/game_master.h"
#include "platform/engine/engine.h"
#include "platform/services/ui/gui.h"
#include "platform/services/ui/ui_service.h"

namespace frontend {

namespace {

namespace k = eng::settingkeys;
using S = eng::UserSettings;

enum class Control : uint8_t { Slider, Toggle, FrameCap };

// The format of a share shown as a percentage.
constexpr const char* kPercent = "%.0f%%";

// One row of the panel. Float accessors let the same loop and the same SetValue serve float, bool
// and integer settings. Only sliders use min, max and format, so format may be null for the other
// controls.
struct Entry {
    const char* key;
    const char* label;
    Control control;
    float min, max;
    const char* format;  // printf format of the value shown beside a slider
    float (*get)(const S&);
    void (*set)(S&, float);
};

// Left column: how the game is controlled; right: how it looks and sounds.
constexpr int kColumnRows = 9;
// Order is layout: the first kColumnRows entries fill the left column and the rest the right, so a
// setting added to the left half pushes the ninth one across unless another moves. A percentage
// row must name kPercent itself, because OnGUI recognises it by pointer.
const Entry kEntries[] = {
    {k::kLookTouch, "Look speed (touch)", Control::Slider, S::kMinLook, S::kMaxLook, "%.2fx",
     [](const S& s) { return s.lookTouch; }, [](S& s, float v) { s.lookTouch = v; }},
    {k::kLookMouse, "Look speed (mouse)", Control::Slider, S::kMinLook, S::kMaxLook, "%.2fx",
     [](const S& s) { return s.lookMouse; }, [](S& s, float v) { s.lookMouse = v; }},
    {k::kLookPad, "Look speed (gamepad)", Control::Slider, S::kMinLook, S::kMaxLook, "%.2fx",
     [](const S& s) { return s.lookPad; }, [](S& s, float v) { s.lookPad = v; }},
    {k::kPadDeadZone, "Gamepad dead zone", Control::Slider, 0, S::kMaxDeadZone, "%.2f",
     [](const S& s) { return s.padDeadZone; }, [](S& s, float v) { s.padDeadZone = v; }},
    {k::kInvertY, "Invert look up/down", Control::Toggle, 0, 1, nullptr,
     [](const S& s) { return s.invertY ? 1.0f : 0.0f; }, [](S& s, float v) { s.invertY = v >= 0.5f; }},
    {k::kLeftHanded, "Left-handed touch layout", Control::Toggle, 0, 1, nullptr,
     [](const S& s) { return s.leftHanded ? 1.0f : 0.0f; }, [](S& s, float v) { s.leftHanded = v >= 0.5f; }},
    {k::kButtonSize, "Touch button size", Control::Slider, S::kMinButtonSize, S::kMaxButtonSize, "%.2fx",
     [](const S& s) { return s.buttonSize; }, [](S& s, float v) { s.buttonSize = v; }},
    {k::kSubtitles, "Captions for sounds off screen", Control::Toggle, 0, 1, nullptr,
     [](const S& s) { return s.subtitles ? 1.0f : 0.0f; }, [](S& s, float v) { s.subtitles = v >= 0.5f; }},
    {k::kFieldOfView, "Field of view", Control::Slider, S::kMinFov, S::kMaxFov, "%.0f deg",
     [](const S& s) { return s.fieldOfView; }, [](S& s, float v) { s.fieldOfView = v; }},

    {k::kShadows, "Shadows", Control::Toggle, 0, 1, nullptr, [](const S& s) { return s.shadows ? 1.0f : 0.0f; },
     [](S& s, float v) { s.shadows = v >= 0.5f; }},
    {k::kDrawDistance, "Draw distance", Control::Slider, S::kMinDrawDistance, S::kMaxDrawDistance, "%.0f m",
     [](const S& s) { return s.drawDistance; }, [](S& s, float v) { s.drawDistance = v; }},
    {k::kVegetation, "Vegetation density", Control::Slider, S::kMinVegetation, 1, kPercent,
     [](const S& s) { return s.vegetationDensity; }, [](S& s, float v) { s.vegetationDensity = v; }},
    {k::kRenderScale, "Render scale", Control::Slider, S::kMinRenderScale, 1, kPercent,
     [](const S& s) { return s.renderScale; }, [](S& s, float v) { s.renderScale = v; }},
    {k::kFrameCap, "Frame cap", Control::FrameCap, 0, 60, nullptr,
     [](const S& s) { return static_cast<float>(s.frameCap); },
     [](S& s, float v) { s.frameCap = static_cast<int32_t>(std::lround(v)); }},
    {k::kMasterVolume, "Master volume", Control::Slider, 0, 1, kPercent, [](const S& s) { return s.masterVolume; },
     [](S& s, float v) { s.masterVolume = v; }},
    {k::kMusicVolume, "Music volume", Control::Slider, 0, 1, kPercent, [](const S& s) { return s.musicVolume; },
     [](S& s, float v) { s.musicVolume = v; }},
    {k::kEffectsVolume, "Effects volume", Control::Slider, 0, 1, kPercent, [](const S& s) { return s.effectsVolume; },
     [](S& s, float v) { s.effectsVolume = v; }},
};
constexpr int kEntryCount = static_cast<int>(sizeof kEntries / sizeof kEntries[0]);

// Compares key text, not pointers, and returns null for an unknown key, which callers must test.
const Entry* FindEntry(std::string_view key) {
    for (const Entry& e : kEntries)
        if (key == e.key) return &e;
    return nullptr;
}

// Nine rows of 44 starting at 70 end at 458 once the gap under the last is taken off, clear of the
// Back button at 496. A tenth row would end at 502 and overlap it, so kPanelH must grow with
// kColumnRows.
constexpr float kPanelW = 1000, kPanelH = 560;
constexpr float kRowH = 44, kTop = 70, kPad = 24;
// Three pads: left edge, between the columns, right edge. That gives (1000 - 72) / 2 = 464 per
// column, of which 154 remain for the control after label and value.
constexpr float kColumnW = (kPanelW - 3 * kPad) / 2;
constexpr float kLabelW = 230, kValueW = 80;

// Index 10 gives column 1, row 1, so its corner lies 512 right of and 114 below the panel's
// corner. The 8 taken off the height is the gap between rows.
eng::ScreenRect RowRect(int index, int screenW, int screenH) {
    const eng::ScreenRect p = SettingsPanel::PanelRect(screenW, screenH);
    const int column = index / kColumnRows, row = index % kColumnRows;
    return {p.x + kPad + static_cast<float>(column) * (kColumnW + kPad), p.y + kTop + static_cast<float>(row) * kRowH,
            kColumnW, kRowH - 8};
}

// The strip between label and value. OnGUI and ControlRect both use it, so a reported rectangle is
// the one drawn.
eng::ScreenRect ControlOf(const eng::ScreenRect& row) {
    return {row.x + kLabelW, row.y, row.w - kLabelW - kValueW, row.h};
}

// The frame caps in the order a press steps through them.
int32_t NextFrameCap(int32_t cap) { return cap == 30 ? 60 : cap == 60 ? 0 : 30; }

}  // namespace

void SettingsPanel::Describe(eng::TypeBuilder<SettingsPanel>& t) {
    t.field("menuButton", &SettingsPanel::menuButton);
    t.field("menuButtonWhile", &SettingsPanel::menuButtonWhile);
    t.state("isOpen", &SettingsPanel::isOpen);
    t.state("openedByLevel", &SettingsPanel::openedByLevel);
    t.op("Open", &SettingsPanel::Open);
    t.op("Close", &SettingsPanel::Close);
    t.op("SetValue", &SettingsPanel::SetValue);
    t.op("Value", &SettingsPanel::Value);
}

void SettingsPanel::Awake() { level::InstallSettingsHook(*this, engine()); }

void SettingsPanel::OnDestroy() {
    // A scene can end in the middle of a slider drag, before Update has seen the button released;
    // this keeps that last change.
    if (dirty_) Save();
    level::RemoveSettingsHook(*this);
}

// Centres a panel of fixed size: a 1280 by 720 screen puts its corner at (140, 80).
eng::ScreenRect SettingsPanel::PanelRect(int screenW, int screenH) {
    return {(static_cast<float>(screenW) - kPanelW) * 0.5f, (static_cast<float>(screenH) - kPanelH) * 0.5f, kPanelW,
            kPanelH};
}

eng::ScreenRect SettingsPanel::BackRect(int screenW, int screenH) {
    const eng::ScreenRect p = PanelRect(screenW, screenH);
    return {p.x + (p.w - 220) * 0.5f, p.y + p.h - 64, 220, 48};
}

// Searches by index rather than through FindEntry, because the position in the table decides the
// rectangle. On false, out is left untouched.
bool SettingsPanel::ControlRect(std::string_view key, int screenW, int screenH, eng::ScreenRect& out) {
    for (int i = 0; i < kEntryCount; ++i)
        if (key == kEntries[i].key) {
            out = ControlOf(RowRect(i, screenW, screenH));
            return true;
        }
    return false;
}

void SettingsPanel::Open() { isOpen = true; }

// Called through the level's hook. The extra flag is what makes Close report back; plain Open
// leaves it alone.
void SettingsPanel::OpenSettings() {
    isOpen = true;
    openedByLevel = true;
}

void SettingsPanel::Close() {
    // A second Close must not save again or send the level another SettingBackClicked.
    if (!isOpen) return;
    isOpen = false;
    Save();
    if (openedByLevel) {
        // Cleared before the call, so if the level state reopened the panel from inside it, the
        // new flag would survive.
        openedByLevel = false;
        if (level::GameMaster* state = engine().objects().FindFirst<level::GameMaster>()) state->SettingBackClicked();
    }
}

// True means the key was found, not that the value was kept as given: Clamp runs between the set
// and the save. Toggles treat 0.5 and above as on.
bool SettingsPanel::SetValue(std::string key, float value) {
    const Entry* e = FindEntry(key);
    if (!e) {
        engine().log().Error("SettingsPanel: no setting '" + key + "' (docs/controls.md lists them)");
        return false;
    }
    eng::UserSettings& s = engine().settings();
    e->set(s, value);
    s.Clamp();
    Save();
    return true;
}

float SettingsPanel::Value(std::string key) const {
    const Entry* e = FindEntry(key);
    // NaN compares unequal even to itself, so callers have to test for it with std::isnan.
    return e ? e->get(engine().settings()) : std::numeric_limits<float>::quiet_NaN();
}

// Writes the whole settings object, so a save caused by a toggle also covers a pending slider
// change and may clear dirty_.
void SettingsPanel::Save() {
    engine().settings().Save(engine().prefs());
    dirty_ = false;
}

// OnGUI sets dirty_ during a drag; the first Update with button 0 up writes once. A change made
// without that button held is written at the next Update.
void SettingsPanel::Update() {
    // A slider writes the file once it is let go, not on every frame of a drag.
    if (dirty_ && !engine().input().GetButton(0)) Save();
}

void SettingsPanel::OnGUI() {
    eng::UiService* ui = engine().service<eng::UiService>();
    if (!ui) return;
    eng::Gui& gui = ui->gui();
    const int w = gui.ScreenWidth(), h = gui.ScreenHeight();
    if (!isOpen) {
        if (!menuButton) return;
        // A reference that resolves to no object passes this test, so the button is then drawn
        // unconditionally.
        if (const eng::GameObject* o = menuButtonWhile.get(); o && !o->activeInHierarchy()) return;
        gui.SetColor(eng::Color::White());
        // Open only sets the flag; the panel itself first appears on the next OnGUI call.
        if (gui.Button(MenuButtonRect(), "Settings")) Open();
        return;
    }

    gui.SetColor({1, 1, 1, 1.2f});
    // The full-screen box goes down first so that the panel and its controls are drawn over it.
    gui.Box({0, 0, static_cast<float>(w), static_cast<float>(h)}, "");
    gui.SetColor({1, 1.3f, 1.1f, 1.3f});
    const eng::ScreenRect p = PanelRect(w, h);
    gui.Box(p, "Settings");
    gui.SetColor(eng::Color::White());
    gui.Label({p.x + kPad, p.y + 44, kColumnW, 24}, "Controls");
    // The x offset, 48 + 464 = 512, matches where RowRect puts the second column.
    gui.Label({p.x + 2 * kPad + kColumnW, p.y + 44, kColumnW, 24}, "Graphics and sound");

    eng::UserSettings& s = engine().settings();
    char text[32];
    for (int i = 0; i < kEntryCount; ++i) {
        const Entry& e = kEntries[i];
        const eng::ScreenRect row = RowRect(i, w, h);
        const eng::ScreenRect ctl = ControlOf(row);
        // Labels hang from their top: drop them to the middle of the row.
        const float textY = row.y + (row.h - eng::Gui::kFontSize) * 0.5f - 2;
        const eng::ScreenRect valueRect{ctl.x + ctl.w + 8, textY, kValueW - 8, row.h};
        gui.SetColor(eng::Color::White());
        gui.Label({row.x, textY, kLabelW, row.h}, e.label);
        const float v = e.get(s);
        switch (e.control) {
            case Control::Slider: {
                gui.SetColor({0.55f, 0.8f, 0.55f, 1});
                const float nv = gui.HorizontalSlider(ctl, v, e.min, e.max);
                // The value is compared with what was passed in, so a slider left alone does not
                // mark the settings dirty.
                if (nv != v) {
                    e.set(s, nv);
                    s.Clamp();
                    dirty_ = true;
                }
                // Shares are stored as fractions, so 0.75 is shown as 75%. The test compares
                // pointers, not text. The value is read again through e.get so that the label
                // shows the clamped result in the same frame.
                const bool percent = e.format == kPercent;
                std::snprintf(text, sizeof text, e.format, percent ? e.get(s) * 100 : e.get(s));
                gui.SetColor(eng::Color::White());
                gui.Label(valueRect, text);
                break;
            }
            case Control::Toggle:
                gui.SetColor(eng::Color::White());
                if (gui.Button(ctl, v >= 0.5f ? "On" : "Off")) {
                    // The accessors report a toggle as exactly 0 or 1, so the press writes the
                    // opposite and saves at once.
                    e.set(s, v >= 0.5f ? 0 : 1);
                    Save();
                }
                break;
            case Control::FrameCap: {
                const int32_t cap = s.frameCap;
                // A cap of 0 means no limit. The "Unlimited" format has no conversion, and printf
                // functions ignore the surplus argument.
                std::snprintf(text, sizeof text, cap > 0 ? "%d per second" : "Unlimited", static_cast<int>(cap));
                gui.SetColor(eng::Color::White());
                if (gui.Button(ctl, text)) {
                    // Steps 30, 60, unlimited, then 30 again; a cap outside that cycle, such as
                    // 45, goes to 30.
                    s.frameCap = NextFrameCap(cap);
                    Save();
                }
                break;
            }
        }
    }
    gui.SetColor(eng::Color::White());
    // Close does not end this call, so UseAllClicks still runs and the click that closes the panel
    // cannot also press something beneath it.
    if (gui.Button(BackRect(w, h), "Back", eng::GamepadButton::B)) Close();
    // Nothing under the panel takes a click while it is up.
    gui.UseAllClicks();
}

}  // namespace frontend
