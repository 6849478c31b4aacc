// SPDX-License-Identifier: MIT
// The program itself: one executable with its icons, manifest and version
// inside, whose header names the Windows it needs, that shows the main
// window and ends when it is closed.
#include "TestSupport.h"
#include "platform/win32/WideText.h"
#include "ui/ComputerDrawing.h"
#include "ui/win32/GdiObjects.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string_view>
#include <thread>
#include <vector>

namespace vellmark {
namespace {

using namespace std::chrono_literals;

// Turns the build's UTF-8 path into one that Windows calls accept, so every test here opens or
// starts the same executable. For example, /build/app.exe becomes Z:\build\app.exe.
std::wstring ProgramPath() {
    std::wstring path = win32_backend::WideFromUtf8(VELLMARK_PROGRAM);
    // A leading slash means a Unix-style absolute path; Wine by default maps drive Z: to the root
    // of the host's file system. A path that already has a drive letter keeps it.
    if (!path.empty() && path.front() == L'/')
        path = L"Z:" + path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// A resource of the program, as bytes; types 14 (icon directory), 3 (icon
// image), 24 (manifest).
std::string_view Resource(HMODULE program, LPCWSTR name, LPCWSTR type) {
    // A missing resource gives an empty view, so callers check the size before they read from it.
    HRSRC found = ::FindResourceW(program, name, type);
    if (found == nullptr)
        return {};
    // The view points into the mapped module and copies nothing: it is valid only until
    // FreeLibrary, so callers finish their checks before that.
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(program, found)));
    return bytes != nullptr ? std::string_view(bytes, ::SizeofResource(program, found))
                            : std::string_view();
}

// Reads width bytes, at most 4, lowest byte first, by walking from the last byte back: 20 00 (hex)
// gives 0, then 0x20, which is 32. The index is not checked, so the caller must first make sure
// that at + width lies within bytes. The cast to an unsigned byte keeps a value such as 0x89 from
// being sign-extended over the higher bits.
std::uint32_t Little(std::string_view bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width; i-- > 0;)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The same for the four-byte numbers of a PNG, which are stored highest byte first: 00 00 01 00
// gives 256. The caller checks the length here too.
std::uint32_t Big32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Ascending, and in the order the icon directory must list them: the first test compares the two
// lists element by element.
constexpr int kIconSizes[] = {16, 24, 32, 48, 256};

TEST(Program, HoldsItsIconsInEverySizeFromTheDesignAndItsManifest) {
    // Maps the file for its resources only; none of the program's code runs in the test process.
    HMODULE program = ::LoadLibraryExW(ProgramPath().c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    // The icon directory: 6 bytes, then 14 for each image.
    const std::string_view directory = Resource(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
    ASSERT_GE(directory.size(), 6u);
    // The image count is the third 16-bit field, after the reserved word and the type.
    const int count = static_cast<int>(Little(directory, 4, 2));
    // An exact match, so every entry read in the loop lies inside the directory: five images make
    // 6 + 14 × 5 = 76 bytes.
    ASSERT_EQ(directory.size(), 6u + 14u * static_cast<std::size_t>(count));
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14 * static_cast<std::size_t>(i);
        // One byte cannot hold 256, so the format writes that side as 0.
        const int side = directory[entry] == 0 ? 256 : static_cast<std::uint8_t>(directory[entry]);
        sizes.push_back(side);
        SCOPED_TRACE(side);
        // In a resource, an entry ends with the 16-bit id of its image, where an .ico file has a
        // file offset instead.
        const auto id = static_cast<WORD>(Little(directory, entry + 12, 2));
        const std::string_view image = Resource(program, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));
        // 24 bytes reach just past what is read: the 8-byte signature, the first chunk's length
        // and type, then the width at 16 and the height at 20.
        if (side == 256) {
            // A PNG file of that size; the system reads it (below).
            ASSERT_GE(image.size(), 24u);
            EXPECT_EQ(image.substr(0, 8), std::string_view("\x89PNG\r\n\x1A\n", 8));
            EXPECT_EQ(Big32(image, 16), 256u);
            EXPECT_EQ(Big32(image, 20), 256u);
            continue;
        }
        // The smaller images start with a 40-byte BITMAPINFOHEADER, and at 32 bits a pixel no
        // palette comes between it and the colours.
        const std::size_t colours = 40;
        // At least, not exactly, because the icon's mask follows the colours. For side 16 the
        // colours end at 40 + 1024 = 1064.
        ASSERT_GE(image.size(), colours + static_cast<std::size_t>(side * side * 4));
        EXPECT_EQ(Little(image, 4, 4), static_cast<std::uint32_t>(side));
        EXPECT_EQ(Little(image, 14, 2), 32u); // bits a pixel
        // The colours run from the bottom row up; a clear pixel's colour
        // does not show.
        const std::vector<std::uint32_t> designed = ComputerIconPixels(side);
        int wrong = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const std::uint32_t want = designed[static_cast<std::size_t>(y * side + x)];
                // Flips the row: for side 16 the design's top left pixel is at 40 + (15 × 16 + 0)
                // × 4 = 1000.
                const std::uint32_t got = Little(
                    image, colours + static_cast<std::size_t>(((side - 1 - y) * side + x) * 4), 4);
                // Where the design is clear only the alpha must agree; elsewhere all four bytes
                // must.
                if ((want >> 24) == 0 ? (got >> 24) != 0 : got != want)
                    ++wrong;
            }
        // Counting first gives one failure for an image instead of up to 2304 at side 48.
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(sizes, std::vector<int>(std::begin(kIconSizes), std::end(kIconSizes)));

    const std::string_view manifest = Resource(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    // Left without a closing bracket so that attributes may follow the name; it also matches a
    // dpiAwareness element.
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);
    // Every version it runs on, from Windows 7 (the oldest its imports allow).
    for (const char* version :
         {"35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
          "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        EXPECT_NE(manifest.find(version), std::string::npos) << version;
    ::FreeLibrary(program);
}

// The system makes the program's icon at each size from the resources,
// the PNG one too, and draws it as drawn by the build: over white, a clear
// pixel is white and every other its colour. Saves the two largest.
TEST(Program, TheSystemLoadsAndDrawsItsIconAtEverySize) {
    HMODULE program = ::LoadLibraryExW(ProgramPath().c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    for (const int side : kIconSizes) {
        SCOPED_TRACE(side);
        const win32_ui::UniqueIcon icon(static_cast<HICON>(
            ::LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_DEFAULTCOLOR)));
        ASSERT_NE(icon, nullptr);

        void* bits = nullptr;
        const win32_ui::UniqueBitmap canvas = win32_ui::TopDownBitmap(side, side, bits);
        ASSERT_TRUE(canvas && bits != nullptr);
        auto* pixels = static_cast<std::uint32_t*>(bits);
        // White with a zero top byte, the background the expected colours below assume.
        std::fill(pixels, pixels + side * side, 0xFFFFFFu);
        HDC memory = ::CreateCompatibleDC(nullptr);
        HGDIOBJ previous = ::SelectObject(memory, canvas.get());
        const bool drawn =
            ::DrawIconEx(memory, 0, 0, icon.get(), side, side, 0, nullptr, DI_NORMAL) != 0;
        ::GdiFlush();
        // GDI may batch its drawing, so the bits are read only after the flush. They are copied
        // while the bitmap is still there.
        const std::vector<std::uint32_t> shown(pixels, pixels + side * side);
        ::SelectObject(memory, previous);
        ::DeleteDC(memory);
        // Checked only after the old bitmap is selected back and the context deleted, so a failed
        // draw still releases both, and canvas is no longer selected when it is destroyed.
        ASSERT_TRUE(drawn);

        const std::vector<std::uint32_t> designed = ComputerIconPixels(side);
        int wrong = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // Exact only for pixels that are fully clear or fully opaque: a half-transparent one
            // would be blended with the white and count as wrong. The top byte is masked off on
            // both sides, as only the colour shows.
            const std::uint32_t want =
                (designed[i] >> 24) == 0 ? 0xFFFFFFu : designed[i] & 0xFFFFFFu;
            wrong += (shown[i] & 0xFFFFFFu) != want;
        }
        EXPECT_EQ(wrong, 0);
        if (side >= 48) {
            EXPECT_TRUE(win32_ui_test::SavePicture("win32-icon-" + std::to_string(side), side, side,
                                                   shown));
        }
    }
    ::FreeLibrary(program);
}

// What Explorer's Details tab shows of the file.
TEST(Program, NamesItselfItsVersionCopyrightAndLicence) {
    const std::wstring path = ProgramPath();
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), nullptr);
    // Zero means that the file has no version information that can be read.
    ASSERT_GT(size, 0u);
    std::vector<std::byte> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    // Points into info after the query, so it is not freed and info must outlive it.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major and the low word the minor number, so this is 1.0; the LS half
    // holds the last two numbers, both 0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // Looks up one string in the US English, Unicode table (040904B0). A missing one comes back
    // empty, which fails its expectation but lets the others run.
    const auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT characters = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!::VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value),
                              &characters) ||
            value == nullptr)
            return std::string();
        std::wstring_view wide(value, characters);
        // The reported length can include the terminating null, which would make "1.0.0" compare
        // unequal.
        while (!wide.empty() && wide.back() == L'\0')
            wide.remove_suffix(1);
        return win32_backend::Utf8FromWide(wide);
    };
    EXPECT_EQ(text(L"ProductName"), "Vellmark Process Manager");
    EXPECT_EQ(text(L"ProductVersion"), "1.0.0");
    EXPECT_EQ(text(L"FileVersion"), "1.0.0");
    EXPECT_EQ(text(L"OriginalFilename"), "vellmark-procmgr.exe");
    EXPECT_NE(text(L"FileDescription").find("Vellmark Process Manager"), std::string::npos);
    EXPECT_NE(text(L"LegalCopyright").find("Copyright"), std::string::npos);
    EXPECT_NE(text(L"LegalCopyright").find("MIT License"), std::string::npos);
}

// The header names Windows 7 (6.1) as the oldest system it runs on, as
// the operating system and as the subsystem version.
TEST(Program, ItsHeaderNamesWindows7) {
    HANDLE file = ::CreateFileW(ProgramPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Both headers must lie within these first 4096 bytes; the check on e_lfanew below fails
    // otherwise.
    std::string head(4096, '\0');
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read, nullptr));
    ::CloseHandle(file);
    // Cut to what was really read, so that the size checks do not count the zero filling.
    head.resize(read);
    ASSERT_GE(head.size(), sizeof(IMAGE_DOS_HEADER));
    IMAGE_DOS_HEADER dos{};
    // Copied out rather than cast, as the buffer promises no alignment for these structures.
    std::memcpy(&dos, head.data(), sizeof dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    const auto at = static_cast<std::size_t>(dos.e_lfanew);
    ASSERT_LE(at + sizeof(IMAGE_NT_HEADERS64), head.size());
    IMAGE_NT_HEADERS64 nt{};
    std::memcpy(&nt, head.data() + at, sizeof nt);
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    EXPECT_EQ(nt.OptionalHeader.MajorOperatingSystemVersion, 6);
    EXPECT_EQ(nt.OptionalHeader.MinorOperatingSystemVersion, 1);
    EXPECT_EQ(nt.OptionalHeader.MajorSubsystemVersion, 6);
    EXPECT_EQ(nt.OptionalHeader.MinorSubsystemVersion, 1);
}

TEST(Program, ShowsTheMainWindowAndEndsWhenItIsClosed) {
    std::wstring path = ProgramPath();
    // Quoted so that a path with spaces stays one argument, and kept in a string of its own
    // because CreateProcessW may write to the command line.
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                 nullptr, nullptr, &startup, &info));
    ::WaitForInputIdle(info.hProcess, 10000);
    // Carries the process id in and the window out through the callback's LPARAM, since a lambda
    // used as a Windows callback cannot capture.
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
                // The process id must match as well as the title, so another running copy is not
                // the one that gets closed.
                if (owner == search.processID && ::IsWindowVisible(window) &&
                    win32_ui_test::WindowText(window) == "Vellmark Process Manager")
                    search.found = window;
                // FALSE ends the enumeration at the first match.
                return search.found == nullptr;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    // Not an ASSERT: the test must go on to end the process and close its handles even when no
    // window appeared.
    EXPECT_NE(search.found, nullptr);
    if (search.found != nullptr)
        ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    const bool ended = ::WaitForSingleObject(info.hProcess, 10000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended);
    // Starts at 1 so that a failed query does not pass as success. A process still running reports
    // STILL_ACTIVE (259), which fails as well.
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
