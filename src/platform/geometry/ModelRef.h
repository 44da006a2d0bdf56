#pragma once
// A model file named in data ("models/barrel.glb"), read while the data loads.
#include <string>

#include "platform/data/Registry.h"

namespace tb {

// Key of a model file; data loading reads the file and rejects a missing or broken one.
struct ModelRef {
    std::string key;
    friend bool operator==(const ModelRef&, const ModelRef&) = default;
};

// Reads the model file when the field is read: a missing or broken one fails the data load.
template <>
struct FieldIO<ModelRef> {
    static void read(ModelRef& out, const json& v, ReadContext& ctx);
    static json write(const ModelRef& m);
};

}  // namespace tb
