// SPDX-License-Identifier: MIT
#include "ui/ProcessManagerForm.h"

#include "ending/MTermProc.h"
#include "ui/ListCommands.h"
#include "ui/MainWindowDesign.h"
#include "ui/RefreshList.h"

#include <algorithm>
#include <utility>

namespace vellmark {

ProcessManagerForm::ProcessManagerForm(MainFormWindow& form, ReportList& listView1,
                                       CommandButton& command1, FormTimer& timer1,
                                       std::function<Clock::time_point()> now)
    : now_(std::move(now)), form_(form), listView1_(listView1), command1_(command1),
      timer1_(timer1), list_(listView1) {}

ProcessManagerForm::~ProcessManagerForm() = default;

void ProcessManagerForm::Form_Load() {
    if (m_Processes)
        return;
    // The list's width before the first resize: its designed one.
    const double listWidth = form_.List().width;
    for (int column = 1; column <= kColumnCount; ++column) {
        const ColumnDesign& design = kColumns[static_cast<std::size_t>(column - 1)];
        std::optional<double> width;
        if (column != kImageNameColumn)
            width = ReadableColumnWidth(column, listWidth / 5);
        listView1_.AddColumn(design.header, design.alignment, width);
    }

    list_.SetOrder(SortOrder::Ascending);
    list_.SetSorted(true);

    m_Processes = std::make_unique<CProcesses>();
    loadReadAt_ = now_();

    form_.BlendFrameWithForm();

    timer1_.SetInterval(kRefreshIntervalMs);
    timer1_.SetEnabled(true);

    form_.SetApplicationTitle(kProgramCaption);
}

void ProcessManagerForm::Form_Activate() {
    listView1_.SetColumnWidth(kImageNameColumn, kImageNameWidthAtActivation);
    RefreshList();
    // After the refresh, so that the widths fit the process IDs and the
    // names now shown.
    pidColumnWidth_ = ReadableColumnWidth(kPidColumn, kPidWidthAtActivation);
    listView1_.SetColumnWidth(kPidColumn, pidColumnWidth_);
    listView1_.SetColumnWidth(kImageNameColumn, ImageNameWidthAtActivation());
    listView1_.ClearSelection();
    EnableEndButton(false);
    // At the first showing, and back from the "End Program" dialog or a
    // message: the keys go to the list.
    listView1_.TakeFocus();
}

// The designed widths were made for a smaller font and for process IDs of
// four or five digits; Linux's go to seven.
double ProcessManagerForm::ReadableColumnWidth(int column, double width) const {
    if (column < 1 || column > kColumnCount)
        return width;
    width = std::max(
        width, listView1_.HeaderTextWidth(kColumns[static_cast<std::size_t>(column - 1)].header));
    if (column == kPidColumn)
        width = std::max(width, WidestProcessIDWidth());
    return width;
}

// Wide enough for any ID of as many digits as the longest shown: the
// widest digit that many times, measured once for each digit rather than
// once for each row.
double ProcessManagerForm::WidestProcessIDWidth() const {
    double width = 0;
    std::size_t digits = 0;
    for (int position = 1; position <= listView1_.Count(); ++position) {
        const ListRow* row = listView1_.Row(position);
        if (row == nullptr)
            continue;
        const std::string& text = row->Cell(kPidColumn);
        if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            digits = std::max(digits, text.size());
        else
            width = std::max(width, listView1_.CellTextWidth(text));
    }
    if (digits == 0)
        return width;
    for (char digit = '0'; digit <= '9'; ++digit)
        width = std::max(width, listView1_.CellTextWidth(std::string(digits, digit)));
    return width;
}

// The designed width, widened to the longest name shown, but no wider than
// leaves the other columns and a scroll bar within the list.
double ProcessManagerForm::ImageNameWidthAtActivation() const {
    double widest = 0;
    for (int position = 1; position <= listView1_.Count(); ++position)
        if (const ListRow* row = listView1_.Row(position))
            widest = std::max(widest, listView1_.CellTextWidth(row->Cell(kImageNameColumn)));
    double room = form_.List().width - kListEdgesAndScrollBar;
    for (int column = 1; column <= kColumnCount; ++column)
        if (column != kImageNameColumn)
            room -= listView1_.ColumnWidth(column);
    return std::max(kImageNameWidthAtActivation, std::min(widest, room));
}

void ProcessManagerForm::Form_Resize() {
    LayOutMainWindow(form_);
}

void ProcessManagerForm::Timer1_Timer() {
    RefreshList();
}

void ProcessManagerForm::RefreshList() {
    // Events can come before the load (a resize while the window is made).
    if (!m_Processes)
        return;
    const auto enableEndButton = [this](bool enabled) { EnableEndButton(enabled); };
    // The first activation follows the load at once: the processes the
    // load has just read are shown as they are, not read a second time.
    // A load that could not enumerate is tried again at once.
    const bool justRead =
        loadReadAt_ && m_Processes->Count() > 0 && now_() - *loadReadAt_ < kFreshAfterLoad;
    loadReadAt_.reset();
    if (justRead)
        ReconcileList(*m_Processes, list_, rowIdentities_, enableEndButton);
    else
        vellmark::RefreshList(*m_Processes, list_, rowIdentities_, enableEndButton);
    WidenPidColumnToFit();
}

void ProcessManagerForm::WidenPidColumnToFit() {
    // Compared with the width set last, not only with the one the toolkit
    // reports, which it rounds to pixels; a column the user made wider
    // stays as it is.
    const double needed = ReadableColumnWidth(kPidColumn, kPidWidthAtActivation);
    if (needed <= pidColumnWidth_ || needed <= listView1_.ColumnWidth(kPidColumn))
        return;
    pidColumnWidth_ = needed;
    listView1_.SetColumnWidth(kPidColumn, needed);
}

void ProcessManagerForm::EnableEndButton(bool enabled) {
    command1_.SetEnabled(enabled);
}

void ProcessManagerForm::ListView1_ColumnClick(int column) {
    switch (column) {
    case kImageNameColumn:
        // Sorts once in the new direction; later rows are not kept in order
        // until the next click.
        list_.SetOrder(list_.Order() == SortOrder::Ascending ? SortOrder::Descending
                                                             : SortOrder::Ascending);
        list_.SetSorted(true);
        list_.SetSorted(false);
        break;
    case kPidColumn:
        RefreshList();
        break;
    default:
        break;
    }
}

void ProcessManagerForm::ListView1_MouseUp(const ListRow* rowUnderPointer) {
    SelectionByMouse(listView1_, rowUnderPointer != nullptr,
                     [this](bool enabled) { EnableEndButton(enabled); });
}

void ProcessManagerForm::ListView1_KeySelect() {
    SelectionByKeyboard(listView1_, [this](bool enabled) { EnableEndButton(enabled); });
}

void ProcessManagerForm::Command1_Click(int index) {
    if (index != 0 || !m_Processes)
        return;
    if (ending_) {
        // The question of the ending under way, if it is asking one: the
        // user may have lost it behind this window.
        if (EndProgramDialog* dialog = MTermProc::CurrentDialog();
            dialog != nullptr && dialog->IsVisible())
            dialog->BringToFront();
        return;
    }
    // Set until the message about a failure, too, has been seen.
    struct EndingUnderWay {
        bool& flag;
        explicit EndingUnderWay(bool& ending) : flag(ending) { flag = true; }
        ~EndingUnderWay() { flag = false; }
        EndingUnderWay(const EndingUnderWay&) = delete;
        EndingUnderWay& operator=(const EndingUnderWay&) = delete;
    } underWay(ending_);
    const EndProcessResult result =
        EndSelectedProcess(*m_Processes, listView1_, rowIdentities_, kDialogDelayMs);
    if (!result.failureMessage.empty())
        form_.ShowMessage(kProgramCaption, result.failureMessage);
}

void ProcessManagerForm::WindowShown() {
    if (activatedOnce_)
        return;
    activatedOnce_ = true;
    // This activation stands for any return that came before it.
    otherWindowWasActive_ = false;
    Form_Activate();
}

void ProcessManagerForm::WindowActivated(bool isThisWindow) {
    if (!isThisWindow) {
        otherWindowWasActive_ = true;
        return;
    }
    const bool returning = otherWindowWasActive_;
    otherWindowWasActive_ = false;
    if (returning && activatedOnce_)
        Form_Activate();
}

} // namespace vellmark
