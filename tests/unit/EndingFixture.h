// SPDX-License-Identifier: MIT
// Endings on the simulated system with a scripted user interface.
#pragma once

#include "ending/EndingUi.h"
#include "ending/MTermProc.h"
#include "tests/unit/ScriptedEndingUi.h"
#include "tests/unit/SimFixture.h"

#include <gmock/gmock.h>

namespace vellmark {

class EndingTest : public SimTest {
protected:
    static constexpr std::int32_t kApp = 1200;
    static constexpr std::uint32_t kAppThread = 1201;

    // An ordinary program with one unowned top-level window.
    WindowHandle AddApp(sim::CloseResponse onWindowClose, std::int32_t pid = kApp) {
        sim.AddProcess(pid).AddModule("C:\\Apps\\Editor.exe").onWindowClose = onWindowClose;
        return sim.AddWindow({.pid = pid, .threadID = static_cast<std::uint32_t>(pid) + 1});
    }

    bool Running(std::int32_t pid) { return !sim.Process(pid).ended; }

    // Every dialog was unloaded once and released, none is left current,
    // and every process handle opened was closed.
    void ExpectTidy() {
        for (const auto& record : ui.Dialogs()) {
            EXPECT_EQ(record->showCount, 1);
            EXPECT_EQ(record->unloadCount, 1);
            EXPECT_TRUE(record->released);
        }
        EXPECT_EQ(MTermProc::CurrentDialog(), nullptr);
        EXPECT_EQ(sim.OpenHandleCount(), 0u);
        EXPECT_EQ(sim.StrayCloseCount(), 0);
    }

    test::ScriptedEndingUi ui;

private:
    ScopedEndingUi uiGuard_{ui};
};

} // namespace vellmark
