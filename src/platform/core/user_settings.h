// UserSettings: the player's own choices from the settings panel, kept in the
// preferences under keys of their own (docs/controls.md lists them).
//
// One instance lives on the engine; everything that a setting changes reads
// it every frame (the input bridges, the touch controls, the scene view, the
// audio service, the frame pacer), so a change shows at once without any
// notice being sent. Load clamps every value into its range, so a hand-edited
// or damaged file cannot make the view upside down or the volume loud; Save
// writes them all and flushes.
#pragma once

#include <cstdint>

#include "platform/core/preferences.h"

namespace eng {

namespace settingkeys {
inline constexpr const char* kLookTouch = "LookSensitivityTouch";  // float 0.1..3, multiplier
inline constexpr const char* kLookMouse = "LookSensitivityMouse";  // float 0.1..3
inline constexpr const char* kLookPad = "LookSensitivityPad";      // float 0.1..3
inline constexpr const char* kPadDeadZone = "PadDeadZone";         // float 0..0.5
inline constexpr const char* kInvertY = "InvertY";                 // int 0 / 1
inline constexpr const char* kFieldOfView = "FieldOfView";         // float 50..90 degrees
inline constexpr const char* kShadows = "Shadows";                 // int 0 / 1
inline constexpr const char* kDrawDistance = "DrawDistance";       // float 100..600 metres
inline constexpr const char* kVegetation = "VegetationDensity";    // float 0.25..1
inline constexpr const char* kRenderScale = "RenderScale";         // float 0.5..1
inline constexpr const char* kFrameCap = "FrameCap";               // int 30, 60 or 0 (unlimited)
inline constexpr const char* kMasterVolume = "MasterVolume";       // float 0..1
inline constexpr const char* kMusicVolume = "MusicVolume";         // float 0..1
inline constexpr const char* kEffectsVolume = "EffectsVolume";     // float 0..1
inline constexpr const char* kLeftHanded = "LeftHanded";           // int 0 / 1
inline constexpr const char* kButtonSize = "ButtonSize";           // float 0.75..1.5
inline constexpr const char* kSubtitles = "Subtitles";             // int 0 / 1
inline constexpr const char* kHintsShown = "HintsShown";           // int bit set of the hints seen
}  // namespace settingkeys

struct UserSettings {
    static constexpr float kMinLook = 0.1f, kMaxLook = 3.0f;
    static constexpr float kMaxDeadZone = 0.5f;
    static constexpr float kMinFov = 50, kMaxFov = 90;
    // The view angle the levels are drawn for; the chosen one scales it.
    static constexpr float kBaseFov = 60;
    static constexpr float kMinDrawDistance = 100, kMaxDrawDistance = 600;
    static constexpr float kMinVegetation = 0.25f;
    static constexpr float kMinRenderScale = 0.5f;
    static constexpr float kMinButtonSize = 0.75f, kMaxButtonSize = 1.5f;

    float lookTouch = 1;
    float lookMouse = 1;
    float lookPad = 1;
    float padDeadZone = 0.15f;
    bool invertY = false;
    float fieldOfView = kBaseFov;
    bool shadows = true;
    float drawDistance = 400;
    float vegetationDensity = 1;
    float renderScale = 1;
    int32_t frameCap = 60;  // 30, 60 or 0 for unlimited
    float masterVolume = 1;
    float musicVolume = 1;
    float effectsVolume = 1;
    bool leftHanded = false;
    float buttonSize = 1;
    bool subtitles = false;
    int32_t hintsShown = 0;

    // Reads every key (absent keys keep their default) and clamps.
    void Load(const Preferences& prefs);
    // Writes every key and flushes.
    void Save(Preferences& prefs) const;
    // Holds every value inside its range; NaN takes the default.
    void Clamp();

    // The view angle to draw a camera of `cameraFov` degrees with.
    float ScaledFov(float cameraFov) const { return cameraFov * fieldOfView / kBaseFov; }
    // Seconds a frame should take at least; 0 for unlimited.
    double MinFrameSeconds() const { return frameCap > 0 ? 1.0 / frameCap : 0.0; }
    // The vertical look factor: -1 with invert-Y.
    float LookYSign() const { return invertY ? -1.0f : 1.0f; }
};

}  // namespace eng
