// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace tovik::test {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "tovik") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        // mkdtemp writes the name it made over the six X's in pattern itself, so pattern is the
        // real path afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
        Path_ = pattern;
    }
    ~TempFolder() {
        // Empty after a move: the folder then belongs to the other object.
        if (Path_.empty()) return;
        // The overload with an error code, as a throw from a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(Path_, ignored);
    }
    TempFolder(TempFolder&& other) noexcept : Path_(std::exchange(other.Path_, {})) {}
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    TempFolder& operator=(TempFolder&&) = delete;

    const std::string& Path() const { return Path_; }

private:
    std::string Path_;
};

}  // namespace tovik::test
