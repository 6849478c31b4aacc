// SPDX-License-Identifier: MIT
// Desktop-entry display names and the user's number format.
#include "platform/NativeSystem.h"
#include "platform/linux/LocaleNumberFormat.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

namespace vellmark {
namespace {

namespace fs = std::filesystem;

// Checks which display name a program gets from desktop entries, how the number format follows the
// locale variables, and which texts error codes have. The desktop-entry tests build a temporary
// tree, point the XDG variables at it, write entries and then ask NativeSystem for names. The
// number-format tests set LC_NUMERIC before they read. All of them steer the code through the
// process environment, so the variables must be set before the query that depends on them.
const std::string kPauseChild = VELLMARK_PAUSE_CHILD;
const std::string kArgvWriter = VELLMARK_ARGV_WRITER;

class DesktopEntries : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vellmark-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the writable buffer of a string of our
        // own.
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(root_ / "home/applications");
        fs::create_directories(root_ / "dirs/applications/vendor");
        ::setenv("XDG_DATA_HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root_ / "dirs").c_str(), 1);
        // Copied into a string before setenv replaces the variable, since the pointer from getenv
        // may not outlive that. The helper's folder goes in front so that a bare TryExec name can
        // be found.
        const std::string path = ::getenv("PATH") ? ::getenv("PATH") : "/usr/bin";
        ::setenv("PATH", (fs::path(kArgvWriter).parent_path().string() + ":" + path).c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const fs::path& relative, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the next lookup. An existing entry is overwritten.
        std::ofstream(root_ / relative) << text;
    }
    std::optional<std::string> NameOf(const std::string& path) {
        std::string name;
        if (!NativeSystem().GetFileDisplayName(path, name))
            return std::nullopt;
        return name;
    }

    fs::path root_;
};

TEST_F(DesktopEntries, NameOfTheEntryWhoseExecOrTryExecIsTheProgram) {
    // The entry lies in a subdirectory, and its Exec has quotes, an option and a field code. None
    // of these may keep it from matching the bare program path.
    Write("dirs/applications/vendor/pause.desktop",
          "[Desktop Entry]\nType=Application\nName=Pause Helper\nExec=\"" + kPauseChild +
              "\" --now %U\n");
    // Found through PATH, by its TryExec.
    Write("home/applications/writer.desktop",
          "[Desktop Entry]\nName=Argument Writer\nTryExec=vellmark-test-ArgvWriter\n"
          "Exec=sh -c 'exit 1'\n");
    EXPECT_EQ(NameOf(kPauseChild), "Pause Helper");
    EXPECT_EQ(NameOf(kArgvWriter), "Argument Writer");
    EXPECT_EQ(NameOf("/no/such/program"), std::nullopt);
    EXPECT_EQ(NameOf(""), std::nullopt);
}

TEST_F(DesktopEntries, EarlierDirectoryHidesTheSameEntryAndChangesAreSeen) {
    Write("dirs/applications/writer.desktop",
          "[Desktop Entry]\nName=System Writer\nExec=" + kArgvWriter + "\n");
    EXPECT_EQ(NameOf(kArgvWriter), "System Writer");
    // The entry in the home directory has the same file name, so it hides the system one. Being
    // Hidden itself, it leaves the program with no name at all, not with "System Writer".
    Write("home/applications/writer.desktop",
          "[Desktop Entry]\nName=Mine\nHidden=true\nExec=" + kArgvWriter + "\n");
    EXPECT_EQ(NameOf(kArgvWriter), std::nullopt);
    Write("home/applications/writer.desktop",
          "[Desktop Entry]\nName=My Writer\nExec=" + kArgvWriter + "\n");
    // The same directory, rewritten: a new entry name makes its time change.
    Write("home/applications/other.desktop", "[Desktop Entry]\nName=Other\nExec=/x\n");
    EXPECT_EQ(NameOf(kArgvWriter), "My Writer");
}

bool LocaleExists(const char* name) {
    locale_t locale = ::newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return false;
    ::freelocale(locale);
    return true;
}

struct LocaleCase {
    const char* locale;
    const char* grouping;
    const char* decimal;
};

TEST(UserNumberFormat, SeparatorsOfTheLocaleInTheEnvironment) {
    const LocaleCase cases[] = {
        {"C", "", "."},
        {"de_DE.UTF-8", ".", ","},
        {"fr_FR.UTF-8", "\u202f", ","}, // a separator of three bytes
        {"en_US.UTF-8", ",", "."},
    };
    ::unsetenv("LC_ALL");
    // The C locale always exists, so a count of 1 means that no other case could run.
    int tested = 0;
    for (const auto& c : cases) {
        if (!LocaleExists(c.locale))
            continue;
        ::setenv("LC_NUMERIC", c.locale, 1);
        // Reads the environment directly. NativeSystem().UserNumberFormat() keeps its first
        // answer, so it could not serve several locales in one process.
        const NumberFormat format = linux_backend::ReadUserNumberFormat();
        EXPECT_EQ(format.grouping, c.grouping) << c.locale;
        EXPECT_EQ(format.decimal, c.decimal) << c.locale;
        ++tested;
    }
    if (tested < 2)
        GTEST_SKIP() << "only the C locale is installed (package locales-all has the others)";
}

TEST(UserNumberFormat, ReadOnceAtFirstUse) {
    if (!LocaleExists("de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    ::unsetenv("LC_ALL");
    ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    const NumberFormat first = NativeSystem().UserNumberFormat();
    ::setenv("LC_NUMERIC", "C", 1);
    // The variable now says C, yet the German separators must come back, because the first call
    // fixed the format.
    const NumberFormat second = NativeSystem().UserNumberFormat();
    EXPECT_EQ(first.grouping, ".");
    EXPECT_EQ(second.grouping, first.grouping);
    EXPECT_EQ(second.decimal, ",");
}

TEST(ErrorTexts, KnownCodesHaveTextsOthersNone) {
    EXPECT_EQ(NativeSystem().FormatMessage(5), "Access is denied.");
    EXPECT_EQ(NativeSystem().FormatMessage(87), "The parameter is incorrect.");
    EXPECT_EQ(NativeSystem().FormatMessage(999999), "");
    NativeSystem().TraceDiagnostic("vellmark test trace line"); // must not throw
}

} // namespace
} // namespace vellmark
