// One program's account store, driven line by line from standard input so
// that a test can interleave two programs' changes at fixed points:
//   erase-key      removes the sealing key from the secret store
//   start          reads the key ahead (as start-up does) and loads the file
//   add ID         signs in user ID
//   reload         writes the active account's profile back, as a list load does
// Started with --read-key-early, it reads the key before the application
// object exists, as the program does.
// Each command answers with one line: "ok" and the accounts it now holds,
// or "error" and what went wrong.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QEventLoop>

#include "test_accounts.h"
#include "tovik_keychain_protector.h"
#include "tovik_store.h"

using namespace tovik;

namespace {

// The outcome of the last change by its name; empty when it was written.
std::string WriteProblem(const TAccountsWrite& write) {
    switch (write.Kind) {
        case TAccountsWrite::EKind::Written:
            return "";
        case TAccountsWrite::EKind::FileLeftAlone:
            return "file-left-alone";
        case TAccountsWrite::EKind::NoKeyToSeal:
            return "no-key-to-seal";
        case TAccountsWrite::EKind::Failed:
            return "failed " + write.Reason;
    }
    return "";
}

std::string State(const TAccountStore& store) {
    std::string ids;
    for (int32_t i = 0; i < store.Count(); ++i) ids += (i ? "," : "") + std::to_string(store.Account(i).UserId);
    return "ok ids=" + ids + " active=" + std::to_string(store.Active().UserId) +
           " problem=" + WriteProblem(store.LastWrite());
}

void EraseKey() {
    auto* job = new QKeychain::DeletePasswordJob(QStringLiteral("TovikTodo"));
    job->setKey(QStringLiteral("accounts-key"));
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--read-key-early") ReadAccountsKeyEarly();
    QCoreApplication app(argc, argv);
    std::optional<TAccountStore> store;
    std::string command;
    while (std::cin >> command) {
        try {
            if (command == "erase-key") {
                EraseKey();
                std::cout << "ok" << std::endl;
                continue;
            }
            if (command == "start") {
                PrefetchAccountsKey(TAccountStore::LockFilePath());
                AwaitPrefetchedKey();
                store.emplace(std::make_shared<TKeychainProtector>());
            } else if (command == "add") {
                int32_t id = 0;
                std::cin >> id;
                store->Add("token-" + std::to_string(id), test::MakeUser(id, std::to_string(id) + "@x"));
            } else if (command == "reload") {
                const TStoredAccount active = store->Active();
                store->Update(store->ActiveIndex(), test::MakeUser(active.UserId, active.Email));
            }
            std::cout << State(*store) << std::endl;
        } catch (const std::exception& e) {
            std::cout << "error " << e.what() << std::endl;
        }
    }
    return 0;
}
