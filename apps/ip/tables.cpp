#include "apps/ip/tables.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick_ip {

namespace {

// Characters on the screen, counted as UTF-8 code points.
std::size_t width(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

void write_text(const Table& table, std::string_view line_break, Out& out) {
    const std::size_t n = table.columns.size();
    std::vector<std::size_t> widths(n);
    Row row_cells(n);
    std::vector<std::string_view>& cells = row_cells.cells;
    for (std::size_t c = 0; c < n; ++c)
        widths[c] = width(table.columns[c].title);
    for (std::size_t row = 0; row < table.rows; ++row) {
        table.fill(row, row_cells);
        for (std::size_t c = 0; c < n; ++c)
            widths[c] = std::max(widths[c], width(cells[c]));
    }
    // Each line is put together in place: as many spaces as it takes bytes,
    // then its cells over them.
    std::vector<std::size_t> before(n);  // the spaces before each cell
    const auto append_line = [&](const std::vector<std::string_view>& line) {
        std::size_t pending = 0;  // spaces owed before the next cell; none at a line's end
        std::size_t size = line_break.size();
        for (std::size_t c = 0; c < n; ++c) {
            const std::size_t pad = widths[c] - width(line[c]);
            if (table.columns[c].is_number) pending += pad;
            before[c] = pending;
            size += pending + line[c].size();
            pending = (table.columns[c].is_number ? 0 : pad) + 2;
        }
        std::string& text = out.text;
        const std::size_t at = text.size();
        text.append(size, ' ');
        char* to = text.data() + at;
        for (std::size_t c = 0; c < n; ++c)
            to = std::copy(line[c].begin(), line[c].end(), to + before[c]);
        std::copy(line_break.begin(), line_break.end(), to);
        out.line_done();
    };
    for (std::size_t c = 0; c < n; ++c)
        cells[c] = table.columns[c].title;
    append_line(cells);
    for (std::size_t row = 0; row < table.rows; ++row) {
        table.fill(row, row_cells);
        append_line(cells);
    }
}

}  // namespace tarnwick_ip
