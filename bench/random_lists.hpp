// The lists that the planning benchmarks work on, the same on every run: random
// networks to summarise, used blocks inside 10.0.0.0/8 and named requests.
#pragma once

#include <random>
#include <string>

#include "tarnkit/ip.hpp"

namespace bench {

inline void append_network(std::string& out, tarnkit::ip::U128 value, int version, int prefix) {
    out += tarnkit::ip::cidr_text({value, version, prefix});
    out += '\n';
}

// `lines` random IPv4 networks of /16 to /32 and one line in twenty an IPv6
// network of /32 to /128; `ipv4_only` leaves the IPv6 lines out.
inline std::string random_list(int lines, bool ipv4_only) {
    std::mt19937_64 random(20240601);
    std::string out;
    out.reserve(static_cast<std::size_t>(lines) * 20);
    for (int i = 0; i < lines; ++i) {
        const bool v6 = random() % 20 == 0;
        const tarnkit::ip::U128 v4{0, random() & 0xffffffffU};
        const tarnkit::ip::U128 v6_value{random(), random()};
        if (!v6)
            append_network(out, v4, 4, 16 + static_cast<int>(random() % 17));
        else if (!ipv4_only)
            append_network(out, v6_value, 6, 32 + static_cast<int>(random() % 97));
    }
    return out;
}

// `lines` random /26 to /28 networks inside 10.0.0.0/8, so that a good part
// of it stays free, in runs of many sizes.
inline std::string used_in_ten(int lines) {
    std::mt19937_64 random(7);
    std::string out;
    out.reserve(static_cast<std::size_t>(lines) * 16);
    for (int i = 0; i < lines; ++i) {
        const int prefix = 26 + static_cast<int>(random() % 3);
        const tarnkit::ip::U128 value{0, 0x0a000000U | (random() & 0xffffffU)};
        append_network(out, value & tarnkit::ip::netmask(4, prefix), 4, prefix);
    }
    return out;
}

// `count` named requests ("Team 7 250"): of 1 to 1,000 hosts, or with `ipv6`
// of 1 to 100,000,000.
inline std::string requests(int count, bool ipv6) {
    std::mt19937_64 random(3);
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "Team " + std::to_string(i) + " " +
               std::to_string(ipv6 ? 1 + random() % 100'000'000 : 1 + random() % 1000) + "\n";
    return out;
}

}  // namespace bench
