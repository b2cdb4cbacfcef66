// LayerMask: a set of physics layers (0..31) that a query may hit, as a
// component field. In data it is the list of layer numbers, which reads and
// edits by hand better than a bit pattern: `"clipMask": [0, 9]`; `[]` is no
// layer at all.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/engine/type_registry.h"
#include "platform/services/physics/physics_types.h"

namespace eng {

struct LayerMask {
    uint32_t bits = 0;
    constexpr bool empty() const { return bits == 0; }
    constexpr bool Contains(int layer) const { return (bits & physics::LayerBit(layer)) != 0; }
    constexpr bool operator==(const LayerMask&) const = default;
    static constexpr LayerMask Of(std::initializer_list<int> layers) {
        LayerMask m;
        for (int l : layers) m.bits |= physics::LayerBit(l);
        return m;
    }
};

template <>
struct Codec<LayerMask> {
    static constexpr const char* kType = "layers";
    static Json Save(const LayerMask& m) {
        Json a = Json::array();
        for (int l = 0; l < physics::kLayerCount; ++l)
            if (m.Contains(l)) a.push_back(l);
        return a;
    }
    static bool Load(const Json& j, LayerMask& out, CodecContext&, std::string& err) {
        if (!j.is_array()) {
            err = "expected a list of layer numbers 0-31, got " + j.dump();
            return false;
        }
        LayerMask m;
        for (size_t i = 0; i < j.size(); ++i) {
            const Json& e = j[i];
            if (!e.is_number_integer() || e.get<long long>() < 0 || e.get<long long>() >= physics::kLayerCount) {
                err = "[" + std::to_string(i) + "]: expected a layer number 0-31, got " + e.dump();
                return false;
            }
            m.bits |= physics::LayerBit(static_cast<int>(e.get<long long>()));
        }
        out = m;
        return true;
    }
};

}  // namespace eng
