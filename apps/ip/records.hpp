// The kit's results in the command line's forms: JSON, table rows and
// labelled text. Every count in JSON is a string of digits (counts reach 2^128).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "apps/ip/tables.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/report.hpp"
#include "tarnkit/subnet.hpp"

namespace tarnwick_ip {

using tarnkit::plan::Finding;
using tarnkit::subnet::Count;
using tarnkit::subnet::NetworkDescription;

using tarnkit::report::address_view;
using tarnkit::report::cidr_view;
using tarnkit::report::write_record_json;

// The subnets of a split in text: network, first and last usable, broadcast, usable.
Table subnets_table(std::span<const NetworkDescription> records);
// A description as labelled lines.
void write_description(const NetworkDescription& d, std::string_view line_break, Out& out);

// Each finding as "severity: title (lines …)" and its detail indented below;
// `numbered` names what its numbers count ("line", or "block" in a plan document).
void write_findings(const std::vector<Finding>& findings, std::string_view line_break, Out& out,
                    std::string_view numbered = "line");

}  // namespace tarnwick_ip
