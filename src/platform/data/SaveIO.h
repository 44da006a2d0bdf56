#pragma once
// Save files: a registered type's persisted fields (marked `.persisted()`) as one JSON object, in
// registration order. Values are checked by the same readers as designer data, with the same
// messages; a fault throws DataError naming the file and the JSON path. Record references are
// objects {"key": "records/..."} resolved through the data library of the engine that loaded the
// record being read.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/data/FieldIO.h"
#include "platform/data/ReadPath.h"
#include "platform/data/Registry.h"

namespace tb {

class SaveReader : public ReadPath {
  public:
    SaveReader(std::string file, Engine* engine) : ReadPath(std::move(file)), engine(engine) {}

    Engine* engine;  // null for a record made in code, which can resolve no reference

    // The record a reference names, or null for a null reference.
    std::shared_ptr<Record> record(const json& v);
};

// Reads the persisted fields of `self` (of type `d` or its base types) from the object `v`. Every
// value is read and checked before any field changes; a key that names no persisted field is
// passed over, and a field whose key is missing keeps its value.
void readSavedFields(const TypeDesc& d, void* self, const json& v, SaveReader& in);
// The persisted fields of `self`, base types' first, each in registration order.
json writeSavedFields(const TypeDesc& d, const void* self, const std::string& file);

template <>
struct SaveIO<int> {
    // The game writes integers as integers, so a save file's 3.0, which data may hold, is none.
    static void read(int& out, const json& v, SaveReader& in) {
        out = detail::readInteger(v, in);
        if (v.is_number_float()) in.fail("expected an integer");
    }
    static json write(int i, const std::string&) { return i; }
};

template <>
struct SaveIO<float> {
    static void read(float& out, const json& v, SaveReader& in) { out = detail::readNumber(v, in); }
    static json write(float f, const std::string&) { return detail::floatJson(f); }
};

template <>
struct SaveIO<bool> {
    static void read(bool& out, const json& v, SaveReader& in) {
        if (!v.is_boolean()) in.fail("expected true or false");
        out = v.get<bool>();
    }
    static json write(bool b, const std::string&) { return b; }
};

// A record that was not loaded from data has no key a later run could find: writing it throws.
json savedReference(const Record* record, const std::string& file);

template <class T>
struct SaveIO<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Record, T>>> {
    static void read(std::shared_ptr<T>& out, const json& v, SaveReader& in) {
        std::shared_ptr<Record> any = in.record(v);
        out = std::dynamic_pointer_cast<T>(any);
        if (any && !out) in.fail("the record referred to is not a " + typeLabel(typeid(T)));
    }
    static json write(const std::shared_ptr<T>& r, const std::string& file) {
        return savedReference(r.get(), file);
    }
};

template <class T>
struct SaveIO<std::vector<T>> {
    static void read(std::vector<T>& out, const json& v, SaveReader& in) {
        if (!v.is_array()) in.fail("expected an array");
        out.clear();
        out.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            ReadPath::Scope s(in, i);
            SaveIO<T>::read(out.emplace_back(), v[i], in);
        }
    }
    static json write(const std::vector<T>& vs, const std::string& file) {
        json a = json::array();
        for (auto& x : vs) a.push_back(SaveIO<T>::write(x, file));
        return a;
    }
};

// Plain records: an object of their persisted fields.
template <class T>
struct SaveIO<T, std::enable_if_t<T::tbPlain>> {
    static void read(T& out, const json& v, SaveReader& in) {
        readSavedFields(FieldIO<T>::desc(), &out, v, in);
    }
    static json write(const T& x, const std::string& file) {
        return writeSavedFields(FieldIO<T>::desc(), &x, file);
    }
};

}  // namespace tb
