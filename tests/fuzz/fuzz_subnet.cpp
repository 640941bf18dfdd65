// Feeds arbitrary bytes to describe, split, fit, contains and eui64_address.
// The input is cut at the first two "|" into a network, a number and an
// address (the MAC address of eui64_address). Anything but a
// result or a tarnkit::InputError aborts, and so does a result that does not
// describe itself again.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "tarnkit/ip.hpp"
#include "tarnkit/subnet.hpp"
#include "tarnkit/utf8.hpp"

#include "fuzz_check.hpp"

namespace sn = tarnkit::subnet;

namespace {

// A record's cidr reads back as the same network.
void check_record(const sn::NetworkDescription& d) {
    const sn::NetworkDescription again = sn::describe(d.cidr);
    check(again.cidr == d.cidr && again.kind == d.kind && again.total == d.total &&
          again.usable == d.usable && again.last == d.last &&
          again.reverse_zones == d.reverse_zones && again.embedded == d.embedded);
    check(d.usable >= 1 && d.usable <= d.total);
    check(!d.reverse_zones.empty() && d.reverse_zones.size() <= 128);
    check(d.version == 6 || d.embedded.empty());
}

// Whether split would describe more than 2^10 subnets: tens of thousands
// of descriptions an input, under the sanitizers seconds, which would leave
// the fuzzer no time for anything else. Those splits are the unit tests';
// longer differences, refused before any subnet is made, still run here.
bool is_large_split(std::string_view network, std::string_view number) {
    try {
        const tarnkit::ip::Network net = tarnkit::ip::read_network(network);
        std::string_view digits = tarnkit::utf8::trim(number);
        if (digits.starts_with('/') || digits.starts_with('+')) digits.remove_prefix(1);
        int prefix = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
        if (error != std::errc() || end != digits.data() + digits.size()) return false;
        return prefix - net.prefix > 10 && prefix - net.prefix <= 16;
    } catch (const tarnkit::InputError&) {
        return false;
    }
}

template <class Call>
void run(Call call) {
    try {
        call();
    } catch (const tarnkit::InputError& e) {
        // Quoted text is cut short; only the numbers of split's and fit's
        // messages are written whole, and they have at most 4,300 digits.
        check(std::string_view(e.what()).size() < 4500);
    } catch (...) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t bar = i < 2 ? rest.find('|') : std::string_view::npos;
        parts[i] = rest.substr(0, bar);
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    const std::string_view network = parts[0], number = parts[1], address = parts[2];
    run([&] { check_record(sn::describe(network)); });
    if (!is_large_split(network, number))
        run([&] {
            const auto subnets = sn::split(network, number);
            check(!subnets.empty() && subnets.size() <= 65536);
            check_record(subnets.front());
            check_record(subnets.back());
            check(sn::contains(network, subnets.back().last));
        });
    run([&] {
        const auto d = sn::fit(network, number);
        check_record(d);
        check(sn::contains(network, d.first));
    });
    run([&] { sn::contains(network, address); });
    run([&] {
        // A SLAAC address lies in its prefix, and its bits show where they came from.
        const tarnkit::ip::Address a = sn::eui64_address(network, address);
        const std::string text = tarnkit::ip::address_text(a.value, 6);
        check(sn::contains(network, text));
        check(!sn::describe(text).embedded.empty());
    });
    return 0;
}
