// split shares a large split among threads. When the system starts fewer
// threads than it asks for, the calling thread must describe the rest.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

#include "tarnkit/subnet.hpp"

namespace {
std::atomic<int> threads_left{-1};  // below zero: no limit
}

// Stands in for the system's pthread_create, refusing once threads_left is spent.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (threads_left.load() >= 0 && threads_left.fetch_sub(1) <= 0) return EAGAIN;
    return real(thread, attributes, start, argument);
}

TEST(SplitThreads, EverySubnetIsDescribedWhenThreadsRunShort) {
    const auto expected = tarnkit::subnet::split("10.0.0.0/8", "24");
    for (int allowed : {0, 1, 3}) {
        SCOPED_TRACE(allowed);
        threads_left = allowed;
        const auto got = tarnkit::subnet::split("10.0.0.0/8", "24");
        threads_left = -1;
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].cidr, expected[i].cidr);
            ASSERT_EQ(got[i].last, expected[i].last);
        }
    }
}
