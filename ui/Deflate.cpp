// SPDX-License-Identifier: MIT
#include "ui/Deflate.h"

#include <array>

namespace vellmark {

namespace {

constexpr std::size_t kWindow = 32768;
constexpr std::size_t kShortestRepeat = 3;
constexpr std::size_t kLongestRepeat = 258;
constexpr int kHashBits = 15;
// Earlier places looked at for each repeat; the first long one ends the
// search, so flat data costs little.
constexpr int kMostCandidates = 64;

// Repeat lengths and distances: the first value of each code and the extra
// bits that follow it.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // Values go out lowest bit first.
    void Bits(std::uint32_t value, int count) {
        buffer_ |= static_cast<std::uint64_t>(value) << filled_;
        filled_ += count;
        for (; filled_ >= 8; filled_ -= 8) {
            out_.push_back(static_cast<std::uint8_t>(buffer_));
            buffer_ >>= 8;
        }
    }

    // Huffman codes go out highest bit first.
    void Code(std::uint32_t code, int length) {
        std::uint32_t reversed = 0;
        for (int bit = 0; bit < length; ++bit)
            reversed |= ((code >> bit) & 1u) << (length - 1 - bit);
        Bits(reversed, length);
    }

    void Flush() {
        if (filled_ > 0)
            Bits(0, 8 - filled_);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t buffer_ = 0;
    int filled_ = 0;
};

// A literal byte, a repeat's length code or the block's end, in the fixed
// code.
void PutSymbol(BitWriter& bits, std::uint32_t symbol) {
    if (symbol < 144)
        bits.Code(0x30 + symbol, 8);
    else if (symbol < 256)
        bits.Code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        bits.Code(symbol - 256, 7);
    else
        bits.Code(0xC0 + symbol - 280, 8);
}

void PutRepeat(BitWriter& bits, std::size_t length, std::size_t distance) {
    std::size_t code = kLengthBase.size() - 1;
    while (kLengthBase[code] > length)
        --code;
    PutSymbol(bits, static_cast<std::uint32_t>(257 + code));
    bits.Bits(static_cast<std::uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
    code = kDistanceBase.size() - 1;
    while (kDistanceBase[code] > distance)
        --code;
    bits.Code(static_cast<std::uint32_t>(code), 5);
    bits.Bits(static_cast<std::uint32_t>(distance - kDistanceBase[code]), kDistanceExtra[code]);
}

struct Repeat {
    std::size_t length = 0;
    std::size_t distance = 0;
};

// The earlier places of each three bytes, newest first, in hash chains.
class RepeatFinder {
public:
    explicit RepeatFinder(std::span<const std::uint8_t> data)
        : data_(data), newest_(std::size_t{1} << kHashBits, kNone), older_(kWindow, kNone) {}

    void Remember(std::size_t at) {
        if (at + kShortestRepeat > data_.size())
            return;
        const std::size_t hash = Hash(at);
        older_[at % kWindow] = newest_[hash];
        newest_[hash] = at;
    }

    Repeat Longest(std::size_t at) const {
        Repeat best;
        if (at + kShortestRepeat > data_.size())
            return best;
        const std::size_t most = std::min(kLongestRepeat, data_.size() - at);
        std::size_t candidate = newest_[Hash(at)];
        for (int looked = 0; candidate != kNone && at - candidate <= kWindow &&
                             looked < kMostCandidates && best.length < most;
             ++looked) {
            std::size_t length = 0;
            while (length < most && data_[candidate + length] == data_[at + length])
                ++length;
            if (length > best.length)
                best = {length, at - candidate};
            // Within the window no slot has been reused yet.
            candidate = older_[candidate % kWindow];
        }
        if (best.length < kShortestRepeat)
            best = {};
        return best;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t Hash(std::size_t at) const {
        const std::uint32_t three = static_cast<std::uint32_t>(data_[at]) << 16 |
                                    static_cast<std::uint32_t>(data_[at + 1]) << 8 | data_[at + 2];
        return (three * 2654435761u) >> (32 - kHashBits);
    }

    std::span<const std::uint8_t> data_;
    std::vector<std::size_t> newest_;
    std::vector<std::size_t> older_;
};

std::uint32_t Adler32(std::span<const std::uint8_t> data) {
    std::uint32_t low = 1;
    std::uint32_t high = 0;
    for (const std::uint8_t byte : data) {
        low = (low + byte) % 65521;
        high = (high + low) % 65521;
    }
    return high << 16 | low;
}

} // namespace

std::vector<std::uint8_t> ZlibStream(std::span<const std::uint8_t> data) {
    // Deflate with a 32 KB window; the check bits make the pair a multiple
    // of 31.
    std::vector<std::uint8_t> out{0x78, 0x01};
    {
        BitWriter bits(out);
        bits.Bits(1, 1); // the last block
        bits.Bits(1, 2); // fixed codes
        RepeatFinder finder(data);
        for (std::size_t at = 0; at < data.size();) {
            const Repeat repeat = finder.Longest(at);
            const std::size_t taken = repeat.length > 0 ? repeat.length : 1;
            if (repeat.length > 0)
                PutRepeat(bits, repeat.length, repeat.distance);
            else
                PutSymbol(bits, data[at]);
            for (const std::size_t end = at + taken; at < end; ++at)
                finder.Remember(at);
        }
        PutSymbol(bits, 256); // end of block
        bits.Flush();
    }
    const std::uint32_t check = Adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(check >> shift));
    return out;
}

} // namespace vellmark
