// The kit's answers as files for other programs: JSON documents and CSV
// tables. The command-line tool writes them, and a window tool exports the
// same, so a script reads either alike. Every count in JSON is a string of
// digits, since counts reach 2^128 and beyond. The writers read the answers'
// values and write as they go, so an answer of millions of blocks never sits
// in memory a second time as text.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/ip.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/plan_document.hpp"
#include "tarnkit/subnet.hpp"

namespace tarnkit::report {

using Json = nlohmann::ordered_json;

// Text on its way out. Writers append to `text` and call line_done() after
// every line they finish; a stream passes the text on there once it has
// grown. This one keeps it all.
class Out {
  public:
    Out() = default;
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    virtual ~Out() = default;

    std::string text;

    Out& operator+=(std::string_view more) {
        text += more;
        return *this;
    }
    Out& operator+=(char c) {
        text += c;
        return *this;
    }
    virtual void line_done() {}
    // Takes whole lines made elsewhere, after the text; a stream may pass
    // them on as they are, without copying them into `text`.
    virtual void put(std::string_view lines) {
        text += lines;
        line_done();
    }
};

// ---- Tables ----------------------------------------------------------------

struct Column {
    std::string title;  // as a person reads it
    std::string key;    // in CSV's header line
    bool is_number;     // right-aligned where the table is shown as text
};

// One row as a table fills it: a view a column, each good until the next row.
class Row {
  public:
    explicit Row(std::size_t columns) : cells(columns), _made(columns), _room(columns) {}

    std::vector<std::string_view> cells;

    // Shows a copy of `text` in `column`: for a cell made for the row, such
    // as a count. The row keeps the copy, in room it reuses row after row.
    void set(std::size_t column, std::string_view text) {
        _made[column].assign(text);
        cells[column] = _made[column];
    }
    // Room for a short cell made in place, such as an address: write at
    // most ROOM characters from room(column), then show(column, end).
    static constexpr std::size_t ROOM = 64;
    char* room(std::size_t column) { return _room[column].data(); }
    void show(std::size_t column, const char* end) {
        cells[column] = {_room[column].data(),
                         static_cast<std::size_t>(end - _room[column].data())};
    }

  private:
    std::vector<std::string> _made;
    std::vector<std::array<char, ROOM>> _room;
};

// `fill(row, cells)` sets the cells of row number `row`. Where `parallel`
// is set, fill may run on several threads at once, each with a Row of its own.
struct Table {
    std::vector<Column> columns;
    std::size_t rows;
    std::function<void(std::size_t row, Row& cells)> fill;
    bool parallel = false;
};

// The widest cell of each column, its title's included, as `measure` counts.
std::vector<std::size_t> column_widths(const Table& table,
                                       std::size_t (*measure)(std::string_view text));
// Writes a line for each row in order: `line(cells, text)` appends the line of
// the row in `cells` to `text`. The lines of a parallel table are made in
// batches on several threads; each batch is then appended to `out` in turn.
void write_lines(const Table& table, Out& out,
                 const std::function<void(const Row& cells, std::string& text)>& line);

// RFC 4180: a header line of the keys, CR LF after every line, a field in
// double quotes (its quotes doubled) where it holds a comma, a quote, CR or LF.
void write_csv(const Table& table, Out& out);
std::string csv(const Table& table);
// The header line of write_csv, with its CR LF.
std::string csv_header(const Table& table);

// Every field of descriptions, one row each, under the JSON names.
Table records_table(std::span<const subnet::NetworkDescription> records);
// CIDR blocks with their first and last addresses and their address counts,
// comma-grouped when `grouped`, else plain digits.
Table blocks_table(std::span<const ip::Network> blocks, bool grouped);
// A plan: the allocations in request order, then the free blocks, each row
// with the block's fields as describe gives them.
Table plan_table(const plan::Plan& p);
// A plan document: the columns of plan_table and a note, the blocks and the
// free blocks among them in address order (status "allocated", "reserved"
// or "free").
Table document_table(const plan::Document& doc, std::span<const ip::Network> free);

// ---- JSON ------------------------------------------------------------------

// A description as an object at the writer's place, under NetworkDescription's
// field names ("private" for is_private; counts as strings of digits);
// binary_mask and arpa only where the network has them. records_table has
// the same fields in the same order.
void write_record_json(const subnet::NetworkDescription& d, json::Writer& w);
// Blocks as an array of their cidr texts at the writer's place, a line each.
void write_cidrs_json(std::span<const ip::Network> blocks, json::Writer& w, Out& out);

// A network's cidr text and an address's text, written into `buffer`.
std::string_view cidr_view(const ip::Network& net, char (&buffer)[ip::max_cidr_text]);
std::string_view address_view(const ip::Address& a, char (&buffer)[ip::max_text]);

// The lines a finding is about, for a person: "line 4", "lines 1 and 4",
// "lines 1, 2, …, 10 and 7 more" (at most `most` of them named).
std::string lines_text(const std::vector<int>& lines, std::size_t most = 10);

// ---- Files of the list jobs ------------------------------------------------

// The JSON document of each job, in json::write's layout without a line
// break at the end:
//   summary: {"networks": [cidr...], "v4_addresses", "v6_addresses", "findings"}
//   free:    {"parent", "free": [cidr...], "free_addresses", "findings"}
//   plan:    {"parent", "allocations": [{"name", "hosts", "block"}...], "free": [cidr...],
//             "findings"}
// each finding {"severity", "title", "detail", "lines": [n...]}.
void write_summary_json(const plan::Summary& s, Out& out);
void write_free_json(const ip::Network& parent, const plan::FreeSpace& f, Out& out);
void write_plan_json(const ip::Network& parent, const plan::Plan& p, Out& out);
// A plan document with what it leaves free and what check() finds in it:
//   {"parent", "nibble", "blocks": [{"status", "name", "hosts", "note", "block"}...],
//    "free": [cidr...], "findings"}
// "hosts" null where no count was asked for; "block" a record.
void write_document_json(const plan::Document& doc, std::span<const ip::Network> free,
                         const std::vector<plan::Finding>& findings, Out& out);

// The CSV of each job: the blocks of a summary or of free space, the rows of
// plan_table for a plan, of document_table for a document.
void write_summary_csv(const plan::Summary& s, Out& out);
void write_free_csv(const plan::FreeSpace& f, Out& out);
void write_plan_csv(const plan::Plan& p, Out& out);
void write_document_csv(const plan::Document& doc, std::span<const ip::Network> free, Out& out);

}  // namespace tarnkit::report
