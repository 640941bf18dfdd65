// Feeds bytes to the JSON reader. Whatever it reads must write, and the
// written text must read back as the same value (NaN equal to NaN) and write
// again as the same text. Anything but a refusal by InputError is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tarnkit/json.hpp"
#include "tarnkit/subnet.hpp"

namespace {

using Json = nlohmann::ordered_json;

bool same(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_number_float()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (i.key() != j.key() || !same(i.value(), j.value())) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Json value;
    try {
        value = tarnkit::json::read(bytes);
    } catch (const tarnkit::InputError&) {
        return 0;
    }
    const std::string text = tarnkit::json::write(value);
    const Json again = tarnkit::json::read(text);
    if (!same(value, again) || tarnkit::json::write(again) != text) std::abort();
    return 0;
}
