// Reads a screen dump written by `xwd -root` and checks that the calculator's
// window drew: a large GROUND area, and, down one column of it, the CARD bands
// of the description box, the tool cards and at least `min_rows` result rows
// of one height, separated by gaps.
// Usage: xwd_check FILE.xwd MIN_ROWS
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Turns a raw screen dump into a grid of RGB pixels and judges the drawn window by two exact
// colours. The dump is decoded first, with the header checked before any pixel is read. The
// bounding box of GROUND pixels then gives the window's place, and one column inside that box is
// scanned for CARD runs. The run height that occurs most often is taken as the result row's, and
// its count is compared with the wanted minimum. The exit code is 0 on success, 1 for a failed
// read or check and 2 for wrong usage.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Matched exactly, channel by channel. These are literals with no link to the theme header, so a
// change of the drawn colours has to be repeated here.
constexpr Rgb GROUND{0x04, 0x1A, 0x34};
constexpr Rgb CARD{0x0B, 0x37, 0x68};

struct Dump {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    // Row-major with no bounds check: callers keep x and y inside the dump. The cast makes the
    // product a size_t rather than an int.
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::uint32_t big_endian(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Scales the masked bits to 0..255 whatever the mask's width: with mask 0xF800, a full field of 31
// gives 31 * 255 / 31 = 255. A zero mask returns early because its 32 trailing zeros would make
// the shift undefined.
int channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    const auto shifted = (pixel & mask) >> std::countr_zero(mask);
    const auto top = mask >> std::countr_zero(mask);
    return static_cast<int>(shifted * 255 / top);
}

// A TrueColor ZPixmap dump of 24 or 32 bits per pixel, as Xvfb gives.
bool read_dump(const char* path, Dump& dump, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The highest header word used is 19, which ends at byte 80, so this check covers every
    // field() call below.
    if (bytes.size() < 100) return error = "file too short for an XWD header", false;
    auto field = [&](int index) { return big_endian(bytes, static_cast<std::size_t>(index) * 4); };
    const std::uint32_t header_size = field(0), version = field(1), format = field(2);
    const std::uint32_t width = field(4), height = field(5), byte_order = field(7);
    const std::uint32_t bits_per_pixel = field(11), bytes_per_line = field(12);
    const std::uint32_t red = field(14), green = field(15), blue = field(16), ncolors = field(19);
    if (version != 7 || format != 2) return error = "not an XWD version 7 ZPixmap", false;
    if (bits_per_pixel != 32 && bits_per_pixel != 24)
        return error = "unsupported depth " + std::to_string(bits_per_pixel), false;
    if (width == 0 || height == 0 || width > 20000 || height > 20000)
        return error = "implausible size", false;
    // Pixels start after the header and a colour map of 12 bytes per entry.
    const std::size_t data = std::size_t{header_size} + std::size_t{ncolors} * 12;
    if (bytes.size() < data + std::size_t{bytes_per_line} * height)
        return error = "file shorter than its pixels", false;
    dump.width = static_cast<int>(width);
    dump.height = static_cast<int>(height);
    dump.pixels.reserve(std::size_t{width} * height);
    const std::size_t step = bits_per_pixel / 8;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are bytes_per_line apart, which can exceed width * step when they are padded.
            const std::size_t at = data + std::size_t{y} * bytes_per_line + x * step;
            std::uint32_t pixel = 0;
            for (std::size_t i = 0; i < step; ++i) {
                const auto byte = static_cast<unsigned char>(bytes[at + i]);
                // With byte order 0, the bytes 68 37 0B 00 give 0x000B3768; otherwise the first
                // byte is the most significant.
                pixel |= byte_order == 0 ? std::uint32_t{byte} << (8 * i)
                                         : std::uint32_t{byte} << (8 * (step - 1 - i));
            }
            dump.pixels.push_back(
                {channel(pixel, red), channel(pixel, green), channel(pixel, blue)});
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xwd_check FILE.xwd MIN_ROWS\n");
        return 2;
    }
    const int min_rows = std::stoi(argv[2]);
    Dump dump;
    std::string error;
    if (!read_dump(argv[1], dump, error)) {
        std::fprintf(stderr, "xwd_check: %s: %s\n", argv[1], error.c_str());
        return 1;
    }

    // The window: the bounding box of its GROUND pixels.
    int left = dump.width, top = dump.height, right = -1, bottom = -1;
    long ground = 0;
    for (int y = 0; y < dump.height; ++y)
        for (int x = 0; x < dump.width; ++x)
            if (dump.at(x, y) == GROUND) {
                ++ground;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // Any match would have raised right to at least 0.
    if (right < 0) {
        std::fprintf(stderr, "xwd_check: no GROUND pixel on the screen: the window did not draw\n");
        return 1;
    }
    const long box = static_cast<long>(right - left + 1) * (bottom - top + 1);
    std::printf("window %dx%d at %d,%d; GROUND %ld%% of it\n", right - left + 1, bottom - top + 1,
                left, top, ground * 100 / box);
    // The differences are one less than the sizes, so the box must be at least 801 by 501. That
    // width also keeps the column chosen below inside the dump.
    if (right - left < 800 || bottom - top < 500 || ground * 100 / box < 20) {
        std::fprintf(stderr, "xwd_check: the window is too small or barely drawn\n");
        return 1;
    }

    // Down the column just inside the body's left padding (22) and a card's
    // border, every card and row is a run of CARD pixels.
    const int column = left + 22 + 6;
    std::vector<int> runs;
    int run = 0;
    for (int y = top; y <= bottom; ++y) {
        if (dump.at(column, y) == CARD) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    // A band touching the last row has no other pixel after it to close it.
    if (run > 0) runs.push_back(run);
    // Counts bands by height: runs of 90, 40, 40, 40 give 3 rows.
    std::map<int, int> heights;
    for (int h : runs)
        ++heights[h];
    int rows = 0;
    for (const auto& [h, n] : heights)
        rows = std::max(rows, n);
    std::printf("%zu CARD bands down x=%d; most bands of one height: %d\n", runs.size(), column,
                rows);
    if (rows < min_rows) {
        std::fprintf(stderr, "xwd_check: expected at least %d result rows of one height\n",
                     min_rows);
        return 1;
    }
    return 0;
}
