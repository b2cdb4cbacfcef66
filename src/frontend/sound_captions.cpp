/*
 * Turns newly started sounds into short captions held in a fixed set of lines. LateUpdate expires
 * old lines, then uses the global start counter to pick out sources started since its last run,
 * filters them by cue, distance and angle, and passes the survivors to Show. OnGUI and LineText
 * only read the lines. Each line points into cues, so that vector must keep its storage while
 * captions are up.
 */
#include "frontend/sound_captions.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/engine.h"
#include "platform/services/ui/gui.h"
#include "platform/services/ui/ui_service.h"

namespace frontend {

void SoundCue::Describe(eng::RecordBuilder<SoundCue>& r) {
    r.field("clip", &SoundCue::clip);
    r.field("caption", &SoundCue::caption);
}

void SoundCaptions::Describe(eng::TypeBuilder<SoundCaptions>& t) {
    t.field("cues", &SoundCaptions::cues);
    t.field("offScreenAngle", &SoundCaptions::offScreenAngle);
    t.field("minDistance", &SoundCaptions::minDistance);
    t.field("showSeconds", &SoundCaptions::showSeconds);
    t.op("LineText", &SoundCaptions::LineText);
}

void SoundCaptions::Show(const SoundCue& cue, const char* side) {
    const double now = engine().time().unscaledTime;
    for (Line& l : lines_)
        if (l.cue == &cue && l.side == side) {
            l.shownAt = now;
            return;
        }
    // The oldest (or an empty) line makes room.
    Line* oldest = &lines_[0];
    for (Line& l : lines_)
        if (l.shownAt < oldest->shownAt) oldest = &l;
    *oldest = {&cue, side, now};
}

void SoundCaptions::LateUpdate() {
    const double now = engine().time().unscaledTime;
    for (Line& l : lines_)
        if (l.shownAt >= 0 && now - l.shownAt > showSeconds) l = {};
    // Sounds started while captions were off are never captioned later.
    const uint64_t since = seenStarts_;
    seenStarts_ = eng::AudioSource::StartCount();
    if (!engine().settings().subtitles || since == seenStarts_) return;
    const eng::GameObject* cam = engine().objects().FindWithTag("MainCamera");
    if (!cam) return;
    const eng::Vec3 eye = cam->transform().position();
    const eng::Vec3 forward = cam->transform().forward();
    const eng::Vec3 right = cam->transform().rotation() * eng::Vec3::Right();
    // Compared with dot products of unit vectors: 45 degrees gives about 0.707, and a smaller dot
    // lies outside the view.
    const float cosLimit = std::cos(offScreenAngle * eng::kDeg2Rad);
    engine().objects().FindAll(sources_);
    for (eng::AudioSource* a : sources_) {
        if (a->lastStartNumber <= since || a->spatialBlend < 0.5f) continue;
        const SoundCue* cue = nullptr;
        // No early exit, so the last cue naming the clip wins.
        for (const SoundCue& c : cues)
            if (c.clip == a->lastStartedClip) cue = &c;
        if (!cue) continue;
        const eng::Vec3 to = a->transform().position() - eye;
        const float d = eng::Length(to);
        // With a positive minDistance this also keeps the division below away from zero.
        if (d < minDistance) continue;
        const eng::Vec3 dir = to / d;
        if (eng::Dot(dir, forward) >= cosLimit) continue;  // in view: the player sees where it is
        // A dot under -0.5 is more than 120 degrees off forward; the rest split by the sign along
        // the camera's right.
        const char* side = eng::Dot(dir, forward) < -0.5f ? "behind" : eng::Dot(dir, right) < 0 ? "left" : "right";
        Show(*cue, side);
    }
}

std::string SoundCaptions::LineText(int index) const {
    if (index < 0 || index >= maxLines || !lines_[static_cast<size_t>(index)].cue) return {};
    const Line& l = lines_[static_cast<size_t>(index)];
    return l.cue->caption + " (" + l.side + ")";
}

void SoundCaptions::OnGUI() {
    eng::UiService* ui = engine().service<eng::UiService>();
    if (!ui) return;
    eng::Gui& gui = ui->gui();
    const double now = engine().time().unscaledTime;
    const float w = static_cast<float>(gui.ScreenWidth()), h = static_cast<float>(gui.ScreenHeight());
    float y = h - 200;
    char text[96];
    for (const Line& l : lines_) {
        if (!l.cue) continue;
        // With showSeconds at 3, a caption 2.4 seconds old has 0.6 left and is drawn at alpha 0.6.
        const float left = showSeconds - static_cast<float>(now - l.shownAt);
        const float alpha = left < 1 ? std::max(left, 0.0f) : 1.0f;  // the last second fades
        std::snprintf(text, sizeof text, "[%s %s]", l.cue->caption.c_str(), l.side);
        gui.SetColor({1, 1, 1, alpha});
        gui.Box({(w - 360) * 0.5f, y, 360, 30}, text);
        y -= 36;
    }
}

}  // namespace frontend
