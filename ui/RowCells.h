// SPDX-License-Identifier: MIT
// The texts of a list row's columns as last written, so that reading them
// asks the toolkit nothing. A column out of range reads as empty and is
// not written.
#pragma once

#include "ui/ReportList.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vellmark {

class RowCells {
public:
    explicit RowCells(std::string_view text) { texts_[0] = text; }

    const std::string& Get(int column) const {
        static const std::string kNone;
        return Valid(column) ? texts_[Index(column)] : kNone;
    }
    // False, writing nothing, for a column out of range.
    bool Set(int column, std::string_view text) {
        if (!Valid(column))
            return false;
        texts_[Index(column)] = text;
        return true;
    }

private:
    static bool Valid(int column) { return column >= 1 && column <= kColumnCount; }
    static std::size_t Index(int column) { return static_cast<std::size_t>(column - 1); }

    std::array<std::string, kColumnCount> texts_;
};

} // namespace vellmark
