// The kit's results in the command line's forms: JSON values, table rows and
// labelled text. Every count in JSON is a string of digits (counts reach 2^128).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ip/tables.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/subnet.hpp"

namespace tarnwick_ip {

using Json = nlohmann::ordered_json;
using tarnkit::plan::Finding;
using tarnkit::subnet::Count;
using tarnkit::subnet::NetworkDescription;

// A description under NetworkDescription's field names ("private" for
// is_private); binary_mask and arpa only where the network has them.
Json record_json(const NetworkDescription& d);
// The same fields, one row a description (the CSV of describe, fit and split).
Table records_table(const std::vector<NetworkDescription>& records);
// The subnets of a split in text: network, first and last usable, broadcast, usable.
Table subnets_table(const std::vector<NetworkDescription>& records);
// A description as labelled lines.
void write_description(const NetworkDescription& d, std::string_view line_break, Output& out);

// CIDR blocks with their first and last addresses and their counts; the
// counts comma-grouped when `grouped`.
Table blocks_table(const std::vector<std::string>& cidrs, bool grouped);
// The addresses that the blocks hold, all told.
Count block_addresses(const std::vector<std::string>& cidrs);

Json findings_json(const std::vector<Finding>& findings);
// Each finding as "severity: title (lines …)" and its detail indented below.
void write_findings(const std::vector<Finding>& findings, std::string_view line_break,
                    std::string& out);

}  // namespace tarnwick_ip
