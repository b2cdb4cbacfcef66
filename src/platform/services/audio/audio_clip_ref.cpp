/*
 * Resolves a sound name from scene data against the audio service reached through the codec
 * context, reporting failures through err.
 */
#include "platform/services/audio/audio_clip_ref.h"

#include "platform/services/audio/audio_service.h"

namespace eng {

bool Codec<AudioClipRef>::Load(const Json& j, AudioClipRef& out, CodecContext& ctx, std::string& err) {
    // Null and "" both mean no clip and are settled before the service lookup, so they load even
    // without an engine.
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        out = {};
        return true;
    }
    if (!j.is_string()) {
        err = "expected an audio clip name, got " + j.dump();
        return false;
    }
    const AudioService* service = ctx.engine ? ctx.engine->service<AudioService>() : nullptr;
    if (!service) {
        err = "audio clip names need the audio service: call InstallAudioService before loading data";
        return false;
    }
    std::string name = j.get<std::string>();
    if (!service->clips().Has(name)) {
        err = "unknown audio clip '" + name + "'";
        return false;
    }
    // Assigned only after the checks pass; a failed load leaves out as it was.
    out.name = std::move(name);
    return true;
}

}  // namespace eng
