/*
 * Keeps factories in a plain list searched by exact name, created on first use so that
 * registration from other static initialisers finds it ready.
 */
#include "platform/services/anim/state_behaviour.h"

namespace eng {

StateBehaviourRegistry& StateBehaviourRegistry::Global() {
    static StateBehaviourRegistry registry;
    return registry;
}

void StateBehaviourRegistry::Add(std::string name, StateBehaviourFactory factory) {
    for (auto& [n, f] : entries_)
        if (n == name) {
            f = std::move(factory);
            return;
        }
    entries_.emplace_back(std::move(name), std::move(factory));
}

// The pointer leads into the vector, so a later Add may invalidate it or replace the factory
// behind it.
const StateBehaviourFactory* StateBehaviourRegistry::Find(std::string_view name) const {
    for (const auto& [n, f] : entries_)
        if (n == name) return &f;
    return nullptr;
}

std::vector<std::string> StateBehaviourRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& [n, f] : entries_) out.push_back(n);
    return out;
}

}  // namespace eng
