// Tables as a person reads them: aligned text columns.
#pragma once

#include <string_view>

#include "tarnkit/report.hpp"

namespace tarnwick_ip {

using tarnkit::report::Column;
using tarnkit::report::Out;
using tarnkit::report::Row;
using tarnkit::report::Table;

// Columns two spaces apart, numbers right-aligned, a title line first; each
// line ends with `line_break`. The rows are filled twice: once for the
// columns' widths, once to write them.
void write_text(const Table& table, std::string_view line_break, Out& out);

}  // namespace tarnwick_ip
