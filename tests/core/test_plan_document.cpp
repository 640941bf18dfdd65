// Plan documents: their file and its refusals, free blocks, check and place
// (against a plain address-by-address placement on random documents), the
// files the planner opens, the kit's CSV tables read back as lists, and
// allocate's exact blocks.
#include <gtest/gtest.h>

#include <bitset>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "refusal.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/plan_blocks.hpp"
#include "tarnkit/plan_document.hpp"
#include "tarnkit/report.hpp"

namespace ip = tarnkit::ip;
namespace pl = tarnkit::plan;
namespace rp = tarnkit::report;
namespace fs = std::filesystem;
using ip::U128;
using tarnkit::subnet::Count;
using Strings = std::vector<std::string>;

namespace {

ip::Network net(std::string_view text) {
    return ip::read_network(text);
}

// The defaults describe a plain allocated block without a name, count or note, so a test states
// just what matters to it. The members are filled by position, so the order here must follow the
// order in which pl::Block declares them.
pl::Block block(std::string_view network, std::string name = "",
                std::optional<Count> hosts = std::nullopt,
                pl::Status status = pl::Status::allocated, std::string note = "") {
    return {net(network), std::move(name), std::move(hosts), status, std::move(note)};
}

// The blocks stay in the order given; nothing is sorted here. A document used as an expected value
// must therefore list its blocks in the order the tested call returns them, while a test may pass
// them out of order on purpose.
pl::Document document(std::string_view parent, std::vector<pl::Block> blocks, bool nibble = false) {
    return {net(parent), nibble, std::move(blocks)};
}

// The blocks as "network name", in order.
Strings blocks_of(const pl::Document& doc) {
    Strings out;
    for (const pl::Block& b : doc.blocks)
        out.push_back(ip::cidr_text(b.network) + " " + b.name);
    return out;
}

Strings texts(const std::vector<ip::Network>& networks) {
    Strings out;
    for (const ip::Network& n : networks)
        out.push_back(ip::cidr_text(n));
    return out;
}

// A plan's file, as document_text writes it, from the lines of its blocks.
std::string file_text(std::string_view parent, const Strings& blocks) {
    // The caller passes the member lines of a block already indented and escaped, with commas
    // between them but no line break at the end. The braces, the commas between blocks and the
    // closing lines are added here; nibble is fixed at false.
    std::string out = "{\n  \"format\": \"tarnwick-plan\",\n  \"version\": 1,\n  \"parent\": \"" +
                      std::string(parent) + "\",\n  \"nibble\": false,\n  \"blocks\": [";
    // The comma goes before each block but the first, which keeps one from trailing after the last
    // block, where JSON does not allow it.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        out += std::string(i ? "," : "") + "\n    {\n" + blocks[i] + "\n    }";
    // An empty list closes on its own line as "[]"; otherwise the bracket goes on a new line. The
    // second part is made a std::string because two plain character pointers cannot be added.
    out += (blocks.empty() ? "]" : "\n  ]") + std::string("\n}\n");
    // The layout's line breaks are the system's.
    std::string text;
    // This changes real line breaks alone. A line break inside a note has already been written as
    // a backslash and the letter n, two ordinary characters, so it passes through as it is.
    for (char c : out)
        text += c == '\n' ? std::string(tarnkit::json::LINE_BREAK) : std::string(1, c);
    return text;
}

const pl::Document& office() {
    static const pl::Document doc =
        document("10.20.0.0/22",
                 {block("10.20.0.0/24", "Office", Count(250)),
                  block("10.20.1.0/25", "Sales \"east\"", Count(100), pl::Status::allocated,
                        "Caf\xc3\xa9, floor 2\nsecond line"),
                  block("10.20.1.128/26", "", std::nullopt, pl::Status::reserved, "for later"),
                  block("10.20.3.0/24", "Lab")});
    return doc;
}

TEST(DocumentFile, RoundTripsByteForByte) {
    const std::string text = file_text(
        "10.20.0.0/22",
        {"      \"network\": \"10.20.0.0/24\",\n      \"name\": \"Office\",\n      \"hosts\": "
         "\"250\",\n      \"status\": \"allocated\",\n      \"note\": \"\"",
         "      \"network\": \"10.20.1.0/25\",\n      \"name\": \"Sales \\\"east\\\"\",\n      "
         "\"hosts\": \"100\",\n      \"status\": \"allocated\",\n      \"note\": \"Caf\\u00e9, "
         "floor 2\\nsecond line\"",
         "      \"network\": \"10.20.1.128/26\",\n      \"name\": \"\",\n      \"hosts\": null,\n "
         "     \"status\": \"reserved\",\n      \"note\": \"for later\"",
         "      \"network\": \"10.20.3.0/24\",\n      \"name\": \"Lab\",\n      \"hosts\": null,\n "
         "     \"status\": \"allocated\",\n      \"note\": \"\""});
    // Writing and reading are first checked apart, each against a known value, because a round
    // trip alone would also pass if both made the same mistake.
    EXPECT_EQ(pl::document_text(office()), text);
    EXPECT_EQ(pl::read_document(text), office());
    EXPECT_EQ(pl::document_text(pl::read_document(text)), text);

    // Blocks go out in address order, whatever order the document holds them in.
    pl::Document shuffled = office();
    // Office and Lab, the first and last blocks, change places. The text must still come out the
    // same, so the writer cannot rely on its caller to sort.
    std::swap(shuffled.blocks[0], shuffled.blocks[3]);
    EXPECT_EQ(pl::document_text(shuffled), text);

    // Empty, IPv6 and nibble: still the same text back.
    for (const pl::Document& doc :
         {document("10.0.0.0/8", {}),
          document("2001:db8::/48", {block("2001:db8:0:10::/60", "A", Count(1) << 64)}, true)})
        EXPECT_EQ(pl::document_text(pl::read_document(pl::document_text(doc))),
                  pl::document_text(doc));
}

// What read_document makes of a text: the document's own text, or the refusal.
std::string outcome(std::string_view text) {
    // A document and a refusal both become one string, so two readings can be compared with a
    // single EXPECT_EQ. Just InputError is turned into text; an exception of another type leaves
    // the function and fails the test.
    try {
        return pl::document_text(pl::read_document(text));
    } catch (const tarnkit::InputError& e) {
        return std::string("refused: ") + e.what();
    }
}

TEST(DocumentFile, ItsOwnLayoutReadsAsAnyJsonDoes) {
    // A text in document_text's layout is read straight from its places; a
    // space before it is not that layout, so the JSON reader reads it.
    const std::string text = pl::document_text(office());
    // Changes the first match in a copy and leaves the original text alone. The searched text must
    // occur: otherwise find returns npos and replace throws std::out_of_range. "\"hosts\": null"
    // occurs twice in the office plan, and the one that changes belongs to the reserved block, not
    // to Lab.
    const auto replaced = [&](std::string from, std::string to) {
        std::string out = text;
        out.replace(out.find(from), from.size(), to);
        return out;
    };
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The checks after the loop pick cases by index: 0 is the unchanged text, 3 the address with
    // an x, and 8 the status with one letter written as an escape. A new case belongs at the end,
    // or those indexes have to move with it.
    const std::string cases[] = {
        text,
        crlf,
        text.substr(0, text.size() - tarnkit::json::LINE_BREAK.size()),
        replaced("\"10.20.3.0/24\"", "\"10.20.3.x/24\""),
        replaced("\"10.20.3.0/24\"", "\"10.20.3.1/24\""),
        replaced("\"10.20.0.0/22\"", "\"10.20.1.0/22\""),
        replaced("\"250\"", "\"25O\""),
        replaced("\"reserved\"", "\"free\""),
        replaced("\"reserved\"", "\"r\\u0065served\""),
        replaced("\"Office\"", "\"Off\\qice\""),
        replaced("\"Office\"", "\"Caf\xc3\xa9\""),
        replaced("\"Office\"", "\"Caf\xe9\""),
        replaced("\"version\": 1", "\"version\": 2"),
        replaced("\"nibble\": false", "\"nibble\": true"),
        replaced("\"hosts\": null", "\"hosts\": 7"),
        replaced("\"note\": \"for later\"", "\"note\": \"for later\",\n      \"more\": 1"),
    };
    // Each text is read as it stands and again with a space in front, and the two outcomes must
    // match. This holds the direct reading to the same documents and the same refusals, word for
    // word, as the JSON reader gives.
    for (const std::string& c : cases) {
        const std::string got = outcome(c), general = outcome(" " + c);
        // Only where the JSON is not valid does the place of the fault move with the space.
        if (got.starts_with("refused: This file is not valid JSON"))
            EXPECT_TRUE(general.starts_with("refused: This file is not valid JSON")) << c;
        else
            EXPECT_EQ(got, general) << c;
    }
    // Agreement between the two readings would also hold if both were wrong in the same way, so
    // three cases are checked against known results as well.
    EXPECT_EQ(outcome(cases[0]), text);
    // Blocks are counted from 1 in a refusal, so Lab, the last of the four, is block 4.
    EXPECT_EQ(outcome(cases[3]),
              "refused: Block 4: x is not a number from 0 to 255 (in 10.20.3.x).");
    EXPECT_EQ(pl::read_document(cases[8]), office());
}

TEST(DocumentFile, ReadsWhatOtherHandsAndLaterVersionsWrite) {
    // CR LF, members missing or unknown, blocks out of order, keys in any order.
    const std::string text =
        "{\"blocks\": [{\"network\": \"10.20.3.0/24\", \"comment\": 7},\r\n"
        " {\"name\": \"Office\", \"network\": \"10.20.0.0/24\", \"status\": \"reserved\"},\r\n"
        " {\"network\": \"10.20.0.0/24\", \"name\": \"Again\"}],\r\n"
        " \"format\": \"tarnwick-plan\", \"version\": 1, \"parent\": \" 10.20.0.0/22 \",\r\n"
        " \"colour\": \"green\"}\r\n";
    const pl::Document doc = pl::read_document(text);
    EXPECT_EQ(doc, document("10.20.0.0/22",
                            {block("10.20.0.0/24", "Office", std::nullopt, pl::Status::reserved),
                             block("10.20.0.0/24", "Again"), block("10.20.3.0/24")}));
    // Outside the parent and overlapping: kept, for check() to report.
    EXPECT_EQ(blocks_of(pl::read_document(file_text(
                  "10.0.0.0/24", {"\"network\": \"10.0.0.0/23\"", "\"network\": \"192.0.2.0/24\"",
                                  "\"network\": \"2001:db8::/64\""}))),
              (Strings{"10.0.0.0/23 ", "192.0.2.0/24 ", "2001:db8::/64 "}));
}

TEST(DocumentFile, Refusals) {
    // A well-formed start of a plan with more members appended. The added text must begin with a
    // comma, since it follows directly after the parent's value.
    const auto with = [](std::string_view members) {
        return "{\"format\": \"tarnwick-plan\", \"version\": 1, \"parent\": \"10.20.0.0/22\"" +
               std::string(members) + "}";
    };
    // Two good blocks come before the one under test, so its refusal must say "Block 3". A message
    // that always named the first block, or counted from 0, would fail.
    const auto with_block = [&](std::string_view block) {
        return with(
            ", \"blocks\": [{\"network\": \"10.20.0.0/24\"}, {\"network\": "
            "\"10.20.2.0/24\"}, " +
            std::string(block) + "]");
    };
    struct Case {
        std::string text;
        std::string message;
    };
    // Several cases also fix the order of the checks: valid JSON first, then the format, the
    // version and the parent. The version 2 text has the parent 5, which is wrong as well, yet the
    // newer version is what gets reported, since a later format may give its members another
    // shape. The count of forty nines consists of digits but is still refused: it is larger than
    // 2^128, the whole IPv6 address space, which has 39 digits.
    const Case cases[] = {
        {"",
         "This file is not valid JSON at line 1, column 1: the text ends where a value should "
         "be."},
        {"{\"format\": \"tarnwick-plan\",}",
         "This file is not valid JSON at line 1, column 28: expected a key in double quotes."},
        {"[1]", "This file is not a Tarnwick plan."},
        {"{\"format\": \"tarnwick-list\", \"version\": 1}", "This file is not a Tarnwick plan."},
        {"{\"format\": \"tarnwick-plan\"}", "The plan does not say its version."},
        {"{\"format\": \"tarnwick-plan\", \"version\": 2, \"parent\": 5}",
         "This plan was written by a newer version of Tarnwick (version 2); this one reads version "
         "1."},
        {"{\"format\": \"tarnwick-plan\", \"version\": 0}",
         "The plan's version must be a whole number from 1 up, not 0."},
        {"{\"format\": \"tarnwick-plan\", \"version\": 1.0}",
         "The plan's version must be a whole number from 1 up, not 1.0."},
        {"{\"format\": \"tarnwick-plan\", \"version\": \"1\"}",
         "The plan's version must be a whole number from 1 up, not \"1\"."},
        {"{\"format\": \"tarnwick-plan\", \"version\": 1}", "The plan names no parent network."},
        {"{\"format\": \"tarnwick-plan\", \"version\": 1, \"parent\": \"10.20.0.x/22\"}",
         "The parent: x is not a number from 0 to 255 (in 10.20.0.x)."},
        {"{\"format\": \"tarnwick-plan\", \"version\": 1, \"parent\": \"10.20.1.0/22\"}",
         "The parent: 10.20.1.0/22 has host bits set; the network is 10.20.0.0/22."},
        {"{\"format\": \"tarnwick-plan\", \"version\": 1, \"parent\": [\"10.20.0.0/22\"]}",
         "The parent: \"parent\" must be a text, not [\"10.20.0.0/22\"]."},
        {with(", \"nibble\": \"yes\""), "\"nibble\" must be true or false, not \"yes\"."},
        {with(", \"blocks\": {}"), "\"blocks\" must be a list, not {}."},
        {with_block("5"), "Block 3: A block must be an object, not 5."},
        {with_block("{\"name\": \"Lab\"}"), "Block 3: The block has no \"network\"."},
        {with_block("{\"network\": 7}"), "Block 3: \"network\" must be a text, not 7."},
        {with_block("{\"network\": \"10.20.1.x/24\"}"),
         "Block 3: x is not a number from 0 to 255 (in 10.20.1.x)."},
        {with_block("{\"network\": \"10.20.1.0/33\"}"),
         "Block 3: An IPv4 prefix length is 0 to 32, not 33."},
        {with_block("{\"network\": \"10.20.1.5/24\"}"),
         "Block 3: 10.20.1.5/24 has host bits set; the network is 10.20.1.0/24."},
        {with_block("{\"network\": \"10.20.1.0/24\", \"name\": 5}"),
         "Block 3: \"name\" must be a text, not 5."},
        {with_block("{\"network\": \"10.20.1.0/24\", \"note\": null}"),
         "Block 3: \"note\" must be a text, not null."},
        {with_block("{\"network\": \"10.20.1.0/24\", \"hosts\": 250}"),
         "Block 3: \"hosts\" must be a count in digits, such as \"250\", or null, not 250."},
        {with_block("{\"network\": \"10.20.1.0/24\", \"hosts\": \"-3\"}"),
         "Block 3: \"hosts\" must be a count in digits, such as \"250\", or null, not \"-3\"."},
        {with_block("{\"network\": \"10.20.1.0/24\", \"hosts\": \"" + std::string(40, '9') + "\"}"),
         "Block 3: \"hosts\" must be a count in digits, such as \"250\", or null, not \"" +
             std::string(40, '9') + "\"."},
        {with_block("{\"network\": \"10.20.1.0/24\", \"status\": \"free\"}"),
         "Block 3: The status \"free\" is neither allocated nor reserved."},
    };
    // The input is printed when a check fails, because the cases carry no names and several
    // messages differ by little.
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { pl::read_document(c.text); }), c.message) << c.text;
}

// Gives each test that uses it a folder of its own: GoogleTest builds a new fixture object per
// test, calls SetUp before the body and TearDown after it. Tests can therefore reuse file names
// without meeting each other's files.
class DocumentFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random number keeps test processes that run at the same time from working in one
        // folder, where the TearDown of one would delete the files of another.
        folder =
            fs::temp_directory_path() / ("tarnkit-doc-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Binary mode writes line breaks as given on systems that would otherwise translate them,
    // which matters for the CSV texts with CR LF. The stream is a temporary, so it is flushed and
    // closed at the end of the statement, before the path is returned and the file is read.
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    fs::path folder;
};

TEST_F(DocumentFiles, SaveAndLoad) {
    // The name holds a space, so saving and loading are tried with a path that would break if it
    // were split or quoted wrongly.
    const fs::path path = folder / "office plan.json";
    pl::save_document(path, office());
    std::ifstream in(path, std::ios::binary);
    // The file is read back in binary and compared with document_text, which shows that saving
    // adds or translates nothing. Inserting into a temporary stream gives back a stringstream in
    // C++20, which is why str() can be called on the result.
    EXPECT_EQ((std::stringstream() << in.rdbuf()).str(), pl::document_text(office()));
    EXPECT_EQ(pl::load_document(path), office());
    EXPECT_EQ(pl::open_file(path).document, office());
    // A save that fails leaves the file as it was.
    pl::Document bad = office();
    // The byte 0xff cannot occur in UTF-8, so this name cannot be written as JSON text. The save
    // has to fail before the old file is touched, and the load at the end checks that the earlier
    // plan is still there.
    bad.blocks[0].name = "\xff";
    EXPECT_THROW(pl::save_document(path, bad), tarnkit::InputError);
    EXPECT_EQ(pl::load_document(path), office());
}

TEST_F(DocumentFiles, RefusalsNameTheFile) {
    // A folder stands where a file is expected; it needs its own message, since the path does
    // exist.
    fs::create_directories(folder / "plans");
    const fs::path newer = write(
        "newer.json", "{\"format\": \"tarnwick-plan\", \"version\": 3, \"parent\": \"::/0\"}");
    const fs::path list = write("list.json", "[\"10.0.0.0/8\"]");
    // The text is 11 characters long, counting the space at its end, so the missing value is
    // reported at column 12.
    const fs::path broken = write("broken.json", "{\"format\": ");
    const fs::path block = write("block.json",
                                 "{\"format\": \"tarnwick-plan\", \"version\": 1, \"parent\": "
                                 "\"10.0.0.0/8\", \"blocks\": [{\"network\": \"10.1.0.1/16\"}]}");
    const fs::path text = write("notes.txt", "Office 250\n");
    struct Case {
        fs::path path;
        std::string message;
    };
    // Where a message speaks of the whole file, the file's name takes the place of "This file" or
    // "This plan"; where it speaks of a block, the name goes in front with a colon. Just the last
    // part of the path is shown, not the folder.
    const Case cases[] = {
        {folder / "missing.json", "Could not open missing.json: no such file."},
        {folder / "plans", "Could not open plans: it is a folder."},
        {newer,
         "newer.json was written by a newer version of Tarnwick (version 3); this one reads "
         "version 1."},
        {list, "list.json is not a Tarnwick plan."},
        {broken,
         "broken.json is not valid JSON at line 1, column 12: the text ends where a value "
         "should be."},
        {block, "block.json: Block 1: 10.1.0.1/16 has host bits set; the network is 10.1.0.0/16."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { pl::load_document(c.path); }), c.message);
    // open_file accepts more kinds of file than load_document, so the refusal for the same sort of
    // fault also mentions exports.
    EXPECT_EQ(refusal([&] { pl::open_file(text); }),
              "notes.txt is not a Tarnwick plan, or an export of the planner.");
    const fs::path csv = write("plan.csv",
                               "status,name,hosts,network,first,last,usable,total\r\n"
                               "allocated,A,,10.0.0.0/24,,,,\r\nallocated,B,,10.0.1.x/24,,,,\r\n");
    EXPECT_EQ(refusal([&] { pl::open_file(csv); }),
              "plan.csv: Line 3: x is not a number from 0 to 255 (in 10.0.1.x).");
    EXPECT_EQ(refusal([&] { pl::open_file(folder / "missing.csv"); }),
              "Could not open missing.csv: no such file.");
}

TEST(DocumentStatus, NamesBothWays) {
    for (pl::Status s : {pl::Status::allocated, pl::Status::reserved})
        EXPECT_EQ(pl::status_from_name(pl::status_name(s)), s);
    EXPECT_EQ(pl::status_name(pl::Status::reserved), "reserved");
    EXPECT_EQ(pl::status_from_name("free"), std::nullopt);
    // Names match by exact case, and an unknown name gives an empty optional instead of an
    // exception, which leaves the wording of the refusal to the caller.
    EXPECT_EQ(pl::status_from_name("Allocated"), std::nullopt);
}

TEST(DocumentFreeBlocks, WhatNoBlockOfTheParentUses) {
    struct Case {
        pl::Document doc;
        Strings free;
    };
    const Case cases[] = {
        {document("10.20.0.0/22", {}), {"10.20.0.0/22"}},
        {office(), {"10.20.1.192/26", "10.20.2.0/24"}},
        // Blocks outside, larger than the parent, of the other family, nested or twice: no matter.
        {document("10.20.0.0/22",
                  {block("10.20.4.0/24"), block("2001:db8::/32"), block("10.20.1.0/24"),
                   block("10.20.1.0/25"), block("10.20.1.0/24")}),
         {"10.20.0.0/24", "10.20.2.0/23"}},
        {document("10.20.0.0/22", {block("10.0.0.0/8")}), {}},
        {document("0.0.0.0/0", {block("255.255.255.255/32")}),
         {"0.0.0.0/1",          "128.0.0.0/2",        "192.0.0.0/3",        "224.0.0.0/4",
          "240.0.0.0/5",        "248.0.0.0/6",        "252.0.0.0/7",        "254.0.0.0/8",
          "255.0.0.0/9",        "255.128.0.0/10",     "255.192.0.0/11",     "255.224.0.0/12",
          "255.240.0.0/13",     "255.248.0.0/14",     "255.252.0.0/15",     "255.254.0.0/16",
          "255.255.0.0/17",     "255.255.128.0/18",   "255.255.192.0/19",   "255.255.224.0/20",
          "255.255.240.0/21",   "255.255.248.0/22",   "255.255.252.0/23",   "255.255.254.0/24",
          "255.255.255.0/25",   "255.255.255.128/26", "255.255.255.192/27", "255.255.255.224/28",
          "255.255.255.240/29", "255.255.255.248/30", "255.255.255.252/31", "255.255.255.254/32"}},
        // Nibble: the fewest blocks whose lengths are multiples of 4.
        {document("2001:db8::/56", {block("2001:db8::/58")}, true),
         {"2001:db8:0:40::/60", "2001:db8:0:50::/60", "2001:db8:0:60::/60", "2001:db8:0:70::/60",
          "2001:db8:0:80::/60", "2001:db8:0:90::/60", "2001:db8:0:a0::/60", "2001:db8:0:b0::/60",
          "2001:db8:0:c0::/60", "2001:db8:0:d0::/60", "2001:db8:0:e0::/60", "2001:db8:0:f0::/60"}},
        {document("2001:db8::/56", {block("2001:db8::/58")}),
         {"2001:db8:0:40::/58", "2001:db8:0:80::/57"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(pl::free_blocks(c.doc)), c.free) << ip::cidr_text(c.doc.parent);
}

// The findings as "severity title: lines | detail".
Strings findings_of(const std::vector<pl::Finding>& findings) {
    Strings out;
    for (const pl::Finding& f : findings) {
        std::string s = f.severity + " " + f.title + ":";
        // Each line number brings its own leading space, so the text has the form "title: 3 5 6 |
        // detail", without a separator to remove at the end.
        for (int line : f.lines)
            s.append(" ").append(std::to_string(line));
        out.push_back(s.append(" | ").append(f.detail));
    }
    return out;
}

TEST(DocumentCheck, Findings) {
    struct Case {
        pl::Document doc;
        Strings findings;
    };
    const Case cases[] = {
        {office(), {}},
        {document("10.20.0.0/22", {block("10.20.1.0/24", "Lab"), block("10.20.1.0/25", "Sales"),
                                   block("10.30.0.0/24", "Far"), block("10.20.1.0/25"),
                                   block("10.20.0.0/16", "Big"), block("2001:db8::/64", " Lab "),
                                   block("10.20.2.0/24", "Sales")}),
         {"warning Outside the parent: 3 5 6 | Not inside 10.20.0.0/22: Far (10.30.0.0/24); Big "
          "(10.20.0.0/16), which holds the parent; Lab (2001:db8::/64).",
          "warning Overlapping entries: 1 2 4 5 7 | Sharing addresses: Lab (10.20.1.0/24) overlaps "
          "Big (10.20.0.0/16); Sales (10.20.1.0/25) overlaps Lab (10.20.1.0/24); 10.20.1.0/25 "
          "overlaps Sales (10.20.1.0/25); and 1 more block.",
          "notice Duplicate names: 1 2 6 7 | Used more than once: \"Lab\" on 10.20.1.0/24 and "
          "2001:db8::/64; \"Sales\" on 10.20.1.0/25 and 10.20.2.0/24."}},
        // Identical networks overlap too; a name's run names three blocks at most.
        {document("10.0.0.0/16", {block("10.0.1.0/24", "A"), block("10.0.1.0/24", "A"),
                                  block("10.0.2.0/24", "A"), block("10.0.3.0/24", "A")}),
         {"warning Overlapping entries: 1 2 | Sharing addresses: A (10.0.1.0/24) overlaps A "
          "(10.0.1.0/24).",
          "notice Duplicate names: 1 2 3 4 | Used more than once: \"A\" on 10.0.1.0/24, "
          "10.0.1.0/24, 10.0.2.0/24 and others; and 1 more block."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findings_of(pl::check(c.doc)), c.findings);
}

TEST(DocumentCheck, FindingsFollowTheTable) {
    const pl::Document doc =
        document("10.0.0.0/16",
                 {block("10.1.0.0/24", "A"), block("10.0.0.0/24", "A"), block("10.0.0.0/25")});
    for (const pl::Finding& f : pl::check(doc)) {
        EXPECT_EQ(f.severity, pl::finding_about(f.kind).severity);
        EXPECT_EQ(f.title, pl::finding_about(f.kind).title);
    }
    // Without this count the loop above would pass on an empty list, having compared nothing.
    EXPECT_EQ(pl::check(doc).size(), 3u);
}

// The blocks as "network name hosts status", in order.
Strings placed_of(const pl::Document& doc) {
    Strings out;
    // A missing count is shown as "-" and a note as "+note", so a placement that lost the count,
    // status or note of an existing block would show in the text. The content of the note itself
    // is not compared.
    for (const pl::Block& b : doc.blocks)
        out.push_back(ip::cidr_text(b.network) + " " + b.name + " " +
                      (b.hosts ? tarnkit::subnet::digits(*b.hosts) : "-") + " " +
                      std::string(pl::status_name(b.status)) + (b.note.empty() ? "" : " +note"));
    return out;
}

TEST(DocumentPlace, AroundTheBlocksThere) {
    const pl::Document doc = document(
        "10.20.0.0/22", {block("10.20.0.0/25", "Sales", Count(100), pl::Status::reserved, "n")});
    const std::string requests =
        "# the second floor\n"
        "Office 250\n"
        "\n"
        "Lab 10.20.3.0/24\n"
        "Printers /24\n"
        "Cameras 33\n"
        "Spare 10.20.0.128/26  # kept\n";
    // Exact blocks first; then the largest first, ties in line order, each at
    // the lowest free address aligned to its size.
    EXPECT_EQ(placed_of(pl::place(doc, requests)),
              (Strings{"10.20.0.0/25 Sales 100 reserved +note", "10.20.0.128/26 Spare - allocated",
                       "10.20.0.192/26 Cameras 33 allocated", "10.20.1.0/24 Office 250 allocated",
                       "10.20.2.0/24 Printers - allocated", "10.20.3.0/24 Lab - allocated"}));
    EXPECT_EQ(refusal([&] { pl::place(doc, requests + "30\n"); }),
              "Line 8: no free block of /27 is left in 10.20.0.0/22; no space is left.");
    // Requests without a single entry are not an error; the document comes back unchanged.
    EXPECT_EQ(pl::place(doc, "# nothing\n\n"), doc);
}

TEST(DocumentPlace, Refusals) {
    struct Case {
        std::string requests;
        std::string message;
    };
    const Case cases[] = {
        {"A 10.20.1.0/24", "Line 1: 10.20.1.0/24 overlaps Sales \"east\" (10.20.1.0/25)."},
        {"A 10.20.1.128/27", "Line 1: 10.20.1.128/27 overlaps 10.20.1.128/26."},
        {"A 10.20.0.0/23", "Line 1: 10.20.0.0/23 overlaps Office (10.20.0.0/24)."},
        {"A 10.20.2.0/25\n# then\nB 10.20.2.0/24",
         "Line 3: 10.20.2.0/24 overlaps A (10.20.2.0/25)."},
        {"10.20.2.0/25\n10.20.2.0/26", "Line 2: 10.20.2.0/26 overlaps Subnet 1 (10.20.2.0/25)."},
        {"A 10.30.0.0/24", "Line 1: 10.30.0.0/24 lies outside the parent 10.20.0.0/22."},
        {"A 10.0.0.0/8", "Line 1: 10.0.0.0/8 lies outside the parent 10.20.0.0/22."},
        {"A 2001:db8::/64", "Line 1: 2001:db8::/64 lies outside the parent 10.20.0.0/22."},
        {"A 10.20.2.5/24", "Line 1: 10.20.2.5/24 has host bits set; the network is 10.20.2.0/24."},
        {"A 10.20.x.0/24", "Line 1: x is not a number from 0 to 255 (in 10.20.x.0)."},
        {"A /23",
         "Line 1: no free block of /23 is left in 10.20.0.0/22; the largest free block is a /24."},
        {"A 100\nB 10.20.2.0/26\nC 100",
         "Line 3: no free block of /25 is left in 10.20.0.0/22; the largest free block is a /26."},
        {"A /21", "Line 1: A needs a /21, larger than 10.20.0.0/22."},
        {"A 0", "Line 1: How many hosts?"},
        {"A 2.5",
         "Line 1: The host count must be a whole number, without a decimal point (in "
         "2.5)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { pl::place(office(), c.requests); }), c.message) << c.requests;
}

TEST(DocumentPlace, Ipv6BlocksAndNibbles) {
    // Core holds the first /64. After D's exact block, B and E go first as the largest: B cannot
    // start at subnet 0 because of Core, so it gets 4 and E gets 8. A then takes the lowest free
    // /64, number 1, and C goes into number 2. The 10 hosts of A still get a whole /64, as is
    // usual for an IPv6 subnet. The result is in address order, not in the order of placing.
    const std::vector<pl::Block> blocks = {block("2001:db8::/64", "Core")};
    const std::string requests = "A 10\nB /62\nC /127\nD 2001:db8:0:ff::/64\nE /62";
    EXPECT_EQ(placed_of(pl::place(document("2001:db8::/56", blocks), requests)),
              (Strings{"2001:db8::/64 Core - allocated", "2001:db8:0:1::/64 A 10 allocated",
                       "2001:db8:0:2::/127 C - allocated", "2001:db8:0:4::/62 B - allocated",
                       "2001:db8:0:8::/62 E - allocated", "2001:db8:0:ff::/64 D - allocated"}));
    // With nibbles, lengths rounded down to a multiple of 4; an exact block
    // cannot be rounded, so it must be on a nibble boundary already.
    EXPECT_EQ(placed_of(pl::place(document("2001:db8::/56", blocks, true), requests)),
              (Strings{"2001:db8::/64 Core - allocated", "2001:db8:0:1::/64 A 10 allocated",
                       "2001:db8:0:2::/124 C - allocated", "2001:db8:0:10::/60 B - allocated",
                       "2001:db8:0:20::/60 E - allocated", "2001:db8:0:ff::/64 D - allocated"}));
    EXPECT_EQ(
        refusal([&] { pl::place(document("2001:db8::/56", blocks, true), "X 2001:db8::/63"); }),
        "Line 1: 2001:db8::/63 is not on a nibble boundary: on nibble boundaries, a block's "
        "prefix length is a multiple of 4.");
    // The same kind of /63 is accepted when the document does not ask for nibbles. back() is the
    // new block because it lies above Core in address order.
    EXPECT_EQ(
        placed_of(pl::place(document("2001:db8::/56", blocks), "X 2001:db8:0:80::/63")).back(),
        "2001:db8:0:80::/63 X - allocated");
    // The /63 would fit in the /62 as asked; rounding down to /60 is what makes it too large. The
    // message gives the rounded length, so the reader can see where the size comes from.
    EXPECT_EQ(refusal([&] { pl::place(document("2001:db8::/62", {}, true), "A /63"); }),
              "Line 1: A needs a /60 after rounding to nibble boundaries, larger than "
              "2001:db8::/62.");
}

// Places requests one address at a time into a /24 of 256 addresses: exact
// blocks first in line order, then the others largest first, ties in line
// order, each at the first aligned place that is free throughout. The line
// of the request that fails, or 0 and the blocks added.
struct Modelled {
    // 0 means that each request was placed. When it is a line number, the other two members are
    // left empty and must not be read as a partial placement.
    int refused = 0;
    // In the order of placing, not in address order, so it has to be sorted before it is compared
    // with a document.
    std::vector<pl::Block> added;
    std::bitset<256> used;
};

struct Wanted {
    std::string name;
    // For a request by host count this is already the length that holds the hosts, so the model
    // places sizes and does not work them out.
    int prefix;
    int exact_at;  // the exact block's first address, or -1
    std::optional<Count> hosts;
};

Modelled model_place(const pl::Document& doc, const std::vector<Wanted>& wanted) {
    std::bitset<256> used;
    // Does two jobs. With set false it reports whether the whole block is free and changes
    // nothing; with set true it marks the addresses and returns true even if some were marked
    // before, because the document's own blocks may overlap. The block must lie within the 256
    // addresses, as the bitset's index is not checked: a /26 at 192 covers 192 to 255 and is the
    // last that fits.
    const auto mark = [&](int first, int prefix, bool set) {
        for (int a = first; a < first + (1 << (32 - prefix)); ++a) {
            if (used[static_cast<std::size_t>(a)] && !set) return false;
            if (set) used[static_cast<std::size_t>(a)] = true;
        }
        return true;
    };
    const U128 base = doc.parent.address;
    // Blocks elsewhere take nothing from this /24, so they are skipped by comparing what lies
    // above the last 8 bits. The test on the prefix comes with it: a block shorter than /24 would
    // run past the end of the bitset.
    for (const pl::Block& b : doc.blocks)
        if (b.network.version == 4 && b.network.prefix >= 24 &&
            (b.network.address.lo >> 8) == (base.lo >> 8))
            mark(static_cast<int>(b.network.address.lo & 0xff), b.network.prefix, true);
    Modelled out;
    // Starts from a fresh Modelled, which drops whatever was placed before the failure. Requests
    // are written one to a line without comments, so index i is line i + 1.
    const auto refused = [](std::size_t i) {
        Modelled r;
        r.refused = static_cast<int>(i + 1);
        return r;
    };
    const auto add = [&](const Wanted& w, int first) {
        mark(first, w.prefix, true);
        out.added.push_back({{{0, base.lo + static_cast<std::uint64_t>(first)}, 4, w.prefix},
                             w.name,
                             w.hosts,
                             pl::Status::allocated,
                             ""});
    };
    // The exact blocks are settled before the others get a place, even if they come on later
    // lines. The free places would otherwise be given away first, and an exact block could meet a
    // request that had room elsewhere.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i].exact_at < 0) continue;
        if (!mark(wanted[i].exact_at, wanted[i].prefix, false)) return refused(i);
        add(wanted[i], wanted[i].exact_at);
    }
    // Indexes are sorted instead of the requests, because a refusal needs the original line
    // number. A shorter prefix is a larger block, so ascending order puts the largest first, and
    // the stable sort keeps equal sizes in line order.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i].exact_at < 0) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return wanted[a].prefix < wanted[b].prefix;
    });
    for (std::size_t i : order) {
        const int size = 1 << (32 - wanted[i].prefix);
        int first = 0;
        // Stepping by the block's own size visits aligned places alone: a /26 tries 0, 64, 128 and
        // 192. Since the size divides 256, a search without success ends at exactly 256, which the
        // next line tests for.
        while (first < 256 && !mark(first, wanted[i].prefix, false))
            first += size;
        if (first == 256) return refused(i);
        add(wanted[i], first);
    }
    out.used = used;
    return out;
}

TEST(DocumentPlace, AgreesWithAnAddressByAddressPlacement) {
    // The fixed seed makes a failure repeat on the next run. The standard leaves the method of
    // uniform_int_distribution open, so another standard library may produce other documents from
    // it.
    std::mt19937 random(20260101);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Picks one of the block's possible places and shifts it to an offset. For a /26 that is 0 to
    // 3, times 64, so 0, 64, 128 or 192; for a /24 just 0 is possible. The prefix must be from 24
    // to 32, or a shift would be negative.
    const auto aligned = [&](int prefix) {
        return pick(0, (1 << (prefix - 24)) - 1) << (32 - prefix);
    };
    int placed = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        pl::Document doc = document("10.9.8.0/24", {});
        // Places are picked without regard to earlier ones, so the blocks already there may
        // overlap or repeat, and placing has to cope with that.
        for (int k = pick(0, 6); k > 0; --k) {
            const int prefix = pick(24, 32);
            doc.blocks.push_back(
                {{{0, doc.parent.address.lo + static_cast<std::uint64_t>(aligned(prefix))},
                  4,
                  prefix},
                 "b",
                 std::nullopt,
                 pl::Status::allocated,
                 ""});
        }
        // In about one round of five the document also holds a block outside its parent, which
        // must not change where the requests go.
        if (pick(0, 4) == 0) doc.blocks.push_back(block("10.9.9.0/24", "outside"));
        // The sort need not be stable: the blocks inside the parent differ in their network alone,
        // so two that compare equal are the same in full.
        std::sort(doc.blocks.begin(), doc.blocks.end(),
                  [](const pl::Block& a, const pl::Block& b) { return a.network < b.network; });
        std::vector<Wanted> wanted;
        std::string requests;
        for (int k = pick(1, 6); k > 0; --k) {
            // The number in the name is also the request's line, which makes a printed failure
            // easy to follow.
            const std::string name = "r" + std::to_string(wanted.size() + 1);
            switch (pick(0, 2)) {
                case 0: {
                    // Up to 120 hosts fit in a /25, so a single request never needs more than half
                    // of the parent. The length comes from the kit's own host_bits: this test
                    // compares where blocks go, not how large they are.
                    const int hosts = pick(1, 120);
                    wanted.push_back(
                        {name, 32 - tarnkit::subnet::host_bits(hosts), -1, Count(hosts)});
                    requests += name + " " + std::to_string(hosts) + "\n";
                    break;
                }
                case 1: {
                    const int prefix = pick(25, 32);
                    wanted.push_back({name, prefix, -1, std::nullopt});
                    requests += name + " /" + std::to_string(prefix) + "\n";
                    break;
                }
                default: {
                    // first is worked out from prefix, so prefix has to stay in front in this
                    // declaration. The offset can be written as the last number of the address
                    // because the parent starts at 10.9.8.0.
                    const int prefix = pick(26, 32), first = aligned(prefix);
                    wanted.push_back({name, prefix, first, std::nullopt});
                    requests += name + " 10.9.8." + std::to_string(first) + "/" +
                                std::to_string(prefix) + "\n";
                }
            }
        }
        const Modelled m = model_place(doc, wanted);
        if (m.refused != 0) {
            ++refused;
            EXPECT_EQ(refusal([&] {
                          pl::place(doc, requests);
                      }).substr(0, 7 + std::to_string(m.refused).size()),
                      "Line " + std::to_string(m.refused) + ": ")
                << requests;
            continue;
        }
        ++placed;
        // The model's blocks are appended in the order of placing and then sorted, to match the
        // address order in which place returns them. None of them can tie with an existing block,
        // as equal networks would overlap and be refused.
        pl::Document expected = doc;
        expected.blocks.insert(expected.blocks.end(), m.added.begin(), m.added.end());
        std::stable_sort(
            expected.blocks.begin(), expected.blocks.end(),
            [](const pl::Block& a, const pl::Block& b) { return a.network < b.network; });
        const pl::Document got = pl::place(doc, requests);
        // A mismatch here ends the test at once, because the check of the free space that follows
        // needs the same placement on both sides.
        ASSERT_EQ(placed_of(got), placed_of(expected)) << requests;
        // What is left free is what the placement left, each address once.
        std::bitset<256> covered;
        // The free blocks are spread out into single addresses. One listed twice fails inside the
        // loop, and comparing with the complement of the used ones finds an address that was left
        // out or listed though taken. The low half of the address is enough, since these are IPv4
        // networks.
        for (const ip::Network& n : pl::free_blocks(got))
            for (std::uint64_t a = n.address.lo; a <= ip::last_address(n).lo; ++a) {
                EXPECT_FALSE(covered[a & 0xff]);
                covered[a & 0xff] = true;
            }
        EXPECT_EQ(covered, ~m.used) << requests;
    }
    // Both outcomes are well tried.
    EXPECT_GT(placed, 500);
    // Guards the test itself: if the random ranges were changed so that nearly each round ended
    // the same way, the comparison above would prove little without anyone noticing.
    EXPECT_GT(refused, 500);
}

TEST(AllocateExactBlocks, TakenFirstAndListedInLineOrder) {
    // Edge takes 64 to 127 first. B, the larger of the others, then finds its lowest aligned free
    // half at 128, and A gets the /26 at 0. The list still follows the lines, and Edge, which gave
    // no count, is reported with the 62 usable addresses of a /26.
    const pl::Plan p = pl::allocate("10.0.0.0/24", "A 60\nEdge 10.0.0.64/26\nB 100\n");
    Strings got;
    for (const pl::Allocation& a : p.allocations)
        got.push_back(a.name + " " + a.block.cidr + " " + tarnkit::subnet::digits(a.hosts));
    EXPECT_EQ(got, (Strings{"A 10.0.0.0/26 60", "Edge 10.0.0.64/26 62", "B 10.0.0.128/25 100"}));
    EXPECT_TRUE(p.free.empty());
    EXPECT_EQ(texts(pl::allocate("10.0.0.0/24", "10.0.0.0/26\n").free),
              (Strings{"10.0.0.64/26", "10.0.0.128/25"}));
    // The /60 holds 16 /64s. A takes number 8 and B the lowest, number 0, so both are absent from
    // the list. The other 14 stay single, because on nibble boundaries nothing between /60 and /64
    // may join them.
    Strings sixty_fours;
    for (const char* nibble :
         {"1", "2", "3", "4", "5", "6", "7", "9", "a", "b", "c", "d", "e", "f"})
        sixty_fours.push_back("2001:db8:0:" + std::string(nibble) + "::/64");
    EXPECT_EQ(texts(pl::allocate("2001:db8::/60", "A 2001:db8:0:8::/64\nB /64", true).free),
              sixty_fours);
    struct Case {
        std::string requests;
        std::string message;
    };
    // In the case before the total, 64 + 64 + 128 = 256 addresses would fit in the /24, but A and
    // B sit in different halves, so no aligned /25 is left for C. In the last case the sum of 3 *
    // 128 = 384 is too large whatever the places, and that is reported without naming a line.
    const Case cases[] = {
        {"A 10.0.0.0/25\nB 10.0.0.64/26", "Line 2: 10.0.0.64/26 overlaps A (10.0.0.0/25)."},
        {"A 10.0.1.0/25", "Line 1: 10.0.1.0/25 lies outside the parent 10.0.0.0/24."},
        {"A 10.0.0.1/25", "Line 1: 10.0.0.1/25 has host bits set; the network is 10.0.0.0/25."},
        {"A 10.0.0.64/26\nB 10.0.0.128/26\nC 100",
         "Line 3: no free block of /25 is left in 10.0.0.0/24; the largest free block is a /26."},
        // The total comes first, as it does without exact blocks.
        {"A 10.0.0.0/25\nB 100\nC 100",
         "These requests need 384 addresses; 10.0.0.0/24 holds 256."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { pl::allocate("10.0.0.0/24", c.requests); }), c.message)
            << c.requests;
}

// Runs a writer on an output of its own and returns the text. The move is written out because a
// member of a local object is not moved by a plain return.
std::string written(const std::function<void(rp::Out&)>& write) {
    rp::Out out;
    write(out);
    return std::move(out.text);
}

TEST(OpenedFiles, EveryExportOfThePlanner) {
    // "=Sales" is written to CSV as "'=Sales", text to a spreadsheet, and read back as it was.
    const pl::Plan plan = pl::allocate("10.20.0.0/22", "Office 250\nLab, \"east\" /25\n=Sales 100");
    // Lab asked for a size and not for hosts, yet it comes back with 126: a plan records the
    // usable addresses of the /25 as its count, and the export carries that number.
    const pl::Document from_plan =
        document("10.20.0.0/22", {block("10.20.0.0/24", "Office", Count(250)),
                                  block("10.20.1.0/25", "Lab, \"east\"", Count(126)),
                                  block("10.20.1.128/25", "=Sales", Count(100))});
    const ip::Network parent = net("10.20.0.0/22");
    // The note holds a quote and a line break, and the first block has a count and a status other
    // than the default, so the JSON and CSV forms have to escape and restore each of them.
    pl::Document v6 =
        document("2001:db8::/48",
                 {block("2001:db8::/64", "A", Count(5), pl::Status::reserved, "n\"o\nte"),
                  block("2001:db8:0:10::/60", "B")},
                 true);
    const std::vector<ip::Network> v6_free = pl::free_blocks(v6);
    pl::Document v6_csv = v6;  // a CSV names neither the parent nor nibbles
    // Just the nibble setting is lost. The parent is still expected back as the /48, so it has to
    // be worked out from the rows, where the free blocks reach to its ends and the two blocks by
    // themselves would fit in something smaller.
    v6_csv.nibble = false;
    const pl::Summary summary = pl::summarise("10.0.0.0/24\n10.0.1.0/24\n10.9.0.0/16");
    const pl::FreeSpace free = pl::free_space("10.0.0.0/22", "10.0.1.0/24");
    // The second record describes an address inside its network; the list is expected to hold
    // 2001:db8::/64, not the address.
    const std::vector<tarnkit::subnet::NetworkDescription> records = {
        tarnkit::subnet::describe("192.0.2.0/24"), tarnkit::subnet::describe("2001:db8::1/64")};

    // An opened file gives either a document or a list of networks, one to a line, so in each case
    // one of the two is empty. The parent beside the list is set just for the free space JSON,
    // which names it.
    struct Case {
        std::string what;
        std::string text;
        std::optional<pl::Document> document;
        std::string list;
        std::optional<ip::Network> parent;
    };
    const Case cases[] = {
        {"document", pl::document_text(v6), v6, "", {}},
        {"plan JSON",
         written([&](rp::Out& o) { rp::write_plan_json(parent, plan, o); }),
         from_plan,
         "",
         {}},
        {"plan CSV", written([&](rp::Out& o) { rp::write_plan_csv(plan, o); }), from_plan, "", {}},
        {"document JSON",
         written([&](rp::Out& o) { rp::write_document_json(v6, v6_free, pl::check(v6), o); }),
         v6,
         "",
         {}},
        {"document CSV",
         written([&](rp::Out& o) { rp::write_document_csv(v6, v6_free, o); }),
         v6_csv,
         "",
         {}},
        {"summary JSON",
         written([&](rp::Out& o) { rp::write_summary_json(summary, o); }),
         std::nullopt,
         "10.0.0.0/23\n10.9.0.0/16\n",
         {}},
        {"summary CSV",
         written([&](rp::Out& o) { rp::write_summary_csv(summary, o); }),
         std::nullopt,
         "10.0.0.0/23\n10.9.0.0/16\n",
         {}},
        {"free JSON",
         written([&](rp::Out& o) { rp::write_free_json(net("10.0.0.0/22"), free, o); }),
         std::nullopt, "10.0.0.0/24\n10.0.2.0/23\n", net("10.0.0.0/22")},
        {"free CSV",
         written([&](rp::Out& o) { rp::write_free_csv(free, o); }),
         std::nullopt,
         "10.0.0.0/24\n10.0.2.0/23\n",
         {}},
        {"descriptions CSV",
         rp::csv(rp::records_table(records)),
         std::nullopt,
         "192.0.2.0/24\n2001:db8::/64\n",
         {}},
    };
    for (const Case& c : cases) {
        const pl::OpenedFile opened = pl::read_opened(c.text);
        EXPECT_EQ(opened.document, c.document) << c.what;
        EXPECT_EQ(opened.list, c.list) << c.what;
        EXPECT_EQ(opened.parent, c.parent) << c.what;
    }
}

TEST(OpenedFiles, Refusals) {
    // Eight columns. The rows below leave most fields empty but keep their commas, except in the
    // case that tests a row of the wrong length.
    const std::string header = "status,name,hosts,network,first,last,usable,total\r\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", "This file is not a Tarnwick plan, or an export of the planner."},
        {"10.0.0.0/24\n", "This file is not a Tarnwick plan, or an export of the planner."},
        {"network,first\r\n", "This file is not a Tarnwick plan, or an export of the planner."},
        {"{\"list\": []}", "This file is not a Tarnwick plan, or an export of the planner."},
        {"{\"networks\": [5]}", "This file is not a Tarnwick plan, or an export of the planner."},
        {"[]", "This file is not a Tarnwick plan, or an export of the planner."},
        {" {\"networks\": ",
         "This file is not valid JSON at line 1, column 15: the text ends "
         "where a value should be."},
        {header, "This file holds no blocks, so it names no parent network."},
        {header + "allocated,A,,10.0.0.0/24,,,,\r\nfree,,,2001:db8::/64,,,,\r\n",
         "This file holds IPv4 and IPv6 blocks, so no one parent network holds them."},
        {header + "allocated,A,,10.0.0.0/24,,,,\r\nused,B,,10.0.1.0/24,,,,\r\n",
         "Line 3: The status \"used\" is not one of the plan's."},
        {header + "allocated,A,x,10.0.0.0/24,,,,\r\n", "Line 2: x is not a host count."},
        {header + "allocated,A,2.5,10.0.0.0/24,,,,\r\n", "Line 2: 2.5 is not a host count."},
        {header + "allocated,Caf\xe9,,10.0.0.0/24,,,,\r\n",
         "Line 2: The row holds text that is not UTF-8 (in Caf\xef\xbf\xbd)."},
        {header + "allocated,A,,10.0.0.0/24,,\r\n",
         "Line 2: the row has 6 fields; the header line has 8."},
        {header + "allocated,\"A\r\n,,10.0.0.0/24,,,,\r\n",
         "Line 2: a quoted field is not closed."},
        {"{\"allocations\": [{\"name\": \"A\", \"block\": {\"cidr\": \"10.0.0.x/24\"}}], "
         "\"parent\": \"10.0.0.0/16\"}",
         "Block 1: x is not a number from 0 to 255 (in 10.0.0.x)."},
        {"{\"parent\": \"10.0.0.0/16\", \"nibble\": false, \"blocks\": [{\"name\": \"A\"}]}",
         "Block 1: The block has no \"block\"."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { pl::read_opened(c.text); }), c.message) << c.text;
}

// The kit's CSV tables read as lists: each row's network, the line numbers
// those of the CSV, a quoted line break and all.
TEST(CsvLists, ReadBackWithTheirLineNumbers) {
    // A's note holds a line break, so its quoted row takes up two lines of the CSV and the rows
    // after it no longer match a simple count of rows.
    const pl::Document doc =
        document("10.0.0.0/22",
                 {block("10.0.0.0/24", "A", std::nullopt, pl::Status::allocated, "two\r\nlines"),
                  block("10.0.0.0/25", "B"), block("10.0.2.0/24", "C")});
    const std::string csv =
        written([&](rp::Out& o) { rp::write_document_csv(doc, pl::free_blocks(doc), o); });
    // Line 1 the header, 2-3 A, 4 B, 5 free, 6 C, 7 free.
    ASSERT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7);
    const pl::Summary s = pl::summarise(csv);
    EXPECT_EQ(texts(s.networks), (Strings{"10.0.0.0/24", "10.0.2.0/24"}));
    ASSERT_EQ(s.findings.size(), 1u);
    EXPECT_EQ(s.findings[0].lines, (std::vector<int>{4}));
    EXPECT_EQ(s.findings[0].detail,
              "Already held by a larger entry: 10.0.0.0/25 on line 4, inside 10.0.0.0/24 on line "
              "2.");
    // The same table now serves as the used list, and the result is just what the document has
    // free. Had the free rows counted as used, nothing would be left.
    EXPECT_EQ(texts(pl::free_space("10.0.0.0/22", csv).free),
              (Strings{"10.0.1.0/24", "10.0.3.0/24"}));

    // A plan's CSV as the used list of free space: `tarnwick-ip free` of its own export.
    const std::string plan_csv = written([&](rp::Out& o) {
        rp::write_plan_csv(pl::allocate("10.20.0.0/22", "Office 250\nSales 100"), o);
    });
    EXPECT_EQ(texts(pl::free_space("10.20.0.0/22", plan_csv).free),
              (Strings{"10.20.1.128/25", "10.20.2.0/23"}));
    const pl::FreeSpace outside = pl::free_space("10.20.0.0/24", plan_csv);
    ASSERT_EQ(outside.findings.size(), 1u);
    EXPECT_EQ(outside.findings[0].lines, (std::vector<int>{3}));

    // Blocks and descriptions: the network and cidr columns; ranges their first to last address.
    const std::vector<ip::Network> blocks = {net("10.0.0.0/30"), net("10.0.0.8/29")};
    const std::string blocks_csv = rp::csv(rp::blocks_table(blocks, true));
    EXPECT_EQ(texts(pl::summarise(blocks_csv).networks), (Strings{"10.0.0.0/30", "10.0.0.8/29"}));
    const std::vector<pl::AddressRange> ranges = pl::read_ranges(blocks_csv);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].line, 3);
    EXPECT_EQ(ip::address_text(ranges[1].first.value, 4), "10.0.0.8");
    EXPECT_EQ(ip::address_text(ranges[1].last.value, 4), "10.0.0.15");
    const std::string records_csv = rp::csv(rp::records_table(std::vector{
        tarnkit::subnet::describe("10.1.2.3/24"), tarnkit::subnet::describe("10.1.2.0/23")}));
    const pl::Summary records = pl::summarise(records_csv);
    EXPECT_EQ(texts(records.networks), (Strings{"10.1.2.0/23"}));
    ASSERT_EQ(records.findings.size(), 1u);
    EXPECT_EQ(records.findings[0].lines, (std::vector<int>{2}));

    // The last field may end the text, empty.
    EXPECT_EQ(texts(pl::summarise(blocks_csv + "10.0.2.0/24,,,").networks),
              (Strings{"10.0.0.0/30", "10.0.0.8/29", "10.0.2.0/24"}));

    // A bad row is refused on its own line; a text that only looks like a
    // table is read as a list.
    EXPECT_EQ(refusal([&] { pl::summarise(blocks_csv + "10.0.1.0/24,x\r\n"); }),
              "Line 4: the row has 2 fields; the header line has 4.");
    // The row has the right number of fields, so it passes as part of the table and its first
    // field is what gets refused. The message quotes that field alone, not the whole line.
    EXPECT_EQ(refusal([&] { pl::summarise(blocks_csv + "nonsense,a,b,c\r\n"); }),
              "Line 4: nonsense is not an IPv4 or IPv6 address.");
    EXPECT_EQ(refusal([&] { pl::summarise("network,first_address\n10.0.0.0/8\n"); }),
              "Line 1: network,first_address is not an IPv4 or IPv6 address.");
}

}  // namespace
