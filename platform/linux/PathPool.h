// SPDX-License-Identifier: MIT
// File paths kept once however many processes name them: most processes
// map the same libraries, and many run the same executable. The pool holds
// each path it gave out until Prune finds that nobody else holds it; the
// backend prunes at each enumeration, a walk of the distinct paths.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vellmark::linux_backend {

using SharedPath = std::shared_ptr<const std::string>;

class PathPool {
public:
    // The pool's copy of path, made where it has none.
    SharedPath Intern(std::string_view path);
    // Takes in the paths of other that this has not; other is left empty.
    void Absorb(PathPool& other);
    // Lets go of the paths that only the pool still holds.
    void Prune();
    std::size_t Size() const { return paths_.size(); }

private:
    struct ByText {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
        std::size_t operator()(const SharedPath& path) const { return (*this)(*path); }
        bool operator()(const SharedPath& a, const SharedPath& b) const { return *a == *b; }
        bool operator()(std::string_view a, const SharedPath& b) const { return a == *b; }
        bool operator()(const SharedPath& a, std::string_view b) const { return *a == b; }
    };

    std::unordered_set<SharedPath, ByText, ByText> paths_;
};

} // namespace vellmark::linux_backend
