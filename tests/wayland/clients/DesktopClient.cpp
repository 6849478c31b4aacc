// SPDX-License-Identifier: MIT
// A Qt program that the Wayland tests end: one window (or none), a line on
// standard output for each thing that happens to it, and a SIGTERM that it
// notes and ignores, as an editor with unsaved work would not.
//
//   --no-window      shows no window: a client of the compositor all the same
//   --ignore-close   keeps its window open when asked to close
//   --ask-to-save    answers a close request with a "Save changes?" prompt,
//                    a dialog of its window, and stays open
//
// Lines: "ready" once its window is shown (or at once without one),
// "term" on SIGTERM, "close" on a close request, "prompt" once the prompt
// shows, "prompt closed" when the prompt is asked to close (a toolkit takes
// that as Cancel). It exits with 40 when its window closed on a request.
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

enum class OnClose { kClose, kIgnore, kAskToSave };

// The editor's question, a transient of its window.
class SavePrompt : public QDialog {
public:
    explicit SavePrompt(QWidget* editor) : QDialog(editor) {
        setWindowTitle("Save changes?");
        resize(240, 90);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        Say("prompt closed");
        QDialog::closeEvent(event);
    }
};

class Window : public QLabel {
public:
    explicit Window(OnClose onClose) : QLabel("Unsaved work"), onClose_(onClose) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        Say("close");
        if (onClose_ == OnClose::kAskToSave) {
            if (!prompt_) {
                prompt_ = std::make_unique<SavePrompt>(this);
                prompt_->show();
                Say("prompt");
            }
            event->ignore();
            return;
        }
        if (onClose_ == OnClose::kIgnore) {
            event->ignore();
            return;
        }
        // At once: a request is what the tests look for, not the toolkit's
        // way of leaving its event loop.
        std::_Exit(kClosedOnRequest);
    }

private:
    OnClose onClose_;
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
    const OnClose onClose = HasOption(argc, argv, "--ask-to-save")    ? OnClose::kAskToSave
                            : HasOption(argc, argv, "--ignore-close") ? OnClose::kIgnore
                                                                      : OnClose::kClose;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setDesktopFileName("vellmark-test-desktop-client");
    Window shown(onClose);
    if (window) {
        shown.setWindowTitle("Desktop client");
        shown.resize(320, 120);
        shown.show();
    }
    QTimer::singleShot(0, [] { Say("ready"); });
    return application.exec();
}
