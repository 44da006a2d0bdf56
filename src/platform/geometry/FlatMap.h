#pragma once
// An open-addressed hash map to 32-bit values for the slicer's per-cut lookups. Clearing is a
// stamp bump, and the slots are kept, so a map reused from cut to cut allocates only while it
// grows to the largest cut seen. No erase: callers that replace entries overwrite them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tb {

// Hash must spread its result over all 64 bits; the top bits pick the slot.
template <class Key, class Hash>
class FlatMap {
  public:
    // Empties the map, with room for `expected` entries before it grows.
    void clear(size_t expected = 0) {
        if (++stamp_ == 0) {
            // The stamp wrapped: no slot may look filled by a stamp from 2^32 clears ago.
            for (Slot& s : slots_) s.stamp = 0;
            stamp_ = 1;
        }
        size_ = 0;
        if (expected * 2 > slots_.size()) rehash(expected * 2);
    }

    size_t size() const { return size_; }

    // The value stored for key, first set to `value` when the key is new (the bool).
    // The reference holds until the next insertion.
    std::pair<uint32_t&, bool> tryEmplace(const Key& key, uint32_t value) {
        if ((size_ + 1) * 2 > slots_.size()) rehash(std::max<size_t>(slots_.size() * 2, 64));
        Slot& s = slots_[probe(key)];
        if (s.stamp == stamp_) return {s.value, false};
        s = {key, value, stamp_};
        ++size_;
        return {s.value, true};
    }

    void set(const Key& key, uint32_t value) { tryEmplace(key, value).first = value; }

    const uint32_t* find(const Key& key) const {
        if (slots_.empty()) return nullptr;
        const Slot& s = slots_[probe(key)];
        return s.stamp == stamp_ ? &s.value : nullptr;
    }
    uint32_t* find(const Key& key) { return const_cast<uint32_t*>(std::as_const(*this).find(key)); }

  private:
    struct Slot {
        Key key{};
        uint32_t value = 0;
        uint32_t stamp = 0;  // filled in the clear numbered stamp_
    };

    // The slot holding key, else the empty slot where it would go. Needs a free slot.
    size_t probe(const Key& key) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = size_t(Hash{}(key) >> shift_);; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.stamp != stamp_ || s.key == key) return i;
        }
    }

    void rehash(size_t atLeast) {
        size_t n = 64;
        while (n < atLeast) n *= 2;
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(n, Slot{});
        shift_ = 64;
        for (size_t k = n; k > 1; k /= 2) --shift_;
        const uint32_t live = stamp_;
        stamp_ = 1;
        size_ = 0;
        for (const Slot& s : old)
            if (s.stamp == live) {
                slots_[probe(s.key)] = {s.key, s.value, stamp_};
                ++size_;
            }
    }

    std::vector<Slot> slots_;
    uint32_t stamp_ = 1;
    unsigned shift_ = 58;
    size_t size_ = 0;
};

// Fibonacci hashing of an integer key.
struct IntegerHash {
    uint64_t operator()(uint64_t k) const { return k * 0x9E3779B97F4A7C15ull; }
};

}  // namespace tb
