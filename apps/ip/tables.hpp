// Tables as the command line writes them: aligned text columns or CSV.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ip/output.hpp"
#include "tarnkit/report.hpp"

namespace tarnwick_ip {

using tarnkit::report::Column;
using tarnkit::report::Row;
using tarnkit::report::Table;

// Columns two spaces apart, a title line first; each line ends with `line_break`.
void write_text(const Table& table, std::string_view line_break, Output& out);

// The kit's CSV of the table, passed on in pieces as it grows.
void write_csv(const Table& table, Output& out);

}  // namespace tarnwick_ip
