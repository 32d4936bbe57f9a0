// Points HOME at a fresh temporary folder for the lifetime of the object,
// and the XDG configuration, cache and data folders at their places in it;
// puts the old values back and the folder away at its end.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scoped_environment.h"
#include "temp_folder.h"

namespace tovik::test {

class TempHome {
public:
    TempHome() {
        Environment_.Set("HOME", Path());
        Environment_.Set("XDG_CONFIG_HOME", Path() + "/.config");
        Environment_.Set("XDG_CACHE_HOME", Path() + "/.cache");
        Environment_.Set("XDG_DATA_HOME", Path() + "/.local/share");
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return Folder_.Path(); }
    std::string AccountsFile() const { return Path() + "/.config/TovikTodo/accounts.dat"; }

    void WriteAccounts(const std::string& bytes) const {
        std::filesystem::create_directories(Path() + "/.config/TovikTodo");
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // when the method returns.
        std::ofstream(AccountsFile(), std::ios::binary) << bytes;
    }
    // A file that is missing reads as an empty string, the same as an empty file.
    std::string ReadAccounts() const {
        std::ifstream in(AccountsFile(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

private:
    TempFolder Folder_{"tovik-home"};
    ScopedEnvironment Environment_;
};

}  // namespace tovik::test
