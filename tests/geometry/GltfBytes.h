#pragma once
// Helpers for glTF files written by tests: buffers packed from literal values and embedded as
// base64 data URIs.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace tbtest {

inline std::string base64(const std::string& bytes) {
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (left > 1) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (left > 2) n |= uint32_t(uint8_t(bytes[i + 2]));
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += left > 1 ? digits[(n >> 6) & 63] : '=';
        out += left > 2 ? digits[n & 63] : '=';
    }
    return out;
}

// Appends the values' bytes as they lie in memory (little-endian, as glTF buffers are).
template <class T>
void put(std::string& buffer, std::initializer_list<T> values) {
    for (T v : values) buffer.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace tbtest
