#include "ui/qt/FProcMgr.h"

#include "ui/ListCommands.h"
#include "ui/MainWindowLayout.h"
#include "ui/RefreshList.h"
#include "ui/qt/DesignedPictures.h"
#include "ui/qt/ProcessListView.h"
#include "ui/qt/TabStrip.h"
#include "ui/qt/Twips.h"
#include "ui/qt/WidgetGeometry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QWindow>
#include <algorithm>

namespace vellmark {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kRefreshIntervalMs = 2000;
constexpr std::int32_t kDialogDelayMs = 5000;

} // namespace

FProcMgr::FProcMgr(QWidget* parent)
    : QWidget(parent), TabStrip1_(new TabStrip(this)), Frame1_(new QFrame(this)),
      ListView1_(new ProcessListView(Frame1_)), Command1_(new QPushButton(Frame1_)) {
    setWindowTitle(ToQString(kProgramCaption));
    setWindowIcon(ComputerWindowIcon());

    // The designed places, in twips; the layout replaces most of them.
    const TwipsScale scale(*this);
    resize(scale.X(6735), scale.Y(6270));
    TabStrip1_->addTab(new QWidget, "Processes");
    TabStrip1_->setGeometry(scale.Rect(120, 120, 5415, 5655));
    Frame1_->setFrameShape(QFrame::NoFrame);
    Frame1_->setGeometry(scale.Rect(240, 480, 5115, 5115));
    Frame1_->raise();
    ListView1_->setGeometry(scale.Rect(120, 180, 4875, 4215));
    Command1_->setText("&End Process");
    Command1_->setGeometry(scale.Rect(3420, 4560, 1515, 375));

    connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(ListView1_->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView1_ColumnClick(section + 1); });
    connect(&Timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* window) { OnFocusWindowChanged(window); });
    ListView1_->viewport()->installEventFilter(this);
    ListView1_->onKeyboardSelection = [this] { ListView1_KeySelect(); };

    Form_Load();
}

FProcMgr::~FProcMgr() = default;

void FProcMgr::Form_Load() {
    const TwipsScale scale(*this);
    const double listWidth = scale.TwipsX(ListView1_->width());

    // Report look: one row per process, no tree decoration.
    ListView1_->setRootIsDecorated(false);
    ListView1_->setItemsExpandable(false);
    ListView1_->setUniformRowHeights(true);
    ListView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1_->header()->setStretchLastSection(false);
    ListView1_->header()->setSectionsMovable(false);
    ListView1_->header()->setSectionsClickable(true);
    ListView1_->header()->setTextElideMode(Qt::ElideRight);

    ListView1_->setHeaderLabels({"Image Name", "PID", "Mem Usage", "Mem Delta"});
    QTreeWidgetItem* header = ListView1_->headerItem();
    header->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 1; column < 4; ++column) {
        ListView1_->setColumnWidth(column, ReadableColumnWidth(column, scale.X(listWidth / 5)));
        header->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }

    ListView1_->SetSortOrder(Qt::AscendingOrder);
    ListView1_->SetSorted(true);
    // The selection stays highlighted while the list does not have the
    // focus.
    QPalette palette = ListView1_->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    ListView1_->setPalette(palette);

    m_Processes = std::make_unique<CProcesses>();

    Frame1_->setAutoFillBackground(true);
    QPalette framePalette = Frame1_->palette();
    framePalette.setColor(QPalette::Window, this->palette().color(QPalette::Window));
    Frame1_->setPalette(framePalette);

    Timer1_.setInterval(kRefreshIntervalMs);
    Timer1_.start();

    QCoreApplication::setApplicationName(windowTitle());
}

void FProcMgr::Form_Activate() {
    const TwipsScale scale(*this);
    ListView1_->setColumnWidth(0, scale.X(1500));
    RefreshList();
    ListView1_->setColumnWidth(1, ReadableColumnWidth(1, scale.X(600)));
    ListView1_->ClearSelection();
    EnableEndButton(false);
}

int FProcMgr::ReadableColumnWidth(int column, int designedWidth) const {
    // The designed widths were made for a smaller font and for process IDs
    // of four or five digits; Linux's go to seven.
    const QFontMetrics headerMetrics = ListView1_->header()->fontMetrics();
    const int headerMargin = ListView1_->style()->pixelMetric(QStyle::PM_HeaderMargin);
    int width = std::max(designedWidth,
                         headerMetrics.horizontalAdvance(ListView1_->headerItem()->text(column)) +
                             4 * headerMargin);
    if (column == 1) {
        const QFontMetrics cellMetrics = ListView1_->fontMetrics();
        const int cellMargin =
            2 * ListView1_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 6;
        for (int row = 0; row < ListView1_->topLevelItemCount(); ++row)
            width = std::max(
                width, cellMetrics.horizontalAdvance(ListView1_->topLevelItem(row)->text(column)) +
                           cellMargin);
    }
    return width;
}

void FProcMgr::Form_Resize() {
    WidgetGeometry geometry(*this, *TabStrip1_, *Frame1_, *ListView1_, *Command1_);
    LayOutMainWindow(geometry);
}

void FProcMgr::Timer1_Timer() {
    RefreshList();
}

void FProcMgr::RefreshList() {
    vellmark::RefreshList(*m_Processes, *ListView1_, rowIdentities_,
                          [this](bool enabled) { EnableEndButton(enabled); });
}

void FProcMgr::EnableEndButton(bool enabled) {
    Command1_->setEnabled(enabled);
}

void FProcMgr::ListView1_ColumnClick(int column) {
    switch (column) {
    case 1:
        ListView1_->SetSortOrder(ListView1_->SortOrder() == Qt::AscendingOrder
                                     ? Qt::DescendingOrder
                                     : Qt::AscendingOrder);
        ListView1_->SetSorted(true);
        ListView1_->SetSorted(false);
        break;
    case 2:
        RefreshList();
        break;
    default:
        break;
    }
}

void FProcMgr::ListView1_MouseUp(const QPoint& position) {
    SelectionByMouse(*ListView1_, ListView1_->itemAt(position) != nullptr,
                     [this](bool enabled) { EnableEndButton(enabled); });
}

void FProcMgr::ListView1_KeySelect() {
    SelectionByKeyboard(*ListView1_, [this](bool enabled) { EnableEndButton(enabled); });
}

void FProcMgr::Command1_Click(int index) {
    if (index != 0)
        return;
    const EndProcessResult result =
        EndSelectedProcess(*m_Processes, *ListView1_, rowIdentities_, kDialogDelayMs);
    if (!result.failureMessage.empty())
        ShowEndFailure(result.failureMessage);
}

void FProcMgr::ShowEndFailure(const std::string& message) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), ToQString(message), QMessageBox::Ok, this);
    // A program's name is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void FProcMgr::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void FProcMgr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (activatedOnce_)
        return;
    activatedOnce_ = true;
    Form_Activate();
}

// Another window of this program (the "End Program" dialog) handing the
// activation back counts; coming back from another program does not, as
// then no window of ours was active in between.
void FProcMgr::OnFocusWindowChanged(QWindow* window) {
    if (window == nullptr)
        return;
    if (window != windowHandle()) {
        otherWindowWasActive_ = true;
        return;
    }
    const bool returning = otherWindowWasActive_;
    otherWindowWasActive_ = false;
    if (returning && activatedOnce_)
        Form_Activate();
}

bool FProcMgr::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1_->viewport() && event->type() == QEvent::MouseButtonRelease)
        ListView1_MouseUp(static_cast<QMouseEvent*>(event)->position().toPoint());
    return QWidget::eventFilter(watched, event);
}

} // namespace vellmark
