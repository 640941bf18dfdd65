// Work shared among the processors this process may run on. Private to the
// kit's sources.
#pragma once

#include <cstddef>
#include <functional>

namespace tarnkit::workers {

// How many threads can run at once: the processors this process may use
// (its CPU affinity where the system has one), at least 1.
std::size_t available();

// Runs job(0) to job(jobs - 1), each once, on up to `threads` threads, this
// one among them, taking the jobs in order as each thread comes free. Where
// the system starts fewer threads, the ones it has run the rest. Once every
// job has ended, rethrows the exception of the lowest-numbered job that threw.
void run(std::size_t jobs, std::size_t threads, const std::function<void(std::size_t)>& job);

}  // namespace tarnkit::workers
