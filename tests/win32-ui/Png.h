// SPDX-License-Identifier: MIT
// The tests' screenshots as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellmark::win32_ui_test {

// pixels: width × height 0x00RRGGBB values, top row first. False when the
// file cannot be written.
bool WritePng(const std::wstring& path, int width, int height,
              const std::vector<std::uint32_t>& pixels);

} // namespace vellmark::win32_ui_test
