/*
 * Runs a storm on game time. Awake seeds the generator, checks the fields and books the first
 * strike; Update then fires a strike that has come due, queues its thunder, counts thunders that
 * have arrived and recomputes the flash. Seeding must precede the first draw, or the seed would
 * not decide when the first strike falls. Other code polls the results, and without valid
 * lightning settings Update does nothing.
 */
#include "platform/engine/weather.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"

namespace eng {

void Weather::Describe(TypeBuilder<Weather>& t) {
    t.field("rainDrops", &Weather::rainDrops);
    t.field("rainSpeed", &Weather::rainSpeed);
    t.field("rainLength", &Weather::rainLength);
    t.field("rainColor", &Weather::rainColor);
    t.field("windDirection", &Weather::windDirection);
    t.field("windStrength", &Weather::windStrength);
    t.field("wetness", &Weather::wetness);
    t.field("lightningMinSeconds", &Weather::lightningMinSeconds);
    t.field("lightningMaxSeconds", &Weather::lightningMaxSeconds);
    t.field("flashSeconds", &Weather::flashSeconds);
    t.field("thunderDelayMin", &Weather::thunderDelayMin);
    t.field("thunderDelayMax", &Weather::thunderDelayMax);
    t.field("seed", &Weather::seed);
    t.property("flash", &Weather::flash);
    t.property("strikes", &Weather::strikes);
    t.property("thunders", &Weather::thunders);
}

bool Weather::CheckFields() {
    const std::string at = "Weather on '" + gameObject().name() + "': ";
    bool ok = true;
    auto bad = [&](const char* field, const std::string& why) {
        engine().log().Error(at + "field '" + field + "' " + why);
        ok = false;
    };
    if (rainDrops < 0) bad("rainDrops", "is negative");
    // The !(x > 0) form also catches NaN, which x <= 0 would let through.
    if (rainDrops > 0 && !(rainSpeed > 0)) bad("rainSpeed", "must be above 0 when it rains");
    if (!(wetness >= 0 && wetness <= 1)) bad("wetness", "must be within 0..1");
    if (!(windStrength >= 0)) bad("windStrength", "is negative");
    const bool wantsLightning = lightningMinSeconds != 0 || lightningMaxSeconds != 0;
    if (wantsLightning) {
        if (!(lightningMinSeconds > 0)) bad("lightningMinSeconds", "must be above 0");
        if (!(lightningMaxSeconds >= lightningMinSeconds)) bad("lightningMaxSeconds", "is below lightningMinSeconds");
        if (!(flashSeconds > 0)) bad("flashSeconds", "must be above 0");
        if (!(thunderDelayMin >= 0)) bad("thunderDelayMin", "is negative");
        if (!(thunderDelayMax >= thunderDelayMin)) bad("thunderDelayMax", "is below thunderDelayMin");
    }
    // A bad rain or wind field keeps lightning off too, as does leaving both intervals at 0, which
    // is no error.
    return ok && wantsLightning;
}

void Weather::Awake() {
    // Going through uint32_t avoids sign extension: a seed of -1 becomes 4294967295.
    random_.Seed(static_cast<uint64_t>(static_cast<uint32_t>(seed)));
    lightningOn_ = CheckFields();
    if (lightningOn_) ScheduleStrike(engine().time().time);
}

void Weather::ScheduleStrike(double now) {
    nextStrike_ = now + random_.Range(lightningMinSeconds, lightningMaxSeconds);
}

float Weather::FlashAt(float s, float flashSeconds) {
    if (s < 0 || s > flashSeconds || flashSeconds <= 0) return 0;
    // The return stroke comes a fifth of the way in.
    const float second = 0.2f * flashSeconds;
    const float k = 9.0f / flashSeconds;
    // With flashSeconds 0.5, k is 18: the first stroke falls from 1 to about 0.17 by 0.1 s, where
    // the return stroke lifts it to 0.75. The closing fade covers the last 0.1 s, so at 0.45 s it
    // halves the value.
    float f = std::exp(-s * k);
    if (s >= second) f = std::max(f, 0.75f * std::exp(-(s - second) * k));
    // Fade the tail to exactly dark at the end.
    return Clamp01(f * std::min(1.0f, (flashSeconds - s) / (0.2f * flashSeconds)));
}

void Weather::Update() {
    if (!lightningOn_) return;
    const double now = engine().time().time;
    if (now >= nextStrike_) {
        lastStrike_ = now;
        ++strikes_;
        // With all slots taken the strike still counts and flashes, but gets no thunder.
        if (thundersPending_ < thunderAt_.size())
            thunderAt_[thundersPending_++] = now + random_.Range(thunderDelayMin, thunderDelayMax);
        ScheduleStrike(now);
    }
    for (size_t i = 0; i < thundersPending_;) {
        if (now >= thunderAt_[i]) {
            ++thunders_;
            // The last pending thunder fills the gap, so i stays put to test it next.
            thunderAt_[i] = thunderAt_[--thundersPending_];
        } else {
            ++i;
        }
    }
    // Before the first strike lastStrike_ is far in the past, which gives 0.
    flash_ = FlashAt(static_cast<float>(now - lastStrike_), flashSeconds);
}

Vec3 Weather::windLean() const {
    // Direction (3, 4) with strength 0.1 has length 5 and leans (0.06, 0, 0.08); a zero direction
    // gives no lean.
    const float len = std::sqrt(windDirection.x * windDirection.x + windDirection.y * windDirection.y);
    if (len < 1e-6f) return {};
    return {windDirection.x / len * windStrength, 0, windDirection.y / len * windStrength};
}

}  // namespace eng
