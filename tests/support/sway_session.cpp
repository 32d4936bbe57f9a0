/*
 * Runs a compositor in a temporary folder and talks to it through short-lived helper processes.
 * The constructor writes the configuration, changes to another user when run as root, starts sway
 * and waits for both its Wayland socket and its IPC socket. When it records a reason in Problem_,
 * the session is not usable, so callers check that first. Window queries go through Message to the
 * IPC socket and walk the JSON tree, while the token, click and screenshot helpers connect as
 * Wayland clients through Display_.
 */
#include "sway_session.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "wait_until.h"

namespace tovik::test {

namespace {

using namespace std::chrono_literals;

const char* const kSway = "/usr/bin/sway";

// A variable that is set but empty counts as unset.
std::string WaylandUser() {
    const char* named = std::getenv("TOVIK_WAYLAND_USER");
    return named && *named ? named : "tovik-wayland";
}

// The user sway runs as, made as a system user without a home when missing.
const struct passwd* SwayUser(std::string& problem) {
    const std::string name = WaylandUser();
    // The entry lives in storage that later lookups overwrite, so the caller has to use it before
    // looking up another user.
    if (const struct passwd* user = ::getpwnam(name.c_str())) return user;
    ChildProcess add({"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name});
    if (add.WaitForExit(20s) != 0) {
        problem = "no user " + name + " to run sway as, and useradd could not make one";
        return nullptr;
    }
    return ::getpwnam(name.c_str());
}

// The compositor's socket in `folder`: "wayland-N" without its lock.
std::string WaylandSocket(const std::string& folder) {
    std::error_code error;
    // With the error code, a folder that cannot be read gives an empty loop instead of an
    // exception, so the startup poll can simply try again.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) return entry.path().string();
    }
    return {};
}

// Walks the tree depth first and adds one id per window, so an app with two windows appears twice.
// Nodes without an app id, such as workspaces, add nothing but are still descended into. `focused`
// may be null when only the list is wanted.
void CollectAppIds(const QJsonObject& node, std::vector<std::string>& ids, std::string* focused) {
    const QString appId = node.value(QStringLiteral("app_id")).toString();
    if (!appId.isEmpty()) {
        ids.push_back(appId.toStdString());
        if (focused && node.value(QStringLiteral("focused")).toBool()) *focused = appId.toStdString();
    }
    // sway keeps floating windows, dialogs for instance, in a list apart from the tiled ones;
    // without the second name they would be missed.
    for (const char* list : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(list)).toArray())
            CollectAppIds(child.toObject(), ids, focused);
}

}  // namespace

SwaySession::SwaySession(const std::string& scale) : Folder_("tovik-sway") {
    if (::access(kSway, X_OK) != 0) {
        Problem_ = "sway is not installed";
        return;
    }
    Runtime_ = Folder_.Path() + "/run";
    std::filesystem::create_directory(Runtime_);
    // 1280x800 logical pixels, whatever the scale.
    const double factor = std::stod(scale);
    // The mode is in physical pixels, so the scale is multiplied in: "1.5" gives 1920x1200, which
    // sway divides back to 1280x800. The stream is a temporary, closed at the end of this
    // statement, so the file is complete before sway reads it.
    std::ofstream(Folder_.Path() + "/config") << "output HEADLESS-1 resolution " << std::lround(1280 * factor) << "x"
                                              << std::lround(800 * factor) << " scale " << scale << "\n"
                                              << "focus_on_window_activation smart\n"
                                              << "default_border none\n";
    std::vector<std::string> argv = {kSway, "-c", Folder_.Path() + "/config"};
    if (::geteuid() == 0) {
        const struct passwd* user = SwayUser(Problem_);
        if (!user) return;
        // The other user has to own these to read the configuration and create sockets in the
        // runtime folder.
        for (const std::string& path : {Folder_.Path(), Runtime_, Folder_.Path() + "/config"})
            if (::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0) Problem_ = "cannot hand " + path + " over";
        if (!Problem_.empty()) return;
        // setpriv changes the ids and then executes sway in its own place, so Sway_ holds sway
        // itself and not a wrapper around it.
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(user->pw_uid),
                                   "--regid=" + std::to_string(user->pw_gid), "--clear-groups"});
    }
    ::chmod(Runtime_.c_str(), 0700);
    // Passed to sway as SWAYSOCK, which fixes the IPC socket's path in advance; Message needs no
    // search for it.
    Ipc_ = Runtime_ + "/sway-ipc.sock";
    Sway_ = std::make_unique<ChildProcess>(
        argv, std::vector<std::string>{"XDG_RUNTIME_DIR=" + Runtime_, "HOME=" + Folder_.Path(), "WLR_BACKENDS=headless",
                                       "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                                       "WAYLAND_DISPLAY=", "DISPLAY=", "SWAYSOCK=" + Ipc_});
    const bool up = WaitUntil(
        [this] {
            // Read again on every poll, since the socket appears some time after the start.
            // swaymsg is run only once a socket is there, and an answer without "1." keeps the
            // poll going.
            Display_ = WaylandSocket(Runtime_);
            return !Display_.empty() && Message({"-t", "get_version"}).find("1.") != std::string::npos;
        },
        15s);
    if (!up)
        Problem_ = "sway did not answer at " + (Ipc_.empty() ? Runtime_ : Ipc_) + ": " +
                   Message({"-t", "get_version"}) + Sway_->OutputSoFar();
}

// Sway_ is declared last and so destroyed first, while the folder it works in still exists.
SwaySession::~SwaySession() = default;

std::vector<std::string> SwaySession::ClientEnvironment() const {
    // libwayland takes an absolute path in WAYLAND_DISPLAY as it stands, so a client can have an
    // XDG_RUNTIME_DIR different from sway's.
    return {"WAYLAND_DISPLAY=" + Display_, "QT_QPA_PLATFORM=wayland", "DESKTOP_STARTUP_ID="};
}

std::string SwaySession::Message(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {"/usr/bin/swaymsg", "-s", Ipc_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess message(argv);
    return message.OutputToEnd(10s);
}

std::string SwaySession::Tree() const {
    // -r asks for raw JSON, which both callers parse.
    return Message({"-r", "-t", "get_tree"});
}

std::string SwaySession::FocusedAppId() const {
    std::vector<std::string> ids;
    std::string focused;
    // Output that is not JSON parses to an empty object, so a failed query looks like no focused
    // window.
    CollectAppIds(QJsonDocument::fromJson(QByteArray::fromStdString(Tree())).object(), ids, &focused);
    return focused;
}

std::vector<std::string> SwaySession::AppIds() const {
    std::vector<std::string> ids;
    CollectAppIds(QJsonDocument::fromJson(QByteArray::fromStdString(Tree())).object(), ids, nullptr);
    return ids;
}

std::string SwaySession::RequestToken() const {
    ChildProcess request({TOVIK_ACTIVATION_TOKEN_PATH}, {"WAYLAND_DISPLAY=" + Display_});
    std::string token = request.OutputToEnd(10s);
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
    return token;
}

bool SwaySession::Click(int x, int y) const {
    // The extents are the logical size set up in the constructor and must change together with it.
    // A click that has not exited with 0 within ten seconds counts as failed.
    ChildProcess click({TOVIK_POINTER_CLICK_PATH, std::to_string(x), std::to_string(y), "1280", "800"},
                       {"WAYLAND_DISPLAY=" + Display_});
    return click.WaitForExit(10s) == 0;
}

void SwaySession::Screenshot(const std::string& name) const {
    const std::filesystem::path dir = TOVIK_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    ChildProcess grim({"/usr/bin/grim", (dir / (name + ".png")).string()}, {"WAYLAND_DISPLAY=" + Display_});
    // Waits so that the picture is written before the test goes on; the exit status is not looked
    // at.
    grim.WaitForExit(20s);
}

}  // namespace tovik::test
