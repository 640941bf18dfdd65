// The kit's answers as files for other programs: JSON documents and CSV
// tables. The command-line tool writes them, and a window tool exports the
// same, so a script reads either alike. Every count in JSON is a string of
// digits, since counts reach 2^128 and beyond.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/plan.hpp"
#include "tarnkit/subnet.hpp"

namespace tarnkit::report {

using Json = nlohmann::ordered_json;

// ---- Tables ----------------------------------------------------------------

struct Column {
    std::string title;  // as a person reads it
    std::string key;    // in CSV's header line
    bool is_number;     // right-aligned where the table is shown as text
};

// One row as a table fills it: a view a column, each good until the next row.
class Row {
  public:
    explicit Row(std::size_t columns) : cells(columns), _made(columns) {}

    std::vector<std::string_view> cells;

    // Shows `text`, which the row keeps, in `column`: for a cell made for the
    // row, such as a count.
    void make(std::size_t column, std::string text) {
        _made[column] = std::move(text);
        cells[column] = _made[column];
    }

  private:
    std::vector<std::string> _made;
};

// `fill(row, cells)` sets the cells of row number `row`.
struct Table {
    std::vector<Column> columns;
    std::size_t rows;
    std::function<void(std::size_t row, Row& cells)> fill;
};

// RFC 4180: a header line of the keys, CR LF after every line, a field in
// double quotes (its quotes doubled) where it holds a comma, a quote, CR or
// LF. `after_line`, when given, runs after each line, so that a caller can
// pass a large table on in pieces.
void write_csv(const Table& table, std::string& out, const std::function<void()>& after_line = {});
std::string csv(const Table& table);

// Every field of descriptions, one row each, under the JSON names.
Table records_table(const std::vector<subnet::NetworkDescription>& records);
// CIDR blocks with their first and last addresses and their address counts,
// comma-grouped when `grouped`, else plain digits.
Table blocks_table(const std::vector<std::string>& cidrs, bool grouped);
// A plan: the allocations in request order, then the free blocks (`free`,
// their descriptions), each row with the block's fields as describe gives them.
Table plan_table(const plan::Plan& p, const std::vector<subnet::NetworkDescription>& free);

// The addresses that CIDR blocks hold, all told.
subnet::Count block_addresses(const std::vector<std::string>& cidrs);

// ---- JSON ------------------------------------------------------------------

// A description under NetworkDescription's field names ("private" for
// is_private); binary_mask and arpa only where the network has them.
Json record_json(const subnet::NetworkDescription& d);
Json findings_json(const std::vector<plan::Finding>& findings);

// The lines a finding is about, for a person: "line 4", "lines 1 and 4",
// "lines 1, 2, …, 10 and 7 more" (at most `most` of them named).
std::string lines_text(const std::vector<int>& lines, std::size_t most = 10);

// The documents of the list jobs; `parent` is the parent's cidr.
Json summary_json(const plan::Summary& s);
Json free_json(std::string_view parent, const plan::FreeSpace& f);
Json plan_json(std::string_view parent, const plan::Plan& p);

// ---- Files of the list jobs ------------------------------------------------

// The CSV of each job: the blocks of a summary or of free space, the rows of
// plan_table for a plan.
std::string summary_csv(const plan::Summary& s);
std::string free_csv(const plan::FreeSpace& f);
std::string plan_csv(const plan::Plan& p);

}  // namespace tarnkit::report
