#include "tarnkit/plan_document.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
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

constexpr std::string_view FORMAT = DOCUMENT_FORMAT;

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
ip::Network network_of(std::string_view text) {
    const ip::Network typed = ip::read_network(text);
    const ip::Network net = ip::masked(typed);
    if (net != typed)
        refuse(excerpt(utf8::trim(text)) + " has host bits set; the network is " +
               ip::cidr_text(net));
    return net;
}

// A member of a block in the file, in the file's order: its key, what its
// value must be (a text, or null where `nullable`), and how it is written
// from a block and read into one. A block without a member that is not
// `required` keeps Block's default for it. An export of a plan or a
// document keeps the network in the block's record, under `record_key`.
struct BlockMember {
    std::string_view key;
    std::string_view what;  // "a text"
    bool required;
    bool nullable;
    std::string_view record_key;
    void (*write)(const Block& b, json::Writer& w);
    // Reads a value, a text that may be moved from or nullptr for null.
    void (*read)(const BlockMember& self, std::string* text, Block& b);
};

[[noreturn]] void refuse_value(const BlockMember& m, std::string_view key,
                               const std::string& value) {
    refuse("\"" + std::string(key) + "\" must be " + std::string(m.what) + ", not " + value);
}

constexpr BlockMember BLOCK_MEMBERS[] = {
    {"network", "a text", true, false, "cidr",
     [](const Block& b, json::Writer& w) {
         char cidr[ip::max_cidr_text];
         w.value(std::string_view(
             cidr, static_cast<std::size_t>(ip::write_cidr(cidr, ip::masked(b.network)) - cidr)));
     },
     [](const BlockMember&, std::string* text, Block& b) { b.network = network_of(*text); }},
    {"name", "a text", false, false, "", [](const Block& b, json::Writer& w) { w.value(b.name); },
     [](const BlockMember&, std::string* text, Block& b) { b.name = std::move(*text); }},
    {"hosts", "a count in digits, such as \"250\", or null", false, true, "",
     [](const Block& b, json::Writer& w) {
         if (b.hosts)
             w.value(subnet::digits(*b.hosts));
         else
             w.value(Json());
     },
     [](const BlockMember& self, std::string* text, Block& b) {
         if (!text) return b.hosts.reset();
         b.hosts = read_digits(*text);
         if (!b.hosts) refuse_value(self, self.key, quoted_text(*text));
     }},
    {"status", "a text", false, false, "",
     [](const Block& b, json::Writer& w) { w.value(status_name(b.status)); },
     [](const BlockMember&, std::string* text, Block& b) {
         const std::optional<Status> status = status_from_name(*text);
         if (!status)
             refuse("The status " + quoted_text(*text) + " is neither allocated nor reserved");
         b.status = *status;
     }},
    {"note", "a text", false, false, "", [](const Block& b, json::Writer& w) { w.value(b.note); },
     [](const BlockMember&, std::string* text, Block& b) { b.note = std::move(*text); }},
};

// A block of a document, or of an export whose blocks keep their network in
// `record`, a "block" record of describe()'s fields.
Block block_of(Json& value, const char* record) {
    if (!value.is_object()) refuse("A block must be an object, not " + quoted(value));
    Json* holder = record ? member(value, record) : &value;
    if (!holder) refuse("The block has no \"" + std::string(record) + "\"");
    if (!holder->is_object())
        refuse("\"" + std::string(record) + "\" must be an object, not " + quoted(*holder));
    Block b{};
    for (const BlockMember& m : BLOCK_MEMBERS) {
        const bool in_record = record && !m.record_key.empty();
        const std::string key(in_record ? m.record_key : m.key);
        Json* v = member(in_record ? *holder : value, key);
        if (!v) {
            if (m.required) refuse("The block has no \"" + key + "\"");
        } else if (v->is_null() && m.nullable) {
            m.read(m, nullptr, b);
        } else if (v->is_string()) {
            m.read(m, &v->get_ref<std::string&>(), b);
        } else {
            refuse_value(m, key, quoted(*v));
        }
    }
    return b;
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
                     [&] { return network_of(text_member(object, "parent")); });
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

// ---- Reading the layout that document_text writes

// The values of a document's text in the layout that document_text writes
// (json::write's), taken from their places without building the text's JSON
// value, which takes most of the time that reading a large plan does.
struct LaidOut {
    std::string parent;
    bool nibble = false;
    std::vector<std::array<std::optional<std::string>, std::size(BLOCK_MEMBERS)>> blocks;
};

// A text read against that layout, a piece at a time; every piece is
// exactly what the layout has there, or the read fails.
class Layout {
  public:
    explicit Layout(std::string_view text) : _text(text) {}

    bool take(std::string_view piece) {
        if (_text.substr(_at, piece.size()) != piece) return false;
        _at += piece.size();
        return true;
    }
    // The first line break sets the kind, LF or CR LF, that every other must be.
    bool line_break() {
        if (_break.empty())
            _break = take("\r\n") ? "\r\n" : take("\n") ? "\n" : "";
        else if (!take(_break))
            return false;
        return !_break.empty();
    }
    // A line break and `spaces` of indentation, at most 8.
    bool next_line(std::size_t spaces) {
        return line_break() && take(std::string_view("        ").substr(0, spaces));
    }
    // A string's text: printable ASCII as it stands, or where it has an
    // escape, as the JSON reader reads it. Nothing for anything else.
    std::optional<std::string> text() {
        const std::size_t start = _at;
        if (!take("\"")) return std::nullopt;
        for (; _at < _text.size(); ++_at) {
            const char c = _text[_at];
            if (c == '"') return std::string(_text.substr(start + 1, _at++ - start - 1));
            if (c == '\\') return escaped(start);
            if (c < 0x20 || c > 0x7e) return std::nullopt;
        }
        return std::nullopt;
    }
    bool at_end() { return _at == _text.size() || (line_break() && _at == _text.size()); }

  private:
    std::optional<std::string> escaped(std::size_t start) {
        for (; _at < _text.size(); ++_at) {
            if (_text[_at] == '\\') {
                ++_at;
            } else if (_text[_at] == '"') {
                try {
                    const Json value = json::read(_text.substr(start, ++_at - start));
                    return value.get<std::string>();
                } catch (const InputError&) {
                    return std::nullopt;
                }
            }
        }
        return std::nullopt;
    }

    std::string_view _text;
    std::size_t _at = 0;
    std::string_view _break;
};

// One block: each member on a line of its own, in BLOCK_MEMBERS' order.
bool laid_out_block(Layout& in, LaidOut& out) {
    auto& values = out.blocks.emplace_back();
    if (!in.take("{")) return false;
    for (std::size_t k = 0; k < std::size(BLOCK_MEMBERS); ++k) {
        const BlockMember& m = BLOCK_MEMBERS[k];
        if (!in.next_line(6) || !in.take("\"") || !in.take(m.key) || !in.take("\": ")) return false;
        if (!(m.nullable && in.take("null"))) {
            values[k] = in.text();
            if (!values[k]) return false;
        }
        if (k + 1 < std::size(BLOCK_MEMBERS) && !in.take(",")) return false;
    }
    return in.next_line(4) && in.take("}");
}

std::optional<LaidOut> laid_out(std::string_view text) {
    Layout in(text);
    LaidOut out;
    const std::string head = "\"format\": \"" + std::string(FORMAT) + "\",";
    const std::string version = "\"version\": " + std::to_string(DOCUMENT_VERSION) + ",";
    if (!in.take("{") || !in.next_line(2) || !in.take(head) || !in.next_line(2) ||
        !in.take(version) || !in.next_line(2) || !in.take("\"parent\": "))
        return std::nullopt;
    std::optional<std::string> parent = in.text();
    if (!parent || !in.take(",") || !in.next_line(2) || !in.take("\"nibble\": "))
        return std::nullopt;
    out.parent = std::move(*parent);
    out.nibble = in.take("true");
    if ((!out.nibble && !in.take("false")) || !in.take(",") || !in.next_line(2) ||
        !in.take("\"blocks\": ["))
        return std::nullopt;
    if (!in.take("]")) {
        do {
            if (!in.next_line(4) || !laid_out_block(in, out)) return std::nullopt;
        } while (in.take(","));
        if (!in.next_line(2) || !in.take("]")) return std::nullopt;
    }
    if (!in.line_break() || !in.take("}") || !in.at_end()) return std::nullopt;
    return out;
}

// The document of laid-out values, read as the values of its JSON would be.
Document document_of(LaidOut& laid, const Source& src) {
    Document doc{with_lead(src.lead() + "The parent: ", [&] { return network_of(laid.parent); }),
                 laid.nibble,
                 {}};
    doc.blocks.reserve(laid.blocks.size());
    for (auto& values : laid.blocks)
        doc.blocks.push_back(with_lead(src.block(doc.blocks.size() + 1), [&] {
            Block b{};
            for (std::size_t k = 0; k < values.size(); ++k)
                BLOCK_MEMBERS[k].read(BLOCK_MEMBERS[k], values[k] ? &*values[k] : nullptr, b);
            return b;
        }));
    in_address_order(doc.blocks);
    return doc;
}

// A document's text: in document_text's layout, read straight from it;
// otherwise read as any JSON text is.
Document document_of_text(std::string_view text, const Source& src) {
    if (std::optional<LaidOut> laid = laid_out(text)) return document_of(*laid, src);
    Json value = parsed(text, src);
    return document_of(value, src);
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
        refuse(lead + "it is larger than " + std::to_string(MOST_FILE_BYTES >> 20) + " MiB.");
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
        if (std::optional<LaidOut> laid = laid_out(text)) return {document_of(*laid, src), {}, {}};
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
    return document_of_text(text, Source{});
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
        for (const BlockMember& m : BLOCK_MEMBERS) {
            w.key(m.key);
            m.write(*b, w);
        }
        w.close();
    }
    w.close();
    w.close();
    out += json::LINE_BREAK;
    return out;
}

Document load_document(const std::filesystem::path& path) {
    const Source src = source_of(path);
    return document_of_text(read_file(path, src), src);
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
