// SPDX-License-Identifier: MIT
#include "ui/qt/FProcMgr.h"

#include "ui/MainWindowDesign.h"
#include "ui/qt/DesignedPictures.h"
#include "ui/qt/ProcessListView.h"
#include "ui/qt/TabStrip.h"
#include "ui/qt/Twips.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

namespace vellmark {

namespace {

// Builds the main window and turns its events into calls on form_, which works the widgets through
// widgets_, button_ and timer_. Button and header clicks, timer ticks, keyboard selection,
// resizing, showing and activation are all passed on this way. The constructor places the widgets
// and connects their events first and runs Form_Load last, so the form starts on a finished
// window.
QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

FProcMgr::FProcMgr(QWidget* parent)
    : QWidget(parent), TabStrip1_(new TabStrip(this)), Frame1_(new QFrame(this)),
      ListView1_(new ProcessListView(Frame1_)), Command1_(new QPushButton(Frame1_)),
      widgets_(*this, *TabStrip1_, *Frame1_, *ListView1_, *Command1_), button_(*Command1_),
      timer_(Timer1_), form_(widgets_, *ListView1_, button_, timer_) {
    setWindowTitle(ToQString(kProgramCaption));
    setWindowIcon(ComputerWindowIcon());

    // The designed places; the layout replaces most of them.
    const TwipsScale scale = ScaleOf(*this);
    resize(scale.X(MainWindowDesign::kClientWidth), scale.Y(MainWindowDesign::kClientHeight));
    // The tab's page is an empty widget: the list and the button are children of Frame1_, which is
    // a sibling of the tab strip.
    TabStrip1_->addTab(new QWidget, ToQString(kProcessesTabText));
    TabStrip1_->setGeometry(QRectOf(scale, MainWindowDesign::kTabStrip1));
    Frame1_->setFrameShape(QFrame::NoFrame);
    Frame1_->setGeometry(QRectOf(scale, MainWindowDesign::kFrame1));
    // Raising the frame keeps it above the tab strip where the two overlap.
    Frame1_->raise();
    ListView1_->setGeometry(QRectOf(scale, MainWindowDesign::kListView1));
    Command1_->setText(ToQString(kEndProcessCaption));
    Command1_->setGeometry(QRectOf(scale, MainWindowDesign::kCommand1));

    connect(Command1_, &QPushButton::clicked, this, [this] { form_.Command1_Click(0); });
    // Qt counts header sections from 0 and the form counts columns from 1, so a click on the first
    // header arrives as 1.
    connect(ListView1_->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { form_.ListView1_ColumnClick(section + 1); });
    connect(&Timer1_, &QTimer::timeout, this, [this] { form_.Timer1_Timer(); });
    // The application object outlives the window; naming this as the context ends the connection
    // when the window is destroyed.
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* window) { OnFocusWindowChanged(window); });
    // Qt delivers an item view's mouse events to its viewport, so a filter on the list itself
    // would not see them.
    ListView1_->viewport()->installEventFilter(this);
    ListView1_->onKeyboardSelection = [this] { form_.ListView1_KeySelect(); };

    form_.Form_Load();
}

FProcMgr::~FProcMgr() = default;

void FProcMgr::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    form_.Form_Resize();
}

void FProcMgr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    form_.WindowShown();
}

// Qt tells of the program's active window; none (another program took the
// focus) is no window of the program.
void FProcMgr::OnFocusWindowChanged(QWindow* window) {
    // Another window of the program, such as a message box, is reported as false.
    if (window != nullptr)
        form_.WindowActivated(window == windowHandle());
}

bool FProcMgr::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Where no row lies under the mouse, itemAt gives null and the form is called with a null
        // row.
        form_.ListView1_MouseUp(dynamic_cast<ProcessRow*>(ListView1_->itemAt(position)));
    }
    // The event is not swallowed, so the list still handles the release itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace vellmark
