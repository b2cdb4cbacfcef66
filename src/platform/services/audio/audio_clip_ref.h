// AudioClipRef: a sound named by its clip-library name ("roar", "gunshot"),
// the type of every designer field that holds a sound. Loading one from data
// checks the name against the AudioService's clip library, so a misspelt
// sound is a scene error naming the clip rather than silence in play.
#pragma once

#include <string>

#include "platform/engine/type_registry.h"

namespace eng {

struct AudioClipRef {
    std::string name;  // empty: no clip
    bool empty() const { return name.empty(); }
    bool operator==(const AudioClipRef&) const = default;
};

template <>
struct Codec<AudioClipRef> {
    static constexpr const char* kType = "audioClip";
    static Json Save(const AudioClipRef& c) { return c.name.empty() ? Json() : Json(c.name); }
    static bool Load(const Json& j, AudioClipRef& out, CodecContext& ctx, std::string& err);
};

}  // namespace eng
