#include "tarnkit/subnet.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "tarnkit/ip.hpp"
#include "tarnkit/utf8.hpp"
#include "tarnkit/workers.hpp"

namespace tarnkit::subnet {

namespace {

// Longest number text the number reader takes.
constexpr std::size_t most_digits = 4300;
// Split's refusal writes 2^difference in full up to this difference.
constexpr int most_count_bits = 4096;

using utf8::trim;

Count power_of_two(int bits) {
    return bits < 64 ? Count(std::uint64_t{1} << bits) : Count(1) << bits;
}

// Decimal digits (at most most_digits of them) to a Count, nineteen at a time.
Count from_digits(std::string_view digits) {
    Count value = 0;
    while (!digits.empty()) {
        const std::size_t n = std::min<std::size_t>(digits.size(), 19);
        std::uint64_t chunk = 0, scale = 1;
        for (std::size_t i = 0; i < n; ++i) {
            chunk = chunk * 10 + static_cast<std::uint64_t>(digits[i] - '0');
            scale *= 10;
        }
        value = value * scale + chunk;
        digits.remove_prefix(n);
    }
    return value;
}

// A number as read, with its text for messages: the sign and the digits
// without leading zeros, in full (at most most_digits of them). The text is
// kept from the input, since writing a Count of thousands of digits back out
// would cost far more than reading it.
struct Number {
    Count value;
    std::string text;
};

// A decimal integer: white space at both ends, one optional sign, ASCII digits.
// `what` names the number in messages; `example` is a sensible value for it.
Number read_number(std::string_view text, std::string_view what, std::string_view example) {
    const std::string_view number = trim(text);
    const std::string the = "The " + std::string(what);
    if (number.empty())
        refuse("Enter the " + std::string(what) + " as a whole number, for example " +
               std::string(example));
    std::string_view digits = number;
    const bool negative = digits.front() == '-';
    if (digits.front() == '-' || digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) refuse(the + " has a sign but no digits", number);
    if (digits.front() == '-' || digits.front() == '+')
        refuse(the + " may have one sign at most", number);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '.') refuse(the + " must be a whole number, without a decimal point", number);
        if (c == ',' || c == '_' || c == '\'')
            refuse(the + " must be written without separators such as , or _", number);
        if (utf8::is_space(c)) refuse(the + " cannot contain white space", number);
        // Quote the whole character, however many bytes it takes.
        const std::size_t length = std::max<std::size_t>(utf8::decode(digits, i).length, 1);
        refuse(the + " must be written with the digits 0 to 9, not " +
                   excerpt(digits.substr(i, length)),
               number);
    }
    if (digits.size() > most_digits)
        refuse(the + " is too long: it has " + grouped(digits.size()) + " digits, at most " +
               grouped(most_digits) + " are read");
    const std::size_t nonzero = digits.find_first_not_of('0');
    digits.remove_prefix(nonzero == std::string_view::npos ? digits.size() - 1 : nonzero);
    const Count value = from_digits(digits);
    const bool minus = negative && value != 0;
    return {minus ? Count(-value) : value, (minus ? "-" : "") + std::string(digits)};
}

Number read_host_count(std::string_view text) {
    return read_number(text, "host count", "500");
}

// The written forms of a MAC address: groups of hex digits between separators.
struct MacForm {
    char separator;
    std::size_t groups;
    std::size_t digits;
    std::string_view shape;  // for messages
};
constexpr MacForm mac_forms[] = {
    {':', 6, 2, "six groups of two hex digits"},
    {'-', 6, 2, "six groups of two hex digits"},
    {'.', 3, 4, "three groups of four hex digits"},
};

// A MAC address in one of mac_forms, trimmed, as 48 bits.
std::uint64_t read_mac(std::string_view text) {
    const std::string_view mac = trim(text);
    if (mac.empty()) refuse("Enter a MAC address, for example 00:11:22:33:44:55");
    const std::size_t at = mac.find_first_of(":-.");
    const MacForm* form = nullptr;
    for (const MacForm& f : mac_forms)
        if (at != std::string_view::npos && f.separator == mac[at]) form = &f;
    if (form == nullptr)
        refuse("Write a MAC address as 00:11:22:33:44:55, 00-11-22-33-44-55 or 0011.2233.4455",
               mac);
    const std::string wrong_shape = "A MAC address written with \"" +
                                    std::string(1, form->separator) + "\" has " +
                                    std::string(form->shape);
    std::uint64_t value = 0;
    std::size_t groups = 0;
    std::string_view rest = mac;
    for (;;) {
        const std::size_t end = rest.find(form->separator);
        const std::string_view group = rest.substr(0, end);
        for (char c : group)
            if (utf8::hex_value(c) < 0)
                refuse(excerpt(group) + " is not a group of hex digits", mac);
        if (++groups > form->groups || group.size() != form->digits) refuse(wrong_shape, mac);
        for (char c : group)
            value = value << 4 | static_cast<std::uint64_t>(utf8::hex_value(c));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (groups != form->groups) refuse(wrong_shape, mac);
    return value;
}

// The first test that holds names the network. A private network is named
// by the registry block that holds it, and so is a public one in a block that
// the private test leaves out (shared address space).
std::string_view _kind(const ip::Network& net) {
    if (ip::in_range(ip::Range::loopback, net)) return "loopback";
    if (ip::in_range(ip::Range::link_local, net)) return "link-local";
    if (ip::in_range(ip::Range::multicast, net)) return "multicast";
    if (ip::is_private(net)) {
        const ip::RegistryEntry* entry = ip::labelled_entry(net);
        if (entry != nullptr && entry->counted) return entry->label;
        return net.version == 4 ? "private (RFC 1918)" : "unique local";
    }
    if (ip::in_range(ip::Range::reserved, net)) return "reserved";
    const ip::RegistryEntry* entry = ip::labelled_entry(net);
    if (entry != nullptr && !entry->counted) return entry->label;
    return "public";
}

// The fields that depend on the family and prefix length alone, shared by
// every subnet of a split.
struct PrefixPart {
    std::string netmask;
    std::string wildcard;
    Count total;
    Count usable;
    bool has_broadcast;  // IPv4 below /31: the ends are network and broadcast
    std::optional<std::string> binary_mask;
};

PrefixPart prefix_part(int version, int prefix) {
    const ip::U128 mask = ip::netmask(version, prefix);
    PrefixPart part{ip::mask_text(mask, version),
                    ip::mask_text(ip::hostmask(version, prefix), version),
                    power_of_two(ip::width(version) - prefix),
                    0,
                    version == 4 && prefix <= 30,
                    std::nullopt};
    part.usable = part.has_broadcast ? Count(part.total - 2) : part.total;
    if (version == 4) part.binary_mask = ip::binary_text(mask);
    return part;
}

// Fills `d` in place (split fills tens of thousands) with the description of
// `net`, whose family and prefix length `part` was made for; `input` is the
// cidr, as if the network were typed that way.
void describe_network(const ip::Network& net, const PrefixPart& part, NetworkDescription& d) {
    const int v = net.version;
    const ip::U128 network = ip::network_address(net), last = ip::last_address(net);
    char buffer[ip::max_text + 4];
    const auto text = [&](ip::U128 value) {
        return std::string_view(buffer, ip::write_address(buffer, value, v) - buffer);
    };
    d.value = ip::masked(net);
    d.cidr = ip::cidr_text(net);
    d.network.assign(d.cidr, 0, d.cidr.rfind('/'));
    d.input = d.cidr;
    d.version = v;
    d.prefix = net.prefix;
    d.netmask = part.netmask;
    d.wildcard = part.wildcard;
    d.total = part.total;
    d.usable = part.usable;
    if (part.has_broadcast) {
        d.broadcast = text(last);
        d.first = text(network + ip::U128{0, 1});
        d.last = text(ip::U128{0, last.lo - 1});
    } else {
        d.broadcast = "—";
        d.first = d.network;
        d.last = text(last);
    }
    if (net.address == network)
        d.address = d.network;
    else
        d.address = text(net.address);
    d.is_private = ip::is_private(net);
    d.kind = _kind(net);
    d.binary_mask = part.binary_mask;
    if (v == 4)
        d.arpa = ip::arpa_text(network);
    else
        d.arpa.reset();
    d.reverse_zones = ip::reverse_zones(net);
    d.embedded = ip::embedded_text(net);
}

NetworkDescription describe_network(const ip::Network& net) {
    NetworkDescription d;
    describe_network(net, prefix_part(net.version, net.prefix), d);
    return d;
}

// Describes every subnet into `out`, which holds one record for each. A large
// split is shared among the machine's cores, each filling its own range.
void describe_all(const ip::Subnets& subnets, const PrefixPart& part,
                  std::vector<NetworkDescription>& out) {
    constexpr std::size_t least_per_job = 4096;
    const std::size_t jobs = std::min(std::size_t{8}, 1 + out.size() / least_per_job);
    workers::run(jobs, workers::available(), [&](std::size_t job) {
        const std::size_t from = out.size() * job / jobs;
        const std::size_t to = out.size() * (job + 1) / jobs;
        for (std::size_t i = from; i < to; ++i)
            describe_network(subnets[i], part, out[i]);
    });
}

std::string too_many(const Count& difference) {
    if (difference > most_count_bits)
        return "That would produce more than 2 to the power " + std::to_string(most_count_bits) +
               " subnets, a number too long to write out. Pick a shorter prefix.";
    return "That would produce " + power_of_two(static_cast<int>(difference)).str() +
           " subnets. Pick a shorter prefix.";
}

}  // namespace

NetworkDescription describe(std::string_view text) {
    std::string normal(trim(text));
    std::replace(normal.begin(), normal.end(), '\\', '/');
    // Worded as the calculator has always asked, without a full stop after the example.
    if (normal.empty()) throw InputError("Enter a network, for example 192.168.1.0/24");
    // "10.0.0.5 255.255.255.0": address, "/", mask.
    if (normal.find(' ') != std::string::npos && normal.find('/') == std::string::npos) {
        const auto space = std::find_if(normal.begin(), normal.end(), utf8::is_space);
        const std::string_view rest =
            trim(std::string_view(normal).substr(static_cast<std::size_t>(space - normal.begin())));
        normal = std::string(normal.begin(), space) + "/" + std::string(rest);
    }
    NetworkDescription d = describe_network(ip::parse_network(normal));
    d.input = std::move(normal);
    return d;
}

NetworkDescription describe(const ip::Network& net) {
    return describe_network(net);
}

std::vector<NetworkDescription> split(std::string_view text, std::string_view new_prefix) {
    const ip::Network net = ip::read_network(text);
    // "/24" as well as "24": the prefix as it is written after a network.
    std::string_view prefix_text = trim(new_prefix);
    if (prefix_text.starts_with('/')) prefix_text.remove_prefix(1);
    const Number wanted = read_number(prefix_text, "new prefix", "26");
    if (wanted.value <= net.prefix) {
        const std::string prefix = std::to_string(net.prefix);
        refuse("The new prefix must be longer than /" + prefix + " — a /" + prefix +
               " does not divide into /" + wanted.text + ".");
    }
    const Count difference = wanted.value - net.prefix;
    if (difference > ip::max_split_bits) refuse(too_many(difference));
    const ip::Subnets subnets = ip::subnets(net, static_cast<int>(wanted.value));
    const PrefixPart part = prefix_part(net.version, subnets.first.prefix);
    std::vector<NetworkDescription> out(subnets.count);
    describe_all(subnets, part, out);
    return out;
}

NetworkDescription fit(std::string_view text, std::string_view hosts_needed) {
    const ip::Network net = ip::read_network(text);
    const Number hosts = read_host_count(hosts_needed);
    if (hosts.value < 1) refuse("How many hosts?");
    const int bits = host_bits(hosts.value);
    if (bits > ip::width(net.version) - net.prefix)
        refuse(ip::cidr_text(net) + " is not large enough for " + hosts.text + " hosts.");
    return describe_network({ip::network_address(net), net.version, ip::width(net.version) - bits});
}

Count host_count(std::string_view hosts_needed) {
    return read_host_count(hosts_needed).value;
}

int host_bits(const Count& hosts) {
    if (hosts <= 2) return 2;
    return static_cast<int>(boost::multiprecision::msb(Count(hosts + 1))) + 1;
}

bool contains(std::string_view network, std::string_view address) {
    const ip::Network net = ip::read_network(network);
    return ip::contains(net, ip::parse_address(trim(address)));
}

ip::Address eui64_address(std::string_view prefix, std::string_view mac) {
    const ip::Network net = ip::read_network(prefix);
    if (net.version != 6)
        refuse("A SLAAC address needs an IPv6 prefix, and " + ip::cidr_text(net) + " is IPv4");
    if (net.prefix > 64)
        refuse("A SLAAC address needs a prefix of /64 or shorter, not /" +
               std::to_string(net.prefix) + ": its interface identifier takes the last 64 bits");
    const std::uint64_t value = read_mac(mac);
    // Modified EUI-64 (RFC 4291 appendix A): ff:fe between the halves, the
    // universal/local bit inverted.
    const std::uint64_t id =
        ((value >> 24) << 40 | std::uint64_t{0xfffe} << 24 | (value & 0xffffff)) ^
        (std::uint64_t{2} << 56);
    return {ip::network_address(net) | ip::U128{0, id}, 6};
}

std::string digits(const Count& n) {
    if (n >= 0 && n <= std::numeric_limits<std::uint64_t>::max()) {
        char buffer[20];
        return std::string(
            buffer,
            std::to_chars(buffer, buffer + sizeof buffer, n.convert_to<std::uint64_t>()).ptr);
    }
    return n.str();
}

std::string grouped(const Count& n) {
    const bool negative = n < 0;
    const std::string digits = subnet::digits(negative ? Count(-n) : n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative) out += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string noun(const Count& n, std::string_view one, std::string_view many) {
    if (n == 1) return std::string(one);
    return many.empty() ? std::string(one) + "s" : std::string(many);
}

std::string counted(const Count& n, std::string_view one, std::string_view many) {
    return grouped(n) + " " + noun(n, one, many);
}

}  // namespace tarnkit::subnet
