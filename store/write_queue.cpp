/*
 * Callers and the queue's one thread meet at Mutex_ and Changed_. Post leaves a job in Waiting_,
 * Run takes the front one and calls it unlocked, and Wait and Drop sleep until their key is clear.
 * Both sides wait on the same condition variable for different things, so it is signalled with
 * notify_all.
 */
#include "write_queue.h"

#include <algorithm>

namespace tovik {

TWriteQueue::~TWriteQueue() {
    {
        std::lock_guard lock(Mutex_);
        Stopping_ = true;
    }
    Changed_.notify_all();
    if (Thread_.joinable()) Thread_.join();
}

void TWriteQueue::Post(const std::string& key, TJob job) {
    {
        std::lock_guard lock(Mutex_);
        auto waiting = std::find_if(Waiting_.begin(), Waiting_.end(), [&](const auto& w) { return w.first == key; });
        // The newer job takes the older one's place in line: with A and B waiting, a new A still
        // runs before B.
        if (waiting != Waiting_.end())
            waiting->second = std::move(job);
        else
            Waiting_.emplace_back(key, std::move(job));
        if (!Thread_.joinable()) Thread_ = std::thread([this] { Run(); });
    }
    Changed_.notify_all();
}

// The caller must hold Mutex_, as Wait's predicate does.
bool TWriteQueue::Holds(const std::string& key) const {
    return RunningUnder(key) ||
           std::any_of(Waiting_.begin(), Waiting_.end(), [&](const auto& w) { return w.first == key; });
}

void TWriteQueue::Wait(const std::string& key) {
    std::unique_lock lock(Mutex_);
    Changed_.wait(lock, [&] { return !Holds(key); });
}

void TWriteQueue::Drop(const std::string& key) {
    std::unique_lock lock(Mutex_);
    std::erase_if(Waiting_, [&](const auto& w) { return w.first == key; });
    Changed_.wait(lock, [&] { return !RunningUnder(key); });
}

void TWriteQueue::Run() {
    std::unique_lock lock(Mutex_);
    for (;;) {
        Changed_.wait(lock, [&] { return Stopping_ || !Waiting_.empty(); });
        if (Waiting_.empty()) return;  // stopping, with nothing left to do
        auto [key, job] = std::move(Waiting_.front());
        Waiting_.pop_front();
        // A running job has left Waiting_, so this key is what keeps Wait and Drop from returning
        // too early.
        RunningKey_ = std::move(key);
        Running_ = true;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // a job reports its own failures; one that throws is simply over
        }
        job = nullptr;  // what it held goes before the next waits
        lock.lock();
        Running_ = false;
        Changed_.notify_all();
    }
}

}  // namespace tovik
