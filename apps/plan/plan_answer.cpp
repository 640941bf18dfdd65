/*
 * Works out a planning job and turns its answer into texts and files. work_out() finds the job's
 * row in JOBS and calls its function, whose result becomes one alternative of the variant in
 * PlanAnswer. The PlanAnswer methods visit that variant, and overload resolution on the
 * alternative's type picks the matching helper above them. Where a job has no helper of its own,
 * the `const auto&` template takes the call, because a plain function of the exact type wins over
 * it. meant_for() stands apart: it tries a line out and throws the results away.
 */
#include "apps/plan/plan_answer.hpp"

#include <stdexcept>

namespace plan = tarnkit::plan;
namespace subnet = tarnkit::subnet;
namespace ip = tarnkit::ip;
namespace report = tarnkit::report;

namespace {

using Answer = decltype(PlanAnswer::value);

// "3 blocks, 768 addresses".
std::string blocks_line(std::size_t blocks, const subnet::Count& addresses) {
    return subnet::counted(blocks, "block") + ", " +
           subnet::counted(addresses, "address", "addresses");
}

// ---- Each job's answer: how the job is worked out, and what its answer
// shows and writes. What a job leaves out comes from the defaults after them.

// A plan.

Answer work_plan(const JobInput& in) {
    // Braces evaluate from left to right, so the parent is read before the list is allocated. Both
    // calls get the parent's text; the network read here is kept for the texts and the JSON.
    return PlanJob{plan::read_parent(in.parent), plan::allocate(in.parent, in.list, in.nibble)};
}
// The span views storage inside the answer, so it must not outlive that answer or a change to it.
// The same holds for the other spans below.
std::span<const plan::Allocation> allocations_of(const PlanJob& a) {
    return a.plan.allocations;
}
std::span<const plan::Finding> findings_of(const PlanJob& a) {
    return a.plan.findings;
}
std::span<const ip::Network> blocks_of(const PlanJob& a) {
    return a.plan.free;
}
std::string totals_of(const PlanJob& a) {
    subnet::Count addresses = 0;
    for (const plan::Allocation& allocation : a.plan.allocations)
        addresses += allocation.block.total;
    return subnet::counted(a.plan.allocations.size(), "subnet") + " in " + ip::cidr_text(a.parent) +
           ", " + subnet::counted(addresses, "address", "addresses");
}
std::string summary_of(const PlanJob& a) {
    return "Planned " + subnet::counted(a.plan.allocations.size(), "subnet") + " in " +
           ip::cidr_text(a.parent) + "; " + subnet::counted(a.plan.free.size(), "free block") +
           " left.";
}
std::string_view export_name_of(const PlanJob&) {
    return "plan.csv";
}
void write_csv_of(const PlanJob& a, report::Out& out) {
    report::write_plan_csv(a.plan, out);
}
// The parent is passed on its own here, while the CSV is written from the plan alone.
void write_json_of(const PlanJob& a, report::Out& out) {
    report::write_plan_json(a.parent, a.plan, out);
}

// A summary.

Answer work_summary(const JobInput& in) {
    // The parent and the nibble flag of the input play no part in this job.
    return SummaryJob{plan::summarise(in.list)};
}
std::span<const plan::Finding> findings_of(const SummaryJob& a) {
    return a.summary.findings;
}
std::span<const ip::Network> blocks_of(const SummaryJob& a) {
    return a.summary.networks;
}
std::string totals_of(const SummaryJob& a) {
    const plan::Summary& s = a.summary;
    // Addresses of the two families are not added up.
    if (s.v4_addresses != 0 && s.v6_addresses != 0)
        return subnet::counted(s.networks.size(), "block") + ", " +
               subnet::counted(s.v4_addresses, "IPv4 address", "IPv4 addresses") + " and " +
               subnet::counted(s.v6_addresses, "IPv6 address", "IPv6 addresses");
    // At least one count is zero here, so the sum is that of the family present, or 0 when there
    // is neither: three /24 blocks give 3 × 256, "3 blocks, 768 addresses".
    return blocks_line(s.networks.size(), s.v4_addresses + s.v6_addresses);
}
std::string summary_of(const SummaryJob& a) {
    return "Summarised into " + subnet::counted(a.summary.networks.size(), "block") + ".";
}
void write_csv_of(const SummaryJob& a, report::Out& out) {
    report::write_summary_csv(a.summary, out);
}
void write_json_of(const SummaryJob& a, report::Out& out) {
    report::write_summary_json(a.summary, out);
}

// Free space.

Answer work_free(const JobInput& in) {
    return FreeJob{plan::read_parent(in.parent), plan::free_space(in.parent, in.list)};
}
std::span<const plan::Finding> findings_of(const FreeJob& a) {
    return a.space.findings;
}
std::span<const ip::Network> blocks_of(const FreeJob& a) {
    return a.space.free;
}
std::string totals_of(const FreeJob& a) {
    return blocks_line(a.space.free.size(), a.space.free_addresses);
}
std::string summary_of(const FreeJob& a) {
    return subnet::counted(a.space.free.size(), "free block") + " in " + ip::cidr_text(a.parent) +
           ", " + subnet::counted(a.space.free_addresses, "address", "addresses") + ".";
}
void write_csv_of(const FreeJob& a, report::Out& out) {
    report::write_free_csv(a.space, out);
}
void write_json_of(const FreeJob& a, report::Out& out) {
    report::write_free_json(a.parent, a.space, out);
}

// The defaults.

std::span<const plan::Allocation> allocations_of(const auto&) {
    // Chosen for a summary and for free space, which therefore have no allocations to show; their
    // rows come from blocks_of().
    return {};
}
std::string_view export_name_of(const auto&) {
    return "summary.csv";
}

// The jobs: each one's name, as the state file keeps it, and its work.
struct JobRow {
    Job job;
    std::string_view name;
    Answer (*work)(const JobInput&);
};
// A job without a row here has no name and cannot be worked out. The names must stay as they are
// for job_from_name() to find those already saved.
constexpr JobRow JOBS[] = {
    {PlanJob::job, "plan", work_plan},
    {SummaryJob::job, "summarise", work_summary},
    {FreeJob::job, "free", work_free},
};

// Gives nullptr for Job::none, which has no row; callers must check. The pointer stays valid, as
// the table is static.
const JobRow* row_of(Job job) {
    for (const JobRow& row : JOBS)
        if (row.job == job) return &row;
    return nullptr;
}

}  // namespace

std::string_view job_name(Job job) {
    const JobRow* row = row_of(job);
    return row != nullptr ? row->name : std::string_view();
}

// The match is exact, including case. An empty name matches no row and so gives Job::none, the
// reverse of job_name().
Job job_from_name(std::string_view name) {
    for (const JobRow& row : JOBS)
        if (row.name == name) return row.job;
    return Job::none;
}

// The job is a static constant of each alternative, so it follows from the type held and cannot
// disagree with the answer.
Job PlanAnswer::job() const {
    return std::visit([](const auto& a) { return a.job; }, value);
}

std::span<const plan::Finding> PlanAnswer::findings() const {
    return std::visit([](const auto& a) { return findings_of(a); }, value);
}

std::span<const plan::Allocation> PlanAnswer::allocations() const {
    return std::visit([](const auto& a) { return allocations_of(a); }, value);
}

std::span<const ip::Network> PlanAnswer::blocks() const {
    return std::visit([](const auto& a) { return blocks_of(a); }, value);
}

std::string PlanAnswer::totals() const {
    return std::visit([](const auto& a) { return totals_of(a); }, value);
}

std::string PlanAnswer::summary() const {
    std::string text = std::visit([](const auto& a) { return summary_of(a); }, value);
    if (findings().empty()) return text;
    text.pop_back();  // its full stop, after which the findings are counted
    return text + "; " + subnet::counted(findings().size(), "finding") + ".";
}

std::string_view PlanAnswer::export_name() const {
    return std::visit([](const auto& a) { return export_name_of(a); }, value);
}

void PlanAnswer::write_csv(report::Out& out) const {
    std::visit([&](const auto& a) { write_csv_of(a, out); }, value);
}

void PlanAnswer::write_json(report::Out& out) const {
    std::visit([&](const auto& a) { write_json_of(a, out); }, value);
}

PlanAnswer work_out(const JobInput& input) {
    const JobRow* row = row_of(input.job);
    // Job::none ends here, with a different exception type from the InputError that bad text
    // raises.
    if (row == nullptr) throw std::invalid_argument("work_out: no job to work out");
    return {row->work(input)};
}

namespace {

// Only InputError counts as not reading; any other exception passes through to the caller.
template <class Read>
bool reads(Read read) {
    try {
        read();
        return true;
    } catch (const tarnkit::InputError&) {
        return false;
    }
}

}  // namespace

// Does the real work of both kinds of job on the one line and looks only at whether it succeeds.
// IPv6 space is tried only if IPv4 space refuses the line. "Servers 60" reads as a request but not
// as an entry, so it gives Job::plan; equal results, both true or both false, decide nothing and
// give Job::none.
Job meant_for(std::string_view line) {
    // A request of any size and any exact block reads in the whole of its
    // family's space.
    const bool request = reads([&] { plan::allocate("0.0.0.0/0", line); }) ||
                         reads([&] { plan::allocate("::/0", line); });
    const bool entry = reads([&] { plan::summarise(line); });
    if (request == entry) return Job::none;
    return request ? Job::plan : Job::summarise;
}
