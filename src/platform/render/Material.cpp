/*
 * Maps colour property names to small integer handles and routes colour reads and writes by
 * handle. The two main colour names share one member, the emission name has its own, and other
 * handles go to a map inside the material. The handle table is shared by the whole process and
 * guarded by a mutex, while a material's own colours carry no lock.
 */
#include "platform/render/Material.h"

#include <mutex>
#include <vector>

#include "platform/data/Registry.h"

namespace tb {

namespace {
// An id is the index of its name in `names`, so both containers must grow together under the lock,
// and entries are never removed.
struct PropertyTable {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};
PropertyTable& table() {
    static PropertyTable t;
    return t;
}
}  // namespace

int Material::propertyId(std::string_view name) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.ids.find(std::string(name));
    if (it != t.ids.end()) return it->second;
    int id = int(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    return id;
}

const std::string& Material::propertyName(int id) {
    static const std::string none;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    return id >= 0 && id < int(t.names.size()) ? t.names[id] : none;
}

int Material::colorId() {
    static const int id = propertyId("_Color");
    return id;
}
int Material::baseColorId() {
    static const int id = propertyId("_BaseColor");
    return id;
}
int Material::emissionId() {
    static const int id = propertyId("_EmissionColor");
    return id;
}

void Material::setColor(int id, Color c) {
    if (id == colorId() || id == baseColorId())
        color = c;
    else if (id == emissionId())
        emission = c;
    else
        extra_[id] = c;
}

Color Material::getColor(int id) const {
    if (id == colorId() || id == baseColorId()) return color;
    if (id == emissionId()) return emission;
    // Looks up with find, since operator[] would insert the property and make hasColor report it
    // as set.
    auto it = extra_.find(id);
    return it == extra_.end() ? Color{0, 0, 0, 1} : it->second;
}

bool Material::hasColor(int id) const {
    return id == colorId() || id == baseColorId() || id == emissionId() || extra_.count(id) > 0;
}

TB_REGISTER(Material) {
    t.field("color", &Material::color);
    t.field("emission", &Material::emission);
    t.field("textureTiling", &Material::textureTiling);
    t.field("doubleSided", &Material::doubleSided);
    t.field("texture", &Material::texture);
}

}  // namespace tb
