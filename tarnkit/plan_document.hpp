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

    friend bool operator==(const Block&, const Block&) = default;
};

struct Document {
    ip::Network parent;
    bool nibble = false;
    std::vector<Block> blocks;  // ascending by network

    friend bool operator==(const Document&, const Document&) = default;
};

// The words of a status in a document and in the kit's CSV: "allocated",
// "reserved"; and back (nothing for any other text).
std::string_view status_name(Status status);
std::optional<Status> status_from_name(std::string_view name);

// The newest version of the file that this kit reads and writes.
inline constexpr int DOCUMENT_VERSION = 1;

// Reads a document's text (LF or CR LF). Throws InputError with a finished
// reason for text that is not JSON, JSON that is not a plan (no "format":
// "tarnwick-plan"), a version above DOCUMENT_VERSION or not a whole number
// from 1 up, a member of the wrong type, or a network, count or status it
// cannot read or a network with host bits set (naming the block). A block
// without a name, note, hosts or status has "", "", none and allocated;
// members it does not know are passed over. Blocks outside the parent or
// overlapping another are kept: check() reports them. Blocks are put in
// address order (stable).
Document read_document(std::string_view text);
// The document as the file holds it, in json::write's layout with a line
// break at the end, blocks in address order; read_document gives it back
// unchanged, and document_text of that is this text, byte for byte.
std::string document_text(const Document& doc);
// read_document of a file of at most 256 MiB. InputError: missing,
// unreadable, not a plan, newer version..., each naming the file.
Document load_document(const std::filesystem::path& path);
// Writes document_text through the kit's atomic save. Throws on any failure,
// leaving the file as it was.
void save_document(const std::filesystem::path& path, const Document& doc);

// The parent's space that no block uses: fewest blocks, ascending; with
// `nibble` in IPv6, the fewest whose prefix lengths are multiples of 4.
std::vector<ip::Network> free_blocks(const Document& doc);
// Blocks outside the parent, of the other family too, and overlapping
// blocks, identical ones too (warnings); names given to more than one block,
// trimmed and compared byte for byte (a notice). A finding's `lines` are the
// 1-based numbers of the blocks it is about, in the document's order; its
// detail names the first cases by name and network.
std::vector<Finding> check(const Document& doc);
// Adds blocks for request lines, moving none: the requests of allocate()
// ("name hosts", "hosts", "name /len", "name NETWORK"). Exact blocks are
// taken first, in line order; the others are placed largest first, ties in
// line order, each at the lowest free address aligned to its size, with the
// IPv6 and nibble rules of allocate(). A request that cannot be placed throws
// InputError naming its line ("Line 4: no free block of /24 is left in
// 10.20.0.0/22; the largest free block is a /25."), and nothing is placed.
// A new block is allocated, with the host count asked for where one was.
Document place(const Document& doc, std::string_view requests);

// What a file that the planner opens holds: a plan document (a document, or
// the CSV or JSON export of a plan or of a document), or else a list (a
// summary's or free space's export, or a table of descriptions: its blocks,
// one a line, with the parent a free-space export names). A plan's CSV names
// no parent: it is the smallest network that holds every row, free rows
// too, as the rows of a plan fill its parent.
struct OpenedFile {
    std::optional<Document> document;
    std::string list;
    std::optional<ip::Network> parent;
};
// Reads any of those; throws InputError naming what is wrong otherwise.
OpenedFile read_opened(std::string_view text);
OpenedFile open_file(const std::filesystem::path& path);

}  // namespace tarnkit::plan
