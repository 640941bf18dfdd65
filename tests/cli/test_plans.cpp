// tarnwick-ip on plan documents: check's findings and exit status, place to
// standard output and over the file, and the lists that read the kit's own
// CSV exports back.
#include <string>
#include <vector>

#include "cli.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/plan_document.hpp"

namespace {

using namespace tarnwick_ip_test;
using Json = nlohmann::ordered_json;
namespace plan = tarnkit::plan;
namespace ip = tarnkit::ip;

// Supplies the fields these tests do not vary: no value in the third, allocated status and an
// empty last string.
plan::Block block(const std::string& cidr, const std::string& name) {
    return {ip::read_network(cidr), name, std::nullopt, plan::Status::allocated, ""};
}

plan::Document office(std::vector<plan::Block> blocks) {
    return {ip::read_network("10.20.0.0/22"), false, std::move(blocks)};
}

// Sales and Lab side by side, nothing wrong.
const plan::Document CLEAN = office({block("10.20.0.0/24", "Sales"), block("10.20.1.0/25", "Lab")});

class Plans : public Cli {
  protected:
    // Writes the text that document_text makes and returns the path. Tests can therefore compare
    // the file with document_text of the same document afterwards to see whether a command changed
    // it.
    std::string plan_file(const plan::Document& doc, const std::string& name = "office.json") {
        return file(name, plan::document_text(doc));
    }
};

TEST_F(Plans, CheckGivesTheExitStatusOfItsWorstFinding) {
    struct Case {
        const char* what;
        plan::Document doc;
        int status;
        const char* finding;  // a title the text names, or "" for none
    };
    const Case cases[] = {
        {"clean", CLEAN, 0, ""},
        {"overlapping", office({block("10.20.0.0/24", "Sales"), block("10.20.0.128/25", "Lab")}), 1,
         "warning: "},
        {"outside", office({block("10.30.0.0/24", "Far")}), 1, "warning: "},
        {"names twice", office({block("10.20.0.0/24", "Lab"), block("10.20.1.0/24", "Lab")}), 0,
         "notice: "},
    };
    for (const Case& c : cases) {
        const Ran ran = run({"check", plan_file(c.doc)});
        EXPECT_EQ(ran.status, c.status) << c.what << "\n" << ran.out << ran.err;
        EXPECT_EQ(ran.err, "") << c.what;
        // An empty title cannot be searched for, since find would match it at position 0 of
        // whatever was printed, so the clean case looks for its own sentence instead.
        if (*c.finding == '\0') {
            EXPECT_NE(ran.out.find("No findings."), std::string::npos) << c.what << ran.out;
        } else {
            EXPECT_NE(ran.out.find(c.finding), std::string::npos) << c.what << ran.out;
            // Numbered by block, not by line.
            EXPECT_NE(ran.out.find("(block"), std::string::npos) << c.what << ran.out;
        }
    }
}

TEST_F(Plans, CheckCountsBlocksAndFreeAddressesInWordsThatAgree) {
    struct Case {
        plan::Document doc;
        const char* line;
    };
    // The cases cover singular, plural and zero, and the thousands separator. For CLEAN, the /24
    // takes 256 addresses and the /25 takes 128, so 1,024 - 384 = 640 are free.
    const Case cases[] = {
        // One block, and the one address of the parent that it leaves.
        {{ip::read_network("10.0.0.0/31"), false, {block("10.0.0.0/32", "Gateway")}},
         "10.0.0.0/31: 1 block, 1 address free."},
        {CLEAN, "10.20.0.0/22: 2 blocks, 640 addresses free."},
        {office({}), "10.20.0.0/22: 0 blocks, 1,024 addresses free."},
    };
    for (const Case& c : cases) {
        const Ran ran = run({"check", plan_file(c.doc)});
        // Compares the first line alone, so findings printed below it do not matter here. If there
        // is no line feed, find gives npos and substr takes the whole output.
        EXPECT_EQ(ran.out.substr(0, ran.out.find('\n')), c.line) << ran.out << ran.err;
    }
}

TEST_F(Plans, CheckInJsonAndFromStandardInput) {
    // Both blocks are the same /24, so the free count must take their addresses off once: 1,024 -
    // 256 = 768, not 512.
    const std::string text = plan::document_text(
        office({block("10.20.0.0/24", "Sales"), block("10.20.0.0/24", "Sales again")}));
    const Ran ran = run({"check", "-", "--json"}, text);
    EXPECT_EQ(ran.status, 1) << ran.err;
    const Json answer = tarnkit::json::read(ran.out);
    EXPECT_EQ(answer["parent"], "10.20.0.0/22");
    EXPECT_EQ(answer["blocks"], 2);
    // The count is a JSON string, unlike the number in "blocks", so it has to be compared with
    // text.
    EXPECT_EQ(answer["free_addresses"], "768");
    ASSERT_EQ(answer["findings"].size(), 1u) << ran.out;
    EXPECT_EQ(answer["findings"][0]["severity"], "warning");
    // The numbers under "lines" are positions of blocks in the plan, counted from 1, so the pair
    // is 1 and 2.
    EXPECT_EQ(answer["findings"][0]["lines"], Json::parse("[1, 2]"));
}

// Status 2 is for input that cannot be read as a plan; status 1 is for a plan that was read and
// drew a warning. A refusal also leaves standard output empty.
TEST_F(Plans, CheckRefusesWhatIsNoPlanWithStatusTwo) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;  // a part of the refusal
    };
    // The texts get further one after another: the first does not parse, the second parses but
    // lacks the format name, and the third has the format name with a version number that is too
    // high.
    const Case cases[] = {
        {"not JSON", "Sales 10.20.0.0/24\n", "JSON"},
        {"another JSON file", "{\"parent\": \"10.20.0.0/22\"}", "not a Tarnwick plan"},
        {"newer", "{\"format\": \"tarnwick-plan\", \"version\": 2}", "newer version"},
    };
    for (const Case& c : cases) {
        const Ran ran = run({"check", file("plan.json", c.text)});
        EXPECT_EQ(ran.status, 2) << c.what;
        EXPECT_EQ(ran.out, "") << c.what;
        EXPECT_NE(ran.err.find(c.message), std::string::npos) << c.what << ": " << ran.err;
    }
    const Ran missing = run({"check", (dir / "none.json").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.json"), std::string::npos) << missing.err;
}

TEST_F(Plans, PlaceWritesTheGrownPlanAndMovesNoBlock) {
    const std::string path = plan_file(CLEAN);
    const Ran ran = run({"place", path}, "Cameras 33\nUplink 10.20.3.252/30\n");
    ASSERT_EQ(ran.status, 0) << ran.err;
    const plan::Document grown = plan::read_document(ran.out);
    ASSERT_EQ(grown.blocks.size(), 4u) << ran.out;
    // The old blocks as they were, the new ones around them.
    EXPECT_EQ(grown.blocks[0].network, CLEAN.blocks[0].network);
    EXPECT_EQ(grown.blocks[1].network, CLEAN.blocks[1].network);
    EXPECT_EQ(ip::cidr_text(grown.blocks[2].network), "10.20.1.128/26");
    EXPECT_EQ(grown.blocks[2].name, "Cameras");
    EXPECT_EQ(ip::cidr_text(grown.blocks[3].network), "10.20.3.252/30");
    // Without --write, the file stays as it was.
    EXPECT_EQ(slurp(path), plan::document_text(CLEAN));
}

TEST_F(Plans, PlaceWithWriteReplacesThePlanOnlyWhenAllFits) {
    const std::string path = plan_file(CLEAN);
    // Small would fit alone, but Huge asks for more than the parent's 1,024 addresses. One request
    // that fails must keep the other from being written too, and the message names the failing
    // line.
    const Ran refused = run({"place", path, "--write"}, "Small 10\nHuge 2000\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("Line 2: "), std::string::npos) << refused.err;
    EXPECT_EQ(slurp(path), plan::document_text(CLEAN)) << "a refusal must leave the plan alone";

    // Here "-" names standard input explicitly. Ten hosts need twelve addresses, so the block is a
    // /28, again right after Lab at 10.20.1.128.
    const Ran placed = run({"place", path, "-", "--write"}, "Small 10\n");
    ASSERT_EQ(placed.status, 0) << placed.err;
    EXPECT_NE(placed.out.find("Placed 1 block in "), std::string::npos) << placed.out;
    EXPECT_NE(placed.out.find("10.20.1.128/28"), std::string::npos) << placed.out;
    const plan::Document written = plan::read_document(slurp(path));
    ASSERT_EQ(written.blocks.size(), 3u);
    EXPECT_EQ(written.blocks[2].name, "Small");
    // A successful write must leave no temporary file beside the plan.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(Plans, PlaceRefusesStandardInputTwiceAndWritingIt) {
    const std::string text = plan::document_text(CLEAN);
    // With no requests file, "-" would make one stream serve as both the plan and the requests.
    const Ran twice = run({"place", "-"}, text);
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("FILE"), std::string::npos) << twice.err;
    // The requests now have their own file, so what is refused is --write itself: a plan read from
    // standard input has no file to replace.
    const Ran write = run({"place", "-", file("wanted.txt", "A 10\n"), "--write"}, text);
    EXPECT_EQ(write.status, 2);
    EXPECT_NE(write.err.find("--write"), std::string::npos) << write.err;
    // The plan from standard input and the requests from a file.
    const Ran piped = run({"place", "-", file("wanted.txt", "A 10\n")}, text);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(plan::read_document(piped.out).blocks.size(), 3u);
}

TEST_F(Plans, PlanTakesExactBlocksFirst) {
    const Ran ran = run({"plan", "10.20.0.0/22", "--json"}, "Web 100\nCore 10.20.0.0/24\n");
    ASSERT_EQ(ran.status, 0) << ran.err;
    const Json answer = tarnkit::json::read(ran.out);
    ASSERT_EQ(answer["allocations"].size(), 2u);
    // In the order of the lines: Web placed around the exact Core block.
    EXPECT_EQ(answer["allocations"][0]["name"], "Web");
    EXPECT_EQ(answer["allocations"][0]["block"]["cidr"], "10.20.1.0/25");
    EXPECT_EQ(answer["allocations"][1]["block"]["cidr"], "10.20.0.0/24");
}

TEST_F(Plans, ListsReadTheKitsOwnCsvBack) {
    // Web takes a /25 and Db a /26, so 128 + 64 = 192 addresses are planned. The figures below
    // follow from this: 1,024 - 192 = 832 free, and 192 in the summary.
    const std::string wanted = file("wanted.txt", "Web 100\nDb 50\n");
    const Ran planned = run({"plan", "10.20.0.0/22", wanted, "--csv"});
    ASSERT_EQ(planned.status, 0) << planned.err;
    const std::string csv = file("office plan.csv", planned.out);

    const Ran free = run({"free", "10.20.0.0/22", csv, "--json"});
    ASSERT_EQ(free.status, 0) << free.err;
    // What the plan's allocations leave, found from its own export.
    EXPECT_EQ(tarnkit::json::read(free.out)["free_addresses"], "832") << free.out;

    const Ran summary = run({"summarise", csv, "--csv"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    // Goes round a second time: the summary's own CSV is read as a list and must still add up to
    // 192 IPv4 addresses.
    const Ran again = run({"summarise", file("summary.csv", summary.out), "--json"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(tarnkit::json::read(again.out)["v4_addresses"], "192") << again.out;
}

}  // namespace
