// Feeds arbitrary bytes to the readers of plan documents: read_document and
// read_opened. The input is cut at the first "|" into a file and request
// lines. Anything but a result or a tarnkit::InputError aborts, and so does
// a document that does not come back unchanged through document_text, free
// blocks that overlap a block of the parent or leave part of it uncovered,
// findings out of order or naming no block, and a placement that moves a
// block or puts a new one outside the parent, over another or, on nibble
// boundaries, off them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/error.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/plan_document.hpp"

#include "fuzz_check.hpp"

namespace ip = tarnkit::ip;
namespace pl = tarnkit::plan;
using ip::U128;
using pl::Count;

namespace {

Count size_of(const ip::Network& net) {
    return Count(1) << (ip::width(net.version) - net.prefix);
}

bool inside(const ip::Network& outer, const ip::Network& inner) {
    return inner.version == outer.version && outer.prefix <= inner.prefix &&
           ip::network_address({inner.address, inner.version, outer.prefix}) == outer.address;
}

bool overlap(const ip::Network& a, const ip::Network& b) {
    return inside(a, b) || inside(b, a);
}

// The addresses of the parent that the document's blocks use, all told.
Count used_of(const pl::Document& doc) {
    std::vector<ip::Network> used;
    for (const pl::Block& b : doc.blocks) {
        if (inside(doc.parent, b.network)) used.push_back(b.network);
        if (inside(b.network, doc.parent)) return size_of(doc.parent);
    }
    std::sort(used.begin(), used.end());
    Count total = 0;
    U128 reach{};  // the last address of the block that reaches furthest
    bool any = false;
    for (const ip::Network& net : used) {
        if (any && !(reach < net.address)) continue;  // inside the one before
        total += size_of(net);
        reach = ip::last_address(net);
        any = true;
    }
    return total;
}

void check_document(const pl::Document& doc) {
    // The file gives the document back, and its text the same text.
    const std::string text = pl::document_text(doc);
    check(pl::read_document(text) == doc);
    check(pl::document_text(pl::read_document(text)) == text);
    check(std::is_sorted(
        doc.blocks.begin(), doc.blocks.end(),
        [](const pl::Block& a, const pl::Block& b) { return a.network < b.network; }));

    // Free blocks: ascending, apart, inside the parent, clear of its blocks,
    // and with them the whole parent.
    const std::vector<ip::Network> free = pl::free_blocks(doc);
    Count free_total = 0;
    for (std::size_t i = 0; i < free.size(); ++i) {
        check(inside(doc.parent, free[i]) && ip::masked(free[i]) == free[i]);
        check(!doc.nibble || doc.parent.version == 4 || free[i].prefix % 4 == 0);
        if (i > 0) check(ip::last_address(free[i - 1]) < free[i].address);
        free_total += size_of(free[i]);
    }
    for (const pl::Block& b : doc.blocks)
        for (const ip::Network& f : free)
            if (doc.blocks.size() * free.size() <= 4096) check(!overlap(b.network, f));
    check(free_total + used_of(doc) == size_of(doc.parent));

    // Findings: each kind's words, block numbers ascending and in range.
    for (const pl::Finding& f : pl::check(doc)) {
        check(f.severity == pl::finding_about(f.kind).severity &&
              f.title == pl::finding_about(f.kind).title && !f.lines.empty());
        check(std::is_sorted(f.lines.begin(), f.lines.end()) &&
              std::adjacent_find(f.lines.begin(), f.lines.end()) == f.lines.end());
        check(f.lines.front() >= 1 && f.lines.back() <= static_cast<int>(doc.blocks.size()));
    }
}

// Every old block kept as it was; the new ones allocated, inside the parent,
// clear of the parent's blocks and of each other.
void check_placed(const pl::Document& before, const pl::Document& after) {
    check(after.parent == before.parent && after.nibble == before.nibble);
    std::vector<pl::Block> added;
    std::size_t kept = 0;
    for (const pl::Block& b : after.blocks) {
        if (kept < before.blocks.size() && b == before.blocks[kept]) {
            ++kept;
            continue;
        }
        added.push_back(b);
    }
    check(kept == before.blocks.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        check(added[i].status == pl::Status::allocated && inside(before.parent, added[i].network));
        check(!before.nibble || added[i].network.version == 4 || added[i].network.prefix % 4 == 0);
        for (const pl::Block& b : before.blocks)
            check(!overlap(b.network, added[i].network));
        for (std::size_t j = 0; j < i; ++j)
            check(!overlap(added[j].network, added[i].network));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t bar = input.find('|');
    const std::string_view file = input.substr(0, bar);
    const std::string_view requests =
        bar == std::string_view::npos ? std::string_view() : input.substr(bar + 1);

    // The kit's own layout is read straight from its places, anything else
    // through the JSON reader: a space before the text takes the second
    // way, which must give the same document or refuse it too (with the
    // same words, but for the place of a fault in the JSON).
    std::vector<pl::Document> read;
    std::string refused;
    try {
        read.push_back(pl::read_document(file));
    } catch (const tarnkit::InputError& e) {
        refused = e.what();
    }
    try {
        const pl::Document general = pl::read_document(" " + std::string(file));
        check(!read.empty() && general == read.front());
    } catch (const tarnkit::InputError& e) {
        check(read.empty() &&
              (refused == e.what() || refused.starts_with("This file is not valid JSON")));
    }
    try {
        const pl::OpenedFile opened = pl::read_opened(file);
        if (opened.document) read.push_back(*opened.document);
        check(opened.list.empty() || opened.list.back() == '\n');
    } catch (const tarnkit::InputError&) {
    }
    for (const pl::Document& doc : read) {
        check_document(doc);
        if (doc.blocks.size() > 64) continue;
        try {
            const pl::Document placed = pl::place(doc, requests);
            check_placed(doc, placed);
            check_document(placed);
        } catch (const tarnkit::InputError&) {
        }
    }
    return 0;
}
