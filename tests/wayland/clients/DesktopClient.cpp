// SPDX-License-Identifier: MIT
// A Qt program that the Wayland tests end: one window (or none), a line on
// standard output for each thing that happens to it, and a SIGTERM that it
// notes and ignores, as an editor with unsaved work would not.
//
//   --no-window      shows no window: a client of the compositor all the same
//   --ignore-close   keeps its window open when asked to close
//   --save-prompt    keeps it open and asks in a dialog of its own whether to
//                    save, as an editor with unsaved work does
//
// Lines: "ready" once its window is shown (or at once without one),
// "term" on SIGTERM, "close" on a close request, "prompt" once the save
// prompt is shown, "prompt close" when the prompt is asked to close. It
// exits with 40 when its window closed on a request.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kClosedOnRequest = 40;

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void NoteTerm(int) {
    const char line[] = "term\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, sizeof line - 1);
}

// The editor's question, a dialog of its main window.
class SavePrompt : public QDialog {
public:
    explicit SavePrompt(QWidget* owner) : QDialog(owner) {
        setWindowTitle("Save changes?");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Save the changes before closing?", this));
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        Say("prompt close");
        event->ignore();
    }
};

class Window : public QLabel {
public:
    Window(bool ignoreClose, bool savePrompt)
        : QLabel("Unsaved work"), ignoreClose_(ignoreClose), savePrompt_(savePrompt) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        Say("close");
        if (savePrompt_) {
            event->ignore();
            if (!prompt_) {
                prompt_ = new SavePrompt(this);
                prompt_->show();
                QTimer::singleShot(0, [] { Say("prompt"); });
            }
            return;
        }
        if (ignoreClose_) {
            event->ignore();
            return;
        }
        // At once: a request is what the tests look for, not the toolkit's
        // way of leaving its event loop.
        std::_Exit(kClosedOnRequest);
    }

private:
    bool ignoreClose_;
    bool savePrompt_;
    SavePrompt* prompt_ = nullptr;
};

bool HasOption(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGTERM, NoteTerm);
    const bool window = !HasOption(argc, argv, "--no-window");
    const bool ignoreClose = HasOption(argc, argv, "--ignore-close");
    const bool savePrompt = HasOption(argc, argv, "--save-prompt");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setDesktopFileName("vellmark-test-desktop-client");
    Window shown(ignoreClose, savePrompt);
    if (window) {
        shown.setWindowTitle("Desktop client");
        shown.resize(320, 120);
        shown.show();
    }
    QTimer::singleShot(0, [] { Say("ready"); });
    return application.exec();
}
