/*
 * Copies the player's settings between a UserSettings and the preference store and holds them in
 * range. Load takes each field from its key, with the field's default as fallback, and ends in
 * Clamp, so a loaded object is in range. Save writes the fields as they stand without clamping, so
 * code that sets fields directly needs Clamp first if the file is to hold values in range.
 */
#include "platform/core/user_settings.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace k = settingkeys;

namespace {
// The finite test comes first because std::clamp hands a NaN back unchanged. Infinities also take
// the fallback, not the nearer limit: for a look factor 5 becomes 3, but infinity becomes the
// default 1.
float Within(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
}  // namespace

void UserSettings::Clamp() {
    const UserSettings d;
    lookTouch = Within(lookTouch, kMinLook, kMaxLook, d.lookTouch);
    lookMouse = Within(lookMouse, kMinLook, kMaxLook, d.lookMouse);
    lookPad = Within(lookPad, kMinLook, kMaxLook, d.lookPad);
    padDeadZone = Within(padDeadZone, 0, kMaxDeadZone, d.padDeadZone);
    fieldOfView = Within(fieldOfView, kMinFov, kMaxFov, d.fieldOfView);
    drawDistance = Within(drawDistance, kMinDrawDistance, kMaxDrawDistance, d.drawDistance);
    vegetationDensity = Within(vegetationDensity, kMinVegetation, 1, d.vegetationDensity);
    renderScale = Within(renderScale, kMinRenderScale, 1, d.renderScale);
    // Only the three offered caps; anything else is the default.
    if (frameCap != 30 && frameCap != 60 && frameCap != 0) frameCap = d.frameCap;
    masterVolume = Within(masterVolume, 0, 1, d.masterVolume);
    musicVolume = Within(musicVolume, 0, 1, d.musicVolume);
    effectsVolume = Within(effectsVolume, 0, 1, d.effectsVolume);
    buttonSize = Within(buttonSize, kMinButtonSize, kMaxButtonSize, d.buttonSize);
    // A negative number clears the whole bit set, not just the sign bit: -1 becomes 0.
    if (hintsShown < 0) hintsShown = 0;
}

// Every field is overwritten, so an absent key resets its field to the default and does not keep
// the earlier value. A key of the wrong kind does the same: an int 2 stored under a float key is
// not converted.
void UserSettings::Load(const Preferences& p) {
    const UserSettings d;
    lookTouch = p.GetFloat(k::kLookTouch, d.lookTouch);
    lookMouse = p.GetFloat(k::kLookMouse, d.lookMouse);
    lookPad = p.GetFloat(k::kLookPad, d.lookPad);
    padDeadZone = p.GetFloat(k::kPadDeadZone, d.padDeadZone);
    // Any non-zero integer reads as true, so a stored 2 turns the option on and the next Save
    // writes it back as 1.
    invertY = p.GetInt(k::kInvertY, d.invertY) != 0;
    fieldOfView = p.GetFloat(k::kFieldOfView, d.fieldOfView);
    shadows = p.GetInt(k::kShadows, d.shadows) != 0;
    drawDistance = p.GetFloat(k::kDrawDistance, d.drawDistance);
    vegetationDensity = p.GetFloat(k::kVegetation, d.vegetationDensity);
    renderScale = p.GetFloat(k::kRenderScale, d.renderScale);
    frameCap = p.GetInt(k::kFrameCap, d.frameCap);
    masterVolume = p.GetFloat(k::kMasterVolume, d.masterVolume);
    musicVolume = p.GetFloat(k::kMusicVolume, d.musicVolume);
    effectsVolume = p.GetFloat(k::kEffectsVolume, d.effectsVolume);
    leftHanded = p.GetInt(k::kLeftHanded, d.leftHanded) != 0;
    buttonSize = p.GetFloat(k::kButtonSize, d.buttonSize);
    subtitles = p.GetInt(k::kSubtitles, d.subtitles) != 0;
    hintsShown = p.GetInt(k::kHintsShown, d.hintsShown);
    Clamp();
}

void UserSettings::Save(Preferences& p) const {
    p.SetFloat(k::kLookTouch, lookTouch);
    p.SetFloat(k::kLookMouse, lookMouse);
    p.SetFloat(k::kLookPad, lookPad);
    p.SetFloat(k::kPadDeadZone, padDeadZone);
    p.SetInt(k::kInvertY, invertY ? 1 : 0);
    p.SetFloat(k::kFieldOfView, fieldOfView);
    p.SetInt(k::kShadows, shadows ? 1 : 0);
    p.SetFloat(k::kDrawDistance, drawDistance);
    p.SetFloat(k::kVegetation, vegetationDensity);
    p.SetFloat(k::kRenderScale, renderScale);
    p.SetInt(k::kFrameCap, frameCap);
    p.SetFloat(k::kMasterVolume, masterVolume);
    p.SetFloat(k::kMusicVolume, musicVolume);
    p.SetFloat(k::kEffectsVolume, effectsVolume);
    p.SetInt(k::kLeftHanded, leftHanded ? 1 : 0);
    p.SetFloat(k::kButtonSize, buttonSize);
    p.SetInt(k::kSubtitles, subtitles ? 1 : 0);
    p.SetInt(k::kHintsShown, hintsShown);
    // The status is not passed on. After a failed write the store stays dirty, so a later flush
    // tries again.
    p.Flush();
}

}  // namespace eng
