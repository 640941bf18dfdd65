// The kit's results in the command line's forms: JSON values, table rows and
// labelled text. Every count in JSON is a string of digits (counts reach 2^128).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ip/tables.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/report.hpp"
#include "tarnkit/subnet.hpp"

namespace tarnwick_ip {

using Json = nlohmann::ordered_json;
using tarnkit::plan::Finding;
using tarnkit::report::block_addresses;
using tarnkit::report::blocks_table;
using tarnkit::report::findings_json;
using tarnkit::report::record_json;
using tarnkit::report::records_table;
using tarnkit::subnet::Count;
using tarnkit::subnet::NetworkDescription;

// The subnets of a split in text: network, first and last usable, broadcast, usable.
Table subnets_table(const std::vector<NetworkDescription>& records);
// A description as labelled lines.
void write_description(const NetworkDescription& d, std::string_view line_break, Output& out);

// Each finding as "severity: title (lines …)" and its detail indented below.
void write_findings(const std::vector<Finding>& findings, std::string_view line_break,
                    std::string& out);

}  // namespace tarnwick_ip
