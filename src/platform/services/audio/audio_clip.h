// AudioClip: a mono 16-bit PCM sound held in memory, plus the WAV reader and
// writer. Sources share clips through shared_ptr (see ClipLibrary). Stereo
// files are mixed down to mono on load so every clip can be placed in 3-D.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Bad or unsupported audio data; the message starts with the file or clip name.
class AudioDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AudioClip {
    std::string name;
    int sampleRate = 22050;  // Hz
    std::vector<int16_t> samples;

    float LengthSeconds() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.0f;
    }
    bool IsEmpty() const { return samples.empty(); }
};

// Reads RIFF/WAVE, 16-bit PCM, mono or stereo (any sample rate). Unknown
// chunks are skipped. `source` names the data in error messages and becomes
// the clip's name. Throws AudioDataError.
AudioClip ParseWav(std::span<const uint8_t> bytes, std::string_view source);
// As ParseWav; the clip is named after the file without folder or extension.
AudioClip LoadWav(const std::string& path);
// A canonical 44-byte-header mono PCM16 WAV of the clip.
std::vector<uint8_t> EncodeWav(const AudioClip& clip);

}  // namespace eng
