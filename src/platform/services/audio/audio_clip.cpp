/*
 * Converts between WAV bytes and mono 16-bit clips. Reading first walks the chunk list to locate
 * the format and sample data, then checks the format, and only then copies samples, so chunk order
 * does not matter. Failures throw AudioDataError with the source name in front. Writing emits one
 * fixed layout that the reader accepts for sample rates within its range.
 */
#include "platform/services/audio/audio_clip.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace eng {

namespace {

// Numbers are assembled byte by byte, low byte first as WAV stores them, so neither host byte
// order nor pointer alignment matters.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int16_t ReadS16(const uint8_t* p) { return static_cast<int16_t>(ReadU16(p)); }

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

[[noreturn]] void Fail(std::string_view source, const std::string& what) {
    throw AudioDataError(std::string(source) + ": " + what);
}

}  // namespace

AudioClip ParseWav(std::span<const uint8_t> bytes, std::string_view source) {
    auto fail = [source](const std::string& what) { Fail(source, what); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        fail("not a WAV file (no RIFF/WAVE header)");

    const uint8_t* fmt = nullptr;
    size_t fmtSize = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // A chunk header takes 8 bytes; fewer left over at the end are ignored.
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        std::string id(reinterpret_cast<const char*>(chunk), 4);
        size_t size = ReadU32(chunk + 4);
        size_t body = pos + 8;
        // The loop condition guarantees body <= bytes.size(), so the subtraction cannot wrap.
        // Comparing with what remains also avoids overflow from adding a huge claimed size.
        if (size > bytes.size() - body)
            fail("chunk \"" + id + "\" claims " + std::to_string(size) + " bytes but only " +
                 std::to_string(bytes.size() - body) + " remain (truncated file?)");
        // If either chunk occurs twice, the last one wins.
        if (id == "fmt ") {
            if (size < 16) fail("\"fmt \" chunk is " + std::to_string(size) + " bytes; at least 16 expected");
            fmt = bytes.data() + body;
            fmtSize = size;
        } else if (id == "data") {
            data = bytes.data() + body;
            dataSize = size;
        }
        // A 5-byte chunk advances by 6. When the final pad byte is absent, pos lands one past the
        // end and the loop simply stops.
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!fmt) Fail(source, "no \"fmt \" chunk");
    if (!data) Fail(source, "no \"data\" chunk");

    // These fixed offsets lie within the 16 bytes that the chunk walk insisted on.
    uint16_t format = ReadU16(fmt);
    uint16_t channels = ReadU16(fmt + 2);
    uint32_t rate = ReadU32(fmt + 4);
    uint16_t bits = ReadU16(fmt + 14);
    if (format == kFormatExtensible) {
        // The real format is the first two bytes of the sub-format GUID.
        if (fmtSize < 40) fail("extensible \"fmt \" chunk is " + std::to_string(fmtSize) + " bytes; 40 expected");
        format = ReadU16(fmt + 24);
    }
    if (format != kFormatPcm) fail("unsupported encoding " + std::to_string(format) + " (only 16-bit PCM)");
    if (bits != 16) fail(std::to_string(bits) + "-bit samples are not supported (only 16-bit PCM)");
    if (channels != 1 && channels != 2) fail(std::to_string(channels) + " channels (only mono or stereo)");
    if (rate == 0 || rate > 384000) fail("sample rate " + std::to_string(rate) + " Hz is out of range");

    AudioClip clip;
    clip.name = std::string(source);
    clip.sampleRate = static_cast<int>(rate);
    size_t frameBytes = 2u * channels;
    // With stereo, 10 data bytes at 4 per frame give 2 frames and 2 bytes are left out.
    size_t frames = dataSize / frameBytes;  // a trailing partial frame is dropped
    clip.samples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* f = data + i * frameBytes;
        if (channels == 1) {
            clip.samples[i] = ReadS16(f);
        } else {
            // Summing as int avoids 16-bit overflow: 30000 and 20000 make 50000, halved to 25000.
            // The average of two int16 values fits int16 again.
            clip.samples[i] = static_cast<int16_t>((static_cast<int>(ReadS16(f)) + ReadS16(f + 2)) / 2);
        }
    }
    return clip;
}

AudioClip LoadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AudioDataError(path + ": cannot open file");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The full path goes in as the source so that parse errors show it; the short name replaces it
    // only after success.
    AudioClip clip = ParseWav(bytes, path);
    size_t slash = path.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = stem.find_last_of('.');
    // Only the last extension goes: "sfx/roar.v2.wav" becomes "roar.v2". A leading dot is not
    // taken for an extension, so ".wav" stays whole.
    clip.name = dot == std::string::npos || dot == 0 ? stem : stem.substr(0, dot);
    return clip;
}

std::vector<uint8_t> EncodeWav(const AudioClip& clip) {
    std::vector<uint8_t> out;
    uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size excludes its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. A clip of 1000 samples writes 2036 here and 2044 bytes in
    // total.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, 1);
    PutU32(out, static_cast<uint32_t>(clip.sampleRate));
    // Bytes per second, at 2 bytes per mono frame: 22050 Hz gives 44100. The next two fields are
    // bytes per frame and bits per sample.
    PutU32(out, static_cast<uint32_t>(clip.sampleRate) * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (int16_t s : clip.samples) PutU16(out, static_cast<uint16_t>(s));
    return out;
}

}  // namespace eng
