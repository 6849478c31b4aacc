// SPDX-License-Identifier: MIT
// Answers, from a timer, the windows that "End Process" shows while the
// test waits in it: the "End Program" dialog with "&End Now" and, when the
// test asks for it, a message box with OK. Each is handed to the test
// first, to look at.
#pragma once

#include "ui/qt/FNotResponding.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

namespace vellmark::testing {

class DialogAnswerer {
public:
    // Without onMessage, message boxes are left alone.
    DialogAnswerer(int intervalMs, std::function<void(FNotResponding&)> onDialog,
                   std::function<void(QMessageBox&)> onMessage = {})
        : onDialog_(std::move(onDialog)), onMessage_(std::move(onMessage)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerAll(); });
        timer_.start(intervalMs);
    }

    void Stop() { timer_.stop(); }

private:
    void AnswerAll() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = dynamic_cast<FNotResponding*>(widget);
                dialog != nullptr && dialog->IsVisible()) {
                if (onDialog_)
                    onDialog_(*dialog);
                QTest::mouseClick(&dialog->EndNowButton(), Qt::LeftButton);
            }
            if (auto* box = dynamic_cast<QMessageBox*>(widget);
                onMessage_ && box != nullptr && box->isVisible()) {
                onMessage_(*box);
                box->button(QMessageBox::Ok)->click();
            }
        }
    }

    std::function<void(FNotResponding&)> onDialog_;
    std::function<void(QMessageBox&)> onMessage_;
    QTimer timer_;
};

} // namespace vellmark::testing
