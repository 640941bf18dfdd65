/*
 * Turns network descriptions, block lists, plans and plan documents into tables, CSV and JSON. A
 * Table carries its columns and a fill function that makes one row on demand; column_widths and
 * write_lines walk it through in_batches, on several threads when it is long and marked parallel.
 * The JSON functions write members in order into the text of an Out, and send arrays of networks
 * and line numbers through the same write_lines. Tables and cells hold views of the caller's data,
 * so that data has to outlive them, and a row's cells are good until the row is filled again.
 */
#include "tarnkit/report.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

#include "tarnkit/ip.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/workers.hpp"

namespace tarnkit::report {

namespace {

using subnet::Count;
using subnet::digits;
using subnet::NetworkDescription;

// A field of a description as a value: a text, a number, a yes or no, a
// count, a list of texts, or nothing where the network has no such field.
using FieldValue = std::variant<std::monostate, std::string_view, int, bool, const Count*,
                                std::span<const std::string>>;

// An optional text as a field: nothing where there is none.
FieldValue optional_field(const std::optional<std::string>& text) {
    // The empty braces give std::monostate, the first alternative, which CSV shows as an empty
    // cell and JSON leaves out.
    if (!text) return {};
    // A view of the caller's string, not a copy: the description has to outlive the field value.
    return std::string_view(*text);
}

// Every field of a description under its name, in the order JSON and CSV
// write them: the one list of the fields.
struct RecordField {
    // Serves as the JSON key, and as both title and key of the CSV column.
    std::string_view key;
    FieldValue (*of)(const NetworkDescription& d);
};
// The position in this array is also the column number in records_table, so adding or moving an
// entry changes the CSV columns and the JSON order together. The functions capture nothing, which
// lets them be stored as plain function pointers in a constexpr array.
constexpr RecordField RECORD_FIELDS[] = {
    {"input", [](const NetworkDescription& d) -> FieldValue { return d.input; }},
    {"version", [](const NetworkDescription& d) -> FieldValue { return d.version; }},
    {"network", [](const NetworkDescription& d) -> FieldValue { return d.network; }},
    {"prefix", [](const NetworkDescription& d) -> FieldValue { return d.prefix; }},
    {"cidr", [](const NetworkDescription& d) -> FieldValue { return d.cidr; }},
    {"netmask", [](const NetworkDescription& d) -> FieldValue { return d.netmask; }},
    {"wildcard", [](const NetworkDescription& d) -> FieldValue { return d.wildcard; }},
    {"broadcast", [](const NetworkDescription& d) -> FieldValue { return d.broadcast; }},
    {"first", [](const NetworkDescription& d) -> FieldValue { return d.first; }},
    {"last", [](const NetworkDescription& d) -> FieldValue { return d.last; }},
    {"total", [](const NetworkDescription& d) -> FieldValue { return &d.total; }},
    {"usable", [](const NetworkDescription& d) -> FieldValue { return &d.usable; }},
    {"address", [](const NetworkDescription& d) -> FieldValue { return d.address; }},
    {"private", [](const NetworkDescription& d) -> FieldValue { return d.is_private; }},
    {"kind", [](const NetworkDescription& d) -> FieldValue { return d.kind; }},
    {"binary_mask", [](const NetworkDescription& d) { return optional_field(d.binary_mask); }},
    {"arpa", [](const NetworkDescription& d) { return optional_field(d.arpa); }},
    {"reverse_zones",
     [](const NetworkDescription& d) -> FieldValue {
         return std::span<const std::string>(d.reverse_zones);
     }},
    {"embedded", [](const NetworkDescription& d) -> FieldValue { return d.embedded; }},
};

// The space depends on what is already in the text, so no list starts with one: {"a", "b"} gives
// "a b" and an empty list gives an empty text.
std::string joined(std::span<const std::string> texts) {
    std::string out;
    for (const std::string& text : texts) {
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

// A field as a table cell; a field the network lacks is an empty cell, and
// a list's texts are joined by single spaces.
void field_cell(const FieldValue& value, std::size_t column, Row& row) {
    // Texts that the description already holds are pointed at. A number is printed into the row's
    // own room for that column, and texts made here are handed to the row through set, since a
    // view of a temporary would dangle.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // The last branch takes whatever the others leave, today the pointer to a Count. A new
            // alternative in FieldValue would land there and be dereferenced, so it needs a branch
            // of its own.
            if constexpr (std::is_same_v<V, std::monostate>)
                row.cells[column] = {};
            else if constexpr (std::is_same_v<V, std::string_view>)
                row.cells[column] = v;
            else if constexpr (std::is_same_v<V, int>)
                row.show(column,
                         std::to_chars(row.room(column), row.room(column) + Row::ROOM, v).ptr);
            else if constexpr (std::is_same_v<V, bool>)
                row.cells[column] = v ? "true" : "false";
            else if constexpr (std::is_same_v<V, std::span<const std::string>>)
                row.set(column, v.size() == 1 ? std::string_view(v[0]) : joined(v));
            else
                row.set(column, digits(*v));
        },
        value);
}

// Cell c belongs to field c; records_table adds its columns from the same array, which keeps
// header and cells in step.
void record_cells(const NetworkDescription& d, Row& row) {
    for (std::size_t c = 0; c < std::size(RECORD_FIELDS); ++c)
        field_cell(RECORD_FIELDS[c].of(d), c, row);
}

// Bytes that make a CSV field need quotes: comma, double quote, CR and LF.
constexpr auto QUOTED = [] {
    // The braces set all 256 entries to false before the four are switched on.
    std::array<bool, 256> quoted{};
    quoted[','] = quoted['"'] = quoted['\r'] = quoted['\n'] = true;
    return quoted;
}();

void append_csv_field(std::string_view field, std::string& out) {
    // The cast matters where char is signed: a UTF-8 byte above 127 would otherwise be a negative
    // index.
    if (std::none_of(field.begin(), field.end(),
                     [](char c) { return QUOTED[static_cast<unsigned char>(c)]; })) {
        out += field;
        return;
    }
    // Inside the quotes a double quote is written twice, so a"b becomes "a""b".
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// The address counts of blocks, 2^0 to 2^128, in plain digits and grouped,
// worked out once: a table of blocks writes one a row.
struct BlockSizes {
    // The index is the number of host bits: plain[8] is "256".
    std::string plain[129];
    std::string grouped[129];
};

// The first call fills the table. Initialising a local static is thread-safe in C++, which is
// needed because rows that use it may be filled on several threads at once.
const BlockSizes& block_sizes() {
    static const BlockSizes sizes = [] {
        BlockSizes out;
        Count size = 1;
        // The doubling runs once more after entry 128; that last value is not used.
        for (int bits = 0; bits <= 128; ++bits, size *= 2) {
            out.plain[bits] = digits(size);
            out.grouped[bits] = subnet::grouped(size);
        }
        return out;
    }();
    return sizes;
}

// An IPv4 /24 has 32 - 24 = 8 host bits and so reads entry 8, "256"; a /32 reads entry 0, "1". The
// view points into static storage, so a cell can hold it without a copy.
std::string_view block_size_text(const ip::Network& net, bool grouped) {
    const int bits = ip::width(net.version) - net.prefix;
    return grouped ? block_sizes().grouped[bits] : block_sizes().plain[bits];
}

// ---- JSON documents, written as they go

// An array of `count` elements at the writer's place, `element(i, room)`
// writing element `i`, a JSON value that needs no escaping, into room for
// Row::ROOM - 1 characters and giving back its end. Made in batches on
// several threads where there are many, as the rows of a table are.
void write_array(json::Writer& w, Out& out, std::size_t count,
                 const std::function<char*(std::size_t i, char* room)>& element) {
    w.open_array();
    if (count > 0) {
        // Asked for once, since the writer's place does not change while the elements are written;
        // this text then goes before each element.
        const std::string start = w.element_start();
        const Table elements{{{"", "", false}},
                             count,
                             [&](std::size_t i, Row& cells) {
                                 // The comma belongs to the element before it and is left off the
                                 // last one. It takes the one character of the room that element
                                 // has to leave free.
                                 char* end = element(i, cells.room(0));
                                 if (i + 1 < count) *end++ = ',';
                                 cells.show(0, end);
                             },
                             true};
        write_lines(elements, out, [&](const Row& cells, std::string& text) {
            text += start;
            text += cells.cells[0];
        });
        // The elements went into the output without passing through the writer, so it has to be
        // told of them before it closes the array. An empty array skips this along with the
        // elements.
        w.elements_written();
    }
    w.close();
}

void write_line_numbers(const std::vector<int>& lines, json::Writer& w, Out& out) {
    write_array(w, out, lines.size(), [&](std::size_t i, char* room) {
        // An int needs at most 11 characters, as in "-2147483648", so 16 are enough.
        return std::to_chars(room, room + 16, lines[i]).ptr;
    });
}

void write_findings(const std::vector<plan::Finding>& findings, json::Writer& w, Out& out) {
    w.open_array();
    for (const plan::Finding& f : findings) {
        w.open_object();
        w.key("severity");
        w.value(f.severity);
        w.key("title");
        w.value(f.title);
        w.key("detail");
        w.value(f.detail);
        w.key("lines");
        // Goes through write_array, which is why this function needs the Out as well as the
        // writer; both add to the same text.
        write_line_numbers(f.lines, w, out);
        w.close();
    }
    w.close();
}

// Written as a string of digits, because a count can reach 2^128 and many JSON readers keep
// numbers as doubles, exact only up to 2^53.
void write_count(std::string_view key, const Count& n, json::Writer& w) {
    w.key(key);
    w.value(digits(n));
}

void write_parent(const ip::Network& parent, json::Writer& w) {
    // The view made by cidr_view points into this buffer, so the buffer has to live until the
    // value is written.
    char buffer[ip::max_cidr_text];
    w.key("parent");
    w.value(cidr_view(parent, buffer));
}

// The rows of a batch, and the most batches made at once.
constexpr std::size_t BATCH_ROWS = 8192;
// Also limits what a wave holds in memory: at most 16 times 8192, or 131072, rows of text before
// it is passed on.
constexpr std::size_t MOST_JOBS = 16;

// How many batches of a table's rows are made at once: one for a table that
// is not parallel, or short, or where there is one processor.
std::size_t batch_jobs(const Table& table) {
    // A table of 8192 rows still gives one job; with 8193 rows and 4 threads it gives 4. Callers
    // ask once and size their per-job storage by the answer, then pass the same number to
    // in_batches.
    const std::size_t threads = workers::available();
    if (!table.parallel || threads == 1 || table.rows <= BATCH_ROWS) return 1;
    return std::min(threads, MOST_JOBS);
}

// Runs batch(job, from, to) for the rows of a table in batches, `jobs` of
// them at a time on as many threads, then after(job) for each batch of the
// wave in order. With one job, the table is one batch on this thread.
void in_batches(const Table& table, std::size_t jobs,
                const std::function<void(std::size_t job, std::size_t from, std::size_t to)>& batch,
                const std::function<void(std::size_t job)>& after) {
    if (jobs == 1) {
        batch(0, 0, table.rows);
        return after(0);
    }
    // With 4 jobs and 40000 rows, the first wave covers rows 0 to 32767 and the second starts at
    // 32768.
    for (std::size_t start = 0; start < table.rows; start += jobs * BATCH_ROWS) {
        workers::run(jobs, jobs, [&](std::size_t job) {
            // Both ends are cut to the table's length. In the second wave of that example job 0
            // gets rows 32768 to 39999, and jobs 1 to 3 get the empty range from 40000 to 40000.
            const std::size_t from = std::min(table.rows, start + job * BATCH_ROWS);
            batch(job, from, std::min(table.rows, from + BATCH_ROWS));
        });
        // Runs on the calling thread once the wave is finished, so after may touch shared state,
        // and taking the jobs in order keeps the rows in order.
        for (std::size_t job = 0; job < jobs; ++job)
            after(job);
    }
}

// The comma goes by position and not by what is already written, so an empty first cell keeps its
// place: {"", "a"} gives ",a".
void csv_line(const std::vector<std::string_view>& cells, std::string& out) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) out += ',';
        append_csv_field(cells[c], out);
    }
    // CR LF is the line end of RFC 4180, on the last line too.
    out += "\r\n";
}

}  // namespace

// Finds the widest text of each column, title included. Both the table's fill and measure may be
// called from several threads at once.
std::vector<std::size_t> column_widths(const Table& table,
                                       std::size_t (*measure)(std::string_view text)) {
    const std::size_t n = table.columns.size(), jobs = batch_jobs(table);
    // Each job keeps its own maxima and its own row, so the threads share nothing that they write;
    // the maxima are merged after all batches are done.
    std::vector<std::vector<std::size_t>> widths(jobs, std::vector<std::size_t>(n));
    std::vector<Row> rows(jobs, Row(n));
    in_batches(
        table, jobs,
        [&](std::size_t job, std::size_t from, std::size_t to) {
            for (std::size_t row = from; row < to; ++row) {
                table.fill(row, rows[job]);
                for (std::size_t c = 0; c < n; ++c)
                    widths[job][c] = std::max(widths[job][c], measure(rows[job].cells[c]));
            }
        },
        [](std::size_t) {});
    std::vector<std::size_t> out(n);
    for (std::size_t c = 0; c < n; ++c) {
        // Starting from the title gives a table without rows the widths of its titles.
        out[c] = measure(table.columns[c].title);
        for (std::size_t job = 0; job < jobs; ++job)
            out[c] = std::max(out[c], widths[job][c]);
    }
    return out;
}

// For a parallel table, line may run on several threads at once and out of row order, so it should
// depend on its row alone and append to the text it is given, not write to the Out.
void write_lines(const Table& table, Out& out,
                 const std::function<void(const Row& cells, std::string& text)>& line) {
    // One batch is written straight into `out`, a line at a time; batches
    // made at once each into their own text, passed on in turn.
    const std::size_t jobs = batch_jobs(table);
    // One row for each job, filled again for each table row: line has to use the cells before it
    // returns.
    std::vector<Row> rows(jobs, Row(table.columns.size()));
    std::vector<std::string> texts(jobs == 1 ? 0 : jobs);
    in_batches(
        table, jobs,
        [&](std::size_t job, std::size_t from, std::size_t to) {
            std::string& text = jobs == 1 ? out.text : texts[job];
            for (std::size_t row = from; row < to; ++row) {
                table.fill(row, rows[job]);
                line(rows[job], text);
                // Just for the single batch: with several jobs this would touch the shared output
                // from a worker thread.
                if (jobs == 1) out.line_done();
            }
        },
        [&](std::size_t job) {
            if (jobs == 1) return;
            // Passing the texts on in job order makes the output the same as that of one thread.
            // Clearing a text afterwards readies it for the next wave, which would otherwise
            // repeat these rows.
            out.put(texts[job]);
            texts[job].clear();
        });
}

// Uses the columns' keys, not the titles that people read, so a title can be reworded without
// changing the CSV.
std::string csv_header(const Table& table) {
    std::vector<std::string_view> header;
    for (const Column& column : table.columns)
        header.push_back(column.key);
    std::string out;
    csv_line(header, out);
    return out;
}

void write_csv(const Table& table, Out& out) {
    out += csv_header(table);
    out.line_done();
    write_lines(table, out,
                [](const Row& cells, std::string& text) { csv_line(cells.cells, text); });
}

std::string csv(const Table& table) {
    Out out;
    write_csv(table, out);
    // The move is spelled out because a member of a local is not moved by a plain return.
    return std::move(out.text);
}

// The fill function holds a copy of the span, not of the records, so the records have to stay in
// place as long as the table is used. Rows share no state, hence the parallel flag at the end.
Table records_table(std::span<const NetworkDescription> records) {
    Table t{{},
            records.size(),
            [records](std::size_t row, Row& cells) { record_cells(records[row], cells); },
            true};
    for (const RecordField& field : RECORD_FIELDS)
        t.columns.push_back({std::string(field.key), std::string(field.key), false});
    return t;
}

Table blocks_table(std::span<const ip::Network> blocks, bool grouped_counts) {
    return {{{"Network", "network", false},
             {"First address", "first_address", false},
             {"Last address", "last_address", false},
             {"Addresses", "addresses", true}},
            blocks.size(),
            [blocks, grouped_counts](std::size_t row, Row& cells) {
                // The longest CIDR text has to fit a cell's room, as it is written there directly.
                static_assert(ip::max_cidr_text <= Row::ROOM);
                const ip::Network& net = blocks[row];
                cells.show(0, ip::write_cidr(cells.room(0), net));
                cells.show(1,
                           ip::write_address(cells.room(1), ip::network_address(net), net.version));
                cells.show(2, ip::write_address(cells.room(2), ip::last_address(net), net.version));
                // Grouped digits are for reading; the CSV functions below ask for plain ones.
                cells.cells[3] = block_size_text(net, grouped_counts);
            },
            true};
}

namespace {

// The columns of a plan's rows, a document's without its note.
std::vector<Column> plan_columns() {
    // plan_cells fills these by number, so the order here and there has to agree. document_table
    // puts its note after them, as column 8.
    return {{"Status", "status", false},      {"Name", "name", false},
            {"Hosts", "hosts", true},         {"Network", "network", false},
            {"First usable", "first", false}, {"Last usable", "last", false},
            {"Usable", "usable", true},       {"Addresses", "total", true}};
}

// The cells of plan_columns for a block of `status` named `name`, `hosts`
// its host count asked for (empty for none) and `d` its description.
void plan_cells(std::string_view status, std::string_view name, const Count* hosts,
                const NetworkDescription& d, Row& cells) {
    // Status, name and the description's texts are kept as views, so they have to outlive the use
    // of the row. The counts are turned into digits here and go through set.
    cells.cells[0] = status;
    cells.cells[1] = name;
    cells.set(2, hosts ? digits(*hosts) : "");
    cells.cells[3] = d.cidr;
    cells.cells[4] = d.first;
    cells.cells[5] = d.last;
    cells.set(6, digits(d.usable));
    cells.set(7, digits(d.total));
}

}  // namespace

Table plan_table(const plan::Plan& p) {
    // A free block's description, made when its row is filled and kept until the next.
    auto free = std::make_shared<NetworkDescription>();
    // Allocations come first, then free blocks: with 3 allocations, row 4 is free[1]. All rows
    // share the one description above, so they must be filled one at a time and the table is not
    // marked parallel. The plan is held by reference and has to outlive the table.
    return {plan_columns(), p.allocations.size() + p.free.size(),
            [&p, free](std::size_t row, Row& cells) {
                if (row < p.allocations.size()) {
                    const plan::Allocation& a = p.allocations[row];
                    return plan_cells("allocated", a.name, &a.hosts, a.block, cells);
                }
                *free = subnet::describe(p.free[row - p.allocations.size()]);
                plan_cells("free", "", nullptr, *free, cells);
            }};
}

Table document_table(const plan::Document& doc, std::span<const ip::Network> free) {
    // The rows in address order: a block by its index, a free block by its
    // index after the blocks'; and the description of the row filled last.
    struct Rows {
        // Fixed when the table is made: with 5 blocks, the number 6 stands for free[1].
        std::vector<std::size_t> order;
        NetworkDescription described;
    };
    // Shared so that the fill function keeps the order and the description alive after this
    // function returns, and copies of it use the same ones.
    auto rows = std::make_shared<Rows>();
    const std::size_t blocks = doc.blocks.size();
    const auto network = [&doc, free, blocks](std::size_t i) {
        return i < blocks ? doc.blocks[i].network : free[i - blocks];
    };
    rows->order.resize(blocks + free.size());
    for (std::size_t i = 0; i < rows->order.size(); ++i)
        rows->order[i] = i;
    // Being stable, the sort keeps identical blocks in the document's order, and a block before a
    // free block of the same network.
    std::stable_sort(rows->order.begin(), rows->order.end(),
                     [&](std::size_t a, std::size_t b) { return network(a) < network(b); });
    Table t{plan_columns(), rows->order.size(),
            [&doc, free, blocks, rows](std::size_t row, Row& cells) {
                const std::size_t i = rows->order[row];
                const bool is_free = i >= blocks;
                // Overwrites the description of the row before, whose cells point into it. The
                // rows therefore have to be filled one at a time, on one thread.
                rows->described =
                    subnet::describe(is_free ? free[i - blocks] : doc.blocks[i].network);
                if (is_free) {
                    plan_cells("free", "", nullptr, rows->described, cells);
                    // The row is reused, so without this the note of an earlier block would show
                    // beside a free one.
                    cells.cells[8] = {};
                    return;
                }
                const plan::Block& b = doc.blocks[i];
                plan_cells(plan::status_name(b.status), b.name, b.hosts ? &*b.hosts : nullptr,
                           rows->described, cells);
                cells.cells[8] = b.note;
            }};
    // Added before any row is made, since rows take their number of cells from the columns and the
    // fill function writes cell 8.
    t.columns.push_back({"Note", "note", false});
    return t;
}

void write_record_json(const NetworkDescription& d, json::Writer& w) {
    w.open_object();
    for (const RecordField& field : RECORD_FIELDS) {
        const FieldValue value = field.of(d);
        // A field the network lacks is left out, key and all, whereas a table keeps an empty cell
        // to hold the column.
        if (std::holds_alternative<std::monostate>(value)) continue;
        w.key(field.key);
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, const Count*>) {
                    w.value(digits(*v));
                } else if constexpr (std::is_same_v<V, std::span<const std::string>>) {
                    w.open_array();
                    for (const std::string& text : v)
                        w.value(text);
                    w.close();
                } else if constexpr (!std::is_same_v<V, std::monostate>) {
                    // Texts, numbers and booleans keep their JSON type. The test for
                    // std::monostate is needed although that case was skipped above, since
                    // std::visit compiles this body for it too.
                    w.value(v);
                }
            },
            value);
    }
    w.close();
}

// The view points into the caller's buffer and changes with its next use. Taking the array by
// reference makes the compiler check its size.
std::string_view cidr_view(const ip::Network& net, char (&buffer)[ip::max_cidr_text]) {
    return {buffer, static_cast<std::size_t>(ip::write_cidr(buffer, net) - buffer)};
}

std::string_view address_view(const ip::Address& a, char (&buffer)[ip::max_text]) {
    return {buffer,
            static_cast<std::size_t>(ip::write_address(buffer, a.value, a.version) - buffer)};
}

void write_cidrs_json(std::span<const ip::Network> blocks, json::Writer& w, Out& out) {
    // Room for the two quotes and for the comma that write_array adds. A CIDR text has no
    // character that JSON escapes, so it can be written raw.
    static_assert(ip::max_cidr_text + 3 < Row::ROOM);
    write_array(w, out, blocks.size(), [&](std::size_t i, char* room) {
        *room++ = '"';
        room = ip::write_cidr(room, blocks[i]);
        *room++ = '"';
        return room;
    });
}

std::string lines_text(const std::vector<int>& lines, std::size_t most) {
    if (lines.size() == 1) return "line " + std::to_string(lines[0]);
    std::string out = "lines ";
    const std::size_t shown = std::min(lines.size(), most);
    for (std::size_t i = 0; i < shown; ++i) {
        // The "and" goes before the last number of the whole list; in a shortened list it is kept
        // for the "more" at the end.
        if (i > 0) out += i + 1 == lines.size() ? " and " : ", ";
        out += std::to_string(lines[i]);
    }
    if (lines.size() > shown) out += " and " + subnet::grouped(lines.size() - shown) + " more";
    return out;
}

void write_summary_json(const plan::Summary& s, Out& out) {
    // The writer adds to the same text as the functions that take the Out, so the order of the
    // calls is the order of the members.
    json::Writer w(out.text);
    w.open_object();
    w.key("networks");
    write_cidrs_json(s.networks, w, out);
    write_count("v4_addresses", s.v4_addresses, w);
    write_count("v6_addresses", s.v6_addresses, w);
    w.key("findings");
    write_findings(s.findings, w, out);
    w.close();
}

void write_free_json(const ip::Network& parent, const plan::FreeSpace& f, Out& out) {
    json::Writer w(out.text);
    w.open_object();
    write_parent(parent, w);
    w.key("free");
    write_cidrs_json(f.free, w, out);
    write_count("free_addresses", f.free_addresses, w);
    w.key("findings");
    write_findings(f.findings, w, out);
    w.close();
}

void write_plan_json(const ip::Network& parent, const plan::Plan& p, Out& out) {
    json::Writer w(out.text);
    w.open_object();
    write_parent(parent, w);
    w.key("allocations");
    w.open_array();
    for (const plan::Allocation& a : p.allocations) {
        w.open_object();
        w.key("name");
        w.value(a.name);
        write_count("hosts", a.hosts, w);
        w.key("block");
        write_record_json(a.block, w);
        w.close();
        // This loop does not go through write_lines, so it reports each finished allocation to the
        // Out itself.
        out.line_done();
    }
    w.close();
    w.key("free");
    write_cidrs_json(p.free, w, out);
    w.key("findings");
    write_findings(p.findings, w, out);
    w.close();
}

// Free space and findings are handed in, not worked out here, so the caller has to take them from
// this same document.
void write_document_json(const plan::Document& doc, std::span<const ip::Network> free,
                         const std::vector<plan::Finding>& findings, Out& out) {
    json::Writer w(out.text);
    w.open_object();
    write_parent(doc.parent, w);
    w.key("nibble");
    w.value(doc.nibble);
    w.key("blocks");
    w.open_array();
    for (const plan::Block& b : doc.blocks) {
        w.open_object();
        w.key("status");
        w.value(plan::status_name(b.status));
        w.key("name");
        w.value(b.name);
        w.key("hosts");
        // The key is written even without a host count, so every block has the same members.
        if (b.hosts)
            w.value(digits(*b.hosts));
        else
            w.value(Json());
        w.key("note");
        w.value(b.note);
        w.key("block");
        // Described one at a time as it is written, so the descriptions of a long document are not
        // all held at once.
        write_record_json(subnet::describe(b.network), w);
        w.close();
        out.line_done();
    }
    w.close();
    w.key("free");
    write_cidrs_json(free, w, out);
    w.key("findings");
    write_findings(findings, w, out);
    w.close();
}

void write_summary_csv(const plan::Summary& s, Out& out) {
    // Just the blocks: the totals and findings of the summary appear in the JSON alone.
    write_csv(blocks_table(s.networks, false), out);
}

void write_free_csv(const plan::FreeSpace& f, Out& out) {
    write_csv(blocks_table(f.free, false), out);
}

void write_plan_csv(const plan::Plan& p, Out& out) {
    write_csv(plan_table(p), out);
}

void write_document_csv(const plan::Document& doc, std::span<const ip::Network> free, Out& out) {
    // The table refers to the document and the free blocks, which is fine for a temporary used up
    // within this call.
    write_csv(document_table(doc, free), out);
}

}  // namespace tarnkit::report
