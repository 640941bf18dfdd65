// Subnet arithmetic: descriptions, the largest split, fit, and the refusals of
// the worst input a user can type.
#include <benchmark/benchmark.h>

#include <string>

#include "tarnkit/subnet.hpp"

namespace sn = tarnkit::subnet;

namespace {

void describe_ipv4(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sn::describe("192.168.1.77/24"));
}
BENCHMARK(describe_ipv4);

void describe_ipv6(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sn::describe("2001:db8:85a3::8a2e:370:7334/64"));
}
BENCHMARK(describe_ipv6);

// 65,536 fully described records: the largest split there is. The first
// times the call alone; the second also frees the records.
void split_8_into_24(benchmark::State& state) {
    for (auto _ : state) {
        // The result needs a name here so that it can be emptied while the clock is stopped; a
        // temporary would be freed inside the timed part.
        auto subnets = sn::split("10.0.0.0/8", "24");
        benchmark::DoNotOptimize(subnets.data());
        state.PauseTiming();
        // Frees the records before timing resumes, which leaves the destructor at the end of the
        // pass next to nothing to do.
        subnets = {};
        state.ResumeTiming();
    }
}
BENCHMARK(split_8_into_24)->Unit(benchmark::kMillisecond);

void split_8_into_24_and_free(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sn::split("10.0.0.0/8", "24"));
}
BENCHMARK(split_8_into_24_and_free)->Unit(benchmark::kMillisecond);

// 64 - 48 = 16 bits, so 65,536 records again, comparable with the IPv4 split that also frees its
// result.
void split_ipv6_48_into_64(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sn::split("2001:db8::/48", "64"));
}
BENCHMARK(split_ipv6_48_into_64)->Unit(benchmark::kMillisecond);

void fit_ipv4(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sn::fit("10.0.0.0/16", "500"));
}
BENCHMARK(fit_ipv4);

// The count is 2^40, more than 32 bits can hold.
void fit_ipv6(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sn::fit("2001:db8::/32", "1099511627776"));
}
BENCHMARK(fit_ipv6);

void grouped_2_128(benchmark::State& state) {
    // The 1 becomes a Count before the shift, since shifting a plain int by 128 is undefined.
    // 2^128 needs 129 bits and has 39 digits.
    const sn::Count n = sn::Count(1) << 128;
    for (auto _ : state)
        benchmark::DoNotOptimize(sn::grouped(n));
}
BENCHMARK(grouped_2_128);

// The time a refusal takes; `call` must throw tarnkit::InputError.
template <class Call>
void refuse(benchmark::State& state, Call call) {
    for (auto _ : state) {
        try {
            call();
            // Reached only when the call returns: the benchmark is then reported as an error
            // instead of giving a time for accepted input. Exceptions of other types are not
            // caught here.
            state.SkipWithError("accepted");
        } catch (const tarnkit::InputError& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}

const std::string long_address = std::string(10000, '1');
// Adds three characters at a time until there are at least 10,000: 3,334 groups, 10,002
// characters, with a colon at the end.
const std::string long_groups = [] {
    std::string s;
    while (s.size() < 10000)
        s += "ab:";
    return s;
}();
// A one and then zeros, `digits` in all, after `sign` when it is not 0.
std::string power_of_ten(std::size_t digits, char sign = 0) {
    // The test `sign != 0` counts as 0 or 1, so it serves both as extra length and as the index of
    // the leading one: (3, '-') gives "-100", (3) gives "100". `digits` must be at least 1.
    std::string s(digits + (sign != 0), '0');
    if (sign != 0) s[0] = sign;
    s[sign != 0] = '1';
    return s;
}
const std::string long_prefix = power_of_ten(4300);
const std::string long_negative = power_of_ten(4300, '-');
// From /24 to /4120 is 4,096 more bits, and 2^4096 has 1,234 digits.
const std::string count_in_full = "4120";  // 2^4096 written out

BENCHMARK_CAPTURE(refuse, describe_10000_digits, [] { sn::describe(long_address); });
BENCHMARK_CAPTURE(refuse, describe_10000_groups, [] { sn::describe(long_groups); });
BENCHMARK_CAPTURE(refuse, contains_10000_chars, [] { sn::contains("10.0.0.0/8", long_groups); });
BENCHMARK_CAPTURE(refuse, split_4300_digit_prefix, [] { sn::split("10.0.0.0/8", long_prefix); });
BENCHMARK_CAPTURE(refuse, split_negative_4300_digits,
                  [] { sn::split("10.0.0.0/8", long_negative); });
BENCHMARK_CAPTURE(refuse, split_count_in_full, [] { sn::split("10.0.0.0/24", count_in_full); });
BENCHMARK_CAPTURE(refuse, fit_4300_digit_count, [] { sn::fit("::/0", long_prefix); });
// The nines are built inside the call, so making and freeing the string counts in this time; the
// long inputs above are built once, before the benchmarks run.
BENCHMARK_CAPTURE(refuse, fit_10000_digit_count, [] { sn::fit("::/0", std::string(10000, '9')); });

}  // namespace
