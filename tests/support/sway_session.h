// A headless sway (the wlroots headless backend, drawn by pixman) for the
// real program under Wayland. sway refuses to run as root, so a root test
// runs it as a system user of its own (TOVIK_WAYLAND_USER, else
// "tovik-wayland", made when missing) with a runtime folder of its own;
// clients reach it by the socket's full path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_folder.h"

namespace tovik::test {

class SwaySession {
public:
    // One output of 1280x800 logical pixels at `scale`; a valid activation token
    // focuses a window on the shown workspace.
    explicit SwaySession(const std::string& scale = "1");
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Empty once it runs; otherwise why it does not.
    const std::string& Problem() const { return Problem_; }
    // WAYLAND_DISPLAY (the socket's full path) and Qt's Wayland platform.
    std::vector<std::string> ClientEnvironment() const;

    // What swaymsg answers to `arguments`.
    std::string Message(const std::vector<std::string>& arguments) const;
    // The app id of the window with the keyboard focus; empty when none has it.
    std::string FocusedAppId() const;
    // The app ids of the windows it shows.
    std::vector<std::string> AppIds() const;
    // An activation token of the compositor's, as a launcher asks for one.
    std::string RequestToken() const;
    std::string Log() const { return Sway_ ? Sway_->OutputSoFar() : std::string(); }
    // A left click at (x, y) of the output, in logical pixels, by a virtual pointer.
    bool Click(int x, int y) const;
    // The whole output as a PNG in the tests' output folder.
    void Screenshot(const std::string& name) const;

private:
    std::string Tree() const;

    TempFolder Folder_;
    std::string Runtime_;
    std::string Display_;
    std::string Ipc_;
    std::string Problem_;
    std::unique_ptr<ChildProcess> Sway_;
};

}  // namespace tovik::test
