/*
 * Covers parsing and encoding of 16-bit PCM WAV data, the sounds synthesised in code, and the
 * library that holds clips by name. WavBuilder lays a file out byte by byte; a test alters a field
 * and hands the result to ParseWav, where broken input must end in an AudioDataError. Synthesised
 * clips are judged by measurement, such as zero crossings, RMS level and step size, and also feed
 * the encoding and library tests. TempFile supplies paths for the tests that load from disk.
 */
#include "platform/services/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/audio/clip_library.h"
#include "platform/services/audio/clip_synth.h"

using namespace eng;

namespace {

// Builds WAV files field by field, so tests can break any one of them.
struct WavBuilder {
    // The defaults describe a valid mono file in format 1, plain PCM, so a test sets just what it
    // wants to differ.
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    // Includes both 16-bit extremes, so a slip in sign or byte order shows. Six samples make 12
    // data bytes.
    std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768, 0};
    bool withFmt = true;
    bool withData = true;
    bool extraChunk = false;  // an odd-sized "LIST" chunk before the data
    // Build writes the 16 basic bytes whatever this says: a larger value adds padding, a smaller
    // one changes just the claimed size.
    uint32_t fmtSize = 16;
    int dataSizeDelta = 0;  // claimed data size minus actual

    // Fills the body first and puts the RIFF header in front afterwards, because the header holds
    // the body's size.
    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> body;
        // WAV numbers are little-endian, so the low byte goes first.
        auto u16 = [&](uint16_t v) {
            body.push_back(uint8_t(v & 0xff));
            body.push_back(uint8_t(v >> 8));
        };
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) body.push_back(uint8_t((v >> (8 * i)) & 0xff));
        };
        // Copies exactly four bytes, so the string needs at least three characters; a three-letter
        // one also yields its terminating zero.
        auto tag = [&](const char* t) {
            for (int i = 0; i < 4; ++i) body.push_back(uint8_t(t[i]));
        };
        tag("WAVE");
        if (withFmt) {
            tag("fmt ");
            u32(fmtSize);
            u16(format);
            u16(channels);
            u32(rate);
            // Byte rate and frame size assume two bytes per sample whatever bits says, so changing
            // bits alters that one field. The defaults give 8000 * 1 * 2 = 16000.
            u32(rate * channels * 2u);
            u16(uint16_t(channels * 2));
            u16(bits);
            for (uint32_t i = 16; i < fmtSize; ++i) body.push_back(0);
            // In a 40-byte chunk the sub-format identifier fills the last 16 bytes and begins with
            // the format code, low byte first, so a 1 there means PCM.
            if (format == 0xFFFE && fmtSize >= 40) body[body.size() - 16] = 1;  // PCM sub-format
        }
        if (extraChunk) {
            tag("LIST");
            // The size is 3 although four bytes follow: RIFF chunks are padded to an even length
            // and the pad byte is not counted.
            u32(3);
            tag("abc");  // 3 bytes and the pad byte (the terminating zero)
        }
        if (withData) {
            tag("data");
            // The sum is done in int so that a negative delta works too. A delta of 100 turns the
            // real 12 bytes into a claim of 112.
            u32(uint32_t(int(samples.size() * 2) + dataSizeDelta));
            for (int16_t s : samples) u16(uint16_t(s));
        }
        std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
        // RIFF's size leaves out its own tag and size field. The default file has 4 + 24 + 20 = 48
        // bytes here and 56 in total.
        uint32_t size = uint32_t(body.size());
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t((size >> (8 * i)) & 0xff));
        for (uint8_t byte : body) out.push_back(byte);
        return out;
    }
};

// Removes its file when the test ends.
struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const std::string& name) : path(std::filesystem::temp_directory_path() / name) {}
    ~TempFile() { std::filesystem::remove(path); }
    void Write(const std::vector<uint8_t>& bytes) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file can be loaded straight away.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// Zero counts as positive, so 5, 0, -5 is one crossing, not two.
int ZeroCrossings(const AudioClip& c) {
    int n = 0;
    for (size_t i = 1; i < c.samples.size(); ++i) n += (c.samples[i - 1] < 0) != (c.samples[i] < 0) ? 1 : 0;
    return n;
}

// Root mean square level of a time range. The end is clamped to the clip, and an empty range gives
// 0 instead of dividing by zero.
double Rms(const AudioClip& c, float fromSeconds, float toSeconds) {
    size_t a = size_t(fromSeconds * float(c.sampleRate)),
           b = std::min(c.samples.size(), size_t(toSeconds * float(c.sampleRate)));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(c.samples[i]) * c.samples[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

}  // namespace

TEST(WavLoader, ReadsMonoStereoAndExtensiblePcm) {
    WavBuilder mono;
    mono.extraChunk = true;  // unknown chunks, odd sizes and padding are skipped
    AudioClip m = ParseWav(mono.Build(), "mono.wav");
    EXPECT_EQ(m.sampleRate, 8000);
    EXPECT_EQ(m.samples, mono.samples);
    EXPECT_FLOAT_EQ(m.LengthSeconds(), 6.0f / 8000.0f);

    WavBuilder stereo;
    stereo.channels = 2;
    // Averages per frame: 1000 and 3000 give 2000, two minimum values must not overflow 16 bits,
    // opposite peaks cancel, and 7 with 0 gives 3.5, cut to 3.
    stereo.samples = {1000, 3000, -32768, -32768, 32767, -32767, 7, 0};
    AudioClip s = ParseWav(stereo.Build(), "stereo.wav");
    EXPECT_EQ(s.samples, (std::vector<int16_t>{2000, -32768, 0, 3}));  // mixed down to mono

    WavBuilder ext;
    ext.format = 0xFFFE;
    ext.fmtSize = 40;
    EXPECT_EQ(ParseWav(ext.Build(), "ext.wav").samples, ext.samples);

    WavBuilder partial;  // a torn last frame is dropped, not read past
    partial.channels = 2;
    // Three values in two channels are one whole frame and half of another, so one mono sample
    // remains.
    partial.samples = {1, 1, 2};
    EXPECT_EQ(ParseWav(partial.Build(), "partial.wav").samples.size(), 1u);
}

TEST(WavLoader, EncodedClipsReadBackUnchanged) {
    AudioClip tone = MakeTone(440.0f, 0.05f);
    AudioClip back = ParseWav(EncodeWav(tone), "tone.wav");
    EXPECT_EQ(back.sampleRate, tone.sampleRate);
    EXPECT_EQ(back.samples, tone.samples);

    TempFile file("primeval_wav_test_footstep.wav");
    file.Write(EncodeWav(MakeFootstep()));
    AudioClip loaded = LoadWav(file.path.string());
    // The clip is named after the file, without folder or extension.
    EXPECT_EQ(loaded.name, "primeval_wav_test_footstep");
    EXPECT_EQ(loaded.samples, MakeFootstep().samples);
}

TEST(WavLoader, RejectsBrokenFilesNamingTheProblem) {
    // Applies one change to a default builder and returns the bytes, so each table row built with
    // it shows just its defect.
    auto with = [](auto change) {
        WavBuilder b;
        change(b);
        return b.Build();
    };
    const struct {
        std::vector<uint8_t> bytes;
        std::string expected;
    } cases[] = {
        {{}, "broken.wav: not a WAV file"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file"},
        {with([](WavBuilder& b) { b.withFmt = false; }), "no \"fmt \" chunk"},
        {with([](WavBuilder& b) { b.withData = false; }), "no \"data\" chunk"},
        {with([](WavBuilder& b) { b.format = 3; }), "unsupported encoding 3 (only 16-bit PCM)"},
        {with([](WavBuilder& b) { b.bits = 8; }), "8-bit samples are not supported"},
        {with([](WavBuilder& b) { b.channels = 6; }), "6 channels (only mono or stereo)"},
        {with([](WavBuilder& b) { b.rate = 0; }), "sample rate 0 Hz is out of range"},
        {with([](WavBuilder& b) { b.fmtSize = 12; }), "\"fmt \" chunk is 12 bytes"},
        {with([](WavBuilder& b) { b.dataSizeDelta = 100; }), "chunk \"data\" claims 112 bytes but only 12 remain"},
        {with([](WavBuilder& b) { b.format = 0xFFFE; }), "extensible \"fmt \" chunk is 16 bytes"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.expected);
        try {
            ParseWav(tc.bytes, "broken.wav");
            ADD_FAILURE() << "accepted a broken file";
        } catch (const AudioDataError& e) {
            EXPECT_NE(std::string(e.what()).find(tc.expected), std::string::npos) << e.what();
            // rfind with position 0 can match at the very start only, so this checks that the
            // message begins with the file name.
            EXPECT_EQ(std::string(e.what()).rfind("broken.wav: ", 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(LoadWav("/nonexistent/roar.wav"), AudioDataError);
}

TEST(ClipSynth, ToneHasItsFrequencyAndLength) {
    AudioClip tone = MakeTone(440.0f, 0.5f, 0.5f);
    EXPECT_NEAR(tone.LengthSeconds(), 0.5f, 1e-4f);
    // 440 Hz for 0.5 s is 220 cycles, hence 440 crossings; the margin allows for the clip's ends.
    EXPECT_NEAR(ZeroCrossings(tone), 440, 4);  // two crossings per cycle
    int16_t peak = 0;
    for (int16_t s : tone.samples) peak = std::max<int16_t>(peak, std::abs(s));
    // The third argument of MakeTone is the amplitude as a share of full scale, so the peak should
    // be near 16383.
    EXPECT_NEAR(peak, 0.5 * 32767, 40);
}

TEST(ClipSynth, BuiltinsAreAudibleClickFreeAndRepeatable) {
    ClipLibrary library;
    library.AddBuiltins();
    // Built separately, so equal samples below show that synthesis is repeatable and not that two
    // lookups share one clip.
    ClipLibrary again;
    again.AddBuiltins();
    for (const char* name : {"roar", "growl", "gunshot", "footstep", "reward", "music", "beep", "leafstep1",
                             "leafstep3", "npc_follow1", "npc_stay2", "npc_joke1", "npc_taunt3", "npc_alert2"}) {
        SCOPED_TRACE(name);
        auto clip = library.Find(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, name);
        EXPECT_GT(clip->LengthSeconds(), 0.1f);
        EXPECT_GT(Rms(*clip, 0, clip->LengthSeconds()), 1000.0);  // clearly audible
        EXPECT_LT(std::abs(clip->samples.front()), 200);          // no click at the ends
        EXPECT_LT(std::abs(clip->samples.back()), 200);
        EXPECT_EQ(clip->samples, again.Find(name)->samples);
    }
    AudioClip shot = MakeGunshot();
    EXPECT_GT(Rms(shot, 0, 0.05f), 10 * Rms(shot, 0.45f, 0.6f));  // a crack, then a fast decay
    // Voice lines differ by seed and take the length asked for.
    EXPECT_NEAR(MakeVoiceLine(1.2f, 110, 4, 0.1f, 1).LengthSeconds(), 1.2f, 1e-3f);
    EXPECT_NE(MakeVoiceLine(1.2f, 110, 4, 0.1f, 1).samples, MakeVoiceLine(1.2f, 110, 4, 0.1f, 2).samples);
    AudioClip music = MakeMusicLoop();
    EXPECT_NEAR(music.LengthSeconds(), 8.0f, 1e-3f);
}

TEST(ClipSynth, EngineLoopJoinsItsEndToItsStart) {
    // Played looping, the step from the last sample to the first must be no
    // bigger than the steps inside the clip, or every loop clicks.
    for (int firingHz : {36, 50}) {
        SCOPED_TRACE(firingHz);
        AudioClip engine = MakeEngineLoop(firingHz);
        // One second holds a whole number of periods at 36 or 50 Hz, which lets the end meet the
        // start.
        EXPECT_NEAR(engine.LengthSeconds(), 1.0f, 1e-3f);
        EXPECT_GT(Rms(engine, 0, 1), 2000.0);
        // Taken from the clip itself, so the limit for the joint scales with how loud and rough
        // the sound is.
        int largestStep = 0;
        for (size_t i = 1; i < engine.samples.size(); ++i)
            largestStep = std::max(largestStep, std::abs(engine.samples[i] - engine.samples[i - 1]));
        EXPECT_LE(std::abs(engine.samples.front() - engine.samples.back()), largestStep);
    }
    ClipLibrary library;
    library.AddBuiltins();
    EXPECT_NE(library.Find("engine"), nullptr);
}

TEST(ClipLibraryTest, FindsReplacesAndLoadsByName) {
    ClipLibrary library;
    EXPECT_EQ(library.Find("roar"), nullptr);
    auto first = library.Add("roar", MakeTone(100, 0.1f));
    auto second = library.Add("roar", MakeTone(200, 0.1f));
    EXPECT_EQ(library.Find("roar"), second);
    EXPECT_NE(first->samples, second->samples);  // a source holding the old clip keeps it intact
    library.Add("beep", MakeTone(880, 0.1f));
    // The names come back sorted, with beep first although it was added last, and the replaced
    // roar is listed once.
    EXPECT_EQ(library.Names(), (std::vector<std::string>{"beep", "roar"}));

    TempFile bad("primeval_wav_test_bad.wav");
    // Four bytes are too few for a header, and the failed load must leave no entry behind.
    bad.Write({'n', 'o', 'p', 'e'});
    EXPECT_THROW(library.AddWavFile("bad", bad.path.string()), AudioDataError);
    EXPECT_FALSE(library.Has("bad"));

    TempFile good("primeval_wav_test_good.wav");
    good.Write(EncodeWav(MakeTone(300, 0.1f)));
    // The name passed in wins over the file's own, which would be primeval_wav_test_good.
    auto loaded = library.AddWavFile("alert", good.path.string());
    EXPECT_EQ(library.Find("alert"), loaded);
    EXPECT_EQ(loaded->name, "alert");
}
