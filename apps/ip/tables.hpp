// Tables as the command line writes them: aligned text columns or CSV.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ip/output.hpp"

namespace tarnwick_ip {

struct Column {
    std::string title;  // in text
    std::string key;    // in CSV's header line
    bool is_number;     // right-aligned in text
};

// One row as a table fills it: a view a column, each good until the next row.
class Row {
  public:
    explicit Row(std::size_t columns) : cells(columns), _made(columns) {}

    std::vector<std::string_view> cells;

    // Shows `text`, which the row keeps, in `column`: for a cell made for the row, such as a count.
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

// Columns two spaces apart, a title line first; each line ends with `line_break`.
void write_text(const Table& table, std::string_view line_break, Output& out);

// RFC 4180: a header line of the keys, CRLF after every line, a field in
// double quotes (and its quotes doubled) where it holds a comma, a quote, CR or LF.
void write_csv(const Table& table, Output& out);

}  // namespace tarnwick_ip
