// One thread of its own that runs jobs one at a time, in the order they
// were posted. A job still waiting under a key is replaced by a newer one
// under the same key, so only the latest of a burst runs. Jobs still
// waiting when the queue goes are run before it is gone.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tovik {

class TWriteQueue {
public:
    using TJob = std::function<void()>;

    TWriteQueue() = default;
    ~TWriteQueue();
    TWriteQueue(const TWriteQueue&) = delete;
    TWriteQueue& operator=(const TWriteQueue&) = delete;

    // The thread starts with the first job.
    void Post(const std::string& key, TJob job);
    // Returns once no job under `key` is waiting or running.
    void Wait(const std::string& key);
    // Drops a job waiting under `key`, then waits for one running.
    void Drop(const std::string& key);

private:
    void Run();
    bool Holds(const std::string& key) const;
    bool RunningUnder(const std::string& key) const { return Running_ && RunningKey_ == key; }

    std::mutex Mutex_;
    std::condition_variable Changed_;
    std::deque<std::pair<std::string, TJob>> Waiting_;
    std::string RunningKey_;
    bool Running_ = false;
    bool Stopping_ = false;
    std::thread Thread_;
};

}  // namespace tovik
