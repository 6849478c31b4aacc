// SPDX-License-Identifier: MIT
// A push button and a SetTimer timer as the forms' handlers see them.
#pragma once

#include "platform/win32/WindowsApi.h"
#include "ui/FormControls.h"

namespace vellmark::win32_ui {

class Win32CommandButton final : public CommandButton {
public:
    void Attach(HWND button) { button_ = button; }
    void SetEnabled(bool enabled) override {
        if (button_ != nullptr)
            ::EnableWindow(button_, enabled ? TRUE : FALSE);
    }

private:
    HWND button_ = nullptr;
};

// Ticks arrive as WM_TIMER with the timer's ID at the window it is
// attached to; it runs only while it has a window.
class Win32FormTimer final : public FormTimer {
public:
    explicit Win32FormTimer(UINT_PTR id) : id_(id) {}
    ~Win32FormTimer() override { Stop(); }
    Win32FormTimer(const Win32FormTimer&) = delete;
    Win32FormTimer& operator=(const Win32FormTimer&) = delete;

    UINT_PTR Id() const { return id_; }
    void Attach(HWND window) { window_ = window; }
    // The window is going: the timer goes with it.
    void Detach() {
        running_ = false;
        window_ = nullptr;
    }
    void SetInterval(int milliseconds) override {
        interval_ = milliseconds > 0 ? static_cast<UINT>(milliseconds) : 0;
        if (running_)
            Start();
    }
    void SetEnabled(bool enabled) override {
        if (enabled)
            Start();
        else
            Stop();
    }
    bool Running() const { return running_; }
    UINT Interval() const { return interval_; }

private:
    void Start() {
        // An interval of 0 does not tick.
        if (window_ == nullptr || interval_ == 0)
            return;
        running_ = ::SetTimer(window_, id_, interval_, nullptr) != 0;
    }
    void Stop() {
        if (running_ && window_ != nullptr)
            ::KillTimer(window_, id_);
        running_ = false;
    }

    UINT_PTR id_;
    HWND window_ = nullptr;
    UINT interval_ = 0;
    bool running_ = false;
};

} // namespace vellmark::win32_ui
