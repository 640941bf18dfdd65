// Feeds arbitrary bytes to the list jobs: summarise, free_space and allocate
// (and range_to_cidrs and the range lists). The input is cut at the first "|" into a parent
// network and a list; an odd length asks for nibble-aligned plans. Anything
// but a result or a tarnkit::InputError aborts, and so does a result whose
// blocks are out of order, overlap, could merge, or do not add up, and a plan
// whose findings are out of order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/ip.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/plan_blocks.hpp"
#include "tarnkit/utf8.hpp"

#include "fuzz_check.hpp"

namespace ip = tarnkit::ip;
namespace pl = tarnkit::plan;
using ip::U128;
using pl::Count;

namespace {

struct Block {
    int version;
    U128 first;
    U128 last;
    int prefix;
};

// A block the kit handed out: a network with its host bits clear.
Block block_of(const ip::Network& net) {
    check(ip::masked(net) == net && net.prefix >= 0 && net.prefix <= ip::width(net.version));
    return {net.version, ip::network_address(net), ip::last_address(net), net.prefix};
}

Count size_of(const Block& b) {
    return Count(1) << (ip::width(b.version) - b.prefix);
}

// Ascending blocks, IPv4 first, apart, never the two halves of one block;
// returns the addresses they hold.
Count check_blocks(const std::vector<ip::Network>& blocks) {
    Count total = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block b = block_of(blocks[i]);
        total += size_of(b);
        if (i == 0) continue;
        check(blocks[i - 1] < blocks[i]);
        const Block a = block_of(blocks[i - 1]);
        check(a.version < b.version || (a.version == b.version && a.last < b.first));
        const bool halves = a.version == b.version && a.prefix == b.prefix && a.prefix > 0 &&
                            a.last + U128{0, 1} == b.first &&
                            ip::network_address({a.first, a.version, a.prefix - 1}) == a.first;
        check(!halves);
    }
    return total;
}

// Nibble-aligned blocks, ascending and apart, as few as that allows: every
// length a multiple of 4, and no block's enclosing block of 4 bits more held
// in full by the blocks around it.
void check_nibble_blocks(const std::vector<ip::Network>& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block b = block_of(blocks[i]);
        check(b.prefix % 4 == 0);
        check(i == 0 || block_of(blocks[i - 1]).last < b.first);
        if (b.prefix == 0) continue;
        const Block outer = block_of(ip::masked({b.first, b.version, b.prefix - 4}));
        const auto inside = [&](std::size_t k) {
            const Block o = block_of(blocks[k]);
            return o.version == outer.version && outer.first <= o.first && o.last <= outer.last;
        };
        std::size_t from = i, to = i + 1;
        while (from > 0 && inside(from - 1))
            --from;
        while (to < blocks.size() && inside(to))
            ++to;
        Count held = 0;
        for (std::size_t k = from; k < to; ++k)
            held += size_of(block_of(blocks[k]));
        check(held < size_of(outer));
    }
}

void check_findings(const std::vector<pl::Finding>& findings) {
    for (const pl::Finding& f : findings) {
        check(f.severity == "warning" || f.severity == "notice");
        check(!f.lines.empty() && f.lines.front() >= 1);
        for (std::size_t i = 1; i < f.lines.size(); ++i)
            check(f.lines[i - 1] < f.lines[i]);
        check(!f.detail.empty() && f.detail.back() == '.');
        check(f.title == pl::finding_about(f.kind).title &&
              f.severity == pl::finding_about(f.kind).severity);
    }
}

template <class Call>
void run(Call call) {
    try {
        call();
    } catch (const tarnkit::InputError& e) {
        check(std::string_view(e.what()).size() < 8000);
    } catch (...) {
        std::abort();
    }
}

// A line the quick IPv4 reader may see: it and the network reader agree. The
// header line of one of the kit's CSV tables is a table of no rows instead.
void check_one_line(std::string_view line) {
    if (line.find_first_of("#-\n") != std::string_view::npos ||
        line.find("\u2013") != std::string_view::npos || tarnkit::utf8::trim(line).empty())
        return;
    if (pl::detail::csv_table(pl::detail::first_line(line)) != nullptr) {
        check(pl::summarise(line).networks.empty());
        return;
    }
    std::string expected;
    try {
        expected = ip::cidr_text(ip::parse_network(tarnkit::utf8::trim(line)));
    } catch (const tarnkit::InputError& e) {
        expected = std::string("Line 1: ") + e.what();
    }
    std::string got;
    try {
        const pl::Summary s = pl::summarise(line);
        check(s.networks.size() == 1);
        got = ip::cidr_text(s.networks[0]);
    } catch (const tarnkit::InputError& e) {
        got = e.what();
    }
    check(got == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t bar = input.find('|');
    const std::string_view parent = input.substr(0, bar);
    const std::string_view list = bar == std::string_view::npos ? input : input.substr(bar + 1);
    const bool nibble = size % 2 == 1;

    check_one_line(list.substr(0, list.find('\n')));
    run([&] {
        const pl::Summary s = pl::summarise(list);
        check(check_blocks(s.networks) == s.v4_addresses + s.v6_addresses);
        check_findings(s.findings);
    });
    run([&] { check_blocks(pl::range_to_cidrs(parent, list.substr(0, list.find('\n')))); });
    run([&] {
        for (const pl::AddressRange& r : pl::read_ranges(list)) {
            const std::vector<ip::Network> blocks = pl::range_blocks(r);
            check(check_blocks(blocks) == pl::block_addresses(blocks));
            check(!blocks.empty() && ip::network_address(blocks.front()) == r.first.value &&
                  ip::last_address(blocks.back()) == r.last.value);
        }
    });
    run([&] {
        const pl::FreeSpace f = pl::free_space(parent, list);
        check(check_blocks(f.free) == f.free_addresses);
        check_findings(f.findings);
        const ip::Network p = ip::parse_network(tarnkit::utf8::trim(parent));
        for (const ip::Network& net : f.free) {
            const Block b = block_of(net);
            check(b.version == p.version && ip::network_address(p) <= b.first &&
                  b.last <= ip::last_address(p));
        }
    });
    run([&] {
        const pl::Plan plan = pl::allocate(parent, list, nibble);
        const ip::Network p = ip::parse_network(tarnkit::utf8::trim(parent));
        Count allocated = 0;
        for (const pl::Allocation& a : plan.allocations) {
            check(a.block.cidr == ip::cidr_text(a.block.value));
            const Block b = block_of(a.block.value);
            check(b.version == p.version && ip::network_address(p) <= b.first &&
                  b.last <= ip::last_address(p));
            check(!nibble || b.version == 4 || b.prefix % 4 == 0);
            allocated += size_of(b);
        }
        const Count whole = Count(1) << (ip::width(p.version) - p.prefix);
        if (nibble && p.version == 6) {
            check_nibble_blocks(plan.free);
            check(allocated + pl::block_addresses(plan.free) == whole);
        } else {
            check(allocated + check_blocks(plan.free) == whole);
        }
        check_findings(plan.findings);
        // The rounding first, then the names; rounding only with nibble in IPv6.
        check(plan.findings.size() <= 2);
        for (const pl::Finding& f : plan.findings)
            check(f.kind == pl::FindingKind::duplicate_names ||
                  (f.kind == pl::FindingKind::nibble_rounded && nibble && p.version == 6));
        check(plan.findings.size() < 2 || plan.findings[0].kind != plan.findings[1].kind);
        check(plan.findings.size() < 2 || plan.findings[0].kind == pl::FindingKind::nibble_rounded);
    });
    return 0;
}
