/*
 * Pins down the text form and the limits of tarnkit's JSON writer and reader by comparing each
 * with expected values, then with one another. Most tests are tables: a loop writes or reads each
 * case and streams its name or text into the failure message. Input and values that cannot be
 * represented must throw InputError, while misuse of the streaming Writer must throw
 * std::logic_error. The round-trip tests rest on one rule, that whatever write() accepts, read()
 * takes back as an equal value. Small helpers build the expected line layout and nesting of an
 * exact depth.
 */
#include "tarnkit/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "tarnkit/subnet.hpp"

namespace {

using Json = nlohmann::ordered_json;
using tarnkit::InputError;
using tarnkit::json::read;
using tarnkit::json::write;

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN is unequal to itself, so it appears only where written text is compared. Tests that compare
// Json values leave it out or use std::isnan.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The lines joined by the system's line break, as the writer lays them out.
std::string lines(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        // The break goes in only once the text is non-empty, so an empty first part would get no
        // line break after it.
        if (!text.empty()) text += tarnkit::json::LINE_BREAK;
        text += part;
    }
    return text;
}

// Counts the outermost array as one level: depth 3 gives [[[]]]. Depth 0 and depth 1 both give [].
Json nested_arrays(std::size_t depth) {
    Json value = Json::array();
    for (std::size_t i = 1; i < depth; ++i)
        value = Json::array({std::move(value)});
    return value;
}

// `open` `depth` times, then `inner`, then `close` as often.
std::string nested_text(std::size_t depth, std::string_view open, std::string_view close,
                        std::string_view inner = "") {
    // A container passed as inner adds a level of its own: depth 2 with {"a": and } around {}
    // gives {"a":{"a":{}}}, which is three levels deep.
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (std::size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

// ---- Writer

struct WriteCase {
    const char* name;
    Json value;
    std::string text;
};

TEST(JsonWrite, LaysOutValues) {
    // In a braced Json list, elements that are all pairs starting with a string make an object,
    // and anything else makes an array. Empty containers are spelled out with Json::object() and
    // Json::array(), because empty braces would give null.
    const WriteCase cases[] = {
        {"the six-line example",
         {{"a", {1, 2}}},
         lines({"{", R"(  "a": [)", "    1,", "    2", "  ]", "}"})},
        {"empty object", Json::object(), "{}"},
        {"empty array", Json::array(), "[]"},
        {"empty containers as members",
         {{"o", Json::object()}, {"l", Json::array()}},
         lines({"{", R"(  "o": {},)", R"(  "l": [])", "}"})},
        {"members in the order given",
         {{"z", 1}, {"a", true}, {"m", nullptr}},
         lines({"{", R"(  "z": 1,)", R"(  "a": true,)", R"(  "m": null)", "}"})},
        {"nesting", Json::array({Json::array({false}), Json::object({{"k", Json::array({"v"})}})}),
         lines({"[", "  [", "    false", "  ],", "  {", R"(    "k": [)", R"(      "v")", "    ]",
                "  }", "]"})},
        {"a top-level string", "text", R"("text")"},
        {"null", nullptr, "null"},
        {"true", true, "true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(write(c.value), c.text) << c.name;
}

TEST(JsonWrite, EscapesStrings) {
    // The slash stays as it is, while DEL and everything beyond ASCII is escaped. Code points
    // above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten bits
    // 0x3D give d83d and lower ten bits 0x200 give de00.
    const std::pair<std::string, std::string> cases[] = {
        {"\"", R"("\"")"},
        {"\\", R"("\\")"},
        {"/", R"("/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string(1, '\0'), R"("\u0000")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {" ~", R"(" ~")"},
        {"\x7f", R"("\u007f")"},
        {"\xc3\xa9", R"("\u00e9")"},                // é
        {"\xe2\x82\xac", R"("\u20ac")"},            // €
        {"\xef\xbf\xbf", R"("\uffff")"},            // U+FFFF
        {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},  // U+1F600
        {"\xf4\x8f\xbf\xbf", R"("\udbff\udfff")"},  // U+10FFFF
        {"a\xc3\xa9z", R"("a\u00e9z")"},
    };
    for (const auto& [text, json] : cases) {
        EXPECT_EQ(write(text), json) << json;
        // Keys must be escaped exactly like values. The joined string is a temporary that lives to
        // the end of the full expression, so the view that lines() takes of it stays valid.
        EXPECT_EQ(write(Json{{text, 0}}), lines({"{", "  " + json + ": 0", "}"})) << json;
    }
}

TEST(JsonWrite, WritesNumbers) {
    // Whole doubles keep a ".0", so that they read back as floating point and not as integers.
    // Doubles use the fewest digits that restore the same value, and the exponent form starts at
    // 1e16 upwards and below 0.0001. Infinities and NaN are written as words, which standard JSON
    // does not have.
    const std::pair<Json, const char*> cases[] = {
        {0, "0"},
        {-1, "-1"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {1.0, "1.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.5, "0.5"},
        {-2.75, "-2.75"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {1e-05, "1e-05"},
        {2.5e-05, "2.5e-05"},
        {-1e-05, "-1e-05"},
        {123456789012345.0, "123456789012345.0"},
        {1e15, "1000000000000000.0"},
        {1234567890123456.8, "1234567890123456.8"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {nan, "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(write(value), text) << text;
}

TEST(JsonWrite, RefusesValuesWithoutJsonForm) {
    // In order: a byte that is never valid, a continuation byte without its lead, two sequences
    // cut short, the slash encoded overlong in two, three and four bytes, the surrogates U+D800
    // and U+DFFF, U+110000, which is just past the last code point, and a five-byte form.
    const char* not_utf8[] = {
        "\xff",
        "\x80",
        "\xc3",
        "a\xc3",
        "\xc0\xaf",
        "\xe0\x80\xaf",
        "\xf0\x80\x80\xaf",
        "\xed\xa0\x80",
        "\xed\xbf\xbf",
        "\xf4\x90\x80\x80",
        "\xf8\x88\x80\x80\x80",
    };
    for (const char* text : not_utf8) {
        // Building a Json from these bytes does not check them, so the refusal has to come from
        // write(). Each text is tried at the top level, inside nested containers and as a key.
        EXPECT_THROW(write(text), InputError) << text;
        EXPECT_THROW(write(Json{{"k", {1, text}}}), InputError) << text;
        EXPECT_THROW(write(Json{{text, 1}}), InputError) << text;
    }
    // The library's binary type can be held in a Json but has no JSON text form.
    EXPECT_THROW(write(Json::binary({1, 2, 3})), InputError);
}

TEST(JsonWrite, BoundsNesting) {
    // The bound is inclusive: exactly MAX_DEPTH levels are written, and one more is refused.
    EXPECT_NO_THROW(write(nested_arrays(tarnkit::json::MAX_DEPTH)));
    EXPECT_THROW(write(nested_arrays(tarnkit::json::MAX_DEPTH + 1)), InputError);
    // Far deeper than any stack could follow: refused, not a crash.
    EXPECT_THROW(write(nested_arrays(200'000)), InputError);
}

TEST(JsonWrite, FileTextIsPureAscii) {
    const std::string text = write(Json{{"\xc3\xa9t\xc3\xa9", {"\xf0\x9f\x98\x80", "\x7f", 1.5}}});
    for (const char c : text)
        EXPECT_TRUE((c >= 0x20 && c < 0x7f) || c == '\n' || c == '\r') << text;
}

// ---- Reader

struct ReadCase {
    std::string text;
    Json value;
};

TEST(JsonRead, ReadsValues) {
    // An integer -0 loses its sign and reads as unsigned 0, while -0.0 keeps it. Numbers too large
    // for a double become infinity and those too small become zero with their sign, neither being
    // an error. A zero mantissa stays zero however large the exponent.
    const ReadCase cases[] = {
        {" \t\r\n{\"a\": [1, 2]} \r\n", {{"a", {1, 2}}}},
        {"[]", Json::array()},
        {"{}", Json::object()},
        {"[true,false,null]", {true, false, nullptr}},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u00e9\u00E9")", "\xc3\xa9\xc3\xa9"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\uDBFF\uDFFF")", "\xf4\x8f\xbf\xbf"},
        {"\"\xc3\xa9\xf0\x9f\x98\x80\x7f\"", "\xc3\xa9\xf0\x9f\x98\x80\x7f"},
        {"0", 0u},
        {"-0", 0u},
        {"-12", -12},
        {"1.5e3", 1500.0},
        {"1E-2", 0.01},
        {"-0.0", -0.0},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        // Integers beyond 64 bits read as the nearest double.
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775809", -9223372036854775809.0},
        {"1" + std::string(400, '0'), inf},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.000e99999999999999999999", 0.0},
        {"5e-324", 5e-324},
        {"Infinity", inf},
        {"[-Infinity, Infinity]", {-inf, inf}},
    };
    for (const auto& c : cases) {
        const Json value = read(c.text);
        EXPECT_EQ(value, c.value) << c.text;
        // Json equality compares numbers across types, so 1 equals 1.0, and only the type check
        // tells them apart. It covers the top-level value, not the elements inside a container.
        EXPECT_EQ(value.type(), c.value.type()) << c.text;
        if (value.is_number_float()) {
            // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
            EXPECT_EQ(std::signbit(value.get<double>()), std::signbit(c.value.get<double>()))
                << c.text;
        }
    }
}

TEST(JsonRead, ReadsNaN) {
    EXPECT_TRUE(std::isnan(read("NaN").get<double>()));
    EXPECT_TRUE(std::isnan(read(R"({"x": NaN})")["x"].get<double>()));
}

TEST(JsonRead, CrLfReadsLikeLf) {
    const std::string lf = write(Json{{"a", {1, Json::object({{"b", "c\r\nd"}})}}});
    std::string crlf;
    // Only the layout changes here, since the line break inside the string value was written as
    // the escapes \r and \n.
    for (const char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(read(crlf), read(lf));
}

TEST(JsonRead, RepeatedKeyKeepsItsPlaceAndTakesTheLastValue) {
    const Json value = read(R"({"a": 1, "b": 2, "a": {"x": 3}, "c": 4, "b": 5})");
    // Comparing written text checks the order of the members as well as their values: a stays
    // first although its last value comes after b.
    EXPECT_EQ(write(value), write(Json{{"a", {{"x", 3}}}, {"b", 5}, {"c", 4}}));

    // Enough members that the key index grows several times.
    std::string text = "{";
    // The second round repeats every key, so k0 is first 0 and then 1000. The size of 1000 and the
    // values 1000 + i below show that the later round won without adding members.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1000; ++i) {
            text += "\"k" + std::to_string(i) + "\": " + std::to_string(round * 1000 + i) + ",";
        }
    }
    // Turns the trailing comma into the closing brace.
    text.back() = '}';
    const Json many = read(text);
    ASSERT_EQ(many.size(), 1000u);
    int i = 0;
    for (const auto& [key, member] : many.items()) {
        EXPECT_EQ(key, "k" + std::to_string(i));
        EXPECT_EQ(member, 1000 + i);
        ++i;
    }
}

TEST(JsonRead, RefusesWhatIsNotJson) {
    // The words for non-finite numbers are accepted only as NaN, Infinity and -Infinity, in
    // exactly that case. Where a text holds a NUL, its length is given explicitly, or the string
    // would end there.
    const std::string refused[] = {
        "",
        "   ",
        "\xEF\xBB\xBF{}",
        // Something after the value.
        "{} x",
        "{}{}",
        "1 2",
        std::string("{}\0", 3),
        // Structure.
        "[",
        "{",
        "]",
        "[1,]",
        "[,1]",
        "[1 2]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{\"a\":}",
        "{a:1}",
        "{'a':1}",
        "{1:1}",
        "[1}",
        "{\"a\":1]",
        // Numbers.
        "01",
        "-01",
        "00",
        "+1",
        ".5",
        "1.",
        "1.e5",
        "1e",
        "1e+",
        "-",
        "--1",
        "0x10",
        "1.5.",
        "- 1",
        // Words.
        "nul",
        "True",
        "nan",
        "infinity",
        "-NaN",
        "+Infinity",
        "Infinityx",
        "-Inf",
        // Strings.
        "\"abc",
        "\"\x01\"",
        "\"a\nb\"",
        "\"\t\"",
        "\"\x1f\"",
        R"("\x41")",
        R"("\u12")",
        R"("\u12g4")",
        R"("\U0041")",
        "\"\\",
        // Not UTF-8 (malformed, cut short, overlong, an encoded surrogate, beyond U+10FFFF).
        "\"\xff\"",
        "\"\x80\"",
        "\"\xc3\"",
        "\"\xe2\x82\"",
        "\"\xc0\xaf\"",
        "\"\xc1\xbf\"",
        "\"\xe0\x80\xaf\"",
        "\"\xf0\x80\x80\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xed\xbf\xbf\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xf5\x80\x80\x80\"",
        "\xc3\xa9",
        // Escaped lone surrogates, which have no UTF-8 form.
        R"("\ud83d")",
        R"("\ude00")",
        R"("\ud83d\u0041")",
        R"("\ud83dx")",
        R"("\ude00\ud83d")",
        R"("\ud83d\ud83d")",
        // Nesting past the bound.
        nested_text(tarnkit::json::MAX_DEPTH + 1, "[", "]"),
        nested_text(tarnkit::json::MAX_DEPTH, "{\"a\":", "}", "{}"),
        std::string(1'000'000, '['),
    };
    for (const auto& text : refused) {
        // The message is cut to 40 characters because some of the nested texts are very long, one
        // of them a million brackets.
        EXPECT_THROW(read(text), InputError) << '"' << text.substr(0, 40) << '"';
    }
}

TEST(JsonRead, NestingUpToTheBoundIsRead) {
    const std::size_t depth = tarnkit::json::MAX_DEPTH;
    EXPECT_EQ(read(nested_text(depth, "[", "]")), nested_arrays(depth));
    // The inner {} is itself a level, so depth - 1 wrappers reach exactly the bound.
    EXPECT_NO_THROW(read(nested_text(depth - 1, "{\"a\":", "}", "{}")));
}

TEST(JsonRead, ErrorSaysWhere) {
    try {
        read("{\n  \"a\": 1,\n  \"b\" 2\n}");
        FAIL() << "no error";
    } catch (const InputError& e) {
        // Lines and columns count from 1. The third line is two spaces, "b" in columns 3 to 5 and
        // a space in column 6, so the unexpected 2 stands in column 7.
        EXPECT_STREQ(e.what(), "Not valid JSON at line 3, column 7: expected ':' after a key.");
    }
}

// Values take many times the size of their text in memory when each is tiny.
// A text packed with them is refused, so that reading any text takes memory
// in proportion to it; the writer's layout of the same values reads back.
TEST(JsonRead, RefusesTextsPackedWithTinyValues) {
    const std::pair<const char*, Json> elements[] = {
        {"\"\"", ""}, {"[]", Json::array()}, {"{}", Json::object()}, {"[0]", Json::array({0})}};
    // Two MiB. At three bytes for each "" with its comma, that packs in about 700,000 values.
    constexpr std::size_t size = std::size_t{2} << 20;
    for (const auto& [element, value] : elements) {
        std::string packed = "[";
        Json list = Json::array();
        while (packed.size() < size) {
            packed += element;
            packed += ',';
            list.push_back(value);
        }
        packed.back() = ']';
        EXPECT_THROW(read(packed), InputError) << element;
        // The same list passes once laid out, because indentation and line breaks add text to each
        // value: "" with its comma grows from three bytes to at least six.
        EXPECT_EQ(read(write(list)), list) << element;
    }
    std::string packed = "{";
    Json object = Json::object();
    // Added past the object's own search for the key, which would take quadratic time.
    auto& members = object.get_ref<Json::object_t&>();
    for (int i = 0; packed.size() < size; ++i) {
        const std::string key = std::string("k").append(std::to_string(i));
        packed += "\"" + key + "\":0,";
        // Appending this way does not look for an existing key, so the keys must differ, which the
        // running number ensures.
        members.Json::object_t::Container::emplace_back(key, 0);
    }
    packed.back() = '}';
    EXPECT_THROW(read(packed), InputError) << "members";
    EXPECT_EQ(read(write(object)), object) << "members";
}

// ---- Both ways

// The writer refuses what the reader would refuse for the memory it takes, so
// that whatever is saved loads: members with the shortest keys and values.
TEST(JsonRoundTrip, WhatWouldNotReadBackIsNotWritten) {
    Json shortest = Json::object();
    Json longer = Json::object();
    // Added past the object's own search for the key, which would take quadratic time.
    auto& shortest_members = shortest.get_ref<Json::object_t&>();
    auto& longer_members = longer.get_ref<Json::object_t&>();
    // 36 characters in three positions give 46,656 distinct keys, so no member repeats although
    // the append does not check.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (const char a : letters) {
        for (const char b : letters) {
            for (const char c : letters) {
                const std::string key = {a, b, c};
                shortest_members.Json::object_t::Container::emplace_back(key, Json::object());
                // Seven more characters per key are the only difference between the two objects.
                // With a one-byte line break, a member takes 20 bytes instead of 13, which is
                // enough text for the memory it needs.
                longer_members.Json::object_t::Container::emplace_back("member " + key,
                                                                       Json::object());
            }
        }
    }
    EXPECT_THROW(write(shortest), InputError);
    EXPECT_EQ(read(write(longer)), longer);
}

TEST(JsonRoundTrip, WrittenTextReadsBackTheSame) {
    const Json value = {
        {"ints",
         {0, -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
          std::numeric_limits<std::uint64_t>::max()}},
        {"floats",
         {0.1, -0.0, 1e-05, 0.0001, 1e15, 1e16, 5e-324, std::numeric_limits<double>::max(), 1.0 / 3,
          inf, -inf}},
        {"texts",
         {"", "\"\\/\b\f\n\r\t", std::string("\0\x01\x7f", 3), "\xc3\xa9\xf0\x9f\x98\x80"}},
        {"nested", {{"o", Json::object()}, {"l", Json::array()}, {"n", nullptr}}},
    };
    const std::string text = write(value);
    const Json back = read(text);
    EXPECT_EQ(back, value);
    // Writing again catches what equality lets through, such as a lost sign on -0.0 or a float
    // that came back as an integer.
    EXPECT_EQ(write(back), text);
}

// written_size counts what write() writes for a text, without writing it.
TEST(JsonRoundTrip, WrittenSizeIsTheSizeOfTheWrittenText) {
    // The size includes the two quotes, so the empty text counts 2. Each \x01 is written as six
    // characters, which makes the last case 6002.
    const std::string texts[] = {
        "",
        "plain ASCII",
        "\"\\/\b\f\n\r\t",
        std::string("\0\x01\x1f\x7f", 4),
        "caf\xc3\xa9 \xe2\x80\xae \xf0\x9f\x98\x80",
        std::string(1000, '\x01'),
    };
    for (const std::string& text : texts)
        EXPECT_EQ(tarnkit::json::written_size(text), write(Json(text)).size()) << text;
    // The final byte starts a three-byte sequence that never follows, so counting must refuse it
    // just as writing does.
    EXPECT_THROW(tarnkit::json::written_size("caf\xe9"), tarnkit::InputError);
}

}  // namespace

namespace {

// The writer lays a document out as write() does for the whole value.
TEST(JsonWriter, WritesWhatWriteWritesForTheWhole) {
    std::string out;
    tarnkit::json::Writer w(out);
    w.open_object();
    w.key("networks");
    w.open_array();
    w.value("10.0.0.0/8");
    w.value(std::string("\xc3\xa9\"\n"));
    // close() takes no argument and ends the innermost open container, here the array, which
    // leaves the object ready for its next key.
    w.close();
    w.key("empty");
    w.open_array();
    w.close();
    w.key("nothing");
    w.open_object();
    w.close();
    w.key("nested");
    w.open_array();
    w.open_object();
    w.key("n");
    w.value(-7);
    w.key("yes");
    w.value(true);
    w.key("whole");
    // A complete Json value can go in where a single value is due. Its inner lines must be
    // indented from the current depth, here three open containers, for the texts to match.
    w.value(Json{{"a", Json::array({1, 2})}, {"b", Json::object()}});
    // The remaining calls close the inner object, then, after one more element, the nested array,
    // and last the outer object. The text is complete only after that.
    w.close();
    w.value(Json::array());
    w.close();
    w.close();
    const Json whole = {
        {"networks", {"10.0.0.0/8", "\xc3\xa9\"\n"}},
        {"empty", Json::array()},
        {"nothing", Json::object()},
        {"nested",
         {{{"n", -7}, {"yes", true}, {"whole", {{"a", {1, 2}}, {"b", Json::object()}}}},
          Json::array()}}};
    EXPECT_EQ(out, tarnkit::json::write(whole));
    EXPECT_EQ(tarnkit::json::read(out), whole);
}

TEST(JsonWriter, RefusesMisuse) {
    std::string out;
    tarnkit::json::Writer w(out);
    // Nothing is open yet. The refused call leaves the writer usable for the steps below.
    EXPECT_THROW(w.close(), std::logic_error);
    // Sixteen open containers are accepted and the seventeenth is refused.
    for (int i = 0; i < 16; ++i)
        w.open_array();
    EXPECT_THROW(w.open_array(), std::logic_error);
}

}  // namespace
