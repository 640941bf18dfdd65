#include "apps/plan/plan_answer.hpp"

#include "tarnkit/ip.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/report.hpp"

namespace plan = tarnkit::plan;
namespace subnet = tarnkit::subnet;
namespace ip = tarnkit::ip;
namespace report = tarnkit::report;

namespace {

constexpr std::string_view JOB_NAMES[] = {"", "plan", "summarise", "free"};

template <class T>
const T& as(const PlanAnswer& answer) {
    return std::get<T>(answer.value);
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return subnet::grouped(n) + " " + (n == 1 ? one : many);
}

subnet::Count addresses_of(const PlanAnswer& answer) {
    if (answer.job == Job::summarise) {
        const auto& s = as<plan::Summary>(answer);
        return s.v4_addresses + s.v6_addresses;
    }
    if (answer.job == Job::free) return as<plan::FreeSpace>(answer).free_addresses;
    subnet::Count total = 0;
    for (const plan::Allocation& a : answer.allocations())
        total += a.block.total;
    return total;
}

}  // namespace

std::string_view job_name(Job job) {
    return JOB_NAMES[static_cast<int>(job)];
}

Job job_from_name(std::string_view name) {
    for (int i = 1; i < 4; ++i)
        if (JOB_NAMES[i] == name) return static_cast<Job>(i);
    return Job::none;
}

const std::vector<plan::Finding>& PlanAnswer::findings() const {
    static const std::vector<plan::Finding> none;
    if (job == Job::summarise) return as<plan::Summary>(*this).findings;
    if (job == Job::free) return as<plan::FreeSpace>(*this).findings;
    return none;
}

const std::vector<plan::Allocation>& PlanAnswer::allocations() const {
    static const std::vector<plan::Allocation> none;
    return job == Job::plan ? as<plan::Plan>(*this).allocations : none;
}

const std::vector<std::string>& PlanAnswer::blocks() const {
    static const std::vector<std::string> none;
    switch (job) {
        case Job::plan:
            return as<plan::Plan>(*this).free;
        case Job::summarise:
            return as<plan::Summary>(*this).networks;
        case Job::free:
            return as<plan::FreeSpace>(*this).free;
        case Job::none:
            break;
    }
    return none;
}

std::string PlanAnswer::totals() const {
    if (job == Job::plan) {
        const auto& p = as<plan::Plan>(*this);
        return plural(p.allocations.size(), "subnet", "subnets") + " in " + parent + ", " +
               subnet::grouped(addresses_of(*this)) + " addresses";
    }
    const std::string count = plural(blocks().size(), "block", "blocks");
    if (job == Job::summarise) {
        // Addresses of the two families are not added up.
        const auto& s = as<plan::Summary>(*this);
        if (s.v4_addresses != 0 && s.v6_addresses != 0)
            return count + ", " + subnet::grouped(s.v4_addresses) + " IPv4 and " +
                   subnet::grouped(s.v6_addresses) + " IPv6 addresses";
    }
    return count + ", " + subnet::grouped(addresses_of(*this)) + " addresses";
}

std::string PlanAnswer::summary() const {
    switch (job) {
        case Job::plan:
            return "Planned " +
                   plural(as<plan::Plan>(*this).allocations.size(), "subnet", "subnets") + " in " +
                   parent + "; " + plural(blocks().size(), "free block", "free blocks") + " left.";
        case Job::summarise:
            return "Summarised into " + plural(blocks().size(), "block", "blocks") + ".";
        case Job::free:
            return plural(blocks().size(), "free block", "free blocks") + " in " + parent + ", " +
                   subnet::grouped(addresses_of(*this)) + " addresses.";
        case Job::none:
            break;
    }
    return {};
}

std::string PlanAnswer::csv() const {
    switch (job) {
        case Job::plan:
            return report::plan_csv(as<plan::Plan>(*this));
        case Job::summarise:
            return report::summary_csv(as<plan::Summary>(*this));
        case Job::free:
            return report::free_csv(as<plan::FreeSpace>(*this));
        case Job::none:
            break;
    }
    return {};
}

std::string PlanAnswer::json() const {
    switch (job) {
        case Job::plan:
            return tarnkit::json::write(report::plan_json(parent, as<plan::Plan>(*this)));
        case Job::summarise:
            return tarnkit::json::write(report::summary_json(as<plan::Summary>(*this)));
        case Job::free:
            return tarnkit::json::write(report::free_json(parent, as<plan::FreeSpace>(*this)));
        case Job::none:
            break;
    }
    return {};
}

PlanAnswer work_out(const JobInput& input) {
    PlanAnswer answer{input.job, {}, {}};
    const auto parent_cidr = [&] { return ip::cidr_text(ip::read_network(input.parent)); };
    switch (input.job) {
        case Job::plan:
            answer.value = plan::allocate(input.parent, input.list, input.nibble);
            answer.parent = parent_cidr();
            break;
        case Job::summarise:
            answer.value = plan::summarise(input.list);
            break;
        case Job::free:
            answer.value = plan::free_space(input.parent, input.list);
            answer.parent = parent_cidr();
            break;
        case Job::none:
            break;
    }
    return answer;
}
