// The audio service on engine objects, on the silent device: sources playing
// and reporting it, mute, one-shots, real-time playback while paused, the
// listener switch, distance from the listener, clip names checked at load,
// and the console command.
#include "platform/services/audio/audio_service.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/services/audio/audio_listener_component.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/engine/engine_fixture.h"

using namespace eng;

namespace {

constexpr double kDt = 1.0 / 60.0;

// A game component with a sound field, as the creature behaviours have.
class Roarer : public Component {
public:
    AudioClipRef Attacksound;
    std::vector<AudioClipRef> taunts;
    // The names given here are the keys used in the JSON, and load errors quote them as well.
    static void Describe(TypeBuilder<Roarer>& t) {
        t.field("Attacksound", &Roarer::Attacksound);
        t.field("taunts", &Roarer::taunts);
    }
};

// Members are public because the table of endings below reaches them through an AudioBindingTest
// reference, which a test class derived from this one could not do if they were protected.
class AudioBindingTest : public ::testing::Test {
public:
    // Declared before the engine so that it is destroyed after it: the engine's preferences path
    // lies in this directory.
    enginetest::TempDir dir;
    std::unique_ptr<Engine> engine;
    // Not owned; SetUp points it at the service installed on the engine, so it must not be used
    // after the engine is gone.
    AudioService* audio = nullptr;

    void SetUp() override {
        // The kind has to be registered before a test loads JSON that names it.
        RegisterKind<Roarer>("Roarer");
        EngineConfig cfg;
        cfg.assetsRoot = std::string(PRIMEVAL_TEST_DATA) + "/bindings";
        cfg.prefsPath = (dir.path / "prefs.json").string();
        cfg.echoLog = false;
        engine = std::make_unique<Engine>(cfg);
        // The tests count on this call leaving the service on the silent device, which the first
        // test asserts.
        audio = &InstallAudioService(*engine, false);
    }

    // Loads a JSON array of objects and returns whether the loader accepted it. The loader's
    // message reaches the caller if errOut is given and is dropped otherwise.
    bool Add(const std::string& json, std::string* errOut = nullptr) {
        std::string err;
        bool ok = engine->loader().AddObjects(Json::parse(json), "inline", err);
        if (errOut) *errOut = err;
        return ok;
    }
    // Steps whole frames until s is reached, so it may overshoot by up to a frame. Tests that wait
    // for a sound to end add 0.1 s, about six frames, to be clearly past it.
    void Seconds(double s) {
        for (double t = 0; t < s; t += kDt) engine->Step(kDt);
    }
    // Looks the object up by name on every call and dereferences both results unchecked, so the
    // object and its AudioSource must exist.
    AudioSource& Source(const char* name) { return *engine->objects().Find(name)->GetComponent<AudioSource>(); }
    float Length(const char* clip) { return audio->clips().Find(clip)->LengthSeconds(); }
};

TEST_F(AudioBindingTest, SourcePlaysOnEnableForTheClipsLengthOnTheSilentDevice) {
    ASSERT_TRUE(audio->device().IsSilent());
    ASSERT_TRUE(Add(R"([{"name": "Horn", "components": [{"kind": "AudioSource", "fields": {"clip": "beep"}}]}])"));
    AudioSource& horn = Source("Horn");
    EXPECT_TRUE(horn.IsPlaying()) << "playOnAwake is on by default";
    // Splits the clip's length in two, so the source is seen playing half way through and finished
    // 0.1 s after the end.
    Seconds(Length("beep") * 0.5);
    EXPECT_TRUE(horn.IsPlaying());
    Seconds(Length("beep") * 0.5 + 0.1);
    EXPECT_FALSE(horn.IsPlaying());

    horn.Play();
    EXPECT_TRUE(horn.IsPlaying());
    horn.Stop();
    EXPECT_FALSE(horn.IsPlaying());
}

TEST_F(AudioBindingTest, SoundRunsOnRealTimeWhileTheGameIsPaused) {
    ASSERT_TRUE(Add(R"([{"name": "Horn", "components": [{"kind": "AudioSource", "fields": {"clip": "beep"}}]}])"));
    // With a time scale of 0 the beep must still run out after its own length of stepped time, so
    // playback cannot hang on scaled game time.
    engine->SetTimeScale(0);
    Seconds(Length("beep") + 0.1);
    EXPECT_FALSE(Source("Horn").IsPlaying());
}

TEST_F(AudioBindingTest, MuteKeepsPlayingSilently) {
    ASSERT_TRUE(Add(R"([{"name": "Music", "components": [{"kind": "AudioSource",
        "fields": {"clip": "music", "loop": true}}]}])"));
    AudioSource& music = Source("Music");
    engine->Step(kDt);
    EXPECT_GT(music.state()->Mix().gain, 0.0f);
    music.mute = true;  // as the level's pause does, directly on the field
    // The field is written directly, without a setter, so it is the frame step that carries the
    // change into the mix.
    engine->Step(kDt);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(music.state()->Mix().gain, 0.0f);
    music.mute = false;
    engine->Step(kDt);
    EXPECT_GT(music.state()->Mix().gain, 0.0f);
}

TEST_F(AudioBindingTest, OneShotPlaysOverTheSourceWithoutChangingItsClip) {
    ASSERT_TRUE(Add(R"([{"name": "Gun", "components": [{"kind": "AudioSource", "fields": {"playOnAwake": false}}]}])"));
    AudioSource& gun = Source("Gun");
    engine->Step(kDt);
    EXPECT_FALSE(gun.IsPlaying());
    gun.PlayOneShot({"gunshot"});
    EXPECT_TRUE(gun.IsPlaying());
    // The source was loaded without a clip, and the one-shot must not leave its own name there.
    EXPECT_TRUE(gun.clip.empty());
    Seconds(Length("gunshot") + 0.1);
    EXPECT_FALSE(gun.IsPlaying());

    // An unknown name at run time starts nothing and raises no error, whereas the same mistake in
    // loaded data fails the load.
    gun.PlayOneShot({"no-such-sound"});
    EXPECT_FALSE(gun.IsPlaying());
}

TEST_F(AudioBindingTest, DisablingStopsAndEnablingPlaysOnAwakeAgain) {
    ASSERT_TRUE(Add(R"([{"name": "Music", "components": [{"kind": "AudioSource",
        "fields": {"clip": "music", "loop": true}}]}])"));
    AudioSource& music = Source("Music");
    GameObject& obj = music.gameObject();
    // Plays well past the 0.05 s limit checked below, so that a restart can be told from a resume.
    Seconds(0.5);
    obj.SetActive(false);
    EXPECT_FALSE(music.IsPlaying());
    obj.SetActive(true);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_LT(music.time(), 0.05f) << "from the start";

    music.SetEnabled(false);
    EXPECT_FALSE(music.IsPlaying());

    // Pause then Play resumes where it was (the music switch relies on it).
    music.SetEnabled(true);
    Seconds(0.5);
    music.Pause();
    const float at = music.time();
    EXPECT_FALSE(music.IsPlaying());
    // Half a second goes by while paused; the position must not move, so Play carries on at
    // exactly the saved time.
    Seconds(0.5);
    music.Play();
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_FLOAT_EQ(music.time(), at);
}

TEST_F(AudioBindingTest, TheFirstEnabledListenerHearsAndNoListenerMeansSilence) {
    ASSERT_TRUE(Add(R"([
        {"name": "CamA", "components": [{"kind": "AudioListener", "enabled": false}]},
        {"name": "CamB", "components": [{"kind": "AudioListener"}]},
        {"name": "CamC", "components": [{"kind": "AudioListener"}]}])"));
    // CamA comes first but is disabled, so the choice falls on CamB; CamC is enabled too and loses
    // by order.
    engine->Step(kDt);
    auto* b = engine->objects().Find("CamB")->GetComponent<AudioListenerComponent>();
    EXPECT_EQ(audio->heardListener(), b);
    EXPECT_TRUE(b->isHeard());
    EXPECT_EQ(audio->device().MasterGain(), 1.0f);

    // The sound switch: every listener off.
    b->SetEnabled(false);
    // CamC has to go off as well, since it is still an enabled listener that could be heard in
    // place of CamB.
    engine->objects().Find("CamC")->GetComponent<AudioListenerComponent>()->SetEnabled(false);
    engine->Step(kDt);
    EXPECT_EQ(audio->heardListener(), nullptr);
    EXPECT_EQ(audio->device().MasterGain(), 0.0f);
}

TEST_F(AudioBindingTest, PositionalGainFollowsTheObjectsEveryFrame) {
    // The NPC voice set-up: fully positional, linear roll-off to 10 units.
    ASSERT_TRUE(Add(R"([
        {"name": "Camera", "position": [0, 0, 0], "components": [{"kind": "AudioListener"}]},
        {"name": "Npc", "position": [5, 0, 0], "components": [{"kind": "AudioSource", "fields": {
            "clip": "growl", "loop": true, "spatialBlend": 1, "dopplerLevel": 0, "minDistance": 0,
            "maxDistance": 10, "rolloff": "Linear",
            "bypassEffects": true, "bypassListenerEffects": true, "bypassReverbZones": true}}]}])"));
    // With a minimum distance of 0 the expected gain is 1 - distance / 10, held at 0 beyond 10.
    // Distance 5 gives 0.5, 20 gives 0, and the last case moves the camera to within 2 units,
    // giving 0.8.
    struct Case {
        Vec3 npc, camera;
        float gain;
    } cases[] = {
        {{5, 0, 0}, {0, 0, 0}, 0.5f},
        {{20, 0, 0}, {0, 0, 0}, 0.0f},
        {{20, 0, 0}, {18, 0, 0}, 0.8f},
    };
    for (const Case& c : cases) {
        engine->objects().Find("Npc")->transform().SetPosition(c.npc);
        engine->objects().Find("Camera")->transform().SetPosition(c.camera);
        // The moves are picked up during the step, so the mix is read after it.
        engine->Step(kDt);
        EXPECT_NEAR(Source("Npc").state()->Mix().gain, c.gain, 0.01f) << c.npc.x << " from " << c.camera.x;
    }
}

// A raptor's roar starts while it runs past the camera. "Tracked" has sounded
// from the start, "Roarer" is silent until the roar; both follow one path, so
// on every frame both sound is heard the two must mix alike — gain, pan and
// Doppler. Each frame moves them after the roar is started, as navigation
// moves creatures after the behaviours' Update.
TEST_F(AudioBindingTest, ASoundStartedOnAMovingSourceMixesAsIfItHadSoundedAllAlong) {
    ASSERT_TRUE(Add(R"([
        {"name": "Camera", "position": [0, 0, 0], "components": [{"kind": "AudioListener"}]},
        {"name": "Tracked", "components": [{"kind": "AudioSource", "fields": {
            "clip": "music", "loop": true, "spatialBlend": 1, "maxDistance": 120, "rolloff": "Linear"}}]},
        {"name": "Roarer", "components": [{"kind": "AudioSource", "fields": {
            "clip": "roar", "spatialBlend": 1, "maxDistance": 120, "rolloff": "Linear", "playOnAwake": false}}]}])"));
    AudioSource& tracked = Source("Tracked");
    AudioSource& roarer = Source("Roarer");
    // Towards and past the camera at 12 m/s, and a little sideways.
    auto place = [&](int frame) {
        // At 60 frames a second, 0.2 a frame is 12 units a second along z and 0.05 is 3 along x.
        // Frame 0 lies at (20, 0, 40) and frame 30 at (18.5, 0, 34).
        const Vec3 p{20.0f - 0.05f * frame, 0, 40.0f - 0.2f * static_cast<float>(frame)};
        tracked.gameObject().transform().SetPosition(p);
        roarer.gameObject().transform().SetPosition(p);
    };
    // Compares gain, pitch and all three parts of the direction to within float rounding; the text
    // in when tells which moment failed.
    auto expectAlike = [&](const VoiceMix& got, const VoiceMix& want, const char* when) {
        EXPECT_FLOAT_EQ(got.gain, want.gain) << when;
        EXPECT_FLOAT_EQ(got.pitch, want.pitch) << when;
        EXPECT_FLOAT_EQ(got.direction.x, want.direction.x) << when;
        EXPECT_FLOAT_EQ(got.direction.y, want.direction.y) << when;
        EXPECT_FLOAT_EQ(got.direction.z, want.direction.z) << when;
    };
    int frame = 0;
    // Thirty frames of steady movement give the sounding source a speed to derive its Doppler
    // shift from, while the silent one follows the same path.
    for (; frame < 30; ++frame) {
        place(frame);
        engine->Step(kDt);
    }
    ASSERT_FALSE(roarer.IsPlaying());
    // Saved before the roar starts, because the new voice is compared with the mix of the last
    // completed frame.
    const VoiceMix before = tracked.state()->Mix();
    // Without a visible shift, equal pitches would prove nothing: two voices both at 1.0 would
    // match even if the roar ignored its movement.
    ASSERT_GT(before.pitch, 1.02f) << "approaching: the Doppler shift must show";

    roarer.PlayOneShot({"roar"});
    // The voice starts where the source was last heard from: same gain and pan.
    EXPECT_FLOAT_EQ(roarer.state()->Mix().gain, before.gain);
    EXPECT_FLOAT_EQ(roarer.state()->Mix().direction.x, before.direction.x);
    EXPECT_FLOAT_EQ(roarer.state()->Mix().direction.z, before.direction.z);
    // The frame number carries on from 30, so the path has no jump that would look like a burst of
    // speed.
    for (int i = 0; i < 3; ++i, ++frame) {
        place(frame);
        engine->Step(kDt);
        ASSERT_TRUE(roarer.IsPlaying());
        expectAlike(roarer.state()->Mix(), tracked.state()->Mix(), i == 0 ? "first frame" : "later frame");
    }

    // Heard again later, after a silence in which it went on moving.
    Seconds(Length("roar") + 0.1);
    ASSERT_FALSE(roarer.IsPlaying());
    // Moves the silent source another 4 units along z, so a position remembered from the first
    // roar is out of date when the second begins.
    for (int i = 0; i < 20; ++i, ++frame) {
        place(frame);
        engine->Step(kDt);
    }
    roarer.PlayOneShot({"roar"});
    // The move comes after PlayOneShot and before the step, the same order as for the first roar.
    place(frame++);
    engine->Step(kDt);
    expectAlike(roarer.state()->Mix(), tracked.state()->Mix(), "first frame of the second roar");
}

// The frame visits sounding sources only; every way a sound ends takes its
// source off the list, and none leaves a source behind on it.
TEST_F(AudioBindingTest, OnlySoundingSourcesAreVisitedAndEveryEndingLeavesTheList) {
    ASSERT_TRUE(Add(R"([
        {"name": "Music", "components": [{"kind": "AudioSource", "fields": {"clip": "music", "loop": true}}]},
        {"name": "Quiet", "components": [{"kind": "AudioSource", "fields": {"clip": "roar", "playOnAwake": false}}]}])"));
    engine->Step(kDt);
    EXPECT_EQ(audio->SoundingSourceCount(), 1u) << "the music only";

    // A one-shot over the looping music: the music keeps its place after it.
    Source("Music").PlayOneShot({"gunshot"});
    // The end of the one-shot must not take the source off the list while its own loop is still
    // sounding.
    Seconds(Length("gunshot") + 0.1);
    EXPECT_TRUE(Source("Music").IsPlaying());
    EXPECT_EQ(audio->SoundingSourceCount(), 1u);

    // Each row holds a way to start a sound and a way to end it. They are plain function pointers,
    // so the lambdas cannot capture and get the fixture and the source as arguments.
    const struct {
        const char* how;
        void (*start)(AudioSource&);
        void (*end)(AudioBindingTest&, AudioSource&);
    } endings[] = {
        {"clip ends", [](AudioSource& s) { s.Play(); },
         [](AudioBindingTest& t, AudioSource&) { t.Seconds(t.Length("roar") + 0.1); }},
        {"one-shot ends", [](AudioSource& s) { s.PlayOneShot({"beep"}); },
         [](AudioBindingTest& t, AudioSource&) { t.Seconds(t.Length("beep") + 0.1); }},
        {"Stop", [](AudioSource& s) { s.Play(); }, [](AudioBindingTest&, AudioSource& s) { s.Stop(); }},
        {"Stop while paused",
         [](AudioSource& s) {
             s.Play();
             s.Pause();
         },
         [](AudioBindingTest& t, AudioSource& s) {
             // Waits longer than the whole roar: had the pause not held it, the clip would have
             // run out and the count would be 1 instead of 2.
             t.Seconds(t.Length("roar") + 0.1);  // paused: still held, still visited
             EXPECT_EQ(t.audio->SoundingSourceCount(), 2u);
             s.Stop();
         }},
        {"disabled", [](AudioSource& s) { s.Play(); }, [](AudioBindingTest&, AudioSource& s) { s.SetEnabled(false); }},
        {"object inactive", [](AudioSource& s) { s.PlayOneShot({"growl"}); },
         [](AudioBindingTest&, AudioSource& s) { s.gameObject().SetActive(false); }},
        {"clip changed", [](AudioSource& s) { s.Play(); },
         [](AudioBindingTest& t, AudioSource& s) {
             s.clip = {"growl"};  // takes effect on the next frame, as before
             // The changed clip is noticed in this step and ends the sound, so the caller finds
             // the source silent right after.
             t.engine->Step(kDt);
         }},
    };
    // Every case makes its own Voice object and destroys it again, so the count goes from 1 to 2
    // and back to 1 each time, the 1 being the music.
    for (const auto& e : endings) {
        SCOPED_TRACE(e.how);
        ASSERT_TRUE(Add(R"([{"name": "Voice", "components": [{"kind": "AudioSource",
            "fields": {"clip": "roar", "playOnAwake": false}}]}])"));
        AudioSource& voice = Source("Voice");
        engine->Step(kDt);
        e.start(voice);
        // Read without a step in between: a source must join the list as soon as it starts.
        EXPECT_EQ(audio->SoundingSourceCount(), 2u);
        engine->Step(kDt);
        e.end(*this, voice);
        EXPECT_FALSE(voice.IsPlaying());
        // Gives the service one more frame before the count is read, so a source may leave the
        // list as late as the frame after its end.
        engine->Step(kDt);
        EXPECT_EQ(audio->SoundingSourceCount(), 1u);
        // Removed so that the next case's lookup of Voice finds the new object and not this one.
        engine->objects().Destroy(voice.gameObject());
        engine->Step(kDt);
    }

    // A sounding source destroyed with its object leaves no dangling entry.
    Source("Quiet").Play();
    engine->objects().Destroy(Source("Music").gameObject());
    engine->Step(kDt);
    // The count is the same as before, but the one entry must now be Quiet, as the music went with
    // its object.
    EXPECT_EQ(audio->SoundingSourceCount(), 1u);
    // Runs more frames over the list after the removal, where an entry left for the destroyed
    // source would be visited.
    Seconds(0.2);
    EXPECT_TRUE(Source("Quiet").IsPlaying());
}

// Silent sources are not visited, yet the player's volumes still reach them
// at once, and a source made mid-frame starts at the right volume.
TEST_F(AudioBindingTest, VolumeChangesReachSilentSourcesAndNewOnes) {
    ASSERT_TRUE(Add(R"([{"name": "Quiet", "components": [{"kind": "AudioSource",
        "fields": {"clip": "roar", "playOnAwake": false, "volume": 0.5}}]}])"));
    engine->Step(kDt);
    engine->settings().masterVolume = 0.5f;
    engine->settings().effectsVolume = 0.4f;
    engine->Step(kDt);
    AudioSource& quiet = Source("Quiet");
    // The group gain is master times effects, 0.5 * 0.4 = 0.2; the source's own volume of 0.5 then
    // brings the effective volume to 0.1.
    EXPECT_FLOAT_EQ(quiet.groupGain, 0.2f);
    EXPECT_FLOAT_EQ(quiet.state()->EffectiveVolume(), 0.1f);
    audio->SetSuspended(true);
    engine->Step(kDt);
    EXPECT_FLOAT_EQ(quiet.groupGain, 0.0f);
    // Suspending brought the group gain to 0, so it is lifted again before the new source below is
    // expected to start at 0.2.
    audio->SetSuspended(false);
    engine->Step(kDt);

    // Made and started between frames: its voice starts at the effects volume, not full.
    ASSERT_TRUE(Add(R"([{"name": "Fresh", "components": [{"kind": "AudioSource", "fields": {"clip": "beep"}}]}])"));
    EXPECT_TRUE(Source("Fresh").IsPlaying());
    // No step has run since the object was added, so the 0.2 must have been set when the voice
    // started.
    EXPECT_FLOAT_EQ(Source("Fresh").state()->Mix().gain, 0.2f);
}

TEST_F(AudioBindingTest, UnknownClipNamesInDataFailTheLoadNamingTheClip) {
    struct Case {
        const char* objects;
        // All fragments must occur in the one message. For a list the position is named too: hiss
        // is the second taunt, so [1].
        std::vector<std::string> expected;
    } cases[] = {
        {R"([{"name": "X", "components": [{"kind": "AudioSource", "fields": {"clip": "roarr"}}]}])",
         {"field 'clip'", "unknown audio clip 'roarr'"}},
        {R"([{"name": "X", "components": [{"kind": "Roarer", "fields": {"Attacksound": "bite"}}]}])",
         {"field 'Attacksound'", "'bite'"}},
        {R"([{"name": "X", "components": [{"kind": "Roarer", "fields": {"taunts": ["roar", "hiss"]}}]}])",
         {"field 'taunts'", "[1]", "'hiss'"}},
        {R"([{"name": "X", "components": [{"kind": "AudioSource", "fields": {"clip": 7}}]}])",
         {"expected an audio clip name"}},
        {R"([{"name": "X", "components": [{"kind": "AudioSource", "fields": {"rolloff": "Cubic"}}]}])",
         {"rolloff", "Logarithmic, Linear"}},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(Add(c.objects, &err)) << c.objects;
        for (const std::string& e : c.expected) EXPECT_NE(err.find(e), std::string::npos) << e << " in: " << err;
    }
    // None of the failed loads may leave its object behind, even though the object itself was well
    // formed apart from one field.
    EXPECT_EQ(engine->objects().Find("X"), nullptr);

    // A null inside the list is accepted, unlike an unknown name, and does not stop the load.
    ASSERT_TRUE(Add(R"([{"name": "Dino", "components": [{"kind": "Roarer",
        "fields": {"Attacksound": "roar", "taunts": ["growl", null]}}]}])"));
    EXPECT_EQ(engine->objects().Find("Dino")->GetComponent<Roarer>()->Attacksound.name, "roar");
}

TEST_F(AudioBindingTest, AudioConsoleCommandListsEverySettingAndPlayState) {
    ASSERT_TRUE(Add(R"([{"name": "Npc", "components": [
        {"kind": "AudioSource", "fields": {"clip": "footstep", "volume": 0.4, "playOnAwake": false}},
        {"kind": "AudioSource", "fields": {"clip": "music", "loop": true, "rolloff": "Linear"}}]}])"));
    engine->Step(kDt);
    const ConsoleHandler* audioCmd = nullptr;
    for (const auto& [name, h] : engine->consoleCommands())
        if (name == "audio") audioCmd = &h;
    ASSERT_NE(audioCmd, nullptr);

    Json out;
    ASSERT_TRUE((*audioCmd)({"Npc"}, "Npc", out)) << out.dump();
    // One entry for each AudioSource on the object, in the order of the JSON: footsteps first,
    // music second.
    ASSERT_EQ(out["sources"].size(), 2u);
    const Json& steps = out["sources"][0];
    for (const char* key :
         {"clip", "mute", "volume", "pitch", "spatialBlend", "dopplerLevel", "bypassEffects", "bypassListenerEffects",
          "bypassReverbZones", "minDistance", "maxDistance", "rolloff", "playOnAwake", "loop", "playing"})
        EXPECT_TRUE(steps.contains(key)) << key;
    EXPECT_EQ(steps["clip"], "footstep");
    // A tolerance is used because 0.4 has no exact binary form and changes slightly if it is held
    // as a float.
    EXPECT_NEAR(steps["volume"].get<double>(), 0.4, 1e-6);
    EXPECT_EQ(steps["playing"], false);
    // The music does not set playOnAwake, which is on by default, so it is playing while the
    // footsteps are not.
    EXPECT_EQ(out["sources"][1]["playing"], true);
    EXPECT_EQ(out["sources"][1]["rolloff"], "Linear");

    Json bad;
    // For an unknown object the handler returns false and explains itself in the output under
    // error.
    EXPECT_FALSE((*audioCmd)({"Nobody"}, "Nobody", bad));
    EXPECT_TRUE(bad["error"].is_string());
}

}  // namespace
