/*
 * Hands out job numbers from one atomic counter to the calling thread and its helpers, keeps what
 * a job throws, and rethrows after the joins.
 */
#include "tarnkit/workers.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tarnkit::workers {

std::size_t available() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

void run(std::size_t jobs, std::size_t threads, const std::function<void(std::size_t)>& job) {
    std::vector<std::exception_ptr> errors(jobs);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // fetch_add gives each number to one thread, so an error slot has a single writer and
        // needs no lock.
        for (std::size_t i; (i = next.fetch_add(1)) < jobs;) {
            try {
                job(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> started;
    try {
        // Counts from 1 because the calling thread works too.
        for (std::size_t t = 1; t < std::min(threads, jobs); ++t)
            started.emplace_back(work);
    } catch (...) {
        // No more threads to be had: those running take the jobs left.
    }
    work();
    // The threads use `work` and this function's locals by reference, so they must end before it
    // returns or throws.
    for (std::thread& thread : started)
        thread.join();
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

}  // namespace tarnkit::workers
