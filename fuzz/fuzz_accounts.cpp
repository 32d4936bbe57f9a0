// Loading the accounts file, plain or sealed: the first byte chooses, the
// rest is the document. Any file either loads or fails with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_home.h"
#include "tovik_store.h"

namespace {

std::shared_ptr<tovik::TProtector> Protector() {
    static const auto protector = [] {
        tovik::TProtector::Key key;
        key.fill(5);
        return std::make_shared<tovik::TFixedKeyProtector>(key);
    }();
    return protector;
}

// A home folder of its own for the whole run, removed at its end.
const std::string& Home() {
    static const tovik::test::TempHome home;
    return home.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string folder = Home() + "/.config/TovikTodo";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);

    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::string sealed;
        Protector()->Encrypt(bytes, sealed);
        bytes = sealed;
    }
    std::ofstream(folder + "/accounts.dat", std::ios::binary) << bytes;
    try {
        tovik::TAccountStore store(Protector());
        store.HasActive();
    } catch (const std::exception&) {
    }
    return 0;
}
