// The reader's table of names: what each name an element wrote stands for, weakly held (an object freed
// since reads as null), a later entry for a name replacing the earlier one.
//
// A layout names most of its elements, so the table is filled at reading speed: the entries lie in one
// array in the order their names were first written, and an open-addressed index over them (a power of
// two of slots, at most half full, each slot an entry number and the low bits of its name's hash) finds
// a name with one hash of eight bytes at a time and nearly always one comparison. A node-based hash map
// spent an allocation and a division on each name.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/WeakPtr.h"

namespace kel {

class NameTable {
  public:
    using Entry = std::pair<std::string, engine::WeakPtr<engine::Ref>>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() {
        m_entries.clear();
        m_slots.clear();
    }

    iterator find(std::string_view name) {
        const int64_t at = locate(name, hash(name));
        return at < 0 ? end() : begin() + at;
    }
    const_iterator find(std::string_view name) const {
        const int64_t at = locate(name, hash(name));
        return at < 0 ? end() : begin() + at;
    }
    size_t count(std::string_view name) const { return find(name) != end() ? 1 : 0; }

    // The object of that name, or null (never written, or freed since). Asking adds nothing.
    engine::Ref* get(std::string_view name) const {
        const int64_t at = locate(name, hash(name));
        return at < 0 ? nullptr : m_entries[size_t(at)].second.get();
    }
    // The entry for the name, made (empty) when there is none.
    engine::WeakPtr<engine::Ref>& operator[](std::string_view name);
    void insert_or_assign(std::string_view name, engine::Ref* object) { (*this)[name] = object; }

  private:
    static constexpr uint32_t kEmpty = 0;
    // A slot: the entry's number plus one (0: empty) and the hash bits above the index mask.
    struct Slot {
        uint32_t entry = kEmpty;
        uint32_t hash = 0;
    };

    static uint64_t hash(std::string_view name) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
        size_t n = name.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        uint64_t w = 0;
        for (size_t i = 0; i < n; ++i)
            w |= uint64_t(p[i]) << (8 * i);
        h ^= w;
        // A full finish: the slot is taken from the low bits, which a product alone leaves blind to the
        // high bytes (the last characters of a name).
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 33);
    }
    // The entry's number, or -1.
    int64_t locate(std::string_view name, uint64_t h) const {
        if (m_slots.empty()) return -1;
        const size_t mask = m_slots.size() - 1;
        const uint32_t tag = uint32_t(h >> 32);
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            const Slot& s = m_slots[i];
            if (s.entry == kEmpty) return -1;
            if (s.hash == tag && m_entries[s.entry - 1].first == name) return int64_t(s.entry - 1);
        }
    }
    void grow();

    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
};

inline engine::WeakPtr<engine::Ref>& NameTable::operator[](std::string_view name) {
    const uint64_t h = hash(name);
    const int64_t at = locate(name, h);
    if (at >= 0) return m_entries[size_t(at)].second;
    if ((m_entries.size() + 1) * 2 > m_slots.size()) grow();
    m_entries.emplace_back(std::string(name), nullptr);
    const size_t mask = m_slots.size() - 1;
    size_t i = size_t(h) & mask;
    while (m_slots[i].entry != kEmpty)
        i = (i + 1) & mask;
    m_slots[i] = Slot{uint32_t(m_entries.size()), uint32_t(h >> 32)};
    return m_entries.back().second;
}

inline void NameTable::grow() {
    m_slots.assign(m_slots.empty() ? 64 : m_slots.size() * 2, Slot{});
    const size_t mask = m_slots.size() - 1;
    for (size_t e = 0; e < m_entries.size(); ++e) {
        const uint64_t h = hash(m_entries[e].first);
        size_t i = size_t(h) & mask;
        while (m_slots[i].entry != kEmpty)
            i = (i + 1) & mask;
        m_slots[i] = Slot{uint32_t(e + 1), uint32_t(h >> 32)};
    }
    m_entries.reserve(m_slots.size() / 2);
}

}  // namespace kel
