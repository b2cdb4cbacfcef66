/*
 * Exercises clips sharing a layer: blending by CrossFade, a hard switch by Play, and the wrap
 * modes at a clip's end. A test builds a ClipPlayer from one common clip set, starts clips,
 * advances time in small steps and reads weight and time back through Find. Values in mid-fade are
 * compared with a tolerance, while most settled ones must match exactly.
 */
#include "platform/services/anim/clip_player.h"

#include <gtest/gtest.h>

using namespace eng;

namespace {

// The hostile creature's clips plus one clip on a second layer.
ClipPlayer CreatureClips() {
    ClipPlayer p;
    p.AddClip({"idle", 2.0f, ClipWrap::Loop, 0});
    p.AddClip({"walk", 1.0f, ClipWrap::Loop, 0});
    p.AddClip({"run", 0.8f, ClipWrap::Loop, 0});
    p.AddClip({"die", 1.5f, ClipWrap::ClampForever, 0});
    p.AddClip({"flinch", 0.4f, ClipWrap::Once, 1});
    return p;
}

// The small slack keeps rounding in the summed t from adding a step: 0.3 s at 0.01 should take 30
// updates, and a sum just below 0.3 would otherwise cause a 31st.
void Step(ClipPlayer& p, float seconds, float dt = 0.01f) {
    for (float t = 0; t < seconds - 1e-5f; t += dt) p.Update(dt);
}

// Find's result is dereferenced unchecked, so the name must be a clip the player has.
float Weight(const ClipPlayer& p, const char* name) { return p.Find(name)->weight; }

}  // namespace

TEST(ClipPlayerCrossFade, HandsTheLayerOverToTheNewClip) {
    ClipPlayer p = CreatureClips();
    ASSERT_TRUE(p.Play("walk"));
    Step(p, 0.3f);

    ASSERT_TRUE(p.CrossFade("run", 0.5f));
    // Half of the 0.5 s fade, so both weights should be near 0.5 and the outgoing clip still
    // counts as playing.
    Step(p, 0.25f);
    EXPECT_NEAR(Weight(p, "walk"), 0.5f, 0.03f);
    EXPECT_NEAR(Weight(p, "run"), 0.5f, 0.03f);
    EXPECT_TRUE(p.IsPlaying("walk"));

    // Runs 0.05 s beyond the end of the fade, where the weights must be exactly 0 and 1.
    Step(p, 0.3f);
    EXPECT_FALSE(p.IsPlaying("walk"));
    EXPECT_EQ(Weight(p, "walk"), 0.0f);
    EXPECT_TRUE(p.IsPlaying("run"));
    EXPECT_EQ(Weight(p, "run"), 1.0f);
}

TEST(ClipPlayerCrossFade, RepeatingTheRequestEveryFrameNeitherRestartsNorSlowsIt) {
    ClipPlayer p = CreatureClips();
    p.Play("idle");
    float runTime = 0;
    for (int frame = 0; frame < 60; ++frame) {  // 0.6 s, as the behaviour calls it each frame
        p.CrossFade("run", 0.5f);
        p.Update(0.01f);
        // Frame 49 is the 50th update, so 0.5 s have passed and the fade must be over despite 50
        // identical requests.
        if (frame == 49) {
            EXPECT_FALSE(p.IsPlaying("idle"));
            EXPECT_EQ(Weight(p, "run"), 1.0f);
        }
        runTime = p.Find("run")->timeSeconds;
    }
    EXPECT_NEAR(runTime, 0.6f, 0.02f);  // never rewound: 0.6 s into a 0.8 s loop
}

TEST(ClipPlayerCrossFade, FadingBackToAFadingClipKeepsItsTime) {
    ClipPlayer p = CreatureClips();
    p.Play("walk");
    Step(p, 0.2f);
    p.CrossFade("idle", 1.0f);
    Step(p, 0.4f);  // walk is at weight 0.6, still playing at 0.6 s
    p.CrossFade("walk", 1.0f);
    // Kept across the later updates, so it must follow the live state: weight 0.6 now, 1 after the
    // fade.
    const ClipState* walk = p.Find("walk");
    EXPECT_NEAR(walk->timeSeconds, 0.6f, 0.02f);
    EXPECT_NEAR(walk->weight, 0.6f, 0.02f);
    // Coming back from weight 0.6 at 1 per second takes 0.4 s, not the full second; the extra 0.01
    // s absorbs rounding.
    Step(p, 0.41f);
    EXPECT_EQ(walk->weight, 1.0f);
    EXPECT_NEAR(Weight(p, "idle"), 0.0f, 0.02f);
}

TEST(ClipPlayerPlay, PlayStopsTheOtherClipsOfItsLayerOnly) {
    ClipPlayer p = CreatureClips();
    p.Play("flinch");
    p.CrossFade("walk", 0.5f);
    p.Play("run");
    EXPECT_TRUE(p.IsPlaying("run"));
    EXPECT_EQ(Weight(p, "run"), 1.0f);
    EXPECT_FALSE(p.IsPlaying("walk"));
    EXPECT_TRUE(p.IsPlaying("flinch"));  // layer 1 is left alone
}

TEST(ClipPlayerPlay, PlayingAPlayingClipContinuesIt) {
    ClipPlayer p = CreatureClips();
    p.Play("walk");
    Step(p, 0.5f);
    p.Play("walk");
    EXPECT_NEAR(p.Find("walk")->timeSeconds, 0.5f, 0.02f);
}

TEST(ClipPlayerPlay, WrapModeDecidesWhatHappensAtTheEnd) {
    const struct {
        ClipWrap wrap;
        bool playingAfter;
        float timeAfter;  // after 1.25 lengths of a 1 s clip
    } cases[] = {
        {ClipWrap::Once, false, 0.0f},
        {ClipWrap::Loop, true, 0.25f},
        {ClipWrap::ClampForever, true, 1.0f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(static_cast<int>(tc.wrap));
        ClipPlayer p;
        p.AddClip({"clip", 1.0f, tc.wrap, 0});
        p.Play("clip");
        // Stops just short of the 1 s end; the next 0.3 s lead to 1.25 s, which a loop shows as
        // 0.25.
        Step(p, 0.95f);
        EXPECT_TRUE(p.IsPlaying());
        Step(p, 0.3f);
        EXPECT_EQ(p.IsPlaying("clip"), tc.playingAfter);
        EXPECT_NEAR(p.Find("clip")->timeSeconds, tc.timeAfter, 0.02f);
    }
}

TEST(ClipPlayerPlay, DefaultClipStopAndUnknownNames) {
    ClipPlayer empty;
    EXPECT_FALSE(empty.Play());
    EXPECT_FALSE(empty.IsPlaying());

    ClipPlayer p = CreatureClips();
    EXPECT_EQ(p.DefaultClip()->def.name, "idle");  // the first clip added
    ASSERT_TRUE(p.SetDefaultClip("flinch"));
    EXPECT_TRUE(p.Play());
    EXPECT_TRUE(p.IsPlaying("flinch"));

    EXPECT_FALSE(p.Play("shoot"));
    EXPECT_FALSE(p.CrossFade("shoot", 1.0f));
    EXPECT_FALSE(p.SetDefaultClip("shoot"));
    EXPECT_FALSE(p.AddClip({"walk", 1.0f}));  // duplicate
    EXPECT_FALSE(p.AddClip({"zero", 0.0f}));  // no length

    p.Play("walk");
    // Stays below flinch's 0.4 s length, so flinch is still playing when walk alone is stopped.
    Step(p, 0.2f);
    p.Stop("walk");
    EXPECT_FALSE(p.IsPlaying("walk"));
    EXPECT_TRUE(p.IsPlaying("flinch"));
    p.Stop();
    EXPECT_FALSE(p.IsPlaying());
    p.Play("walk");
    EXPECT_EQ(p.Find("walk")->timeSeconds, 0.0f);  // stopping rewinds
}
