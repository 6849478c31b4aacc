// SPDX-License-Identifier: MIT
// A Qt push button and a Qt timer as the forms' handlers see them.
#pragma once

#include "ui/FormControls.h"

#include <QPushButton>
#include <QTimer>

namespace vellmark {

class QtCommandButton : public CommandButton {
public:
    explicit QtCommandButton(QPushButton& button) : button_(button) {}
    void SetEnabled(bool enabled) override { button_.setEnabled(enabled); }

private:
    QPushButton& button_;
};

class QtFormTimer : public FormTimer {
public:
    explicit QtFormTimer(QTimer& timer) : timer_(timer) {}
    void SetInterval(int milliseconds) override { timer_.setInterval(milliseconds); }
    void SetEnabled(bool enabled) override {
        if (!enabled)
            timer_.stop();
        else if (!timer_.isActive())
            timer_.start();
    }

private:
    QTimer& timer_;
};

} // namespace vellmark
