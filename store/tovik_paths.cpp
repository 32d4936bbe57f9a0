/*
 * Works out the program's folders from the environment, which is read anew at each call, and
 * creates none of them. BaseFolder picks the XDG variable or a folder under HomeFolder, and the
 * public functions append to its result; only HomeState and AccountsFilePath look at the disk.
 */
#include "tovik_paths.h"

#include <cstdlib>
#include <filesystem>

namespace tovik {

namespace fs = std::filesystem;

namespace {

const char* const kOwnFolder = "/TovikTodo";

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "/data//" becomes "/data", while "/" alone is kept.
std::string WithoutClosingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An XDG base folder: the variable when it holds an absolute path, else
// `fallback` under the home folder.
std::string BaseFolder(const char* variable, const char* fallback) {
    const std::string set = Variable(variable);
    if (!set.empty() && set.front() == '/') return WithoutClosingSlash(set);
    return HomeFolder() + fallback;
}

std::string ConfigBase() {
    return BaseFolder("XDG_CONFIG_HOME", "/.config");
}

}  // namespace

THomeState HomeState() {
    const std::string home = Variable("HOME");
    if (home.empty()) return THomeState::Unset;
    if (home.front() != '/') return THomeState::Relative;
    std::error_code error;
    return fs::is_directory(home, error) ? THomeState::Usable : THomeState::NotAFolder;
}

std::string HomeFolder() {
    const std::string home = WithoutClosingSlash(Variable("HOME"));
    // A home of "/" becomes empty, so that appending "/.config" gives "/.config" and not
    // "//.config".
    return home == "/" ? std::string() : home;
}

std::string ConfigFolder() {
    return ConfigBase() + kOwnFolder;
}

std::string CacheFolder() {
    return BaseFolder("XDG_CACHE_HOME", "/.cache") + kOwnFolder;
}

std::string DataFolder() {
    return BaseFolder("XDG_DATA_HOME", "/.local/share") + kOwnFolder;
}

std::string AutostartFolder() {
    return ConfigBase() + "/autostart";
}

std::string AccountsFilePath() {
    const std::string path = ConfigFolder() + "/accounts.dat";
    const std::string earlier = HomeFolder() + "/.config" + kOwnFolder + "/accounts.dat";
    std::error_code error;
    // symlink_status does not follow links, so an accounts file that is a link counts as present
    // even while its target is missing. With neither file there, the path in ConfigFolder() is the
    // answer.
    if (path == earlier || fs::exists(fs::symlink_status(path, error))) return path;
    return fs::exists(fs::symlink_status(earlier, error)) ? earlier : path;
}

}  // namespace tovik
