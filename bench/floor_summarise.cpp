// The floor that bench/whole_process.py sets tarnwick-ip's summarise against:
// the least a program can do with a list of IPv4 networks and still look at
// every entry. It reads the file named by its argument whole, parses each
// line (a.b.c.d/len or a.b.c.d) into an address and a prefix length packed in
// one 8-byte record, and sorts the records. It writes nothing; a checksum of
// the sorted records goes to a volatile so that none of the work can be left
// out. Exit status 2 when the file cannot be read or a line is not of that
// form.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

volatile std::uint64_t checksum_sink = 0;

bool read_whole(const char* path, std::string& text) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        text.resize(static_cast<std::size_t>(size));
        const std::size_t got = std::fread(text.data(), 1, text.size(), file);
        ok = got == text.size() && std::ferror(file) == 0;
    }
    return std::fclose(file) == 0 && ok;
}

// Reads a decimal number of at most `max` from p, leaving p after it.
bool number(const char*& p, const char* end, unsigned max, unsigned& value) {
    const char* start = p;
    value = 0;
    while (p != end && *p >= '0' && *p <= '9' && p - start < 3) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    return p != start && value <= max;
}

// One line, without its line end, as (address << 8) | prefix length.
bool parse_line(const char* p, const char* end, std::uint64_t& record) {
    std::uint32_t address = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned octet = 0;
        if (i > 0 && (p == end || *p++ != '.')) return false;
        if (!number(p, end, 255, octet)) return false;
        address = (address << 8) | octet;
    }
    unsigned prefix = 32;
    if (p != end && *p == '/') {
        ++p;
        if (!number(p, end, 32, prefix)) return false;
    }
    if (p != end) return false;
    record = (static_cast<std::uint64_t>(address) << 8) | prefix;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: floor_summarise FILE\n", stderr);
        return 2;
    }
    std::string text;
    if (!read_whole(argv[1], text)) {
        std::fprintf(stderr, "floor_summarise: cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<std::uint64_t> records;
    records.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t line = 0;
    while (p != end) {
        ++line;
        const char* eol = std::find(p, end, '\n');
        const char* stop = eol != p && eol[-1] == '\r' ? eol - 1 : eol;
        if (stop != p) {
            std::uint64_t record = 0;
            if (!parse_line(p, stop, record)) {
                std::fprintf(stderr, "floor_summarise: line %zu is not an IPv4 network\n", line);
                return 2;
            }
            records.push_back(record);
        }
        p = eol == end ? end : eol + 1;
    }
    std::sort(records.begin(), records.end());
    std::uint64_t checksum = records.size();
    for (const std::uint64_t r : records)
        checksum = checksum * 1'000'003 + r;
    checksum_sink = checksum;
    return 0;
}
