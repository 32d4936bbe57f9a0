#include "tovik_keychain_protector.h"

#include <qt6keychain/keychain.h>
#include <sodium.h>
#include <QCoreApplication>
#include <QEventLoop>

namespace tovik {

namespace {

const QString kService = QStringLiteral("TovikTodo");
const QString kEntry = QStringLiteral("accounts-key");

// Runs a self-deleting job to completion; `onFinished` reads its result.
template <class Job, class Reader>
QKeychain::Error RunJob(Job* job, Reader onFinished) {
    QKeychain::Error error = QKeychain::OtherError;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job*) {
        error = job->error();
        onFinished(job);
        finished = true;
        loop.quit();
    });
    job->start();
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return error;
}

QKeychain::Error ReadKey(QByteArray& stored) {
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(kEntry);
    return RunJob(job, [&](QKeychain::ReadPasswordJob* j) { stored = j->binaryData(); });
}

QKeychain::Error WriteKey(const QByteArray& bytes) {
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(kEntry);
    job->setBinaryData(bytes);
    return RunJob(job, [](QKeychain::WritePasswordJob*) {});
}

}  // namespace

TKeychainProtector::~TKeychainProtector() {
    if (Cached_) sodium_memzero(Cached_->data(), Cached_->size());
}

bool TKeychainProtector::GetKey(Key& key) {
    if (Cached_) {
        key = *Cached_;
        return true;
    }
    if (!QCoreApplication::instance() || sodium_init() < 0) return false;

    QByteArray stored;
    const QKeychain::Error error = ReadKey(stored);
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
