// Reads a screen dump written by `xwd -root` and checks what a window of the
// family drew there, by the colours of its palette.
// Usage:
//   xwd_check split FILE.xwd MIN_ROWS   the calculator: a large GROUND area and,
//       down one column of it, the CARD bands of the description box, the tool
//       cards and at least MIN_ROWS result rows of one height, separated by gaps
//   xwd_check button FILE.xwd   prints "X Y", the centre on the screen of the
//       one primary (BLUE) button
//   xwd_check rows FILE.xwd ROWS   a row list below the primary button: exactly
//       ROWS rows of one height, each CARD inside a LINE border
//   xwd_check visible FILE.xwd MIN_ROWS SCALE   a window drawn at SCALE (1, 2)
//       that shows at least MIN_ROWS whole result rows of one height, each
//       CARD inside a LINE border (INK around the focused list's current row)
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb GROUND{0x04, 0x1A, 0x34};
constexpr Rgb CARD{0x0B, 0x37, 0x68};
constexpr Rgb LINE{0x13, 0x4A, 0x86};
constexpr Rgb BLUE{0x1A, 0x6F, 0xD4};
constexpr Rgb INK{0xEA, 0xF3, 0xFD};

// The padding of a window's body, left and right of its cards and rows.
constexpr int BODY_PAD = 22;

struct Dump {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A rectangle of pixels, its edges included.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    long area() const { return long{width()} * height(); }
};

// A run of CARD pixels down a column, its ends included.
struct Band {
    int top, bottom;
    int height() const { return bottom - top + 1; }
};

std::uint32_t big_endian(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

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
    const std::size_t data = std::size_t{header_size} + std::size_t{ncolors} * 12;
    if (bytes.size() < data + std::size_t{bytes_per_line} * height)
        return error = "file shorter than its pixels", false;
    dump.width = static_cast<int>(width);
    dump.height = static_cast<int>(height);
    dump.pixels.reserve(std::size_t{width} * height);
    const std::size_t step = bits_per_pixel / 8;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = data + std::size_t{y} * bytes_per_line + x * step;
            std::uint32_t pixel = 0;
            for (std::size_t i = 0; i < step; ++i) {
                const auto byte = static_cast<unsigned char>(bytes[at + i]);
                pixel |= byte_order == 0 ? std::uint32_t{byte} << (8 * i)
                                         : std::uint32_t{byte} << (8 * (step - 1 - i));
            }
            dump.pixels.push_back(
                {channel(pixel, red), channel(pixel, green), channel(pixel, blue)});
        }
    return true;
}

// Says what the screen lacks; false, for a check to return.
bool wrong(const std::string& message) {
    std::fprintf(stderr, "xwd_check: %s\n", message.c_str());
    return false;
}

// The bounding box of the pixels of `colour`; `count` is how many there are.
Box bounds(const Dump& dump, Rgb colour, long& count) {
    Box box{dump.width, dump.height, -1, -1};
    count = 0;
    for (int y = 0; y < dump.height; ++y)
        for (int x = 0; x < dump.width; ++x)
            if (dump.at(x, y) == colour) {
                ++count;
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// The window: the bounding box of its GROUND pixels, large and mostly GROUND.
bool find_window(const Dump& dump, Box& window) {
    long ground = 0;
    window = bounds(dump, GROUND, ground);
    if (window.empty()) return wrong("no GROUND pixel on the screen: the window did not draw");
    std::printf("window %dx%d at %d,%d; GROUND %ld%% of it\n", window.width(), window.height(),
                window.left, window.top, ground * 100 / window.area());
    if (window.width() < 800 || window.height() < 500 || ground * 100 / window.area() < 20)
        return wrong("the window is too small or barely drawn");
    return true;
}

// The primary button: the box of the BLUE pixels, of a button's size and
// mostly BLUE around its white text. Any other BLUE in view, such as a
// selected row, makes it no button.
bool find_button(const Dump& dump, Box& button) {
    long blue = 0;
    button = bounds(dump, BLUE, blue);
    if (button.empty()) return wrong("no BLUE pixel on the screen: no primary button");
    if (button.width() < 20 || button.width() > 400 || button.height() < 12 ||
        button.height() > 80 || blue * 100 / button.area() < 60)
        return wrong("the BLUE pixels (" + std::to_string(button.width()) + "x" +
                     std::to_string(button.height()) + " at " + std::to_string(button.left) + "," +
                     std::to_string(button.top) + ") are not one button");
    return true;
}

// The runs of CARD pixels down column `x`, from row `top` to `bottom`.
std::vector<Band> card_bands(const Dump& dump, int x, int top, int bottom) {
    std::vector<Band> bands;
    for (int y = top; y <= bottom; ++y) {
        if (dump.at(x, y) != CARD) continue;
        const int start = y;
        while (y < bottom && dump.at(x, y + 1) == CARD)
            ++y;
        bands.push_back({start, y});
    }
    return bands;
}

// Whether the CARD band down column `x` is a row inside a LINE border: LINE
// just above and below it, and where the CARD ends left and right along its
// top padding, above the texts.
bool bordered(const Dump& dump, int x, const Band& band) {
    if (band.top == 0 || band.bottom + 1 >= dump.height || band.height() < 3) return false;
    if (dump.at(x, band.top - 1) != LINE || dump.at(x, band.bottom + 1) != LINE) return false;
    const int y = band.top + 1;
    int left = x, right = x;
    while (left > 0 && dump.at(left, y) == CARD)
        --left;
    while (right + 1 < dump.width && dump.at(right, y) == CARD)
        ++right;
    return dump.at(left, y) == LINE && dump.at(right, y) == LINE;
}

// Down the column just inside the body's left padding and a card's border,
// every card and row is a band of CARD pixels.
int column_in(const Box& window) {
    return window.left + BODY_PAD + 6;
}

bool check_split(const Dump& dump, int min_rows) {
    Box window;
    if (!find_window(dump, window)) return false;
    const int column = column_in(window);
    const std::vector<Band> bands = card_bands(dump, column, window.top, window.bottom);
    std::map<int, int> heights;
    for (const Band& band : bands)
        ++heights[band.height()];
    int rows = 0;
    for (const auto& [h, n] : heights)
        rows = std::max(rows, n);
    std::printf("%zu CARD bands down x=%d; most bands of one height: %d\n", bands.size(), column,
                rows);
    if (rows < min_rows)
        return wrong("expected at least " + std::to_string(min_rows) +
                     " result rows of one height");
    return true;
}

bool print_button(const Dump& dump) {
    Box button;
    if (!find_button(dump, button)) return false;
    std::printf("%d %d\n", (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    return true;
}

bool check_rows(const Dump& dump, int expected) {
    Box window, button;
    if (!find_window(dump, window) || !find_button(dump, button)) return false;
    const int column = column_in(window);
    std::vector<Band> rows;
    for (const Band& band : card_bands(dump, column, button.bottom + 1, window.bottom))
        if (bordered(dump, column, band)) rows.push_back(band);
    std::printf("%zu bordered CARD rows down x=%d below the button at y=%d:", rows.size(), column,
                button.bottom);
    for (const Band& row : rows)
        std::printf(" %d px at y=%d;", row.height(), row.top);
    std::printf("\n");
    if (static_cast<int>(rows.size()) != expected)
        return wrong("expected " + std::to_string(expected) + " rows");
    for (const Band& row : rows)
        if (row.height() != rows.front().height())
            return wrong("the rows are not all of one height");
    return true;
}

bool check_visible(const Dump& dump, int min_rows, int scale) {
    Box window;
    if (!find_window(dump, window)) return false;
    const int column = window.left + (BODY_PAD + 6) * scale;
    std::map<int, int> heights;
    // Rows inside a LINE border, all of one height, and the focused list's
    // current row inside a thicker INK one.
    int current = 0;
    for (const Band& band : card_bands(dump, column, window.top, window.bottom)) {
        if (bordered(dump, column, band))
            ++heights[band.height()];
        else if (band.top > 0 && band.bottom + 1 < dump.height &&
                 dump.at(column, band.top - 1) == INK && dump.at(column, band.bottom + 1) == INK)
            current = 1;
    }
    int rows = 0;
    for (const auto& [h, n] : heights)
        rows = std::max(rows, n);
    rows += current;
    std::printf("whole result rows in view down x=%d: %d\n", column, rows);
    if (rows < min_rows)
        return wrong("expected at least " + std::to_string(min_rows) +
                     " whole result rows in view");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const int needed = command == "button" ? 3 : command == "visible" ? 5 : 4;
    if ((command != "split" && command != "button" && command != "rows" && command != "visible") ||
        argc != needed) {
        std::fprintf(stderr,
                     "usage: xwd_check split FILE.xwd MIN_ROWS | button FILE.xwd | "
                     "rows FILE.xwd ROWS | visible FILE.xwd MIN_ROWS SCALE\n");
        return 2;
    }
    Dump dump;
    std::string error;
    if (!read_dump(argv[2], dump, error)) {
        std::fprintf(stderr, "xwd_check: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    bool shown = false;
    if (command == "button") {
        shown = print_button(dump);
    } else {
        const int rows = std::stoi(argv[3]);
        shown = command == "split"     ? check_split(dump, rows)
                : command == "visible" ? check_visible(dump, rows, std::stoi(argv[4]))
                                       : check_rows(dump, rows);
    }
    return shown ? 0 : 1;
}
