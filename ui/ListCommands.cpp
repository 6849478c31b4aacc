// SPDX-License-Identifier: MIT
#include "ui/ListCommands.h"

#include "platform/ApiError.h"
#include "ui/ParseKilobytes.h"
#include "ui/RefreshList.h"

namespace vellmark {

// Turns the list's selection into the button's state and into a process to end. An ending goes
// from the selected row's PID cell to a record in the process collection, and that record must
// match the row before End is called on it. The outcome comes back as a result that carries text
// only for a nonzero error.
void SelectionByMouse(ReportList& list, bool overRow,
                      const std::function<void(bool)>& enableEndButton) {
    if (!overRow)
        list.ClearSelection();
    enableEndButton(list.SelectedRow() != nullptr);
}

void SelectionByKeyboard(ReportList& list, const std::function<void(bool)>& enableEndButton) {
    enableEndButton(list.SelectedRow() != nullptr);
}

CProcesses::Record SelectedProcess(const CProcesses& processes, ReportList& list,
                                   const RowIdentities& identities) {
    const ListRow* row = list.SelectedRow();
    if (row == nullptr)
        return nullptr;
    const auto id = ParseProcessID(row->Cell(kPidColumn));
    if (!id)
        return nullptr;
    CProcesses::Record record = processes.Item(0, *id);
    // A process ID can be reused once its process is gone, so a record found at the ID may belong
    // to a newcomer. Without the identity check the wrong process would be ended.
    if (!record || !identities.Matches(row->Key(), *record))
        return nullptr;
    return record;
}

EndProcessResult EndSelectedProcess(const CProcesses& processes, ReportList& list,
                                    const RowIdentities& identities, std::int32_t dialogDelay) {
    EndProcessResult result;
    // Held here for the whole ending: refreshes during it replace the
    // collection's records, not this one.
    const CProcesses::Record record = SelectedProcess(processes, list, identities);
    if (!record)
        return result;
    result.attempted = true;
    // The dialog names the program: with one ending at a time, a dialog
    // brought forward by another row's "&End Process" is still about this
    // one.
    const std::string name = ShownImageName(*record);
    const EndingOutcome outcome = record->End(dialogDelay, name);
    result.ended = outcome.ended;
    if (const std::uint32_t error = outcome.error)
        result.failureMessage = EndFailureMessage(name, record->ProcessID(), error);
    return result;
}

std::string EndFailureMessage(std::string_view imageName, std::int32_t processID,
                              std::uint32_t error) {
    std::string message(kProgramCaption);
    message += " could not end ";
    message += imageName.empty() ? std::string_view("the program") : imageName;
    message += " (PID " + std::to_string(processID) + "): ";
    message += ApiErrorText(error);
    return message;
}

} // namespace vellmark
