// SPDX-License-Identifier: MIT
// The main window on Qt: the live process list on a "Processes" tab and the
// "&End Process" button. It draws the widgets and forwards their events to
// the toolkit-free handlers, which decide everything.
#pragma once

#include "ui/ProcessManagerForm.h"
#include "ui/qt/MainFormWidgets.h"
#include "ui/qt/QtControls.h"

#include <QTimer>
#include <QWidget>

class QFrame;
class QPushButton;
class QWindow;

namespace vellmark {

class ProcessListView;
class TabStrip;

class FProcMgr : public QWidget {
public:
    explicit FProcMgr(QWidget* parent = nullptr);
    ~FProcMgr() override;

    ProcessListView& ListView1() { return *ListView1_; }
    QPushButton& Command1() { return *Command1_; }
    TabStrip& TabStrip1() { return *TabStrip1_; }
    QFrame& Frame1() { return *Frame1_; }
    const QTimer& Timer1() const { return Timer1_; }
    QTimer& Timer1() { return Timer1_; }
    ProcessManagerForm& Form() { return form_; }

    // --- event handlers, forwarded ---
    void Timer1_Timer() { form_.Timer1_Timer(); }
    void Command1_Click(int index) { form_.Command1_Click(index); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFocusWindowChanged(QWindow* window);

    TabStrip* TabStrip1_;
    QFrame* Frame1_;
    ProcessListView* ListView1_;
    QPushButton* Command1_;
    QTimer Timer1_;
    MainFormWidgets widgets_;
    QtCommandButton button_;
    QtFormTimer timer_;
    ProcessManagerForm form_;
};

} // namespace vellmark
