#include "tovik_keychain_protector.h"

#include <qt6keychain/keychain.h>
#include <sodium.h>
#include <QCoreApplication>
#include <QThread>

#include "platform_file.h"
#include "private_file.h"
#include "secret_service_key.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tovik {

namespace {

const QString kService = QStringLiteral("TovikTodo");
const QString kEntry = QStringLiteral("accounts-key");

// The thread on which every secret-store job runs, with its own event loop,
// for the whole run. Whoever needs the key waits for a job's result on a
// thread of its own: the application's thread never spins a nested event
// loop for it, where timers and D-Bus handlers would fire inside whatever
// click handler asked for the key. One thread serves every
// job because the secret-store library queues its jobs on an object that
// lives in the thread of the first one.
class KeychainThread {
public:
    KeychainThread() {
        Thread_.setObjectName(QStringLiteral("keychain"));
        Context_.moveToThread(&Thread_);
        Thread_.start();
    }
    // At the end of the process, after the application object is gone.
    ~KeychainThread() {
        Thread_.quit();
        Thread_.wait();
    }
    QObject& Context() { return Context_; }

private:
    QThread Thread_;
    QObject Context_;
};

QObject& KeychainContext() {
    static KeychainThread thread;
    return thread.Context();
}

// Runs a self-deleting job on the secret-store thread; `onFinished` runs
// there too, and the future gives the job's error.
template <class Job, class Setup, class Reader>
std::future<QKeychain::Error> StartJob(Setup setUp, Reader onFinished) {
    auto result = std::make_shared<std::promise<QKeychain::Error>>();
    std::future<QKeychain::Error> done = result->get_future();
    QMetaObject::invokeMethod(&KeychainContext(), [result, setUp, onFinished] {
        auto* job = new Job(kService);
        job->setAutoDelete(true);
        job->setKey(kEntry);
        setUp(*job);
        QObject::connect(job, &QKeychain::Job::finished, [result, onFinished, job](QKeychain::Job*) {
            onFinished(*job);
            result->set_value(job->error());
        });
        job->start();
    });
    return done;
}

template <class Job, class Setup, class Reader>
QKeychain::Error RunJob(Setup setUp, Reader onFinished) {
    return StartJob<Job>(setUp, onFinished).get();
}

struct KeyRead {
    QKeychain::Error Error = QKeychain::OtherError;
    QByteArray Stored;
};

// Waits for the secret store's answer; not on the secret-store thread.
KeyRead ReadKey() {
    auto stored = std::make_shared<QByteArray>();
    const QKeychain::Error error = RunJob<QKeychain::ReadPasswordJob>(
        [](QKeychain::ReadPasswordJob&) {}, [stored](QKeychain::ReadPasswordJob& job) { *stored = job.binaryData(); });
    // Moved, not copied: no second copy of the key stays behind.
    return KeyRead{error, std::move(*stored)};
}

QKeychain::Error WriteKey(const QByteArray& bytes) {
    return RunJob<QKeychain::WritePasswordJob>([&](QKeychain::WritePasswordJob& job) { job.setBinaryData(bytes); },
                                               [](QKeychain::WritePasswordJob&) {});
}

// The key, or a new one stored when the secret store has none. Another
// program may store one meanwhile: the store is asked again under the
// accounts file's lock (taken here unless `lockPath` is empty, when the
// caller holds it) before a key is made.
KeyRead ReadOrMakeKey(const std::string& lockPath) {
    KeyRead read = ReadKey();
    if (read.Error != QKeychain::EntryNotFound) return read;
    std::optional<platform::TExclusiveFileLock> lock;
    try {
        if (!lockPath.empty()) {
            MakeFolder(std::filesystem::path(lockPath).parent_path());
            lock.emplace(lockPath, "Could not lock the accounts with");
        }
    } catch (const std::exception&) {
        return {};
    }
    read = ReadKey();
    if (read.Error != QKeychain::EntryNotFound) return read;
    QByteArray fresh(static_cast<qsizetype>(TProtector::KeySize), '\0');
    randombytes_buf(fresh.data(), static_cast<size_t>(fresh.size()));
    if (WriteKey(fresh) != QKeychain::NoError) {
        sodium_memzero(fresh.data(), static_cast<size_t>(fresh.size()));
        return {};
    }
    return {QKeychain::NoError, std::move(fresh)};
}

// Tells the listeners on the application's thread; lives as long as the
// application object.
class KeyringTeller : public QObject {
public:
    using QObject::QObject;
    ~KeyringTeller() override;
};

// The one request to the secret store that may be out, its answer until a
// protector takes it, and who listens.
struct KeyringState {
    std::mutex Mutex;
    std::optional<std::future<std::optional<QByteArray>>> Early;  // read straight from the Secret Service
    std::optional<std::future<KeyRead>> Request;
    std::string LockPath;
    bool NeverWait = false;
    KeyringTeller* Teller = nullptr;
    int NextListener = 0;
    std::map<int, std::function<void(TKeyringEvent)>> Listeners;
};

// Never destroyed: a request's thread, detached, may end after the
// program's statics are gone (a quit while an unlock prompt is open).
KeyringState& Keyring() {
    static KeyringState* const state = new KeyringState;
    return *state;
}

KeyringTeller::~KeyringTeller() {
    std::lock_guard lock(Keyring().Mutex);
    Keyring().Teller = nullptr;
}

// Each listener still listening when its turn comes hears `event`.
void Tell(TKeyringEvent event) {
    KeyringState& state = Keyring();
    std::vector<int> ids;
    {
        std::lock_guard lock(state.Mutex);
        for (const auto& entry : state.Listeners) ids.push_back(entry.first);
    }
    for (int id : ids) {
        std::function<void(TKeyringEvent)> listener;
        {
            std::lock_guard lock(state.Mutex);
            const auto found = state.Listeners.find(id);
            if (found == state.Listeners.end()) continue;
            listener = found->second;
        }
        listener(event);
    }
}

// With the state's lock held: tells the listeners once the loop turns.
void TellLater(KeyringState& state, TKeyringEvent event) {
    if (!state.Teller) return;
    QMetaObject::invokeMethod(
        state.Teller, [event] { Tell(event); }, Qt::QueuedConnection);
}

// With the state's lock held: asks the secret store on a thread of its own,
// unless a request is out.
void StartRequest(KeyringState& state) {
    if (state.Request) return;
    if (!state.Teller && QCoreApplication::instance() && QThread::currentThread() == qApp->thread())
        state.Teller = new KeyringTeller(QCoreApplication::instance());
    std::promise<KeyRead> answer;
    state.Request = answer.get_future();
    TellLater(state, TKeyringEvent::Asking);
    std::thread([answer = std::move(answer), lockPath = state.LockPath,
                 early = std::exchange(state.Early, {})]() mutable {
        std::optional<QByteArray> readEarly = early ? early->get() : std::nullopt;
        KeyRead read = readEarly ? KeyRead{QKeychain::NoError, std::move(*readEarly)} : ReadOrMakeKey(lockPath);
        const bool gotKey = read.Error == QKeychain::NoError;
        answer.set_value(std::move(read));
        KeyringState& keyring = Keyring();
        std::lock_guard lock(keyring.Mutex);
        TellLater(keyring, gotKey ? TKeyringEvent::KeyCame : TKeyringEvent::NoKey);
    }).detach();
}

bool Answered(const std::future<KeyRead>& request) {
    return request.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The answer to the request out (one is started when none is), waiting for
// it where `wait`; nothing when it has not come.
std::optional<KeyRead> TakeAnswer(bool wait) {
    KeyringState& state = Keyring();
    std::future<KeyRead> request;
    {
        std::lock_guard lock(state.Mutex);
        StartRequest(state);
        if (!wait && !Answered(*state.Request)) return std::nullopt;
        request = std::move(*state.Request);
        state.Request.reset();
    }
    return request.get();
}

// Whether a protector on this thread waits for the secret store's answer.
bool WaitsHere() {
    std::lock_guard lock(Keyring().Mutex);
    return !Keyring().NeverWait || QThread::currentThread() != qApp->thread();
}
}  // namespace

void ReadAccountsKeyEarly() {
    if (!KeychainLibraryUsesSecretService()) return;
    KeyringState& state = Keyring();
    std::lock_guard lock(state.Mutex);
    if (state.Early || state.Request) return;
    std::promise<std::optional<QByteArray>> read;
    std::future<std::optional<QByteArray>> answer = read.get_future();
    try {
        std::thread([read = std::move(read), service = kService.toStdString(), entry = kEntry.toStdString()]() mutable {
            read.set_value(ReadSecretServiceEntry(service, entry, TProtector::KeySize));
        }).detach();
    } catch (const std::system_error&) {
        return;  // no thread to spare: the keychain library reads it
    }
    state.Early = std::move(answer);
}

void PrefetchAccountsKey(const std::string& lockPath) {
    if (!QCoreApplication::instance()) return;
    KeyringState& state = Keyring();
    std::lock_guard lock(state.Mutex);
    state.LockPath = lockPath;
    StartRequest(state);
}

bool KeyringAnswered() {
    KeyringState& state = Keyring();
    std::lock_guard lock(state.Mutex);
    return !state.Request || Answered(*state.Request);
}

void AwaitPrefetchedKey() {
    KeyringState& state = Keyring();
    std::lock_guard lock(state.Mutex);
    if (state.Request) state.Request->wait();
}

void NeverWaitForTheKeyring(const std::string& lockPath) {
    KeyringState& state = Keyring();
    std::lock_guard lock(state.Mutex);
    state.LockPath = lockPath;
    state.NeverWait = true;
}

TKeyringWatch::TKeyringWatch(std::function<void(TKeyringEvent event)> listener) {
    KeyringState& state = Keyring();
    std::lock_guard lock(state.Mutex);
    Id_ = state.NextListener++;
    state.Listeners.emplace(Id_, std::move(listener));
}

TKeyringWatch::~TKeyringWatch() {
    KeyringState& state = Keyring();
    std::lock_guard lock(state.Mutex);
    state.Listeners.erase(Id_);
}

TKeychainProtector::TKeychainProtector() {
    // A key this protector had to go on without has come: whoever asked hears,
    // even when a use since has taken it already.
    Watch_.emplace([this](TKeyringEvent event) {
        if (event == TKeyringEvent::KeyCame && WentWithout_.exchange(false)) TellKeyCame();
    });
}

bool TKeychainProtector::ForgetKey() {
    if (!Cached_) return false;
    sodium_memzero(Cached_->data(), Cached_->size());
    Cached_.reset();
    return true;
}

TKeychainProtector::~TKeychainProtector() {
    if (Cached_) sodium_memzero(Cached_->data(), Cached_->size());
}

bool TKeychainProtector::GetKey(Key& key) {
    if (Cached_) {
        key = *Cached_;
        return true;
    }
    if (!QCoreApplication::instance() || sodium_init() < 0) return false;
    std::optional<KeyRead> read = TakeAnswer(WaitsHere());
    if (!read || read->Error != QKeychain::NoError) {
        WentWithout_ = true;
        return false;
    }
    QByteArray& stored = read->Stored;
    const bool whole = stored.size() == static_cast<qsizetype>(KeySize);
    if (whole) std::copy(stored.begin(), stored.end(), key.begin());
    sodium_memzero(stored.data(), static_cast<size_t>(stored.size()));
    if (!whole) return false;
    Cached_ = key;
    return true;
}

}  // namespace tovik
