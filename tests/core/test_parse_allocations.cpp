// Reading a valid address or network takes nothing from the heap: every
// operator new of this program is counted, and the count must not move
// while the readers run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>

#include "tarnkit/error.hpp"
#include "tarnkit/ip.hpp"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

namespace ip = tarnkit::ip;

TEST(IpReadAllocations, ValidTextsTakeNoHeapMemory) {
    constexpr std::string_view networks[] = {
        "10.1.2.3",     // dotted quad
        "10.1.2.0/24",  // CIDR
        "0.0.0.0/0",
        "10.1.2.3/255.255.255.0",  // mask form
        "192.168.1.0/024",         // leading zeros in the length
        "2001:db8::1",             // compressed IPv6
        "2001:db8::/32",
        "::",
        "2001:0db8:0000:0000:0000:ff00:0042:8329/128",  // full IPv6
        "::ffff:192.0.2.1",                             // mixed notation
        "64:ff9b::192.0.2.33/120",
        "1:2:3:4:5:6:7.8.9.10",
    };
    constexpr std::string_view addresses[] = {"10.1.2.3", "::", "fe80::1", "::ffff:10.0.0.1",
                                              "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"};
    // The registry tables and the like, read on first use, are no part of reading.
    (void)ip::parse_network(networks[0]);
    for (std::string_view text : networks) {
        const long before = allocations.load();
        const ip::Network net = ip::parse_network(text);
        const ip::Network trimmed = ip::read_network(text);
        EXPECT_EQ(allocations.load(), before) << text;
        EXPECT_EQ(net, trimmed) << text;
    }
    for (std::string_view text : addresses) {
        const long before = allocations.load();
        (void)ip::parse_address(text);
        EXPECT_EQ(allocations.load(), before) << text;
    }
    // The count does count: a refusal builds its message on the heap.
    const long before = allocations.load();
    EXPECT_THROW((void)ip::parse_network("10.0.0.0/33"), tarnkit::InputError);
    EXPECT_GT(allocations.load(), before);
}

}  // namespace
