// SPDX-License-Identifier: MIT
// The main window's handlers without a toolkit: load, activation, resize,
// the timer, the header clicks, the mouse release and keyboard selection
// over the list, and "&End Process". A toolkit's window owns one, gives it
// its controls through the interfaces below, and forwards its events.
#pragma once

#include "inventory/CProcesses.h"
#include "ui/FormControls.h"
#include "ui/MainWindowLayout.h"
#include "ui/ProcessList.h"
#include "ui/ReportList.h"
#include "ui/RowIdentities.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace vellmark {

// What the handlers need of the main window beyond its controls'
// geometry (twips, from MainWindowGeometry).
class MainFormWindow : public MainWindowGeometry {
public:
    // The application's title, as the system shows it for the program.
    virtual void SetApplicationTitle(std::string_view title) = 0;
    // The borderless frame takes the form's background colour.
    virtual void BlendFrameWithForm() = 0;
    // A message box over the window with an OK button: the caption, then
    // the message shown as plain text. Returns once the user closed it.
    virtual void ShowMessage(std::string_view caption, std::string_view message) = 0;
};

class ProcessManagerForm {
public:
    using Clock = std::chrono::steady_clock;
    // A refresh that comes this soon after the load made the collection
    // shows what the load read instead of reading every process again.
    static constexpr std::chrono::milliseconds kFreshAfterLoad{250};

    // now tells the time, for how old the load's reading is.
    ProcessManagerForm(MainFormWindow& form, ReportList& listView1, CommandButton& command1,
                       FormTimer& timer1, std::function<Clock::time_point()> now = Clock::now);
    ~ProcessManagerForm();
    ProcessManagerForm(const ProcessManagerForm&) = delete;
    ProcessManagerForm& operator=(const ProcessManagerForm&) = delete;

    // --- event handlers ---
    // When the window has been made with its designed controls: columns,
    // sorting, the collection, the timer. It runs once; later calls do
    // nothing.
    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Timer1_Timer();
    // column counts from 1.
    void ListView1_ColumnClick(int column);
    // A mouse button released over the list; rowUnderPointer is the row at
    // the pointer or null over empty space.
    void ListView1_MouseUp(const ListRow* rowUnderPointer);
    // A key press changed the list's selection.
    void ListView1_KeySelect();
    // One ending at a time: while one is under way, a click brings its "End
    // Program" dialog to the front instead of starting another.
    void Command1_Click(int index);

    // --- activation, as the toolkit sees it ---
    // The window was shown: the first showing activates it.
    void WindowShown();
    // A window of this program became the active window: this one
    // (isThisWindow) or another, such as the "End Program" dialog. A
    // return to this window from another of the program activates it; a
    // return from another program does not, as no other window of the
    // program was active in between.
    void WindowActivated(bool isThisWindow);

    // --- state, for the toolkit and for tests ---
    ProcessList& List() { return list_; }
    const CProcesses* Processes() const { return m_Processes.get(); }
    const RowIdentities& Identities() const { return rowIdentities_; }

private:
    void RefreshList();
    void EnableEndButton(bool enabled);
    // The width of a column: its given width, widened where its header or
    // (for the PID column) a process ID would not show in full.
    double ReadableColumnWidth(int column, double width) const;
    // The width that shows every process ID of the list in full.
    double WidestProcessIDWidth() const;
    double ImageNameWidthAtActivation() const;
    // Widens the PID column where an ID that it does not show in full has
    // come; it never narrows it (only the activation does).
    void WidenPidColumnToFit();

    std::function<Clock::time_point()> now_;
    // When the load's collection was made, until the first refresh.
    std::optional<Clock::time_point> loadReadAt_;
    MainFormWindow& form_;
    ReportList& listView1_;
    CommandButton& command1_;
    FormTimer& timer1_;
    ProcessList list_;
    std::unique_ptr<CProcesses> m_Processes;
    // The process each row was made for.
    RowIdentities rowIdentities_;
    // The PID column's width as this form last set it, in twips.
    double pidColumnWidth_ = 0;
    // Whether "&End Process" is ending a process (waiting, or asking in the
    // "End Program" dialog).
    bool ending_ = false;
    bool activatedOnce_ = false;
    // Whether another window of this program was active since this one.
    bool otherWindowWasActive_ = false;
};

} // namespace vellmark
