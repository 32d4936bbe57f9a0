// Where the program keeps its files: the user's configuration, cache and
// data folders ($XDG_CONFIG_HOME, $XDG_CACHE_HOME, $XDG_DATA_HOME, each
// counted only as an absolute path, else ~/.config, ~/.cache and
// ~/.local/share), each with a TovikTodo folder of the program's own.
#pragma once

#include <string>

namespace tovik {

// Whether $HOME can hold the program's files.
enum class THomeState {
    Usable,
    Unset,       // not set, or set to nothing
    Relative,    // not an absolute path: it would be read against whatever folder the start was in
    NotAFolder,  // missing, or something other than a folder
};
THomeState HomeState();

// $HOME without a closing "/".
std::string HomeFolder();

std::string ConfigFolder();  // settings and the accounts file
std::string CacheFolder();   // the kept lists
std::string DataFolder();    // the changes waiting to be sent
// The desktop's folder of entries started at login (not the program's own).
std::string AutostartFolder();

// The accounts file in ConfigFolder(); where none is there but one is in
// ~/.config/TovikTodo, where every earlier version kept it, that one, so
// that the accounts stay where they are.
std::string AccountsFilePath();

}  // namespace tovik
