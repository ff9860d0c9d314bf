#pragma once

#include <array>
#include <cstddef>
#include <string>

/// N connection flags; flag i stands for connection i + 1 of the matching connection list.
template <size_t N>
class ZBConnectionBits {
public:
    ZBConnectionBits() { mBits.fill(false); }

    bool Get(size_t index) const { return index < N && mBits[index]; }
    void Set(size_t index, bool on) {
        if (index < N)
            mBits[index] = on;
    }
    bool Any() const {
        for (bool bit : mBits) {
            if (bit)
                return true;
        }
        return false;
    }
    static constexpr size_t Size() { return N; }

    /// Reads the document form, highest connection first: the last character is connection 1,
    /// only the last N characters count, and every character other than '1' leaves its flag off.
    static ZBConnectionBits FromString(const std::string& text) {
        ZBConnectionBits bits;
        const size_t length = text.size();
        for (size_t i = 0; i < length && i < N; ++i)
            bits.mBits[i] = text[length - 1 - i] == '1';
        return bits;
    }

    /// One '0' or '1' per connection; connection 1 first, or last when highestFirst is set (the
    /// document form).
    std::string ToString(bool highestFirst) const {
        std::string text(N, '0');
        for (size_t i = 0; i < N; ++i) {
            if (mBits[i])
                text[highestFirst ? N - 1 - i : i] = '1';
        }
        return text;
    }

    ZBConnectionBits operator&(const ZBConnectionBits& other) const {
        ZBConnectionBits result;
        for (size_t i = 0; i < N; ++i)
            result.mBits[i] = mBits[i] && other.mBits[i];
        return result;
    }
    bool operator==(const ZBConnectionBits& other) const { return mBits == other.mBits; }
    bool operator!=(const ZBConnectionBits& other) const { return !(*this == other); }

    /// Every connection on: the default of new descriptions.
    static const ZBConnectionBits& All() {
        static const ZBConnectionBits bits = FromString(std::string(N, '1'));
        return bits;
    }
    /// Every connection off: the starting set of arrival connections and script sends.
    static const ZBConnectionBits& None() {
        static const ZBConnectionBits bits = FromString(std::string(N, '0'));
        return bits;
    }

private:
    std::array<bool, N> mBits;
};

using ZBMessageConnectionBits = ZBConnectionBits<10>;
using ZBGamePadConnectionBits = ZBConnectionBits<4>;
