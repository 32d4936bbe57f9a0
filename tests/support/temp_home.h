// Points HOME at a fresh temporary folder for the lifetime of the object,
// and XDG_DATA_HOME at its .local/share; puts the old values back and the
// folder away at its end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_folder.h"

namespace tovik::test {

class TempHome {
public:
    TempHome() {
        const char* old = std::getenv("HOME");
        // The value is copied before setenv runs, which may change or free the text getenv points
        // to; the flag tells a variable that was unset from one that was empty.
        HadHome_ = old != nullptr;
        if (old) OldHome_ = old;
        ::setenv("HOME", Path().c_str(), 1);
        const char* data = std::getenv("XDG_DATA_HOME");
        HadData_ = data != nullptr;
        if (data) OldData_ = data;
        ::setenv("XDG_DATA_HOME", (Path() + "/.local/share").c_str(), 1);
    }
    // Runs before Folder_ is destroyed, so the variables have their old values by the time the
    // folder is removed.
    ~TempHome() {
        if (HadHome_)
            ::setenv("HOME", OldHome_.c_str(), 1);
        else
            ::unsetenv("HOME");
        if (HadData_)
            ::setenv("XDG_DATA_HOME", OldData_.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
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
    // Made before the constructor's body runs, which already needs Path().
    TempFolder Folder_{"tovik-home"};
    std::string OldHome_;
    bool HadHome_ = false;
    std::string OldData_;
    bool HadData_ = false;
};

}  // namespace tovik::test
