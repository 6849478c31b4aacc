// The main window: the live process list on a "Processes" tab and the
// "&End Process" button.
#pragma once

#include "inventory/CProcesses.h"
#include "ui/RowIdentities.h"

#include <QTimer>
#include <QWidget>
#include <memory>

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

    // --- event handlers ---
    void Form_Activate();
    void Form_Resize();
    void Timer1_Timer();
    // column counts from 1.
    void ListView1_ColumnClick(int column);
    // position is in the list's viewport, in pixels.
    void ListView1_MouseUp(const QPoint& position);
    // A key press changed the list's selection.
    void ListView1_KeySelect();
    void Command1_Click(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void RefreshList();
    void EnableEndButton(bool enabled);
    void OnFocusWindowChanged(QWindow* window);
    // Tells the user that "&End Now" could not end the process.
    void ShowEndFailure(const std::string& message);
    // The designed width of a column, widened where its header or (for the
    // PID column) its widest process ID would not show in full.
    int ReadableColumnWidth(int column, int designedWidth) const;

    TabStrip* TabStrip1_;
    QFrame* Frame1_;
    ProcessListView* ListView1_;
    QPushButton* Command1_;
    QTimer Timer1_;
    std::unique_ptr<CProcesses> m_Processes;
    // The process each row was made for.
    RowIdentities rowIdentities_;
    // Whether another window of this program was active since this one
    // was: a return from it activates, a return from another program not.
    bool otherWindowWasActive_ = false;
    bool activatedOnce_ = false;
};

} // namespace vellmark
