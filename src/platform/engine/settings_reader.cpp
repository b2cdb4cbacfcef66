/*
 * Walks the keys present in one settings section and hands each value to the matching field's
 * loader, so a field the data leaves out keeps what `out` already held.
 */
#include "platform/engine/settings_reader.h"

namespace eng {

bool ReadSettingsFields(const Json& settings, std::string_view section, const std::vector<FieldInfo>& fields, void* out,
                        const std::string& file, CodecContext& ctx, std::string& err) {
    // Settings that are not an object, such as null, count as having no section.
    if (!settings.is_object()) return true;
    auto it = settings.find(section);
    if (it == settings.end()) return true;
    const std::string where = file + ": settings." + std::string(section) + ": ";
    if (!it->is_object()) {
        err = where + "expected a record of fields, got " + it->dump();
        return false;
    }
    for (auto f = it->begin(); f != it->end(); ++f) {
        const FieldInfo* field = nullptr;
        for (const FieldInfo& info : fields)
            if (info.name == f.key()) field = &info;
        if (!field) {
            std::string known;
            for (const FieldInfo& info : fields) known += (known.empty() ? "" : ", ") + info.name;
            err = where + "unknown field '" + f.key() + "' (known: " + known + ")";
            return false;
        }
        std::string why;
        // `why` holds the codec's text alone, so the file, section and key can go in front of it.
        if (!field->load(out, f.value(), ctx, why)) {
            err = where + f.key() + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace eng
