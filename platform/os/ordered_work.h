// Work done side by side on threads of its own and taken back in the order it
// was handed in: a reading or writing split into pieces stays in file order,
// and no more than a few pieces wait at once, so memory stays bounded.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace quendle::platform {

// The processors this process may run on.
unsigned processorsAtHand();

template <typename Result>
class OrderedWork {
public:
    // Up to `workers` threads; at most `ahead` jobs handed in and not taken
    // back. A thread the system will not start is done without: the one
    // that takes the results runs a job no thread has begun.
    OrderedWork(unsigned workers, std::size_t ahead) : ahead_(ahead) {
        try {
            for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
    }
    ~OrderedWork() { stop(); }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // Whether another job may be handed in without waiting.
    bool hasRoom() const { return jobs_.size() < ahead_; }
    bool empty() const { return jobs_.empty(); }

    // Hands in a job; the caller makes room first (hasRoom).
    void add(std::function<Result()> job) {
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(Job{std::move(job), {}, {}, false});
        }
        changed_.notify_all();
    }

    // The result of the oldest job, once it is done (run here when no
    // thread has begun it); what it threw is thrown here.
    Result takeOldest() {
        std::unique_lock lock(mutex_);
        if (begun_ == taken_) {
            ++begun_;
            run(jobs_.front(), lock);
        }
        changed_.wait(lock, [&] { return jobs_.front().done; });
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++taken_;
        lock.unlock();
        if (job.failure) std::rethrow_exception(job.failure);
        return std::move(*job.result);
    }

    // Ends the work; jobs not begun are never begun.
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

private:
    struct Job {
        std::function<Result()> run;
        std::optional<Result> result;
        std::exception_ptr failure;
        bool done;
    };

    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stopping_ || begun_ < taken_ + jobs_.size(); });
            if (stopping_) return;
            // A deque keeps its elements in place as it grows at the back.
            run(jobs_[begun_++ - taken_], lock);
        }
    }

    // Runs a job just begun, the lock let go meanwhile.
    void run(Job& job, std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        try {
            job.result.emplace(job.run());
        } catch (...) {
            job.failure = std::current_exception();
        }
        lock.lock();
        job.done = true;
        changed_.notify_all();
    }

    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;   // handed in and not taken back, oldest first
    std::size_t taken_ = 0;  // jobs taken back
    std::size_t begun_ = 0;  // jobs begun, counted from the first
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace quendle::platform
