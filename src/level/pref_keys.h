// Every key the game keeps in the persistent preferences, in one place.
// Stored files depend on these exact spellings ("HightScore" included).
#pragma once

#include <string>

namespace level::prefkeys {

inline constexpr const char* kCoinBalance = "HightScore";       // int, 0 when absent
inline constexpr const char* kKillsPaid = "DinoKilled";         // int, 0 when absent
inline constexpr const char* kNextWave = "nextWave";            // int, 0-based wave to spawn next
inline constexpr const char* kCurrentWave = "CURRENTWAVE";      // int, read with default 1
inline constexpr const char* kGunToCarry = "currentWeapon";     // int; also the prefix of owned-gun keys
inline constexpr const char* kSoundOn = "SoundOn";              // text "True" / "False"
inline constexpr const char* kMusicOn = "MusicOn";              // text "True" / "False"
inline constexpr const char* kRewardDay = "day";                // int 0..6
inline constexpr const char* kLastRewarded = "LastRewarded";    // text: decimal ticks
inline constexpr const char* kCrossPromoIndex = "CrossEnable";  // int

// "currentWeapon" directly followed by the gun index in decimal (no sign,
// no leading zeros): the key that marks that gun as owned.
inline std::string OwnedGunKey(int gunIndex) {
    return std::string(kGunToCarry) + std::to_string(gunIndex < 0 ? 0 : gunIndex);
}

}  // namespace level::prefkeys
