// The planner's jobs as plain values: what a job reads, what it answers, and
// the texts and files made from an answer. No widgets here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarnkit/plan.hpp"

enum class Job { none, plan, summarise, free };

// "plan", "summarise", "free" or "" for none; and back (anything else is none).
std::string_view job_name(Job job);
Job job_from_name(std::string_view name);

struct JobInput {
    Job job = Job::none;
    std::string parent;
    std::string list;
    bool nibble = false;
};

struct PlanAnswer {
    Job job = Job::none;
    std::string parent;  // the parent's cidr, for plan and free space
    std::variant<std::monostate, tarnkit::plan::Plan, tarnkit::plan::Summary,
                 tarnkit::plan::FreeSpace>
        value;

    const std::vector<tarnkit::plan::Finding>& findings() const;
    // The rows of the table: a plan's allocations, or the blocks of the
    // others (a plan's own blocks are what it leaves free).
    const std::vector<tarnkit::plan::Allocation>& allocations() const;
    const std::vector<std::string>& blocks() const;
    // The line above the table: "196,581 blocks, 1,234,567,890 addresses".
    std::string totals() const;
    // The status line's confirmation.
    std::string summary() const;
    // The table as CSV with a header line, and the whole answer as JSON.
    std::string csv() const;
    std::string json() const;
};

// Runs the job. Throws InputError for bad input.
PlanAnswer work_out(const JobInput& input);
