/*
 * Plays tones through AudioSourceState on a silent AudioDevice, stepping time by hand, and checks
 * the play state, the clock and the gain, pitch and direction of the mix. A source reads its
 * AudioSourceSettings through the object it was given, so the tests change settings after building
 * the source and expect the next Update to show them. Distance, direction and Doppler shift are
 * worked out against the device's listener. The closing tests build their own device to check
 * which listener counts and what running silent logs.
 */
#include "platform/services/audio/audio_source_state.h"

#include <gtest/gtest.h>

#include "platform/services/audio/audio_clip.h"
#include "platform/services/audio/audio_listener.h"
#include "platform/services/audio/clip_synth.h"

using namespace eng;

namespace {

// A silent device with one listener at the origin looking down +Z.
class SilentAudio : public ::testing::Test {
protected:
    std::shared_ptr<const AudioClip> Tone(float seconds) {
        return std::make_shared<const AudioClip>(MakeTone(440.0f, seconds));
    }
    // Real-time frames of 1/60 s.
    static void Advance(AudioSourceState& s, float seconds) {
        const float dt = 1.0f / 60.0f;
        // The small slack keeps rounding in the summed t from adding a frame: 0.25 s gives 15
        // steps, not 16. A time between frames rounds up to a whole step.
        for (float t = 0; t < seconds - 1e-5f; t += dt) s.Update(dt);
    }

    // The echo must be off before the device is built, and the device is built by a member
    // initializer, so a constructor body or SetUp would come too late.
    static Log QuietLog() {
        Log l;
        l.SetEcho(false);
        return l;
    }

    // Order matters: the device takes the log and the listener takes the device, so they are built
    // in this order and destroyed in reverse.
    Log log = QuietLog();
    AudioDevice device{log, AudioDeviceOptions::Silent()};
    AudioListener ear{device};
    // What a component would hold; every source of a test reads these.
    AudioSourceSettings settings;
};

}  // namespace

TEST_F(SilentAudio, SourcePlaysForItsClipLengthOverPitch) {
    const struct {
        float pitch;
        bool loop;
        // The two times bracket the expected end. At pitch 2 the 1 s tone ends after 0.5 s: at
        // 0.45 s it has used 0.9 s of clip, at 0.55 s it would need 1.1 s.
        float stillPlayingAt;
        float stoppedBy;  // < 0: never stops
    } cases[] = {
        {1.0f, false, 0.95f, 1.05f}, {2.0f, false, 0.45f, 0.55f},   // twice as fast: half the time
        {0.5f, false, 1.95f, 2.05f}, {-1.0f, false, 0.95f, 1.05f},  // the rate is the pitch's magnitude
        {1.0f, true, 0.95f, -1.0f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << tc.pitch << (tc.loop ? " loop" : ""));
        AudioSourceState s(device, settings);
        s.SetClip(Tone(1.0f));
        settings.pitch = tc.pitch;
        settings.loop = tc.loop;
        EXPECT_FALSE(s.IsPlaying());
        s.Play();
        EXPECT_TRUE(s.IsPlaying());
        Advance(s, tc.stillPlayingAt);
        EXPECT_TRUE(s.IsPlaying());
        if (tc.stoppedBy > 0) {
            Advance(s, tc.stoppedBy - tc.stillPlayingAt);
            EXPECT_FALSE(s.IsPlaying());
        } else {
            Advance(s, 10.0f);
            EXPECT_TRUE(s.IsPlaying());
            EXPECT_LT(s.TimeSeconds(), 1.0f);  // a loop's time wraps
        }
    }
}

TEST_F(SilentAudio, PlayRestartsAndChangingTheClipStops) {
    AudioSourceState s(device, settings);
    s.SetClip(Tone(1.0f));
    s.Play();
    Advance(s, 0.6f);
    // Without the restart the two stretches of 0.6 s would add up to 1.2 s and run past the end of
    // the 1 s clip.
    s.Play();
    EXPECT_NEAR(s.TimeSeconds(), 0.0f, 1e-6f);
    Advance(s, 0.6f);
    EXPECT_TRUE(s.IsPlaying());  // 0.6 s into the restarted second

    s.SetClip(s.Clip());  // the same clip again changes nothing
    EXPECT_TRUE(s.IsPlaying());
    // Equal sound in a new object counts as another clip, so playback stops.
    s.SetClip(Tone(1.0f));
    EXPECT_FALSE(s.IsPlaying());

    AudioSourceState empty(device, settings);
    empty.Play();  // no clip: nothing to play
    EXPECT_FALSE(empty.IsPlaying());
}

TEST_F(SilentAudio, OneShotPlaysOverTheClipWithoutReplacingIt) {
    auto music = Tone(4.0f);
    auto shot = Tone(0.5f);
    AudioSourceState s(device, settings);
    s.SetClip(music);
    s.Play();
    Advance(s, 1.0f);
    s.PlayOneShot(shot);
    EXPECT_EQ(s.Clip(), music);
    Advance(s, 0.25f);
    EXPECT_NEAR(s.TimeSeconds(), 1.25f, 0.02f);  // the clip was not restarted

    // On an idle source, the one-shot alone keeps it playing for its length.
    AudioSourceState voice(device, settings);
    voice.PlayOneShot(shot);
    EXPECT_EQ(voice.Clip(), nullptr);
    Advance(voice, 0.45f);
    EXPECT_TRUE(voice.IsPlaying());
    Advance(voice, 0.1f);
    EXPECT_FALSE(voice.IsPlaying());

    // More overlapping one-shots than slots: still playing, nothing breaks.
    for (int i = 0; i < AudioSourceState::kMaxOneShots + 3; ++i) voice.PlayOneShot(shot);
    EXPECT_TRUE(voice.IsPlaying());
    // There is no clip on this source, so Stop must end the one-shots themselves.
    voice.Stop();
    EXPECT_FALSE(voice.IsPlaying());
}

TEST_F(SilentAudio, MuteKeepsPlayingButSilent) {
    AudioSourceState s(device, settings);
    s.SetClip(Tone(1.0f));
    s.Play();
    settings.mute = true;
    Advance(s, 0.5f);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(s.Mix().gain, 0.0f);
    settings.mute = false;
    // A zero step takes in the changed settings without moving the clock, which leaves the timing
    // below at 0.5 s plus 0.55 s, past the clip's 1 s.
    s.Update(0.0f);
    EXPECT_EQ(s.Mix().gain, 1.0f);
    Advance(s, 0.55f);  // muting did not stop the clock
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(SilentAudio, PauseHoldsThePositionAndUnPauseGoesOn) {
    AudioSourceState s(device, settings);
    s.SetClip(Tone(1.0f));
    s.Play();
    Advance(s, 0.5f);
    s.Pause();
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(s.IsPaused());
    Advance(s, 5.0f);
    s.UnPause();
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_NEAR(s.TimeSeconds(), 0.5f, 0.02f);
    Advance(s, 0.55f);
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(SilentAudio, GainFollowsVolumeRollOffAndSpatialBlend) {
    const struct {
        AudioRolloff rolloff;
        float blend;
        float distance;
        // The gain before volume, with the minimum distance left at its default of 1. Linear at
        // 5.5 is (10 - 5.5) / (10 - 1) = 0.5; half blended with the 2-D gain of 1 it gives 0.75,
        // and volume 0.8 makes that 0.6. Logarithmic is the minimum distance over the distance, 1
        // / 4 = 0.25 at 4.
        float expected;
    } cases[] = {
        // The NPC voices: linear from 1 at the minimum distance to 0 at 10.
        {AudioRolloff::Linear, 1.0f, 0.5f, 1.0f},       {AudioRolloff::Linear, 1.0f, 5.5f, 0.5f},
        {AudioRolloff::Linear, 1.0f, 10.0f, 0.0f},      {AudioRolloff::Linear, 1.0f, 40.0f, 0.0f},
        {AudioRolloff::Logarithmic, 1.0f, 2.0f, 0.5f},  {AudioRolloff::Logarithmic, 1.0f, 4.0f, 0.25f},
        {AudioRolloff::Logarithmic, 1.0f, 50.0f, 0.1f},  // held at the maximum distance
        {AudioRolloff::Linear, 0.0f, 40.0f, 1.0f},       // 2-D ignores distance
        {AudioRolloff::Linear, 0.5f, 5.5f, 0.75f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << tc.blend << " at " << tc.distance);
        AudioSourceState s(device, settings);
        settings.rolloff = tc.rolloff;
        settings.spatialBlend = tc.blend;
        settings.maxDistance = 10.0f;
        settings.volume = 0.8f;
        ear.SetPose({3, 0, 2}, Quat::Euler(0, 30, 0));  // distance is what counts, not direction
        // Turning the offset changes its direction but not its length, so the source stays
        // tc.distance away from the listener.
        s.SetPosition(Vec3{3, 0, 2} + Quat::Euler(0, 75, 0) * Vec3{0, 0, tc.distance});
        s.Update(0);
        EXPECT_NEAR(s.Mix().gain, 0.8f * tc.expected, 1e-4f);
    }
}

TEST_F(SilentAudio, DirectionIsTakenInTheListenersFrame) {
    AudioSourceState s(device, settings);
    settings.spatialBlend = 1;
    s.SetPosition({5, 0, 0});  // to the listener's right

    ear.SetPose({0, 0, 0}, Quat::Identity());
    s.Update(0);
    // The offset is 5 units long but the component is 1: the direction is a unit vector.
    EXPECT_NEAR(s.Mix().direction.x, 1.0f, 1e-4f);

    ear.SetPose({0, 0, 0}, Quat::Euler(0, 90, 0));  // turned right: now dead ahead
    s.Update(0);
    EXPECT_NEAR(s.Mix().direction.z, 1.0f, 1e-4f);

    ear.SetPose({0, 0, 0}, Quat::Euler(0, -90, 0));  // turned left: behind
    s.Update(0);
    EXPECT_NEAR(s.Mix().direction.z, -1.0f, 1e-4f);

    settings.spatialBlend = 0;
    s.Update(0);
    EXPECT_EQ(s.Mix().direction, Vec3{});  // 2-D: centred
}

TEST_F(SilentAudio, DopplerShiftScalesWithItsLevel) {
    const struct {
        // The level scales the velocity, not the resulting pitch: at 0.5 the closing speed of 34.3
        // counts as 17.15, giving about 1.053, while full level gives about 1.111.
        float level;
        float blend;
        Vec3 sourceVelocity;
        float expectedPitch;
    } cases[] = {
        {1.0f, 1.0f, {0, 0, -34.3f}, 343.0f / (343.0f - 34.3f)},  // approaching: higher
        {1.0f, 1.0f, {0, 0, 34.3f}, 343.0f / (343.0f + 34.3f)},   // receding: lower
        {0.5f, 1.0f, {0, 0, -34.3f}, 343.0f / (343.0f - 17.15f)},
        {0.0f, 1.0f, {0, 0, -34.3f}, 1.0f},  // the NPC sources: Doppler level 0
        {1.0f, 0.0f, {0, 0, -34.3f}, 1.0f},  // 2-D sources never shift
        {1.0f, 1.0f, {20, 0, 0}, 1.0f},      // passing sideways: no shift yet
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "level " << tc.level << " blend " << tc.blend);
        AudioSourceState s(device, settings);
        settings.dopplerLevel = tc.level;
        settings.spatialBlend = tc.blend;
        ear.SetPose({}, Quat::Identity());
        // The source is straight ahead of a still listener, so only the z part of its velocity
        // shifts the pitch; negative z closes in.
        s.SetPosition({0, 0, 20});
        s.SetVelocity(tc.sourceVelocity);
        s.Update(0);
        EXPECT_NEAR(s.Mix().pitch, tc.expectedPitch, 1e-4f);
    }
}

TEST(AudioListenerTest, MixIsSilentWithoutAnEnabledListener) {
    Log log;
    log.SetEcho(false);
    AudioDevice device(log, AudioDeviceOptions::Silent());
    EXPECT_EQ(device.MasterGain(), 0.0f);
    {
        AudioListener camera(device, false);
        AudioListener other(device);
        EXPECT_EQ(device.ActiveListener(), &other);
        EXPECT_EQ(device.MasterGain(), 1.0f);
        // The disabled camera does not step in for the listener being switched off; with none
        // enabled the master gain drops to 0.
        other.SetEnabled(false);  // the sound switch disables every listener
        EXPECT_EQ(device.ActiveListener(), nullptr);
        EXPECT_EQ(device.MasterGain(), 0.0f);
        camera.SetEnabled(true);
        EXPECT_EQ(device.ActiveListener(), &camera);
    }
    EXPECT_EQ(device.ActiveListener(), nullptr);  // destroyed listeners leave the device
}

TEST(AudioDeviceTest, ForcedSilenceLogsNoWarning) {
    Log log;
    log.SetEcho(false);
    AudioDevice device(log, AudioDeviceOptions::Silent());
    EXPECT_TRUE(device.IsSilent());
    EXPECT_TRUE(device.DeviceName().empty());
    for (const LogLine& line : log.Buffered()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;
}

TEST(AudioDeviceTest, UnopenableDeviceRunsSilentWithExactlyOneWarning) {
    Log log;
    log.SetEcho(false);
    AudioDeviceOptions options;
    options.deviceName = "no such output device";
    AudioDevice device(log, options);
    ASSERT_TRUE(device.IsSilent());
    {
        AudioListener ear(device);
        const AudioSourceSettings settings;
        AudioSourceState s(device, settings);
        s.SetClip(std::make_shared<const AudioClip>(MakeTone(440, 0.2f)));
        s.Play();
        s.PlayOneShot(s.Clip());
        // Thirty steps make 0.5 s, enough for the 0.2 s clip and its one-shot to end. The device
        // is updated too, since its busy voices are checked afterwards.
        for (int i = 0; i < 30; ++i) {
            s.Update(1.0f / 60.0f);
            device.Update();
        }
        EXPECT_FALSE(s.IsPlaying());
        EXPECT_EQ(device.BusyVoices(), 0);
    }
    int warnings = 0;
    for (const LogLine& line : log.Buffered()) warnings += line.level == LogLevel::Warning ? 1 : 0;
    // Playing, adding a one-shot and thirty updates on the failed device must add no warnings of
    // their own.
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(log.Contains(
        "audio: audio device \"no such output device\" could not be opened; running silent (no sound will play)"));
}
