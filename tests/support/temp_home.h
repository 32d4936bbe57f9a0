// Points HOME at a fresh temporary folder for the lifetime of the object,
// and XDG_DATA_HOME at its .local/share.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tovik::test {

class TempHome {
public:
    TempHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovik-home-XXXXXX").string();
        Path_ = ::mkdtemp(pattern.data());
        const char* old = std::getenv("HOME");
        HadHome_ = old != nullptr;
        if (old) OldHome_ = old;
        ::setenv("HOME", Path_.c_str(), 1);
        const char* data = std::getenv("XDG_DATA_HOME");
        HadData_ = data != nullptr;
        if (data) OldData_ = data;
        ::setenv("XDG_DATA_HOME", (Path_ + "/.local/share").c_str(), 1);
    }
    ~TempHome() {
        if (HadHome_)
            ::setenv("HOME", OldHome_.c_str(), 1);
        else
            ::unsetenv("HOME");
        if (HadData_)
            ::setenv("XDG_DATA_HOME", OldData_.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(Path_, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return Path_; }
    std::string AccountsFile() const { return Path_ + "/.config/TovikTodo/accounts.dat"; }

    void WriteAccounts(const std::string& bytes) const {
        std::filesystem::create_directories(Path_ + "/.config/TovikTodo");
        std::ofstream(AccountsFile(), std::ios::binary) << bytes;
    }
    std::string ReadAccounts() const {
        std::ifstream in(AccountsFile(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

private:
    std::string Path_;
    std::string OldHome_;
    bool HadHome_ = false;
    std::string OldData_;
    bool HadData_ = false;
};

}  // namespace tovik::test
