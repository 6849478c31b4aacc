// SPDX-License-Identifier: MIT
// Window property values as the server hands them over: the first bytes
// of the input make the reply's type, format, length and what is left
// after it, the rest its data, sized as Xlib sizes it for the format. A
// value is taken only when it has the type, format and length asked for.
#include "platform/x11/PropertyValues.h"
#include "tests/fuzz/FuzzCheck.h"

#include <X11/Xatom.h>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace vellmark::x11;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    PropertyReply reply;
    const Atom types[] = {None, XA_CARDINAL, XA_STRING, XA_ATOM, XA_WINDOW, 300};
    reply.type = types[data[0] % 6];
    const int formats[] = {8, 16, 32, 0, 7};
    reply.format = formats[data[1] % 5];
    reply.bytesAfter = data[2] % 4 == 0 ? data[2] : 0;
    const long limit = data[3] % 64;
    data += 4;
    size -= 4;

    // Xlib's buffer: bytes, shorts or longs, and a NUL after it.
    const std::size_t unit = reply.format == 32   ? sizeof(long)
                             : reply.format == 16 ? sizeof(short)
                                                  : 1;
    reply.items = size / unit;
    std::vector<unsigned char> buffer(reply.items * unit + 1);
    if (!buffer.empty())
        std::memcpy(buffer.data(), data, reply.items * unit);
    reply.data = reply.items == 0 && data[-1] % 2 ? nullptr : buffer.data();

    const Atom asked = XA_CARDINAL;
    if (const auto values = DecodeValues32(reply, asked, limit)) {
        FUZZ_CHECK(reply.type == asked && reply.format == 32 && reply.bytesAfter == 0);
        FUZZ_CHECK(values->size() == reply.items && values->size() <= std::size_t(limit));
    }
    if (const auto text = DecodeText8(reply, {XA_STRING, 300}, limit)) {
        FUZZ_CHECK(reply.format == 8 && reply.bytesAfter == 0);
        FUZZ_CHECK(text->size() == reply.items && text->size() <= std::size_t(limit));
        const std::string name = ClassNameOf(*text);
        FUZZ_CHECK(name.find('\0') == std::string::npos && name.size() < text->size() + 1);
    }
    const std::string name =
        ClassNameOf(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(name.find('\0') == std::string::npos);
    return 0;
}
