// SPDX-License-Identifier: MIT
// Windows that a test makes and changes on a connection of its own, for
// what no client does on request: vanishing between two calls, being
// framed by a window manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace vellmark::testing {

class TestWindows {
public:
    // Throws std::runtime_error when the display cannot be opened.
    explicit TestWindows(const std::string& displayName);
    ~TestWindows();
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    // A mapped window with class "Gone", owned by the root window, taking
    // WM_DELETE_WINDOW.
    unsigned long MakeWindow();
    void Destroy(unsigned long window);
    // Reparents a client's window into a frame (two levels deep, as
    // window managers do) and gives the frame's ID.
    unsigned long Frame(unsigned long client);
    // Marks the window as managed, as a window manager does.
    void SetWmState(unsigned long window);
    // A mapped top-level window with the given number of children, which
    // each have one child of their own; the top-level first, then its
    // children bottom of the stack first.
    std::vector<unsigned long> MakeFamily(int children);

private:
    struct CloseDisplay {
        void operator()(_XDisplay* display) const;
    };
    std::unique_ptr<_XDisplay, CloseDisplay> display_;
};

} // namespace vellmark::testing
