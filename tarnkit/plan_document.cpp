#include "tarnkit/plan_document.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <system_error>
#include <utility>

#include "tarnkit/error.hpp"
#include "tarnkit/files.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/plan_blocks.hpp"
#include "tarnkit/tarnkit.hpp"
#include "tarnkit/utf8.hpp"

namespace tarnkit::plan {

namespace {

using namespace detail;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// What a document's "format" says.
constexpr std::string_view FORMAT = "tarnwick-plan";

// The largest file that load_document and open_file read.
constexpr std::uintmax_t MOST_FILE_BYTES = std::uintmax_t{256} << 20;

struct StatusName {
    Status status;
    std::string_view name;
};
constexpr StatusName STATUS_NAMES[] = {
    {Status::allocated, "allocated"},
    {Status::reserved, "reserved"},
};

// Where a text being read comes from, for the words of a refusal: a file by
// its name, or (no name) a text handed over. A refusal about a part of a
// file is the file's name and what a text's refusal says: "plan.json: Block
// 3: ...".
struct Source {
    std::string name;

    std::string file() const { return name.empty() ? "This file" : name; }
    std::string plan() const { return name.empty() ? "This plan" : name; }
    // Before a refusal about one part of the file.
    std::string lead() const { return name.empty() ? "" : name + ": "; }
    std::string block(std::size_t number) const {
        return lead() + "Block " + std::to_string(number) + ": ";
    }
};

// The name of a file as its user knows it.
Source source_of(const fs::path& path) {
    const std::u8string name = (path.has_filename() ? path.filename() : path).u8string();
    return {excerpt(std::string(name.begin(), name.end()))};
}

[[noreturn]] void refuse_not_a_plan(const Source& src) {
    refuse(src.file() + " is not a Tarnwick plan, or an export of the planner.");
}

bool by_network(const Block& a, const Block& b) {
    return a.network < b.network;
}

// Puts blocks in address order, keeping the order of blocks of one network;
// blocks read from a file are in that order already.
void in_address_order(std::vector<Block>& blocks) {
    if (!std::is_sorted(blocks.begin(), blocks.end(), by_network))
        std::stable_sort(blocks.begin(), blocks.end(), by_network);
}

// ---- Reading JSON

Json parsed(std::string_view text, const Source& src) {
    try {
        return json::read(text);
    } catch (const InputError& e) {
        const std::string_view why = e.what();
        constexpr std::string_view NOT_VALID = "Not valid JSON ";
        if (why.starts_with(NOT_VALID))
            refuse(src.file() + " is not valid JSON " + std::string(why.substr(NOT_VALID.size())));
        refuse(src.lead() + std::string(why));
    }
}

// A member of an object, or nullptr; a member of a value read may be moved from.
template <class Value>
Value* member(Value& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A value as a refusal quotes it: a text in double quotes, anything else as JSON.
std::string quoted(const Json& value) {
    if (value.is_string()) return quoted_text(value.get_ref<const std::string&>());
    return excerpt(value.dump());
}

// A text member, moved out of the value; `otherwise` where there is none.
std::string text_member(Json& object, std::string_view key, std::string_view otherwise = "") {
    Json* v = member(object, key);
    if (!v) return std::string(otherwise);
    if (!v->is_string()) refuse("\"" + std::string(key) + "\" must be a text, not " + quoted(*v));
    return std::move(v->get_ref<std::string&>());
}

// A network as a document holds it: host bits clear.
ip::Network network_member(Json& object, std::string_view key, std::string_view what) {
    if (!member(object, key)) refuse(std::string(what) + " has no \"" + std::string(key) + "\"");
    const std::string text = text_member(object, key);
    const ip::Network typed = ip::read_network(text);
    const ip::Network net = ip::masked(typed);
    if (net != typed)
        refuse(excerpt(utf8::trim(text)) + " has host bits set; the network is " +
               ip::cidr_text(net));
    return net;
}

std::optional<Count> hosts_member(const Json& object) {
    const Json* v = member(object, "hosts");
    if (!v || v->is_null()) return std::nullopt;
    const std::optional<Count> n =
        v->is_string() ? read_digits(v->get_ref<const std::string&>()) : std::nullopt;
    if (!n)
        refuse("\"hosts\" must be a count in digits, such as \"250\", or null, not " + quoted(*v));
    return n;
}

Status status_member(Json& object) {
    const std::string name = text_member(object, "status", status_name(Status::allocated));
    const std::optional<Status> status = status_from_name(name);
    if (!status) refuse("The status " + quoted_text(name) + " is neither allocated nor reserved");
    return *status;
}

// A block of a document, or of an export whose blocks keep their network in
// `record`, a "block" record of describe()'s fields, under "cidr".
Block block_of(Json& value, const char* record) {
    if (!value.is_object()) refuse("A block must be an object, not " + quoted(value));
    Json* holder = record ? member(value, record) : &value;
    if (!holder) refuse("The block has no \"" + std::string(record) + "\"");
    if (!holder->is_object())
        refuse("\"" + std::string(record) + "\" must be an object, not " + quoted(*holder));
    return {network_member(*holder, record ? "cidr" : "network", "The block"),
            text_member(value, "name"), hosts_member(value), status_member(value),
            text_member(value, "note")};
}

// The blocks of a list member, each with its number in a refusal, in address order.
std::vector<Block> blocks_member(Json& object, std::string_view key, const char* record,
                                 const Source& src) {
    Json* list = member(object, key);
    if (!list) return {};
    if (!list->is_array())
        refuse(src.lead() + "\"" + std::string(key) + "\" must be a list, not " + quoted(*list));
    std::vector<Block> out;
    out.reserve(list->size());
    for (Json& b : *list)
        out.push_back(with_lead(src.block(out.size() + 1), [&] { return block_of(b, record); }));
    in_address_order(out);
    return out;
}

ip::Network parent_member(Json& object, const Source& src) {
    if (!member(object, "parent")) refuse(src.lead() + "The plan names no parent network");
    return with_lead(src.lead() + "The parent: ",
                     [&] { return network_member(object, "parent", "The plan"); });
}

bool nibble_member(const Json& object, const Source& src) {
    const Json* v = member(object, "nibble");
    if (!v) return false;
    if (!v->is_boolean())
        refuse(src.lead() + "\"nibble\" must be true or false, not " + quoted(*v));
    return v->get<bool>();
}

void check_version(const Json& object, const Source& src) {
    const Json* v = member(object, "version");
    if (!v) refuse(src.lead() + "The plan does not say its version");
    if (!v->is_number_unsigned() || v->get<std::uint64_t>() < 1)
        refuse(src.lead() + "The plan's version must be a whole number from 1 up, not " +
               quoted(*v));
    const std::uint64_t version = v->get<std::uint64_t>();
    if (version > static_cast<std::uint64_t>(DOCUMENT_VERSION))
        refuse(src.plan() + " was written by a newer version of Tarnwick (version " +
               std::to_string(version) + "); this one reads version " +
               std::to_string(DOCUMENT_VERSION) + ".");
}

bool is_document(const Json& value) {
    const Json* format = value.is_object() ? member(value, "format") : nullptr;
    return format && format->is_string() && format->get_ref<const std::string&>() == FORMAT;
}

Document document_of(Json& value, const Source& src) {
    if (!is_document(value)) refuse(src.file() + " is not a Tarnwick plan.");
    check_version(value, src);
    return {parent_member(value, src), nibble_member(value, src),
            blocks_member(value, "blocks", nullptr, src)};
}

// ---- Reading files

std::string read_file(const fs::path& path, const Source& src) {
    if (std::optional<std::string> content = files::read_regular(path, MOST_FILE_BYTES))
        return std::move(*content);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    const std::string lead = "Could not open " + src.name + ": ";
    if (!fs::exists(status)) refuse(lead + "no such file.");
    if (fs::is_directory(status)) refuse(lead + "it is a folder.");
    if (fs::is_regular_file(status) && fs::file_size(path, error) > MOST_FILE_BYTES && !error)
        refuse(lead + "it is larger than 256 MiB.");
    refuse(lead + "it cannot be read.");
}

// ---- Exports read back

// The smallest network that holds every one of `networks`.
ip::Network holder_of(std::span<const ip::Network> networks, const Source& src) {
    if (networks.empty()) refuse(src.file() + " holds no blocks, so it names no parent network.");
    const int version = networks.front().version;
    U128 first = ip::network_address(networks.front()), last = ip::last_address(networks.front());
    for (const ip::Network& net : networks) {
        if (net.version != version)
            refuse(src.file() +
                   " holds IPv4 and IPv6 blocks, so no one parent network holds them.");
        first = std::min(first, ip::network_address(net));
        last = std::max(last, ip::last_address(net));
    }
    return ip::make_network(first, version, ip::width(version) - bit_length(first ^ last));
}

// A plan's CSV, or a document's: the rows that are not free, and the
// parent that all the rows fill. A refusal names its line.
Document csv_document(std::string_view text, const CsvTable& table, const Source& src) {
    const auto name = table.field("name"), hosts = table.field("hosts"),
               status = table.field("status"), note = table.field("note");
    Document doc;
    std::vector<ip::Network> rows;
    const auto read_row = [&](std::span<const std::string> fields) {
        rows.push_back(ip::masked(ip::read_network(fields[table.network])));
        if (fields[*status] == "free") return;
        const std::optional<Status> s = status_from_name(fields[*status]);
        if (!s) refuse("The status " + quoted_text(fields[*status]) + " is not one of the plan's");
        for (const auto& text : {fields[*name], note ? fields[*note] : std::string()})
            if (!is_utf8(text)) refuse("The row holds text that is not UTF-8", text);
        std::optional<Count> asked;
        if (!fields[*hosts].empty()) {
            asked = read_digits(fields[*hosts]);
            if (!asked) refuse(excerpt(fields[*hosts]) + " is not a host count");
        }
        doc.blocks.push_back({rows.back(), fields[*name], std::move(asked), *s,
                              note ? fields[*note] : std::string()});
    };
    with_lead(src.lead(), [&] {
        for_each_csv_row(text, table, [&](int line, std::span<const std::string> fields, int) {
            on_line(line, [&] { read_row(fields); });
        });
    });
    doc.parent = holder_of(rows, src);
    in_address_order(doc.blocks);
    return doc;
}

// A list's CSV: its networks, one a line.
std::string csv_networks(std::string_view text, const CsvTable& table, const Source& src) {
    std::string list;
    with_lead(src.lead(), [&] {
        for_each_csv_row(text, table, [&](int, std::span<const std::string> fields, int) {
            list += fields[table.network];
            list += '\n';
        });
    });
    return list;
}

// The networks of a list member, one a line.
std::string cidrs_member(const Json& object, std::string_view key, const Source& src) {
    const Json* list = member(object, key);
    std::string out;
    if (!list || !list->is_array()) refuse_not_a_plan(src);
    for (const Json& cidr : *list) {
        if (!cidr.is_string()) refuse_not_a_plan(src);
        out += cidr.get_ref<const std::string&>();
        out += '\n';
    }
    return out;
}

OpenedFile opened_json(Json& value, const Source& src) {
    if (!value.is_object()) refuse_not_a_plan(src);
    if (member(value, "format")) return {document_of(value, src), {}, {}};
    if (member(value, "allocations"))
        return {Document{parent_member(value, src), false,
                         blocks_member(value, "allocations", "block", src)},
                {},
                {}};
    if (member(value, "blocks"))
        return {Document{parent_member(value, src), nibble_member(value, src),
                         blocks_member(value, "blocks", "block", src)},
                {},
                {}};
    if (member(value, "networks")) return {std::nullopt, cidrs_member(value, "networks", src), {}};
    if (member(value, "free"))
        return {std::nullopt, cidrs_member(value, "free", src), parent_member(value, src)};
    refuse_not_a_plan(src);
}

OpenedFile opened(std::string_view text, const Source& src) {
    const std::string_view start = utf8::trim(text);
    if (start.starts_with('{')) {
        Json value = parsed(text, src);
        return opened_json(value, src);
    }
    const CsvTable* table = csv_table(first_line(text));
    if (!table) refuse_not_a_plan(src);
    if (table->kind == CsvKind::plan || table->kind == CsvKind::document)
        return {csv_document(text, *table, src), {}, {}};
    return {std::nullopt, csv_networks(text, *table, src), std::nullopt};
}

// ---- Checking

std::string block_words(const Block& b) {
    return block_name(b.name, b.network);
}

std::optional<PendingFinding> outside_finding(const Document& doc, const ip::Network& parent) {
    FirstCases cases;
    LineSet lines(doc.blocks.size());
    for (std::size_t i = 0; i < doc.blocks.size(); ++i) {
        const ip::Network net = ip::masked(doc.blocks[i].network);
        if (holds(parent, net)) continue;
        const int number = static_cast<int>(i + 1);
        cases.add({number, i, holds(net, parent) ? 1u : 0u});
        lines.add(number);
    }
    if (lines.empty()) return std::nullopt;
    return make_finding(
        FindingKind::outside_parent, "Not inside " + ip::cidr_text(parent), cases, std::move(lines),
        [&](const Case& c, std::string& detail, auto& named) {
            detail += block_words(doc.blocks[c.a]) + (c.b != 0 ? ", which holds the parent" : "");
            named.push_back(c.line);
        },
        "block");
}

// Blocks either nest or lie apart, so in address order each block lies
// inside the nearest of the blocks before it that reach over it, if any:
// those are kept as a stack, the innermost on top.
std::optional<PendingFinding> overlap_finding(const Document& doc) {
    const std::size_t n = doc.blocks.size();
    std::vector<ip::Network> nets(n);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        nets[i] = ip::masked(doc.blocks[i].network);
        order[i] = i;
    }
    if (!std::is_sorted(nets.begin(), nets.end()))
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return nets[a] < nets[b]; });
    FirstCases cases;
    LineSet lines(n);
    std::vector<std::size_t> holders;
    for (std::size_t i : order) {
        while (!holders.empty() && !holds(nets[holders.back()], nets[i]))
            holders.pop_back();
        if (!holders.empty()) {
            cases.add({static_cast<int>(i + 1), i, holders.back()});
            lines.add(static_cast<int>(i + 1));
            lines.add(static_cast<int>(holders.back() + 1));
        }
        holders.push_back(i);
    }
    if (lines.empty()) return std::nullopt;
    return make_finding(
        FindingKind::overlapping, "Sharing addresses", cases, std::move(lines),
        [&](const Case& c, std::string& detail, auto& named) {
            detail += block_words(doc.blocks[c.a]) + " overlaps " + block_words(doc.blocks[c.b]);
            named.push_back(static_cast<int>(c.a + 1));
            named.push_back(static_cast<int>(c.b + 1));
        },
        "block");
}

// Names given to more than one block, trimmed, byte for byte: each block's
// name looked up in a table of the names seen before it, its blocks kept in
// a chain from the first, in order.
std::optional<PendingFinding> names_finding(const Document& doc) {
    const std::size_t n = doc.blocks.size();
    constexpr std::size_t NONE = ~std::size_t{0};
    std::vector<std::string_view> names(n);
    std::vector<std::size_t> next(n, NONE), last(n, NONE), count(n, 0);
    std::size_t capacity = 16;
    while (capacity < 2 * n)
        capacity *= 2;
    std::vector<std::size_t> slots(capacity, NONE);  // the first block of a name
    for (std::size_t i = 0; i < n; ++i) {
        names[i] = utf8::trim(doc.blocks[i].name);
        if (names[i].empty()) continue;
        std::size_t slot = std::hash<std::string_view>{}(names[i]) & (capacity - 1);
        while (slots[slot] != NONE && names[slots[slot]] != names[i])
            slot = (slot + 1) & (capacity - 1);
        if (slots[slot] == NONE) {
            slots[slot] = last[i] = i;
        } else {
            const std::size_t first = slots[slot];
            next[last[first]] = i;
            last[first] = i;
        }
        ++count[slots[slot]];
    }
    FirstCases cases;
    LineSet lines(n);
    for (std::size_t first = 0; first < n; ++first) {
        if (count[first] < 2) continue;
        cases.add({static_cast<int>(first + 1), first, count[first]});
        for (std::size_t k = first; k != NONE; k = next[k])
            lines.add(static_cast<int>(k + 1));
    }
    if (lines.empty()) return std::nullopt;
    // The kth block of the name whose first block is `first`.
    const auto block_of_name = [&](std::size_t first, std::size_t k) {
        for (; k > 0; --k)
            first = next[first];
        return first;
    };
    return make_finding(
        FindingKind::duplicate_names, "Used more than once", cases, std::move(lines),
        [&](const Case& c, std::string& detail, auto& named) {
            detail += quoted_text(names[c.a]) + " on ";
            name_run(
                c.b, [&](std::size_t k) { return static_cast<int>(block_of_name(c.a, k) + 1); },
                [&](std::size_t k) {
                    return ip::cidr_text(ip::masked(doc.blocks[block_of_name(c.a, k)].network));
                },
                detail, named);
        },
        "block");
}

std::vector<Interval> used_intervals(const Document& doc, int version) {
    std::vector<Interval> used;
    used.reserve(doc.blocks.size());
    for (const Block& b : doc.blocks)
        if (b.network.version == version) used.push_back(interval_of(b.network));
    return used;
}

}  // namespace

std::string_view status_name(Status status) {
    for (const StatusName& s : STATUS_NAMES)
        if (s.status == status) return s.name;
    return {};
}

std::optional<Status> status_from_name(std::string_view name) {
    for (const StatusName& s : STATUS_NAMES)
        if (s.name == name) return s.status;
    return std::nullopt;
}

Document read_document(std::string_view text) {
    const Source src;
    Json value = parsed(text, src);
    return document_of(value, src);
}

std::string document_text(const Document& doc) {
    std::vector<const Block*> blocks;
    blocks.reserve(doc.blocks.size());
    for (const Block& b : doc.blocks)
        blocks.push_back(&b);
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Block* a, const Block* b) { return by_network(*a, *b); });
    std::string out;
    json::Writer w(out);
    char cidr[ip::max_cidr_text];
    const auto cidr_value = [&](const ip::Network& net) {
        w.value(std::string_view(
            cidr, static_cast<std::size_t>(ip::write_cidr(cidr, ip::masked(net)) - cidr)));
    };
    w.open_object();
    w.key("format");
    w.value(FORMAT);
    w.key("version");
    w.value(DOCUMENT_VERSION);
    w.key("parent");
    cidr_value(doc.parent);
    w.key("nibble");
    w.value(doc.nibble);
    w.key("blocks");
    w.open_array();
    for (const Block* b : blocks) {
        w.open_object();
        w.key("network");
        cidr_value(b->network);
        w.key("name");
        w.value(b->name);
        w.key("hosts");
        if (b->hosts)
            w.value(subnet::digits(*b->hosts));
        else
            w.value(Json());
        w.key("status");
        w.value(status_name(b->status));
        w.key("note");
        w.value(b->note);
        w.close();
    }
    w.close();
    w.close();
    out += json::LINE_BREAK;
    return out;
}

Document load_document(const std::filesystem::path& path) {
    const Source src = source_of(path);
    Json value = parsed(read_file(path, src), src);
    return document_of(value, src);
}

void save_document(const std::filesystem::path& path, const Document& doc) {
    save_text(path, document_text(doc));
}

std::vector<ip::Network> free_blocks(const Document& doc) {
    const ip::Network parent = ip::masked(doc.parent);
    const std::vector<Interval> gaps = free_intervals(parent, used_intervals(doc, parent.version));
    std::vector<ip::Network> out;
    append_blocks(
        parent.version,
        [&](auto&& take) {
            for (const Interval& gap : gaps)
                take(gap);
        },
        out);
    if (doc.nibble && parent.version == 6) return nibble_aligned(out);
    return out;
}

std::vector<Finding> check(const Document& doc) {
    std::vector<PendingFinding> out;
    const auto add = [&](std::optional<PendingFinding> f) {
        if (f) out.push_back(std::move(*f));
    };
    add(outside_finding(doc, ip::masked(doc.parent)));
    add(overlap_finding(doc));
    add(names_finding(doc));
    return finished(std::move(out));
}

Document place(const Document& doc, std::string_view requests) {
    const ip::Network parent = ip::masked(doc.parent);
    std::vector<Request> wanted = read_requests(requests, parent, doc.nibble);
    FreeBlocks free(parent, used_intervals(doc, parent.version));
    const std::vector<U128> starts = place_requests(wanted, doc.blocks, free);

    std::vector<Block> added;
    added.reserve(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        Request& r = wanted[i];
        std::optional<Count> hosts;
        if (r.size == Size::hosts) hosts = std::move(r.hosts);
        added.push_back({{starts[i], parent.version, r.prefix},
                         std::move(r.name),
                         std::move(hosts),
                         Status::allocated,
                         {}});
    }
    std::sort(added.begin(), added.end(), by_network);
    std::vector<Block> kept = doc.blocks;
    in_address_order(kept);
    Document out{doc.parent, doc.nibble, {}};
    out.blocks.reserve(kept.size() + added.size());
    std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(out.blocks), by_network);
    return out;
}

OpenedFile read_opened(std::string_view text) {
    return opened(text, Source{});
}

OpenedFile open_file(const std::filesystem::path& path) {
    const Source src = source_of(path);
    return opened(read_file(path, src), src);
}

}  // namespace tarnkit::plan
