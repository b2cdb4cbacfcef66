/*
 * Builds sounds by arithmetic from sines, seeded noise and decaying envelopes. A generator fills a
 * float buffer at kSynthSampleRate without minding its level, then Finish normalises it and
 * converts it to 16-bit, so the gains inside a generator set the balance between its parts, not
 * the final loudness. The ambience loops generate extra samples, blend them into their start with
 * Seamless, and then call Finish with no fade, which would otherwise be heard as a dip at the loop
 * point. Random generators seed their own Random, so adding or reordering draws changes the sound
 * a given seed makes.
 */
#include "platform/services/audio/clip_synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"

namespace eng {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Negative lengths count as zero, giving an empty buffer; the generators' loops then do nothing
// and Finish returns a clip without samples. Fractions of a sample are dropped.
size_t SampleCount(float seconds) {
    return static_cast<size_t>(std::max(0.0f, seconds) * static_cast<float>(kSynthSampleRate));
}

// Scales to `peak`, fades both ends over `fadeSeconds` and converts to PCM16.
AudioClip Finish(const char* name, std::vector<float>& buf, float peak, float fadeSeconds = 0.005f) {
    // Capped at half the buffer so the two ramps never overlap in a very short clip. A fade of 0
    // skips the loop, and with it the division by fade.
    size_t fade = std::min(buf.size() / 2, SampleCount(fadeSeconds));
    for (size_t i = 0; i < fade; ++i) {
        // The ramp starts at exactly 0, so the first and last samples become silent and the clip
        // starts and stops without a click.
        float g = static_cast<float>(i) / static_cast<float>(fade);
        buf[i] *= g;
        buf[buf.size() - 1 - i] *= g;
    }
    // Measured after the fades, so the loudest surviving sample is what lands on the peak: with
    // 0.85 it becomes 0.85 * 32767, about 27852. An all-zero buffer takes scale 0 instead of
    // dividing by zero.
    float maxAbs = 0;
    for (float s : buf) maxAbs = std::max(maxAbs, std::fabs(s));
    float scale = maxAbs > 0 ? peak / maxAbs : 0;
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = kSynthSampleRate;
    clip.samples.resize(buf.size());
    for (size_t i = 0; i < buf.size(); ++i)
        clip.samples[i] = static_cast<int16_t>(std::lround(Clamp(buf[i] * scale, -1.0f, 1.0f) * 32767.0f));
    return clip;
}

float Noise(Random& rng) { return rng.Range(-1.0f, 1.0f); }

// One-pole low-pass; `cutoffHz` sets how dull the result is.
class LowPass {
public:
    // The share of the gap to the input closed per sample, from the usual one-pole formula. It is
    // near 0 for low cutoffs and approaches 1 for high ones.
    explicit LowPass(float cutoffHz)
        : a_(1.0f - std::exp(-static_cast<float>(kTwoPi) * cutoffHz / static_cast<float>(kSynthSampleRate))) {}
    // Moves the remembered output towards the input, so a filter must see one signal, in sample
    // order. Two stages in series need two objects, since sharing one would mix their histories.
    float operator()(float x) { return y_ += a_ * (x - y_); }

private:
    float a_;
    float y_ = 0;
};

struct VoiceShape {
    // Must be above zero: the envelope divides by it, and the first sample would be 0 / 0.
    float attack;       // seconds
    float releaseFrac;  // final fraction of the clip spent fading
    float tremoloHz;
    // How far the tremolo dips: 0.35 swings the tone's gain between 0.65 and 1.
    float tremoloDepth;
    float noiseMix;
    float noiseCutoffHz;
};

// Sums five partials whose pitch glides and wobbles together, roughens them with an uneven
// tremolo, and adds filtered noise as breath. The tremolo acts on the partials alone; the attack
// and release envelope covers both.
AudioClip MakeCreatureVoice(const char* name, float seconds, float baseHz, uint64_t seed, const VoiceShape& v) {
    std::vector<float> buf(SampleCount(seconds));
    Random rng(seed);
    LowPass breath(v.noiseCutoffHz);
    // Pairs of frequency ratio and level. The ratios sit slightly off whole numbers, so the
    // partials drift against one another and sound rough instead of like a clean musical note.
    const float harmonics[][2] = {{1.0f, 1.0f}, {2.02f, 0.6f}, {3.1f, 0.35f}, {4.23f, 0.2f}, {5.9f, 0.1f}};
    double phase[5] = {};
    double tremPhase = 0;
    const float dt = 1.0f / static_cast<float>(kSynthSampleRate);
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) * dt;
        float u = seconds > 0 ? t / seconds : 0;
        // Pitch glides up over the first third, then sags as the breath runs out.
        float glide = u < 0.33f ? 0.8f + 0.2f * (u / 0.33f) : 1.0f - 0.25f * (u - 0.33f) / 0.67f;
        // Together with the glide, a base of 100 Hz starts near 80, reaches 100 a third of the way
        // in and ends near 75, give or take this 2% vibrato.
        float wobble = 1.0f + 0.02f * std::sin(static_cast<float>(kTwoPi) * 5.5f * t);
        float f0 = baseHz * glide * wobble;
        float s = 0;
        for (int h = 0; h < 5; ++h) {
            // Phase is accumulated because the pitch keeps changing; computing sin(frequency * t)
            // afresh would make the wave jump with each change.
            phase[h] += kTwoPi * f0 * harmonics[h][0] * dt;
            s += harmonics[h][1] * static_cast<float>(std::sin(phase[h]));
        }
        tremPhase += kTwoPi * v.tremoloHz * (0.9 + 0.2 * rng.Value()) * dt;  // uneven rasp
        float trem = 1.0f - v.tremoloDepth * (0.5f + 0.5f * static_cast<float>(std::sin(tremPhase)));
        float env = std::min(1.0f, t / v.attack);
        // With a releaseFrac of 0.4 the fade begins at u = 0.6 and is at one half by u = 0.8.
        if (u > 1.0f - v.releaseFrac) env *= std::max(0.0f, (1.0f - u) / v.releaseFrac);
        // The factor 4 makes up for level the low-pass takes out of the noise.
        buf[i] = env * (trem * s + v.noiseMix * breath(Noise(rng)) * 4.0f);
    }
    return Finish(name, buf, 0.85f);
}

// Twelve semitones double the frequency: 3 gives about 523 Hz, -12 gives 220 Hz.
float NoteHz(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

}  // namespace

AudioClip MakeTone(float frequencyHz, float seconds, float amplitude) {
    std::vector<float> buf(SampleCount(seconds));
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = static_cast<float>(std::sin(kTwoPi * frequencyHz * static_cast<double>(i) / kSynthSampleRate));
    // The amplitude is applied here as the peak, so a value above 1 is held to 1 and 0 gives
    // silence.
    return Finish("tone", buf, Clamp01(amplitude));
}

AudioClip MakeNoiseBurst(float seconds, float decayPerSecond, uint64_t seed) {
    std::vector<float> buf(SampleCount(seconds));
    Random rng(seed);
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(kSynthSampleRate);
        // Falls to about 37% after 1 / decayPerSecond seconds, so a rate of 10 takes 0.1 s.
        buf[i] = Noise(rng) * std::exp(-decayPerSecond * t);
    }
    return Finish("noise", buf, 0.8f, 0.002f);
}

AudioClip MakeRoar(float seconds, float baseHz, uint64_t seed) {
    return MakeCreatureVoice("roar", seconds, baseHz, seed, {0.15f, 0.4f, 28.0f, 0.35f, 0.35f, 900.0f});
}

AudioClip MakeGrowl(float seconds, float baseHz, uint64_t seed) {
    // Against the roar: a quicker attack, a slower but deeper rasp (gain 0.4 to 1), and more but
    // duller breath.
    return MakeCreatureVoice("growl", seconds, baseHz, seed, {0.08f, 0.3f, 19.0f, 0.6f, 0.5f, 500.0f});
}

// Layers three parts with their own decay times: a 12 ms noise crack, a 70 ms low thump and a 180
// ms muffled tail.
AudioClip MakeGunshot(float seconds, uint64_t seed) {
    std::vector<float> buf(SampleCount(seconds));
    Random rng(seed);
    LowPass tailFilter(1200.0f);
    double thump = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(kSynthSampleRate);
        // One draw feeds both crack and tail, so the tail is a dulled copy of the same noise.
        float n = Noise(rng);
        float crack = n * std::exp(-t / 0.012f);
        // The thump slides from 100 Hz down towards 60 Hz, passing about 75 Hz at 30 ms.
        thump += kTwoPi * (60.0 + 40.0 * std::exp(-t / 0.03f)) / kSynthSampleRate;
        float body = 0.8f * static_cast<float>(std::sin(thump)) * std::exp(-t / 0.07f);
        float tail = 1.5f * tailFilter(n) * std::exp(-t / 0.18f);
        buf[i] = crack + body + tail;
    }
    // A fade of just 1 ms keeps the attack sharp; the default 5 ms would eat much of the crack.
    return Finish("gunshot", buf, 0.95f, 0.001f);
}

// The gunshot recipe with its crack, thump and tail left to the caller.
AudioClip MakeWeaponShot(float seconds, float crackSeconds, float thumpHz, float tailSeconds, float tailCutoffHz,
                         uint64_t seed) {
    std::vector<float> buf(SampleCount(seconds));
    Random rng(seed);
    LowPass tailFilter(tailCutoffHz);
    double thump = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(kSynthSampleRate);
        float n = Noise(rng);
        // The floor keeps a zero crackSeconds from dividing by zero; the tail has one too.
        float crack = n * std::exp(-t / std::max(crackSeconds, 1e-4f));
        // Starts at 1.7 times thumpHz and settles on it: 110 gives 187 Hz falling to 110.
        thump += kTwoPi * (thumpHz + thumpHz * 0.7 * std::exp(-t / 0.03f)) / kSynthSampleRate;
        float body = 0.9f * static_cast<float>(std::sin(thump)) * std::exp(-t / 0.08f);
        float tail = 1.6f * tailFilter(n) * std::exp(-t / std::max(tailSeconds, 1e-3f));
        buf[i] = crack + body + tail;
    }
    return Finish("shot", buf, 0.95f, 0.001f);
}

AudioClip MakeShellDrop(uint64_t seed) {
    std::vector<float> buf(SampleCount(0.45f));
    Random rng(seed);
    // Later bounces land at 0.12 to 0.16 s and 0.25 to 0.30 s. A braced list is evaluated left to
    // right, so the seed fixes which draw goes to which bounce.
    const float hits[3] = {0.0f, 0.12f + rng.Range(0.0f, 0.04f), 0.25f + rng.Range(0.0f, 0.05f)};
    const float pitch[3] = {4200.0f, 5100.0f, 3700.0f};
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(kSynthSampleRate);
        float v = 0;
        for (int h = 0; h < 3; ++h) {
            const float dt = t - hits[h];
            // Skips bounces still to come; a negative dt would turn the decay into growth.
            if (dt < 0) continue;
            const float level = 1.0f / static_cast<float>(h + 1);
            // The second partial at 1.51 times the pitch is not a harmonic, which gives the ring
            // its metallic edge.
            v += level * std::exp(-dt / 0.03f) *
                 static_cast<float>(std::sin(kTwoPi * pitch[h] * dt) + 0.5 * std::sin(kTwoPi * pitch[h] * 1.51 * dt));
        }
        buf[i] = v;
    }
    return Finish("shell", buf, 0.5f, 0.001f);
}

AudioClip MakeSwish(uint64_t seed) {
    std::vector<float> buf(SampleCount(0.25f));
    Random rng(seed);
    float y = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(kSynthSampleRate);
        // A band of noise sweeping up and back down as the blade passes.
        const float sweep = std::sin(static_cast<float>(kTwoPi) * 2.0f * t);
        // The filter is written out because its coefficient moves from 0.05 up to 0.30 and back,
        // while LowPass fixes its own at construction. The 2 Hz sine covers half a cycle in the
        // 0.25 s clip, peaking at 0.125 s.
        const float a = 0.05f + 0.25f * sweep * sweep;
        y += a * (Noise(rng) - y);
        // The same half sine shapes the loudness, so the swish is loudest where it is brightest.
        buf[i] = y * std::sin(static_cast<float>(kTwoPi) * 2.0f * t);
    }
    return Finish("swish", buf, 0.6f, 0.01f);
}

AudioClip MakeHeartbeat() {
    std::vector<float> buf(SampleCount(0.5f));
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(kSynthSampleRate);
        float v = 0;
        const float beats[2] = {0.0f, 0.18f};
        for (int b = 0; b < 2; ++b) {
            const float dt = t - beats[b];
            if (dt < 0) continue;
            const float hz = b == 0 ? 48.0f : 56.0f;
            // The second beat comes 0.18 s after the first, a little higher and at 0.7 of its
            // level. The sines start at zero phase, so neither beat begins with a jump.
            v += (b == 0 ? 1.0f : 0.7f) * std::exp(-dt / 0.045f) * static_cast<float>(std::sin(kTwoPi * hz * dt));
        }
        buf[i] = v;
    }
    return Finish("heartbeat", buf, 0.8f, 0.003f);
}

AudioClip MakeFootstep(float seconds, uint64_t seed) {
    std::vector<float> buf(SampleCount(seconds));
    Random rng(seed);
    LowPass dull(400.0f);
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(kSynthSampleRate);
        float thud = static_cast<float>(std::sin(kTwoPi * 85.0 * t)) * std::exp(-t / 0.025f);
        // The outer decay also covers the thud, which already has its own: the two rates, 40 and
        // about 29 per second, add up to a time constant near 15 ms.
        buf[i] = (3.0f * dull(Noise(rng)) + thud) * std::exp(-t / 0.035f);
    }
    return Finish("footstep", buf, 0.6f, 0.002f);
}

AudioClip MakeRewardChime() {
    const int notes[] = {3, 7, 10, 15};  // C5 E5 G5 C6
    const float step = 0.09f;
    const float seconds = 0.75f;
    std::vector<float> buf(SampleCount(seconds));
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(kSynthSampleRate);
        float s = 0;
        for (int k = 0; k < 4; ++k) {
            float start = static_cast<float>(k) * step;
            // Notes start 0.09 s apart and ring on over one another; the last begins at 0.27 s and
            // has 0.48 s to die away.
            if (t < start) continue;
            float lt = t - start;
            float f = NoteHz(notes[k]);
            s += std::exp(-lt / 0.18f) * (static_cast<float>(std::sin(kTwoPi * f * lt)) +
                                          0.3f * static_cast<float>(std::sin(kTwoPi * 2 * f * lt)));
        }
        buf[i] = s;
    }
    return Finish("reward", buf, 0.7f);
}

AudioClip MakeEngineLoop(int firingHz, uint64_t seed) {
    // The lower bound avoids a division by zero below. The upper one keeps the fourth harmonic at
    // or under half the sample rate, and the rumble table at eight samples or more.
    firingHz = std::clamp(firingHz, 1, kSynthSampleRate / 8);
    const size_t n = static_cast<size_t>(kSynthSampleRate);  // one second: a whole number of firings
    // The rumble is one firing's worth of filtered noise, read by firing
    // phase, so it repeats with the firings and loops with them.
    const size_t period = n / static_cast<size_t>(firingHz);
    Random rng(seed);
    LowPass rumbleFilter(220.0f);
    std::vector<float> rumble(period);
    for (int pass = 0; pass < 2; ++pass)  // second pass: the filter has settled, so both ends meet
        for (float& r : rumble) r = rumbleFilter(Noise(rng));
    std::vector<float> buf(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSynthSampleRate;
        // Position within the current firing, 0 up to 1. It drives both the pulse and the rumble
        // lookup, keeping them in step.
        const double phase = std::fmod(t * firingHz, 1.0);
        const float pulse = static_cast<float>(std::exp(-phase * 6.0));  // each firing kicks, then dies away
        float s = 0;
        for (int h = 1; h <= 4; ++h)
            s += static_cast<float>(std::sin(kTwoPi * firingHz * h * t)) / static_cast<float>(h);
        // The pulse jumps back to 1 at each firing, but the harmonics all cross zero there, so the
        // jump makes no click in them. Reading the table by phase stretches it to fit when
        // firingHz does not divide n evenly; the min guards the last index.
        buf[i] = s * (0.45f + 0.55f * pulse) +
                 0.8f * rumble[std::min(period - 1, static_cast<size_t>(phase * static_cast<double>(period)))];
    }
    // No fades: the loop's ends meet because every part is periodic in it.
    return Finish("engine", buf, 0.45f, 0.0f);
}

AudioClip MakeMusicLoop() {
    // Am, F, C, G; two seconds each. Every note fades in and out inside its bar,
    // so the end meets the start without a click.
    const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-9, -5, -2}, {-2, 2, 5}};
    // Semitones from A4, like the chords: the roots A, F, C and G in the low register. The chords
    // themselves are played 12 semitones below what their table says.
    const int bass[4] = {-24, -28, -21, -26};
    const float bar = 2.0f;
    std::vector<float> buf(SampleCount(4 * bar));
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(kSynthSampleRate);
        // The min keeps rounding at the very end from indexing a fifth bar.
        int b = std::min(3, static_cast<int>(t / bar));
        float lt = t - static_cast<float>(b) * bar;
        // The chord rises over the first 0.4 s of its bar and falls over the last 0.4 s, so chords
        // change in silence.
        float pad = std::min(1.0f, lt / 0.4f) * std::min(1.0f, (bar - lt) / 0.4f);
        float s = 0;
        for (int n : chords[b]) s += 0.3f * static_cast<float>(std::sin(kTwoPi * NoteHz(n - 12) * t));
        float beat = std::fmod(lt, 0.5f);
        // The bass is struck again every 0.5 s, four times a bar. The last 50 ms of the bar are
        // ramped down so that the change of root is not heard as a click.
        float pluck = std::exp(-beat / 0.2f) * std::min(1.0f, (bar - lt) / 0.05f);
        s = s * pad + 0.5f * pluck * static_cast<float>(std::sin(kTwoPi * NoteHz(bass[b]) * t));
        buf[i] = s;
    }
    return Finish("music", buf, 0.5f, 0.01f);
}

AudioClip MakeThunder(float seconds, uint64_t seed) {
    Random rng(seed);
    std::vector<float> buf(SampleCount(seconds));
    const float sr = static_cast<float>(kSynthSampleRate);
    LowPass crackTone(3000.0f), rumble1(90.0f), rumble2(90.0f), body(260.0f);
    // Swells of the rumble: when each begins and how strong it is.
    float swellAt[4], swellGain[4];
    for (int k = 0; k < 4; ++k) {
        // Positions scale with the length: in a 4 s clip the first swell begins at 0.6 to 1.0 s
        // and the last at 3.24 to 3.64 s. The spacing of 0.22 exceeds the 0.1 of jitter, so they
        // stay in order.
        swellAt[k] = (0.15f + 0.22f * static_cast<float>(k) + 0.1f * rng.Value()) * seconds;
        swellGain[k] = 0.5f + 0.5f * rng.Value();
    }
    for (size_t i = 0; i < buf.size(); ++i) {
        const float t = static_cast<float>(i) / sr;
        const float crack = crackTone(Noise(rng)) * std::exp(-t * 14.0f);
        // Also scaled by the length, so the base rumble ends at exp(-3.6), about 3%, however long
        // the clip is. The crack above decays in absolute time instead.
        float env = std::exp(-t * 1.2f / seconds * 3.0f);
        for (int k = 0; k < 4; ++k) {
            const float d = t - swellAt[k];
            // A swell starts from zero, so it enters without a step, and peaks about 0.22 s later
            // at some 0.45 of its gain.
            if (d > 0) env += swellGain[k] * (1.0f - std::exp(-d * 6.0f)) * std::exp(-d * 2.2f);
        }
        // Two passes of the low-pass make a deep, soft rumble.
        const float low = rumble2(rumble1(Noise(rng))) * 9.0f;
        const float mid = body(Noise(rng)) * 0.25f;
        buf[i] = 1.2f * crack + env * (low + mid);
    }
    return Finish("thunder", buf, 0.9f, 0.05f);
}

namespace {

// The tail generated past `n` samples fades into the start, so the loop has
// no seam: the last sample runs on into the first.
std::vector<float> Seamless(const std::vector<float>& raw, size_t n) {
    // raw must hold at least n samples, or this unsigned subtraction wraps round. With no extra
    // samples the result is a plain copy.
    const size_t overlap = std::min(raw.size() - n, n);
    std::vector<float> buf(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
    for (size_t i = 0; i < overlap; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(overlap);
        // At i = 0 the output is raw[n], the sample that followed raw[n - 1], which is why the
        // jump back to the start is smooth. With an overlap of 4 the start's weights are 0, 0.25,
        // 0.5 and 0.75.
        buf[i] = buf[i] * g + raw[n + i] * (1.0f - g);
    }
    return buf;
}

}  // namespace

AudioClip MakeRainLoop(float seconds, uint64_t seed) {
    Random rng(seed);
    const size_t n = SampleCount(seconds);
    // The extra half second is the tail that Seamless folds into the start.
    std::vector<float> raw(n + SampleCount(0.5f));
    const float sr = static_cast<float>(kSynthSampleRate);
    LowPass hiss(5000.0f), patter(1400.0f), wind1(300.0f), wind2(300.0f);
    float drop = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const float t = static_cast<float>(i) / sr;
        // Single drops on leaves: sparse clicks that ring briefly.
        if (rng.Value() < 0.004f) drop = rng.Range(0.3f, 1.0f);
        // Chance and decay count per sample: a drop falls about once in 250 samples and halves in
        // about 46, so both would shift with the sample rate. A new drop replaces the old level
        // instead of adding to it.
        drop *= 0.985f;
        // Wanders between 0.2 and 1. It need not fit the loop length, since the crossfade hides
        // the mismatch.
        const float gust = 0.6f + 0.4f * std::sin(t * 0.9f + 1.3f * std::sin(t * 0.37f));
        raw[i] = 0.5f * hiss(Noise(rng)) + 0.45f * patter(Noise(rng)) + 0.8f * drop * Noise(rng) +
                 1.6f * gust * wind2(wind1(Noise(rng)));
    }
    std::vector<float> buf = Seamless(raw, n);
    return Finish("rain", buf, 0.6f, 0.0f);
}

namespace {

// A short bird call: a chirp gliding between two pitches.
void AddChirp(std::vector<float>& buf, size_t at, float fromHz, float toHz, float seconds, float gain) {
    const float sr = static_cast<float>(kSynthSampleRate);
    const size_t len = SampleCount(seconds);
    double phase = 0;
    for (size_t i = 0; i < len && at + i < buf.size(); ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(len);
        const float hz = fromHz + (toHz - fromHz) * u;
        phase += kTwoPi * hz / sr;
        // Half a sine, squared below, so the chirp is silent at both ends.
        const float env = std::sin(static_cast<float>(kTwoPi) * 0.5f * u);
        buf[at + i] += gain * env * env * static_cast<float>(std::sin(phase));
    }
}

}  // namespace

AudioClip MakeSurfLoop(float seconds, uint64_t seed) {
    Random rng(seed);
    const size_t n = SampleCount(seconds);
    std::vector<float> raw(n + SampleCount(1.0f));
    const float sr = static_cast<float>(kSynthSampleRate);
    LowPass wash1(700.0f), wash2(700.0f), fizz(3500.0f);
    for (size_t i = 0; i < raw.size(); ++i) {
        const float t = static_cast<float>(i) / sr;
        // A breaker every four seconds: it swells, crashes and runs back.
        const float cycle = std::fmod(t, 4.0f) / 4.0f;
        // Peaks midway through the four seconds. If the loop length is a multiple of four, the
        // tail is at the same point of the wave as the start it fades into.
        const float swell = std::pow(std::sin(static_cast<float>(kTwoPi) * 0.5f * cycle), 2.0f);
        raw[i] = (0.35f + swell) * wash2(wash1(Noise(rng))) * 2.5f + 0.25f * swell * swell * fizz(Noise(rng));
    }
    for (int k = 0; k < 3; ++k) {
        const size_t at = static_cast<size_t>(rng.Range(0.05f, 0.85f) * static_cast<float>(n));
        // Chirps go into raw before Seamless, so one that runs past n continues in the tail and is
        // blended into the start instead of being cut off.
        AddChirp(raw, at, 2300.0f, 1700.0f, 0.25f, 0.12f);
        AddChirp(raw, at + SampleCount(0.32f), 2200.0f, 1600.0f, 0.3f, 0.1f);
    }
    std::vector<float> buf = Seamless(raw, n);
    return Finish("surf", buf, 0.55f, 0.0f);
}

AudioClip MakeDesertWindLoop(float seconds, uint64_t seed) {
    Random rng(seed);
    const size_t n = SampleCount(seconds);
    std::vector<float> raw(n + SampleCount(1.0f));
    const float sr = static_cast<float>(kSynthSampleRate);
    LowPass low1(220.0f), low2(220.0f), sand(2600.0f);
    double whistle = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const float t = static_cast<float>(i) / sr;
        // Runs from -0.1 to 1; below zero it merely flips the noise's sign. The whistle is
        // weighted by its square, so it nearly vanishes in the lulls.
        const float gust = 0.45f + 0.35f * std::sin(t * 0.7f) + 0.2f * std::sin(t * 1.9f + 0.5f);
        // The whistle's pitch rides the gusts.
        whistle += kTwoPi * (620.0 + 140.0 * gust) / sr;
        raw[i] = gust * (3.0f * low2(low1(Noise(rng))) + 0.18f * sand(Noise(rng))) +
                 0.03f * gust * gust * static_cast<float>(std::sin(whistle));
    }
    std::vector<float> buf = Seamless(raw, n);
    return Finish("desert_wind", buf, 0.55f, 0.0f);
}

AudioClip MakeJungleLoop(float seconds, uint64_t seed) {
    Random rng(seed);
    const size_t n = SampleCount(seconds);
    std::vector<float> raw(n + SampleCount(1.0f));
    const float sr = static_cast<float>(kSynthSampleRate);
    LowPass leaves(900.0f);
    for (size_t i = 0; i < raw.size(); ++i) {
        const float t = static_cast<float>(i) / sr;
        // Cicadas: a high buzz pulsing about thirty times a second.
        const float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(kTwoPi) * 31.0f * t);
        // Squaring the pulse narrows it, leaving clearer gaps between buzzes.
        const float buzz = static_cast<float>(std::sin(kTwoPi * 4200.0 * t)) * pulse * pulse;
        const float chorus = 0.6f + 0.4f * std::sin(t * 0.8f);
        raw[i] = 0.05f * chorus * buzz + 0.5f * leaves(Noise(rng));
    }
    for (int k = 0; k < 7; ++k) {
        const size_t at = static_cast<size_t>(rng.Range(0.02f, 0.9f) * static_cast<float>(n));
        // A call is three equal notes 0.18 s apart, each gliding up by half again: 1000 Hz rises
        // to 1500.
        const float base = rng.Range(900.0f, 1800.0f);
        for (int note = 0; note < 3; ++note)
            AddChirp(raw, at + SampleCount(0.18f * static_cast<float>(note)), base, base * 1.5f, 0.12f, 0.18f);
    }
    std::vector<float> buf = Seamless(raw, n);
    return Finish("jungle", buf, 0.5f, 0.0f);
}

AudioClip MakeLeafStep(float seconds, uint64_t seed) {
    Random rng(seed);
    std::vector<float> buf(SampleCount(seconds));
    // This draw varies the brightness from step to step, with a cutoff of 2400 to 3200 Hz.
    LowPass thud(180.0f), rustle(2400.0f + 800.0f * rng.Value());
    const float sr = static_cast<float>(kSynthSampleRate);
    for (size_t i = 0; i < buf.size(); ++i) {
        const float t = static_cast<float>(i) / sr;
        const float low = thud(Noise(rng)) * std::exp(-t * 40.0f);
        // Dies away more slowly than the thud, and the sine flutters it between 0.2 and 1 so the
        // leaves crackle unevenly.
        const float high = rustle(Noise(rng)) * std::exp(-t * 14.0f) * (0.6f + 0.4f * std::sin(t * 90.0f));
        buf[i] = 1.6f * low + 0.5f * high;
    }
    return Finish("leafstep", buf, 0.7f);
}

// Imitates speech without words: 16 harmonics of a gliding pitch are weighted by a random vowel
// per syllable, with a puff of noise at each syllable's start.
AudioClip MakeVoiceLine(float seconds, float pitchHz, int syllables, float rise, uint64_t seed) {
    Random rng(seed);
    std::vector<float> buf(SampleCount(seconds));
    // Must precede the vowel table and syllableLength, which would otherwise be sized by or
    // divided by zero.
    syllables = std::max(1, syllables);
    // Vowel formants (Hz): a, e, i, o, u.
    static constexpr float kF1[] = {730, 530, 290, 570, 300};
    static constexpr float kF2[] = {1090, 1840, 2290, 840, 870};
    std::vector<int> vowels(static_cast<size_t>(syllables));
    // These index the two formant tables, so they must stay within 0 to 4.
    for (int& v : vowels) v = rng.Range(0, 5);
    const float sr = static_cast<float>(kSynthSampleRate);
    const float syllableLength = seconds / static_cast<float>(syllables);
    constexpr int kHarmonics = 16;
    constexpr size_t kBlock = 32;  // samples sharing one pitch, envelope and formant set
    float gains[kHarmonics + 1] = {};
    float env = 0, c2 = 2;
    // The fundamental as a unit phasor turned by the pitch each sample:
    // sin(h x) then follows by sin((h+1)x) = 2 cos x sin(hx) - sin((h-1)x).
    float re = 1, im = 0, stepRe = 1, stepIm = 0;
    LowPass breath(1500.0f);
    float local = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
        // True at i = 0, so the gains, step and envelope are set before their first use. Blocks
        // spare the many exp calls a per-sample update would need.
        if (i % kBlock == 0) {
            const float t = static_cast<float>(i) / sr;
            // For 0.9 s and 3 syllables, t = 0.45 gives k = 1 and local = 0.5. The min absorbs
            // rounding at the end of the line.
            const int k = std::min(syllables - 1, static_cast<int>(t / syllableLength));
            local = (t - static_cast<float>(k) * syllableLength) / syllableLength;  // 0..1 in the syllable
            // Intonation: a slight fall over the line, the end rising or falling.
            const float tail = std::max(0.0f, t / seconds - 0.7f) / 0.3f;
            const float f0 =
                pitchHz * (1.0f - 0.08f * t / seconds + rise * tail) * (1.0f + 0.01f * std::sin(t * 31.0f));
            const float d = static_cast<float>(kTwoPi) * f0 / sr;
            stepRe = std::cos(d);
            stepIm = std::sin(d);
            const size_t vi = static_cast<size_t>(vowels[static_cast<size_t>(k)]);
            for (int h = 1; h <= kHarmonics; ++h) {
                const float fh = f0 * static_cast<float>(h);
                const float r1 = (fh - kF1[vi]) / 90.0f, r2 = (fh - kF2[vi]) / 120.0f;
                // Harmonics near a formant are loud, the second formant at half strength; the
                // small last term keeps the rest faintly audible.
                gains[h] = std::exp(-r1 * r1) + 0.5f * std::exp(-r2 * r2) + 0.02f / static_cast<float>(h);
            }
            // Each syllable swells and dies away.
            const float e = std::sin(static_cast<float>(kTwoPi) * 0.5f * std::min(1.0f, local * 1.15f));
            env = e * e;
            // Repeated rotation lets rounding errors build up in the length, which would slowly
            // change the loudness.
            const float norm = 1.0f / std::sqrt(re * re + im * im);  // keep the phasor on the unit circle
            re *= norm;
            im *= norm;
        }
        // Held apart because the next line still needs the old re.
        const float nre = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = nre;
        c2 = 2.0f * re;
        // Seeds the recurrence with sin(0) and sin(x), so sixteen harmonics cost no sine calls. It
        // needs the re and im just turned, as a pair.
        float prev = 0, cur = im, voiced = 0;
        for (int h = 1; h <= kHarmonics; ++h) {
            voiced += gains[h] * cur;
            const float next = c2 * cur - prev;
            prev = cur;
            cur = next;
        }
        // A consonant puff at the start of each syllable.
        const float puff = local < 0.12f ? breath(Noise(rng)) * (1.0f - local / 0.12f) : 0.0f;
        buf[i] = voiced * env + 0.8f * puff;
    }
    return Finish("voice", buf, 0.6f, 0.02f);
}

}  // namespace eng
