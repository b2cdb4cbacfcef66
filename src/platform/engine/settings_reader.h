// One reader for every section of a scene's "settings" ("physics",
// "navigation", "render", "ads", ...). A section is a record of described
// fields (RecordBuilder), read whole or not at all, and every fault reads
//   "<file>: settings.<section>: <field>: <what is wrong>"
// so a level author sees which file, section and field to mend.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/type_registry.h"

namespace eng {

// Reads `settings[section]` into the record at `out` through `fields`. A
// scene without the section leaves `out` as it is. On an error `out` may be
// half written: read into a copy (as the template below does).
bool ReadSettingsFields(const Json& settings, std::string_view section, const std::vector<FieldInfo>& fields, void* out,
                        const std::string& file, CodecContext& ctx, std::string& err);

// Reads the section into `out`, which keeps its values when the section is
// bad. Start `out` from the defaults so that nothing carries over from the
// last scene.
template <class R>
bool ReadSettingsSection(const Json& settings, std::string_view section, const std::vector<FieldInfo>& fields,
                         const std::string& file, R& out, std::string& err, CodecContext ctx = {}) {
    R next = out;
    if (!ReadSettingsFields(settings, section, fields, &next, file, ctx, err)) return false;
    out = std::move(next);
    return true;
}

template <DescribedRecord R>
bool ReadSettingsSection(const Json& settings, std::string_view section, const std::string& file, R& out,
                         std::string& err, CodecContext ctx = {}) {
    return ReadSettingsSection(settings, section, RecordFields<R>(), file, out, err, std::move(ctx));
}

}  // namespace eng
