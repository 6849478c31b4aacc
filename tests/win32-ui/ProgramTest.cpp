// SPDX-License-Identifier: MIT
// The program itself: one executable with its icon and manifest inside,
// that shows the main window and ends when it is closed.
#include "TestSupport.h"
#include "platform/win32/WideText.h"

#include <gtest/gtest.h>
#include <thread>

namespace vellmark {
namespace {

using namespace std::chrono_literals;

std::wstring ProgramPath() {
    std::wstring path = win32_backend::WideFromUtf8(VELLMARK_PROGRAM);
    if (!path.empty() && path.front() == L'/')
        path = L"Z:" + path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

TEST(Program, HoldsItsIconAndManifest) {
    HMODULE program = ::LoadLibraryExW(ProgramPath().c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    HRSRC group = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
    ASSERT_NE(group, nullptr);
    // The icon directory names the two designed sizes.
    const auto* directory =
        static_cast<const BYTE*>(::LockResource(::LoadResource(program, group)));
    ASSERT_NE(directory, nullptr);
    const int count = directory[4] | directory[5] << 8;
    ASSERT_EQ(count, 2);
    EXPECT_EQ(directory[6], 16);
    EXPECT_EQ(directory[6 + 14], 32);
    HRSRC manifest = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr);
    const std::string text(
        static_cast<const char*>(::LockResource(::LoadResource(program, manifest))),
        ::SizeofResource(program, manifest));
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(text.find("<dpiAware"), std::string::npos);
    ::FreeLibrary(program);
}

TEST(Program, ShowsTheMainWindowAndEndsWhenItIsClosed) {
    std::wstring path = ProgramPath();
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                 nullptr, nullptr, &startup, &info));
    ::WaitForInputIdle(info.hProcess, 10000);
    struct Search {
        DWORD processID;
        HWND found;
    } search{info.dwProcessId, nullptr};
    (void)testing::Await([&] {
        ::EnumWindows(
            [](HWND window, LPARAM value) -> BOOL {
                auto& search = *reinterpret_cast<Search*>(value);
                DWORD owner = 0;
                ::GetWindowThreadProcessId(window, &owner);
                if (owner == search.processID && ::IsWindowVisible(window) &&
                    win32_ui_test::WindowText(window) == "Vellmark Process Manager")
                    search.found = window;
                return search.found == nullptr;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    EXPECT_NE(search.found, nullptr);
    if (search.found != nullptr)
        ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    const bool ended = ::WaitForSingleObject(info.hProcess, 10000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended);
    DWORD code = 1;
    ::GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 0u);
    // Only the program this test started, by its own handle.
    if (!ended)
        ::TerminateProcess(info.hProcess, 1);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
}

} // namespace
} // namespace vellmark
