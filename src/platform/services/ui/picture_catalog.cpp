/*
 * Stores each picture in its own heap object under its name, looked up by string view without
 * building a string.
 */
#include "platform/services/ui/picture_catalog.h"

#include <algorithm>

namespace eng {

// Replacing keeps the Picture's address but swaps its shape vector, so pointers to single shapes
// do not survive.
void PictureCatalog::Add(std::string_view name, Picture picture) {
    auto it = pictures_.find(name);
    if (it != pictures_.end()) {
        *it->second = std::move(picture);
        return;
    }
    pictures_.emplace(std::string(name), std::make_unique<Picture>(std::move(picture)));
}

const Picture* PictureCatalog::Find(std::string_view name) const {
    if (name.empty()) return nullptr;
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : it->second.get();
}

std::vector<std::string> PictureCatalog::Names() const {
    std::vector<std::string> names;
    names.reserve(pictures_.size());
    for (const auto& [name, picture] : pictures_) names.push_back(name);
    // The hash map has no fixed order; sorting makes the listing repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace eng
