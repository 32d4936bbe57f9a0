// Accounts for tests: a sealing key held in memory and user records.
#pragma once

#include <memory>
#include <string>

#include "tovik_models.h"
#include "tovik_protect.h"

namespace tovik::test {

inline std::shared_ptr<TProtector> FixedKeyProtector(unsigned char seed = 3) {
    TProtector::Key key;
    key.fill(seed);
    return std::make_shared<TFixedKeyProtector>(key);
}

inline TApiUser MakeUser(int32_t id, const std::string& email, const std::string& name = "",
                         const std::string& listName = "", const std::string& plan = "free") {
    TApiUser user;
    user.Id = id;
    user.Email = email;
    user.Name = name;
    user.ListName = listName;
    user.Plan = plan;
    return user;
}

}  // namespace tovik::test
