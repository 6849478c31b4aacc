// SPDX-License-Identifier: MIT
// The main window's commands on the process list, without a toolkit: what
// a selection made with the mouse or the keyboard does to "&End Process",
// and which process "&End Process" ends.
#pragma once

#include "inventory/CProcesses.h"
#include "ui/MainWindowDesign.h"
#include "ui/ReportList.h"
#include "ui/RowIdentities.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vellmark {

// A mouse button released over the list; overRow: a row lies under the
// pointer. Over empty space the selection goes. The button then follows
// the selection.
void SelectionByMouse(ReportList& list, bool overRow,
                      const std::function<void(bool)>& enableEndButton);

// A key (arrows, Home, End, type-ahead) changed the selection: the button
// follows it, as after a mouse release.
void SelectionByKeyboard(ReportList& list, const std::function<void(bool)>& enableEndButton);

// The record of the process that the selected row was made for; null when
// no row is selected or the record at its ID is another process.
CProcesses::Record SelectedProcess(const CProcesses& processes, ReportList& list,
                                   const RowIdentities& identities);

struct EndProcessResult {
    // Whether an ending was run at all.
    bool attempted = false;
    bool ended = false;
    // For a forced termination that failed: what to tell the user; empty
    // otherwise.
    std::string failureMessage;
};

// "&End Process": ends the selected row's process gracefully, giving it
// dialogDelay ms to close before the "End Program" dialog asks.
EndProcessResult EndSelectedProcess(const CProcesses& processes, ReportList& list,
                                    const RowIdentities& identities, std::int32_t dialogDelay);

// What the user is told when forced termination failed: the program's
// name and ID and the system's text for the error.
std::string EndFailureMessage(std::string_view imageName, std::int32_t processID,
                              std::uint32_t error);

} // namespace vellmark
