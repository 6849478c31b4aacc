// SPDX-License-Identifier: MIT
// Our zlib streams, read back by zlib itself (through Qt's qUncompress).
#include "ui/Deflate.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <random>

namespace vellmark {
namespace {

// Compresses chosen inputs with ZlibStream and checks that zlib restores them byte for byte. Noise
// makes repeatable bytes from a fixed seed, and Twice and Period copy such bytes to put repeats at
// a known distance. Inflated then undoes the compression, so the test compares plain data with
// plain data.
std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

std::vector<std::uint8_t> Twice(std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.end(), bytes.begin(), bytes.end());
    return bytes;
}

std::vector<std::uint8_t> Period(std::size_t size, std::size_t period) {
    const std::vector<std::uint8_t> unit = Noise(period, 7);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = unit[i % period];
    return bytes;
}

std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& stream, std::size_t size) {
    // qUncompress wants the length, big-endian, before the zlib stream.
    QByteArray framed;
    // A size of 100,000 is 0x000186A0, so the four shifts append 00, 01, 86 and A0; the cast keeps
    // the low byte of each.
    for (int shift = 24; shift >= 0; shift -= 8)
        framed.append(static_cast<char>(size >> shift));
    framed.append(reinterpret_cast<const char*>(stream.data()),
                  static_cast<qsizetype>(stream.size()));
    // A stream that cannot be read gives an empty array, which shows as a mismatch for any input
    // that is not empty.
    const QByteArray bytes = qUncompress(framed);
    return {bytes.begin(), bytes.end()};
}

TEST(ZlibStream, ZlibReadsBackWhatWasCompressed) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    // Deflate reaches back at most 32,768 bytes: the doubled 32,768 bytes repeat at exactly that
    // distance, the doubled 40,000 beyond it.
    const Case kCases[] = {
        {"nothing", {}},
        {"one byte", {0x42}},
        {"noise, nothing repeats", Noise(100'000, 1)},
        {"a run far longer than the longest repeat", std::vector<std::uint8_t>(1'000'000, 0)},
        {"a repeat just within the window", Twice(Noise(32'768, 2))},
        {"a repeat beyond the window", Twice(Noise(40'000, 3))},
        {"short periods", Period(50'000, 3)},
        {"a period of every length code", Period(70'000, 300)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> stream = ZlibStream(c.data);
        if (c.data.empty()) {
            // qUncompress gives nothing either way; the stream must still be whole.
            EXPECT_EQ(stream, (std::vector<std::uint8_t>{0x78, 0x01, 0x03, 0x00, 0, 0, 0, 1}));
            continue;
        }
        EXPECT_EQ(Inflated(stream, c.data.size()), c.data);
    }
    // Zeros stored without compression would read back just as well; only this limit shows that
    // the repeats are used.
    EXPECT_LT(ZlibStream(std::vector<std::uint8_t>(1'000'000, 0)).size(), 10'000u);
}

} // namespace
} // namespace vellmark
