// Plan documents: an address plan kept as a file for years, grown a request
// at a time without moving a block that is already in use, and checked like
// code. The file is JSON in the kit's layout:
//
//   {"format": "tarnwick-plan", "version": 1, "parent": "10.20.0.0/22",
//    "nibble": false,
//    "blocks": [{"network": "10.20.0.0/24", "name": "Office", "hosts": "250",
//                "status": "allocated", "note": ""}, ...]}
//
// blocks in address order, counts as strings of digits ("hosts" is null where
// no count was asked for), so that a change to a plan is a small diff. Free
// space is derived, never stored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/ip.hpp"
#include "tarnkit/plan.hpp"

namespace tarnkit::plan {

enum class Status { allocated, reserved };

struct Block {
    ip::Network network;         // host bits clear, inside the parent
    std::string name;            // may be empty for a reserved block
    std::optional<Count> hosts;  // the host count asked for, when there was one
    Status status = Status::allocated;
    std::string note;
};

struct Document {
    ip::Network parent;
    bool nibble = false;
    std::vector<Block> blocks;  // ascending by network
};

// The words of a status in a document and in the kit's CSV: "allocated",
// "reserved"; and back (nothing for any other text).
std::string_view status_name(Status status);
std::optional<Status> status_from_name(std::string_view name);

// The newest version of the file that this kit reads and writes.
inline constexpr int DOCUMENT_VERSION = 1;

// Reads a document's text. Throws InputError with a finished reason for text
// that is not JSON, JSON that is not a plan, a version above
// DOCUMENT_VERSION, or a network, count or status it cannot read (naming the
// block). Blocks outside the parent or overlapping another are kept: check()
// reports them. Blocks are put in address order.
Document read_document(std::string_view text);
// The document as the file holds it; read_document gives it back unchanged.
std::string document_text(const Document& doc);
// read_document of a file. InputError: missing, unreadable, not a plan, newer
// version, each naming the file.
Document load_document(const std::filesystem::path& path);
// Writes document_text through the kit's atomic save. Throws on any failure,
// leaving the file as it was.
void save_document(const std::filesystem::path& path, const Document& doc);

// The parent's space that no block uses: fewest blocks, ascending; with
// `nibble` in IPv6, the fewest whose prefix lengths are multiples of 4.
std::vector<ip::Network> free_blocks(const Document& doc);
// Overlapping blocks and blocks outside the parent (warnings), duplicate
// names (a notice). A finding's `lines` are the 1-based numbers of the
// blocks it is about, in the document's order.
std::vector<Finding> check(const Document& doc);
// Adds blocks for request lines, moving none: the requests of allocate()
// ("name hosts", "hosts", "name /len") and "name NETWORK", an exact block.
// Exact blocks are taken first; the others are placed largest first, ties in
// line order, each at the lowest free address aligned to its size, with the
// IPv6 and nibble rules of allocate(). A request that cannot be placed throws
// InputError naming its line, and nothing is placed.
Document place(const Document& doc, std::string_view requests);

// What a file that the planner opens holds: a plan document (a document, or
// the CSV or JSON export of a plan), or else a list (a summary's or free
// space's export: its blocks, one a line, with the parent a free-space export
// names).
struct OpenedFile {
    std::optional<Document> document;
    std::string list;
    std::optional<ip::Network> parent;
};
// Reads any of those; throws InputError naming what is wrong otherwise.
OpenedFile read_opened(std::string_view text);
OpenedFile open_file(const std::filesystem::path& path);

}  // namespace tarnkit::plan
