// SPDX-License-Identifier: MIT
// The "End Program" dialog's texts are whole under wine: each shown label
// is as high as its wrapped text, nothing below overlaps it, and the
// dialog holds its buttons, at the prefix's scale, at 150 % and 200 %, and
// in fonts wider than the dialog font.
#include "RunAgain.h"
#include "ScopedSettings.h"
#include "TestSupport.h"
#include "platform/win32/WideText.h"
#include "ui/EndProgramQuestion.h"
#include "ui/win32/FNotResponding.h"
#include "ui/win32/Win32EndingUi.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellmark {
namespace {

using win32_ui::FNotResponding;
using namespace win32_ui_test;

// How the dialog is drawn: the screen's DPI and the face that the dialog
// font is substituted by. The test program runs again at each look, since
// wine reads both when a program starts.
struct Look {
    const char* name;
    DWORD dpi;
    const wchar_t* face;
};
// Noto Sans, which Debian's desktops install, needs a pixel more than the
// designed first line has at 100 % and at 175 %: its descenders were cut.
constexpr Look kOtherLooks[] = {
    {"150", 144, nullptr},
    {"200", 192, nullptr},
    {"noto-100", 96, L"Noto Sans"},
    {"noto-175", 168, L"Noto Sans"},
    {"dejavu-150", 144, L"DejaVu Sans"},
};
constexpr wchar_t kLookVariable[] = L"VELLMARK_DIALOG_LOOK";
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kSubstitutesKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";
constexpr wchar_t kDialogFontName[] = L"MS Shell Dlg";

// The look this run was started with; the prefix's own when none.
Look ThisRunsLook() {
    const std::optional<std::wstring> name = EnvironmentVariable(kLookVariable);
    if (name)
        for (const Look& look : kOtherLooks)
            if (win32_backend::WideFromUtf8(look.name) == *name)
                return look;
    return Look{"default", 0, nullptr};
}

bool FontInstalled(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy_s(wanted.lfFaceName, face, LF_FACESIZE - 1);
    HDC screen = ::GetDC(nullptr);
    bool found = false;
    ::EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM value) -> int {
            *reinterpret_cast<bool*>(value) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, screen);
    return found;
}

// A window's device context with its own font chosen into it.
struct WindowFontDc {
    explicit WindowFontDc(HWND window)
        : window(window), dc(::GetDC(window)),
          previous(::SelectObject(
              dc, reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)))) {}
    ~WindowFontDc() {
        ::SelectObject(dc, previous);
        ::ReleaseDC(window, dc);
    }
    WindowFontDc(const WindowFontDc&) = delete;
    WindowFontDc& operator=(const WindowFontDc&) = delete;
    HWND window;
    HDC dc;
    HGDIOBJ previous;
};

// The family of the font that the window's font came out as, whatever
// name it asked for.
std::wstring FamilyOf(HWND window) {
    const WindowFontDc font(window);
    const UINT size = ::GetOutlineTextMetricsW(font.dc, 0, nullptr);
    if (size == 0)
        return {};
    std::vector<BYTE> buffer(size);
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (::GetOutlineTextMetricsW(font.dc, size, metrics) == 0)
        return {};
    return reinterpret_cast<const wchar_t*>(
        buffer.data() + reinterpret_cast<std::uintptr_t>(metrics->otmpFamilyName));
}

// How high the label's text is when the system wraps it at the label's
// width in the label's font, as a left-aligned static draws it.
int TextHeight(HWND label) {
    const std::wstring text = win32_backend::WideFromUtf8(WindowText(label));
    RECT client{};
    ::GetClientRect(label, &client);
    RECT needed{0, 0, client.right, 0};
    const WindowFontDc font(label);
    ::DrawTextW(font.dc, text.c_str(), static_cast<int>(text.size()), &needed,
                DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    return needed.bottom;
}

RECT PlaceInDialog(HWND control) {
    RECT place{};
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

TEST(Win32DialogFit, EveryLineIsWhole) {
    const Look look = ThisRunsLook();
    SCOPED_TRACE(look.name);
    if (look.dpi != 0) {
        HDC screen = ::GetDC(nullptr);
        const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
        ASSERT_EQ(dpi, static_cast<int>(look.dpi)) << "wine took another scale";
    }
    const struct {
        const char* name;
        std::int32_t prompt;
        bool notAsked;
    } questions[] = {
        {"not-asked", kNotRespondingPrompt, true},
        {"not-responding", kNotRespondingPrompt, false},
        {"waiting", 1, false},
        {"ending", kEndingPrompt, false},
    };
    win32_ui::Win32EndingUi ui;
    for (const auto& question : questions) {
        SCOPED_TRACE(question.name);
        auto dialog = std::unique_ptr<FNotResponding>(
            static_cast<FNotResponding*>(ui.CreateEndProgramDialog().release()));
        dialog->SetTaskName("notepad.exe");
        dialog->SetPrompt(question.prompt);
        dialog->SetNotAskedToClose(question.notAsked);
        dialog->Show();
        HWND window = dialog->Handle();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Painted(window); }));
        if (look.face != nullptr) {
            ASSERT_EQ(FamilyOf(dialog->Item(FNotResponding::kLabel1Id)), look.face)
                << "the dialog font was not substituted";
        }

        // Top to bottom, what shows: each label must end above the next.
        std::vector<HWND> column;
        for (const int id :
             {FNotResponding::kLabel1Id, FNotResponding::kLabel2Id, FNotResponding::kProgressBarId,
              FNotResponding::kLabel3Id, FNotResponding::kCancelId})
            if (::IsWindowVisible(dialog->Item(id)))
                column.push_back(dialog->Item(id));
        for (std::size_t i = 0; i + 1 < column.size(); ++i) {
            const int id = ::GetDlgCtrlID(column[i]);
            const RECT place = PlaceInDialog(column[i]);
            if (id != FNotResponding::kProgressBarId) {
                EXPECT_GE(place.bottom - place.top, TextHeight(column[i])) << "label " << id;
            }
            EXPECT_LE(place.bottom, PlaceInDialog(column[i + 1]).top) << "below " << id;
        }
        RECT client{};
        ::GetClientRect(window, &client);
        for (const int id : {FNotResponding::kEndNowId, FNotResponding::kCancelId}) {
            const RECT button = PlaceInDialog(dialog->Item(id));
            EXPECT_LE(button.bottom, client.bottom) << id;
            EXPECT_LE(button.right, client.right) << id;
        }
        EXPECT_TRUE(SaveScreenshot(window, std::string("win32-dialog-fit-") + look.name + "-" +
                                               question.name));
    }
}

TEST(Win32DialogFit, EveryLineIsWholeAtLargerScalesAndInWiderFonts) {
    for (const Look& look : kOtherLooks) {
        SCOPED_TRACE(look.name);
        if (look.face != nullptr && !FontInstalled(look.face)) {
            std::printf("[  NOTE    ] %s is not installed here\n",
                        win32_backend::Utf8FromWide(look.face).c_str());
            continue;
        }
        const ScopedRegistryValue dpi(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", look.dpi);
        ASSERT_TRUE(dpi.Written());
        std::optional<ScopedRegistryValue> face;
        if (look.face != nullptr) {
            face.emplace(HKEY_LOCAL_MACHINE, kSubstitutesKey, kDialogFontName,
                         std::wstring(look.face));
            ASSERT_TRUE(face->Written());
        }
        const ScopedEnvironmentVariable named(kLookVariable,
                                              win32_backend::WideFromUtf8(look.name));
        EXPECT_EQ(RunThisProgramAgain(L"--gtest_filter=Win32DialogFit.EveryLineIsWhole"), 0u);
    }
}

} // namespace
} // namespace vellmark
