#include "tovik_keychain_protector.h"

#include <qt6keychain/keychain.h>
#include <sodium.h>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace tovik {

namespace {

const QString kService = QStringLiteral("TovikTodo");
const QString kEntry = QStringLiteral("accounts-key");

// The thread on which every secret-store job runs, with its own event loop,
// for the whole run. The UI thread only waits for a job's result: it never
// spins a nested event loop, where timers and D-Bus handlers would fire
// inside whatever click handler asked for the key. One thread serves every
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

// `answered` is raised once the secret store has answered.
std::future<KeyRead> StartKeyRead(std::shared_ptr<std::atomic<bool>> answered = nullptr) {
    auto stored = std::make_shared<QByteArray>();
    auto error = std::make_shared<std::future<QKeychain::Error>>(
        StartJob<QKeychain::ReadPasswordJob>([](QKeychain::ReadPasswordJob&) {},
                                             [stored, answered](QKeychain::ReadPasswordJob& job) {
                                                 *stored = job.binaryData();
                                                 if (answered) *answered = true;
                                             }));
    // Moved, not copied: no second copy of the key stays behind.
    return std::async(std::launch::deferred, [stored, error] { return KeyRead{error->get(), std::move(*stored)}; });
}

// The read PrefetchAccountsKey started, until a protector takes it.
std::mutex PrefetchMutex;
std::optional<std::future<KeyRead>> Prefetched;
std::shared_ptr<std::atomic<bool>> PrefetchAnswered;

KeyRead ReadKey() {
    {
        std::lock_guard lock(PrefetchMutex);
        if (Prefetched) {
            std::future<KeyRead> read = std::move(*Prefetched);
            Prefetched.reset();
            return read.get();
        }
    }
    return StartKeyRead().get();
}

QKeychain::Error WriteKey(const QByteArray& bytes) {
    return RunJob<QKeychain::WritePasswordJob>([&](QKeychain::WritePasswordJob& job) { job.setBinaryData(bytes); },
                                               [](QKeychain::WritePasswordJob&) {});
}

}  // namespace

void PrefetchAccountsKey() {
    if (!QCoreApplication::instance()) return;
    std::lock_guard lock(PrefetchMutex);
    if (Prefetched) return;
    PrefetchAnswered = std::make_shared<std::atomic<bool>>(false);
    Prefetched = StartKeyRead(PrefetchAnswered);
}

bool PrefetchedKeyAnswered() {
    std::lock_guard lock(PrefetchMutex);
    return !Prefetched || !PrefetchAnswered || *PrefetchAnswered;
}

void AwaitPrefetchedKey() {
    std::lock_guard lock(PrefetchMutex);
    if (Prefetched) Prefetched->wait();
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

    KeyRead read = ReadKey();
    // An earlier answer (a prefetch) may predate a key another program has
    // stored since: the secret store is asked again before a key is made.
    if (read.Error == QKeychain::EntryNotFound) read = StartKeyRead().get();
    QByteArray& stored = read.Stored;
    const QKeychain::Error error = read.Error;
    if (error == QKeychain::NoError) {
        if (stored.size() != static_cast<qsizetype>(KeySize)) return false;
        std::copy(stored.begin(), stored.end(), key.begin());
    } else if (error == QKeychain::EntryNotFound) {
        randombytes_buf(key.data(), key.size());
        QByteArray fresh(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(key.size()));
        const bool saved = WriteKey(fresh) == QKeychain::NoError;
        sodium_memzero(fresh.data(), fresh.size());
        if (!saved) return false;
    } else {
        return false;
    }
    sodium_memzero(stored.data(), stored.size());
    Cached_ = key;
    return true;
}

}  // namespace tovik
