// The planner's jobs as plain values: what a job reads, what it answers, and
// the texts and files made from an answer. No widgets here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tarnkit/ip.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/report.hpp"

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

// What each job answers, one alternative of PlanAnswer each; `job` tells
// which job gives it.
struct PlanJob {
    static constexpr Job job = Job::plan;
    tarnkit::ip::Network parent;  // host bits clear
    tarnkit::plan::Plan plan;
};
struct SummaryJob {
    static constexpr Job job = Job::summarise;
    tarnkit::plan::Summary summary;
};
struct FreeJob {
    static constexpr Job job = Job::free;
    tarnkit::ip::Network parent;  // host bits clear
    tarnkit::plan::FreeSpace space;
};

struct PlanAnswer {
    std::variant<PlanJob, SummaryJob, FreeJob> value;

    Job job() const;
    std::span<const tarnkit::plan::Finding> findings() const;
    // The rows of the table: a plan's allocations, or the blocks of the
    // others (a plan's own blocks are what it leaves free).
    std::span<const tarnkit::plan::Allocation> allocations() const;
    std::span<const tarnkit::ip::Network> blocks() const;
    // The line above the table: "196,581 blocks, 1,234,567,890 addresses".
    std::string totals() const;
    // The status line's confirmation, with the number of findings when there
    // are any: "Summarised into 3 blocks; 2 findings."
    std::string summary() const;
    // The name an export is offered under: "plan.csv" or "summary.csv".
    std::string_view export_name() const;
    // The table as CSV with a header line, and the whole answer as JSON: the
    // command line's documents for the same job.
    void write_csv(tarnkit::report::Out& out) const;
    void write_json(tarnkit::report::Out& out) const;
};

// Runs the job; `input.job` is one of the three. Throws InputError for bad input.
PlanAnswer work_out(const JobInput& input);

// The job that one line of a list reads for: plan for a request ("Servers
// 60"), summarise for an entry of a list (a network, an address or a range);
// none for a line that reads as both, or as neither.
Job meant_for(std::string_view line);
