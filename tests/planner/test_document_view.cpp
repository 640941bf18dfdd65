// The planner's plan document: its undoable edits, and the view that shows and
// edits it in place, driven offscreen through keys and public members.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "apps/plan/document_model.hpp"
#include "tarnkit/error.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/plan_document.hpp"

namespace plan = tarnkit::plan;
namespace ip = tarnkit::ip;

namespace {

ip::Network net(const char* cidr) {
    return ip::parse_network(cidr);
}

plan::Block block(const char* cidr, std::string name, plan::Status status = plan::Status::allocated,
                  std::string note = {}) {
    return {net(cidr), std::move(name), std::nullopt, status, std::move(note)};
}

// 10.20.0.0/22 with two named blocks and an unnamed reserved one; free:
// 10.20.2.128/25 and 10.20.3.0/24.
plan::Document office() {
    plan::Document doc{net("10.20.0.0/22"), false, {}};
    doc.blocks.push_back(block("10.20.0.0/24", "Office"));
    doc.blocks.back().hosts = plan::Count(250);
    doc.blocks.push_back(block("10.20.1.0/24", "Sales", plan::Status::allocated, "2nd floor"));
    doc.blocks.push_back(block("10.20.2.0/25", "", plan::Status::reserved));
    return doc;
}

// The blocks of a document in one line each, for readable failures.
std::string blocks_text(const plan::Document& doc) {
    std::string out;
    for (const plan::Block& b : doc.blocks)
        out += ip::cidr_text(b.network) + " " + b.name + " " +
               std::string(plan::status_name(b.status)) + " " +
               (b.hosts ? b.hosts->str() : std::string("-")) + " " + b.note + "\n";
    return out + "in " + ip::cidr_text(doc.parent) + (doc.nibble ? " nibble" : "");
}

std::string cidrs(const std::vector<ip::Network>& nets) {
    std::string out;
    for (const ip::Network& n : nets)
        out += (out.empty() ? std::string() : std::string(" ")) + ip::cidr_text(n);
    return out;
}

std::string finding_titles(const std::vector<plan::Finding>& findings) {
    std::string out;
    for (const plan::Finding& f : findings)
        out += (out.empty() ? std::string() : std::string("; ")) + f.title;
    return out;
}

// Everything the model shows, so that undo can be checked against the state
// before the step and redo against the state after it.
struct Shown {
    std::string blocks, free, findings;
    bool operator==(const Shown&) const = default;
};
Shown shown(const DocumentModel& model) {
    return {blocks_text(model.document()), cidrs(model.free()), finding_titles(model.findings())};
}
void PrintTo(const Shown& s, std::ostream* out) {
    *out << s.blocks << "\nfree: " << s.free << "\nfindings: " << s.findings;
}

// A case's words as a test's name.
std::string case_name(const char* what) {
    std::string name;
    for (const char* p = what; *p != 0; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override { model.reset(office()); }
    DocumentModel model;
};

// ---- The edits ---------------------------------------------------------------

struct EditCase {
    const char* what;
    std::function<void(DocumentModel&)> edit;
    const char* step;                             // the undo stack's text
    std::function<void(plan::Document&)> expect;  // the edit, made by hand
    const char* free;                             // the free blocks after it
    const char* findings;                         // the findings' titles after it
};

const EditCase EDITS[] = {
    {"rename", [](DocumentModel& m) { m.rename(1, "Finance"); }, "Rename Sales",
     [](plan::Document& d) { d.blocks[1].name = "Finance"; }, "10.20.2.128/25 10.20.3.0/24", ""},
    {"rename to a name in use", [](DocumentModel& m) { m.rename(1, "  Office "); }, "Rename Sales",
     [](plan::Document& d) { d.blocks[1].name = "Office"; }, "10.20.2.128/25 10.20.3.0/24",
     "Duplicate names"},
    {"name an unnamed block", [](DocumentModel& m) { m.rename(2, "Lab"); }, "Rename 10.20.2.0/25",
     [](plan::Document& d) { d.blocks[2].name = "Lab"; }, "10.20.2.128/25 10.20.3.0/24", ""},
    {"odd name quoted", [](DocumentModel& m) { m.rename(1, "A\u202eB"); }, "Rename Sales",
     [](plan::Document& d) { d.blocks[1].name = "A\u202eB"; }, "10.20.2.128/25 10.20.3.0/24", ""},
    {"note", [](DocumentModel& m) { m.set_note(0, "printers too"); }, "Note on Office",
     [](plan::Document& d) { d.blocks[0].note = "printers too"; }, "10.20.2.128/25 10.20.3.0/24",
     ""},
    {"note cleared", [](DocumentModel& m) { m.set_note(1, ""); }, "Note on Sales",
     [](plan::Document& d) { d.blocks[1].note.clear(); }, "10.20.2.128/25 10.20.3.0/24", ""},
    {"mark reserved", [](DocumentModel& m) { m.set_status(1, plan::Status::reserved); },
     "Mark Sales reserved", [](plan::Document& d) { d.blocks[1].status = plan::Status::reserved; },
     "10.20.2.128/25 10.20.3.0/24", ""},
    {"release", [](DocumentModel& m) { m.release(1); }, "Release Sales (10.20.1.0/24)",
     [](plan::Document& d) { d.blocks.erase(d.blocks.begin() + 1); },
     "10.20.1.0/24 10.20.2.128/25 10.20.3.0/24", ""},
    {"release unnamed", [](DocumentModel& m) { m.release(2); }, "Release 10.20.2.0/25",
     [](plan::Document& d) { d.blocks.pop_back(); }, "10.20.2.0/23", ""},
    {"reserve a free block whole",
     [](DocumentModel& m) { m.take(net("10.20.3.0/24"), plan::Status::reserved, ""); },
     "Reserve 10.20.3.0/24",
     [](plan::Document& d) {
         d.blocks.push_back(block("10.20.3.0/24", "", plan::Status::reserved));
     },
     "10.20.2.128/25", ""},
    {"allocate part of a free block",
     [](DocumentModel& m) { m.take(net("10.20.3.0/26"), plan::Status::allocated, "Cameras"); },
     "Allocate 10.20.3.0/26 to Cameras",
     [](plan::Document& d) { d.blocks.push_back(block("10.20.3.0/26", "Cameras")); },
     "10.20.2.128/25 10.20.3.64/26 10.20.3.128/25", ""},
    {"allocate between blocks",
     [](DocumentModel& m) { m.take(net("10.20.2.128/26"), plan::Status::allocated, "Lab"); },
     "Allocate 10.20.2.128/26 to Lab",
     [](plan::Document& d) { d.blocks.push_back(block("10.20.2.128/26", "Lab")); },
     "10.20.2.192/26 10.20.3.0/24", ""},
};

class Edits : public ModelTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Edits, DoUndoAndRedoEachFollowTheDocument) {
    const EditCase& c = GetParam();
    const Shown before = shown(model);
    QSignalSpy changed(&model, &DocumentModel::changed);

    c.edit(model);
    plan::Document expected = office();
    c.expect(expected);
    std::stable_sort(expected.blocks.begin(), expected.blocks.end(),
                     [](const auto& a, const auto& b) { return a.network < b.network; });
    const Shown after{blocks_text(expected), c.free, c.findings};
    EXPECT_EQ(shown(model), after);
    ASSERT_EQ(model.undo_stack()->count(), 1);
    EXPECT_EQ(model.undo_stack()->undoText().toStdString(), std::string(c.step));
    EXPECT_FALSE(model.undo_stack()->isClean());

    model.undo_stack()->undo();
    EXPECT_EQ(shown(model), before);
    EXPECT_TRUE(model.undo_stack()->isClean());
    model.undo_stack()->redo();
    EXPECT_EQ(shown(model), after);
    EXPECT_EQ(changed.count(), 3);
}

INSTANTIATE_TEST_SUITE_P(Model, Edits, ::testing::ValuesIn(EDITS),
                         [](const auto& info) { return case_name(info.param.what); });

// A run of steps undone to the start and redone to the end: each step finds
// its block where the steps before it left it.
TEST_F(ModelTest, ManyStepsUndoToTheStartAndRedoToTheEnd) {
    const std::vector<std::function<void()>> steps = {
        [&] { model.take(net("10.20.3.0/26"), plan::Status::allocated, "Cameras"); },
        [&] { model.release(0); },
        [&] { model.rename(0, "Finance"); },                    // Sales, first since Office went
        [&] { model.set_note(2, "north wall"); },               // Cameras
        [&] { model.set_status(1, plan::Status::allocated); },  // refused: unnamed
        [&] { model.rename(1, "Lab"); },
        [&] { model.set_status(1, plan::Status::allocated); },
    };
    std::vector<Shown> states{shown(model)};
    for (const auto& step : steps) {
        try {
            step();
        } catch (const tarnkit::InputError&) {
            continue;
        }
        states.push_back(shown(model));
    }
    ASSERT_EQ(model.undo_stack()->count(), 6);
    EXPECT_EQ(model.document().blocks[1].name, "Lab");
    EXPECT_EQ(model.document().blocks[2].note, "north wall");
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        model.undo_stack()->undo();
        EXPECT_EQ(shown(model), states[i - 1]) << "undo to state " << i - 1;
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        model.undo_stack()->redo();
        EXPECT_EQ(shown(model), states[i]) << "redo to state " << i;
    }
}

// A refusal throws before anything changes: no step, no signal.
struct Refusal {
    const char* what;
    std::function<void(DocumentModel&)> edit;
    const char* message;
};

const Refusal REFUSALS[] = {
    {"allocate without a name",
     [](DocumentModel& m) { m.take(net("10.20.3.0/26"), plan::Status::allocated, "  "); },
     "Give a name for the block to allocate at 10.20.3.0/26."},
    {"take a used block",
     [](DocumentModel& m) { m.take(net("10.20.1.0/26"), plan::Status::reserved, ""); },
     "10.20.1.0/26 is not free in this plan."},
    {"take outside the parent",
     [](DocumentModel& m) { m.take(net("10.30.0.0/24"), plan::Status::reserved, ""); },
     "10.30.0.0/24 is not free in this plan."},
    {"take across two free blocks",
     [](DocumentModel& m) { m.take(net("10.20.2.0/23"), plan::Status::reserved, ""); },
     "10.20.2.0/23 is not free in this plan."},
    {"take with host bits set",
     [](DocumentModel& m) { m.take(net("10.20.2.128/24"), plan::Status::reserved, ""); },
     "10.20.2.128/24 has host bits set."},
    {"take a block half used",
     [](DocumentModel& m) { m.take(net("10.20.2.0/24"), plan::Status::reserved, ""); },
     "10.20.2.0/24 is not free in this plan."},
    {"take of the other family",
     [](DocumentModel& m) { m.take(net("2001:db8::/64"), plan::Status::reserved, ""); },
     "2001:db8::/64 is not free in this plan."},
    {"rename an allocated block to nothing", [](DocumentModel& m) { m.rename(0, " "); },
     "An allocated block needs a name; mark 10.20.0.0/24 reserved to leave it unnamed."},
    {"mark an unnamed block allocated",
     [](DocumentModel& m) { m.set_status(2, plan::Status::allocated); },
     "Name 10.20.2.0/25 before marking it allocated."},
    {"a block past the end", [](DocumentModel& m) { m.release(3); },
     "The plan has no block 4; it has 3."},
};

class Refusals : public ModelTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, PushNothingAndChangeNothing) {
    const Shown before = shown(model);
    QSignalSpy changed(&model, &DocumentModel::changed);
    try {
        GetParam().edit(model);
        ADD_FAILURE() << "not refused";
    } catch (const tarnkit::InputError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
    EXPECT_EQ(model.undo_stack()->count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(shown(model), before);
}

INSTANTIATE_TEST_SUITE_P(Model, Refusals, ::testing::ValuesIn(REFUSALS),
                         [](const auto& info) { return case_name(info.param.what); });

// On nibble boundaries the free blocks are smaller than the space they hold:
// a part across two of them is refused for the one it starts in.
TEST(ModelNibble, TakeIsRefusedAcrossTwoNibbleFreeBlocks) {
    DocumentModel model;
    model.reset({net("2001:db8::/48"), true, {block("2001:db8::/64", "Core")}});
    try {
        model.take(net("2001:db8:0:2::/63"), plan::Status::reserved, "");
        ADD_FAILURE() << "not refused";
    } catch (const tarnkit::InputError& e) {
        EXPECT_STREQ(e.what(),
                     "2001:db8:0:2::/63 is larger than the free block 2001:db8:0:2::/64 that "
                     "holds it.");
    }
    EXPECT_EQ(model.undo_stack()->count(), 0);
    model.take(net("2001:db8:0:2::/64"), plan::Status::reserved, "");
    EXPECT_EQ(model.undo_stack()->undoText().toStdString(), "Reserve 2001:db8:0:2::/64");
}

TEST_F(ModelTest, EditsThatChangeNothingPushNothing) {
    QSignalSpy changed(&model, &DocumentModel::changed);
    model.rename(1, "Sales");
    model.rename(1, " Sales\t");
    model.rename(2, "");
    model.set_note(1, "2nd floor");
    model.set_status(0, plan::Status::allocated);
    EXPECT_EQ(model.undo_stack()->count(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ModelTest, ReadOnlyRefusesEveryEdit) {
    model.set_read_only(true);
    const std::function<void()> edits[] = {
        [&] { model.rename(1, "Finance"); },
        [&] { model.set_note(1, "x"); },
        [&] { model.set_status(1, plan::Status::reserved); },
        [&] { model.release(1); },
        [&] { model.take(net("10.20.3.0/24"), plan::Status::reserved, ""); },
        [&] { model.place(net("10.20.0.0/22"), false, "Lab /26", {}); },
    };
    for (const auto& edit : edits)
        EXPECT_THROW(edit(), tarnkit::InputError);
    EXPECT_EQ(model.undo_stack()->count(), 0);
    model.set_read_only(false);
    model.rename(1, "Finance");
    EXPECT_EQ(model.undo_stack()->count(), 1);
}

TEST_F(ModelTest, ResetClearsTheStepsAndTakesTheBlocksInAddressOrder) {
    model.release(0);
    plan::Document doc = office();
    std::swap(doc.blocks[0], doc.blocks[2]);
    model.reset(doc);
    EXPECT_EQ(model.undo_stack()->count(), 0);
    EXPECT_TRUE(model.undo_stack()->isClean());
    EXPECT_EQ(blocks_text(model.document()), blocks_text(office()));
    EXPECT_EQ(cidrs(model.free()), "10.20.2.128/25 10.20.3.0/24");
    EXPECT_FALSE(model.edited());
}

// Placing requests is one step that adds their blocks, and may change the
// parent and the nibble rule; the request box follows it.
TEST_F(ModelTest, PlaceIsOneStepAndTheRequestsFollowIt) {
    const Shown before = shown(model);
    std::vector<std::string> requests_shown;
    model.place(net("10.20.0.0/21"), false, "Lab /25\nCameras /24\n",
                [&](const std::string& text) { requests_shown.push_back(text); });
    EXPECT_EQ(model.undo_stack()->undoText().toStdString(), "Place 2 requests");
    const Shown after = shown(model);
    EXPECT_EQ(ip::cidr_text(model.document().parent), "10.20.0.0/21");
    EXPECT_NE(after.blocks.find("Lab"), std::string::npos);
    EXPECT_NE(after.blocks.find("Cameras"), std::string::npos);
    EXPECT_EQ(model.document().blocks.size(), 5u);
    for (const plan::Block& b : office().blocks)  // moving none
        EXPECT_NE(after.blocks.find(ip::cidr_text(b.network) + " " + b.name), std::string::npos);

    model.undo_stack()->undo();
    EXPECT_EQ(shown(model), before);
    model.undo_stack()->redo();
    EXPECT_EQ(shown(model), after);
    EXPECT_EQ(requests_shown, (std::vector<std::string>{"", "Lab /25\nCameras /24\n", ""}));

    model.place(net("10.20.0.0/21"), false, "Printers /26", {});
    EXPECT_EQ(model.undo_stack()->undoText().toStdString(), "Place 1 request");
}

TEST_F(ModelTest, PlaceRefusedPushesNothing) {
    const Shown before = shown(model);
    EXPECT_THROW(model.place(net("10.20.0.0/22"), false, "Huge /16", {}), tarnkit::InputError);
    EXPECT_THROW(model.place(net("10.20.0.0/22"), false, "", {}), tarnkit::InputError);
    EXPECT_EQ(model.undo_stack()->count(), 0);
    EXPECT_EQ(shown(model), before);
}

// The network of the block the last step changed, for a view to keep its place.
TEST_F(ModelTest, EditedNamesTheBlockOfTheLastStep) {
    model.take(net("10.20.3.0/26"), plan::Status::reserved, "");
    ASSERT_TRUE(model.edited());
    EXPECT_EQ(ip::cidr_text(*model.edited()), "10.20.3.0/26");
    model.release(1);
    EXPECT_EQ(ip::cidr_text(*model.edited()), "10.20.1.0/24");
    model.undo_stack()->undo();
    EXPECT_EQ(ip::cidr_text(*model.edited()), "10.20.1.0/24");
    model.undo_stack()->undo();
    EXPECT_EQ(ip::cidr_text(*model.edited()), "10.20.3.0/26");
}

}  // namespace
