// Sets of letters, one bit per letter code.  A word list of a–z words has
// 26 letter codes and a raw word list some seventy, but a word may hold any
// of the 256 byte values, so the search is built for two widths: one 64-bit
// word when the puzzle has at most 64 letter codes, four of them otherwise.
// Both have the same operations, so the search is written once over either.
#pragma once

#include <cstddef>
#include <cstdint>

// At most 64 letters: one machine word.
struct Mask64 {
    static constexpr size_t Words = 1;  // 64-bit words per mask
    static constexpr size_t Bits = 64;  // letter codes a mask can hold
    uint64_t w[1] = {0};                // bit l: letter code l is in the set

    static Mask64 none() { return Mask64(); }
    static Mask64 firstN(size_t n) {
        Mask64 m;
        m.w[0] = n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
        return m;
    }
    static Mask64 single(size_t l) {
        Mask64 m;
        m.w[0] = uint64_t(1) << l;
        return m;
    }
    // The mask stored at p, Words words.
    static Mask64 load(const uint64_t* p) {
        Mask64 m;
        m.w[0] = p[0];
        return m;
    }
    bool any() const { return w[0] != 0; }
    bool empty() const { return w[0] == 0; }
    bool has(size_t l) const { return (w[0] >> l) & 1; }
    // True when the set holds exactly one letter.
    bool isSingle() const { return w[0] != 0 && (w[0] & (w[0] - 1)) == 0; }
    size_t count() const { return size_t(__builtin_popcountll(w[0])); }
    // Pre: any().
    size_t lowest() const { return size_t(__builtin_ctzll(w[0])); }
    void set(size_t l) { w[0] |= uint64_t(1) << l; }
    void clear(size_t l) { w[0] &= ~(uint64_t(1) << l); }
    template <class F>
    void forEach(F f) const {
        for (uint64_t x = w[0]; x != 0; x &= x - 1) f(size_t(__builtin_ctzll(x)));
    }
    Mask64 operator&(const Mask64& o) const { Mask64 m; m.w[0] = w[0] & o.w[0]; return m; }
    Mask64 operator|(const Mask64& o) const { Mask64 m; m.w[0] = w[0] | o.w[0]; return m; }
    Mask64 without(const Mask64& o) const { Mask64 m; m.w[0] = w[0] & ~o.w[0]; return m; }
    Mask64& operator&=(const Mask64& o) { w[0] &= o.w[0]; return *this; }
    Mask64& operator|=(const Mask64& o) { w[0] |= o.w[0]; return *this; }
    bool operator==(const Mask64& o) const { return w[0] == o.w[0]; }
    bool operator!=(const Mask64& o) const { return w[0] != o.w[0]; }
    // True when every letter of this set is in o.
    bool within(const Mask64& o) const { return (w[0] & ~o.w[0]) == 0; }
    bool meets(const Mask64& o) const { return (w[0] & o.w[0]) != 0; }
};

// Any of the 256 byte values: four machine words.
struct Mask256 {
    static constexpr size_t Words = 4;
    static constexpr size_t Bits = 256;
    uint64_t w[4] = {0, 0, 0, 0};

    static Mask256 none() { return Mask256(); }
    static Mask256 firstN(size_t n) {
        Mask256 m;
        for (size_t i = 0; i < 4; ++i) {
            const size_t lo = i * 64;
            m.w[i] = n >= lo + 64 ? ~uint64_t(0) : n <= lo ? 0 : (uint64_t(1) << (n - lo)) - 1;
        }
        return m;
    }
    static Mask256 single(size_t l) {
        Mask256 m;
        m.w[l / 64] = uint64_t(1) << (l % 64);
        return m;
    }
    static Mask256 load(const uint64_t* p) {
        Mask256 m;
        for (size_t i = 0; i < 4; ++i) m.w[i] = p[i];
        return m;
    }
    bool any() const { return (w[0] | w[1] | w[2] | w[3]) != 0; }
    bool empty() const { return !any(); }
    bool has(size_t l) const { return (w[l / 64] >> (l % 64)) & 1; }
    bool isSingle() const { return count() == 1; }
    size_t count() const {
        return size_t(__builtin_popcountll(w[0]) + __builtin_popcountll(w[1]) +
                      __builtin_popcountll(w[2]) + __builtin_popcountll(w[3]));
    }
    size_t lowest() const {
        for (size_t i = 0; i < 4; ++i)
            if (w[i] != 0) return i * 64 + size_t(__builtin_ctzll(w[i]));
        return Bits;
    }
    void set(size_t l) { w[l / 64] |= uint64_t(1) << (l % 64); }
    void clear(size_t l) { w[l / 64] &= ~(uint64_t(1) << (l % 64)); }
    template <class F>
    void forEach(F f) const {
        for (size_t i = 0; i < 4; ++i)
            for (uint64_t x = w[i]; x != 0; x &= x - 1) f(i * 64 + size_t(__builtin_ctzll(x)));
    }
    Mask256 operator&(const Mask256& o) const {
        Mask256 m;
        for (size_t i = 0; i < 4; ++i) m.w[i] = w[i] & o.w[i];
        return m;
    }
    Mask256 operator|(const Mask256& o) const {
        Mask256 m;
        for (size_t i = 0; i < 4; ++i) m.w[i] = w[i] | o.w[i];
        return m;
    }
    Mask256 without(const Mask256& o) const {
        Mask256 m;
        for (size_t i = 0; i < 4; ++i) m.w[i] = w[i] & ~o.w[i];
        return m;
    }
    Mask256& operator&=(const Mask256& o) {
        for (size_t i = 0; i < 4; ++i) w[i] &= o.w[i];
        return *this;
    }
    Mask256& operator|=(const Mask256& o) {
        for (size_t i = 0; i < 4; ++i) w[i] |= o.w[i];
        return *this;
    }
    bool operator==(const Mask256& o) const {
        return w[0] == o.w[0] && w[1] == o.w[1] && w[2] == o.w[2] && w[3] == o.w[3];
    }
    bool operator!=(const Mask256& o) const { return !(*this == o); }
    bool within(const Mask256& o) const {
        return ((w[0] & ~o.w[0]) | (w[1] & ~o.w[1]) | (w[2] & ~o.w[2]) | (w[3] & ~o.w[3])) == 0;
    }
    bool meets(const Mask256& o) const {
        return ((w[0] & o.w[0]) | (w[1] & o.w[1]) | (w[2] & o.w[2]) | (w[3] & o.w[3])) != 0;
    }
};
