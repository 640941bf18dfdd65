#include "apps/ip/tables.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarnkit/error.hpp"

namespace tarnwick_ip {

namespace {

// Characters on the screen, counted as UTF-8 code points.
std::size_t width(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// `table` with each cell that is not plain ASCII as tarnkit::shown() shows
// it: a name's escape sequences reach the terminal as text.
Table harmless(const Table& table) {
    Table out = table;
    out.fill = [fill = table.fill](std::size_t row, Row& cells) {
        fill(row, cells);
        for (std::size_t c = 0; c < cells.cells.size(); ++c)
            if (!tarnkit::is_plain(cells.cells[c])) cells.set(c, tarnkit::shown(cells.cells[c]));
    };
    return out;
}

}  // namespace

void write_text(const Table& shown_table, std::string_view line_break, Out& out) {
    const Table table = harmless(shown_table);
    const std::size_t n = table.columns.size();
    const std::vector<std::size_t> widths = tarnkit::report::column_widths(table, width);
    // Each line is put together in place: as many spaces as it takes bytes,
    // then its cells over them.
    // The spaces before each cell: the padding of the column before, and a
    // number's own padding on its left; none at a line's end.
    constexpr std::size_t MOST_COLUMNS = 32;
    if (n > MOST_COLUMNS) throw std::logic_error("A text table has at most 32 columns");
    const auto append_line = [&](const std::vector<std::string_view>& line, std::string& text) {
        std::array<std::size_t, MOST_COLUMNS> before;
        std::size_t pending = 0, size = line_break.size();
        for (std::size_t c = 0; c < n; ++c) {
            const std::size_t pad = widths[c] - width(line[c]);
            if (table.columns[c].is_number) pending += pad;
            before[c] = pending;
            size += pending + line[c].size();
            pending = (table.columns[c].is_number ? 0 : pad) + 2;
        }
        const std::size_t at = text.size();
        text.append(size, ' ');
        char* to = text.data() + at;
        for (std::size_t c = 0; c < n; ++c)
            to = std::copy(line[c].begin(), line[c].end(), to + before[c]);
        std::copy(line_break.begin(), line_break.end(), to);
    };
    std::vector<std::string_view> titles;
    for (const Column& column : table.columns)
        titles.push_back(column.title);
    append_line(titles, out.text);
    out.line_done();
    tarnkit::report::write_lines(
        table, out, [&](const Row& cells, std::string& text) { append_line(cells.cells, text); });
}

}  // namespace tarnwick_ip
