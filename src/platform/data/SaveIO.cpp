/*
 * Converts an object's persisted fields to JSON and back, driven by its type description. Both
 * directions walk the same field list and hand each value to the field's own writeSaved or
 * readSaved. Record references pass through savedReference on the way out, which keeps only the
 * key, and through SaveReader::record on the way in, which looks that key up again.
 */
#include "platform/data/SaveIO.h"

#include <filesystem>

#include "platform/data/DataLibrary.h"

namespace tb {

namespace {

// A saved reference names a record of the game's data folder: a relative key that stays inside it.
bool isDataKey(const std::string& key) {
    // A file call taking a C string would stop at an embedded NUL and see another name than the
    // one checked here.
    if (key.empty() || key.find('\0') != std::string::npos) return false;
    std::filesystem::path p(key);
    // On Windows "C:x" is relative yet names a drive, so is_absolute alone would let it through.
    if (p.is_absolute() || p.has_root_name()) return false;
    // Whole components are compared: "a..b/c" passes, while "records/../x" is refused although it
    // would stay inside.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// Base types' fields first, so a type's file starts like its base's.
template <class F>
void forEachPersisted(const TypeDesc& d, const F& f) {
    if (const TypeDesc* b = d.base()) forEachPersisted(*b, f);
    for (const FieldDesc& field : d.fields)
        if (field.persisted()) f(field);
}

}  // namespace

std::shared_ptr<Record> SaveReader::record(const json& v) {
    if (v.is_null()) return nullptr;
    if (!v.is_object() || !v.contains("key") || !v["key"].is_string())
        fail("expected a record reference {\"key\": \"records/...\"} or null");
    const std::string key = v["key"].get<std::string>();
    Scope s(*this, "key");
    if (!isDataKey(key)) fail("\"" + key + "\" is not the key of a record in the game's data");
    if (!engine) fail("no game data to find \"" + key + "\" in: the record was not loaded from data");
    try {
        return dataLibrary(*engine).record(*engine, key);
    } catch (const DataError& e) {
        // Reported again from here so that the message carries the save file's path to the
        // reference.
        fail("no record \"" + key + "\" (" + e.what() + ")");
    }
}

json savedReference(const Record* record, const std::string& file) {
    if (!record) return nullptr;
    if (record->key.empty())
        throw DataError(file, "",
                        "refers to a record that was not loaded from data, which a later run could not find");
    return json{{"key", record->key}};
}

void readSavedFields(const TypeDesc& d, void* self, const json& v, SaveReader& in) {
    if (!v.is_object()) in.fail("expected a JSON object");
    // Holds the checked values as pending writes: if the third field is faulty, the exception
    // leaves before the first two are stored.
    std::vector<std::function<void(void*)>> stores;
    forEachPersisted(d, [&](const FieldDesc& f) {
        auto it = v.find(f.name);
        if (it == v.end()) return;
        ReadPath::Scope s(in, f.name);
        stores.push_back(f.readSaved(*it, in));
    });
    for (auto& store : stores) store(self);
}

json writeSavedFields(const TypeDesc& d, const void* self, const std::string& file) {
    // Starts as an object because a type with no persisted fields must give {}, not null, which
    // readSavedFields refuses.
    json o = json::object();
    forEachPersisted(d, [&](const FieldDesc& f) { o[f.name] = f.writeSaved(self, file); });
    return o;
}

}  // namespace tb
