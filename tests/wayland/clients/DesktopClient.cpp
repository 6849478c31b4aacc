// SPDX-License-Identifier: MIT
// A Qt program that the Wayland tests end: one window (or none), a line on
// standard output for each thing that happens to it, and a SIGTERM that it
// notes and ignores, as an editor with unsaved work would not.
//
//   --no-window      shows no window: a client of the compositor all the same
//   --ignore-close   keeps its window open when asked to close
//   --unsaved        asked to close, shows its own save prompt (a dialog of
//                    its window) and stays open, as an editor with unsaved
//                    work does; the prompt keeps open when asked to close
//
// Lines: "ready" once its window is shown (or at once without one),
// "term" on SIGTERM, "close" on a close request, "prompt" once the prompt
// shows, "prompt-close" when the prompt is asked to close. It exits with 40
// when its window closed on a request.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

class SavePrompt : public QDialog {
public:
    explicit SavePrompt(QWidget* parent) : QDialog(parent) {
        setWindowTitle("Save changes?");
        resize(240, 80);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        Say("prompt-close");
        event->ignore();
    }
};

class Window : public QLabel {
public:
    Window(bool ignoreClose, bool unsaved)
        : QLabel("Unsaved work"), ignoreClose_(ignoreClose), unsaved_(unsaved) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        Say("close");
        if (unsaved_) {
            event->ignore();
            if (!prompt_) {
                prompt_ = std::make_unique<SavePrompt>(this);
                prompt_->show();
                Say("prompt");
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
    bool unsaved_;
    std::unique_ptr<SavePrompt> prompt_;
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
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setDesktopFileName("vellmark-test-desktop-client");
    Window shown(ignoreClose, HasOption(argc, argv, "--unsaved"));
    if (window) {
        shown.setWindowTitle("Desktop client");
        shown.resize(320, 120);
        shown.show();
    }
    QTimer::singleShot(0, [] { Say("ready"); });
    return application.exec();
}
