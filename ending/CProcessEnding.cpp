// SPDX-License-Identifier: MIT
// The ending members of the process record and collection. They live in
// the ending library so that the inventory does not depend on it.
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "inventory/CProcesses.h"

namespace vellmark {

std::int32_t CProcess::VDM() const {
    if (!runningNT_)
        return MTermProc::kOrdinaryProcess;
    if (MTermProc::IsWowVdm(processID_))
        return MTermProc::kWowVdm;
    if (MTermProc::IsDosVdm(processID_))
        return MTermProc::kDosVdm;
    return MTermProc::kOrdinaryProcess;
}

EndingOutcome CProcess::End(std::int32_t DialogDelay, std::string_view taskName) {
    // A record that holds no handle on its process cannot tell it from a
    // newer one given its ID: it asks and ends nothing. One that was gone
    // says nothing; one that grants not even the right to wait is told as
    // the system refused it.
    if (!hProcess_ && !waitHandle_) {
        EndingOutcome refused;
        if (openError_ == kErrorAccessDenied)
            refused.error = kErrorAccessDenied;
        return refused;
    }
    switch (VDM()) {
    case MTermProc::kOrdinaryProcess:
    case MTermProc::kWowVdm:
        return MTermProc::EndProcessWithOutcome(processID_, DialogDelay, taskName, IconHandle{});
    case MTermProc::kDosVdm:
        // Close requests only: how the DOS programs take them is unknown.
        MTermProc::CloseProcessWindows(processID_);
        return {};
    default:
        return {};
    }
}

bool CProcess::Terminate(std::int32_t DialogDelay) {
    return End(DialogDelay).ended;
}

void CProcesses::Remove(std::int32_t Index, std::int32_t ID) {
    const std::int32_t position = ID != 0 ? IndexOfID(ID) : Index;
    if (position < 1 || position > count_)
        return;
    // Held here: a refresh during the ending may drop it from the collection.
    const Record record = RequireCollection().records[static_cast<std::size_t>(position) - 1];
    record->Terminate();
    Refresh();
}

} // namespace vellmark
