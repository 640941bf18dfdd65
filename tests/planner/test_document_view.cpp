// The planner's plan document: its undoable edits, and the view that shows and
// edits it in place, driven offscreen through keys and public members.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/plan/document_model.hpp"
#include "apps/plan/document_view.hpp"
#include "tarnkit/error.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/plan_document.hpp"
#include "tarnkit/ui.hpp"
#include "tests/widget_test_support.hpp"

namespace plan = tarnkit::plan;
namespace ip = tarnkit::ip;

namespace {

ip::Network net(const char* cidr) {
    return ip::parse_network(cidr);
}

// The asked host count starts empty, since few cases need one. A test that does sets
// blocks.back().hosts right after the push, as office() does for its first block.
plan::Block block(const char* cidr, std::string name, plan::Status status = plan::Status::allocated,
                  std::string note = {}) {
    return {net(cidr), std::move(name), std::nullopt, status, std::move(note)};
}

// 10.20.0.0/22 with two named blocks and an unnamed reserved one; free:
// 10.20.2.128/25 and 10.20.3.0/24.
plan::Document office() {
    // The cases below name blocks by index, so this order is part of the fixture: 0 is Office, 1
    // is Sales and 2 is the unnamed reserved block. A block added in the middle would shift those
    // indices and change the free blocks that the expected strings spell out.
    plan::Document doc{net("10.20.0.0/22"), false, {}};
    doc.blocks.push_back(block("10.20.0.0/24", "Office"));
    doc.blocks.back().hosts = plan::Count(250);
    doc.blocks.push_back(block("10.20.1.0/24", "Sales", plan::Status::allocated, "2nd floor"));
    doc.blocks.push_back(block("10.20.2.0/25", "", plan::Status::reserved));
    return doc;
}

// The blocks of a document in one line each, for readable failures.
std::string blocks_text(const plan::Document& doc) {
    // A missing host count prints as "-", so it can't be taken for a count of 0.
    std::string out;
    for (const plan::Block& b : doc.blocks)
        out += ip::cidr_text(b.network) + " " + b.name + " " +
               std::string(plan::status_name(b.status)) + " " +
               (b.hosts ? b.hosts->str() : std::string("-")) + " " + b.note + "\n";
    // The parent and the nibble flag close the text, so a step that changes nothing but those
    // still makes two states differ.
    return out + "in " + ip::cidr_text(doc.parent) + (doc.nibble ? " nibble" : "");
}

// Joins with single spaces and no trailing one, the form in which the expected free blocks are
// written in the tables below. An empty list gives an empty string.
std::string cidrs(const std::vector<ip::Network>& nets) {
    std::string out;
    for (const ip::Network& n : nets)
        out += (out.empty() ? std::string() : std::string(" ")) + ip::cidr_text(n);
    return out;
}

// Joins the titles alone with "; ", so a case can state its findings in a few words. A finding
// that kept its title but named other blocks would look the same here.
std::string finding_titles(const std::vector<plan::Finding>& findings) {
    std::string out;
    for (const plan::Finding& f : findings)
        out += (out.empty() ? std::string() : std::string("; ")) + f.title;
    return out;
}

// Everything the model shows, so that undo can be checked against the state
// before the step and redo against the state after it.
struct Shown {
    // Held as text rather than as blocks and networks, so that a copy stays as it was when the
    // model moves on, and a failed comparison can be read.
    std::string blocks, free, findings;
    bool operator==(const Shown&) const = default;
};
// Takes a snapshot from the model's three public views. The free blocks and findings are what the
// model itself reports after a step, so a step that updated the blocks but left either of these
// behind shows up as a difference.
Shown shown(const DocumentModel& model) {
    return {blocks_text(model.document()), cidrs(model.free()), finding_titles(model.findings())};
}
// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Shown. Without it a failure would not show the three texts in this readable
// form.
void PrintTo(const Shown& s, std::ostream* out) {
    *out << s.blocks << "\nfree: " << s.free << "\nfindings: " << s.findings;
}

// A case's words as a test's name.
std::string case_name(const char* what) {
    // GoogleTest takes only letters, digits and underscores in a parameter's name, and no name
    // twice in a suite. "rename to a name in use" becomes "rename_to_a_name_in_use"; two cases
    // that differ in punctuation alone would collide.
    std::string name;
    // The cast matters for bytes above 127: a negative char passed to isalnum is undefined
    // behaviour.
    for (const char* p = what; *p != 0; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Each test gets a model of its own holding the office plan, with no steps to undo. Tests that
// need another plan call reset again, which also drops whatever steps they made before.
class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override { model.reset(office()); }
    DocumentModel model;
};

// ---- The edits ---------------------------------------------------------------

struct EditCase {
    // Becomes the test's name through case_name, so it must be unique within the table.
    const char* what;
    // Has to push exactly one step: the test counts the stack and undoes once.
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
         // Added by hand at the end, with no name and no host count, as a whole free block
         // reserved without a name should look in the document.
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

// Takes the fixture from one base and the parameter from the other. ModelTest already derives from
// testing::Test, so WithParamInterface is used here; TestWithParam would bring in a second Test
// base.
class Edits : public ModelTest, public ::testing::WithParamInterface<EditCase> {};

// Compares the model with a copy of the plan edited by hand, then walks one step back and forward
// again. The expected document never passes through the model's own edit code, so a mistake there
// can't cancel itself out.
TEST_P(Edits, DoUndoAndRedoEachFollowTheDocument) {
    const EditCase& c = GetParam();
    const Shown before = shown(model);
    // Created after SetUp has reset the model, so the signal of that reset is not in the count.
    QSignalSpy changed(&model, &DocumentModel::changed);

    c.edit(model);
    plan::Document expected = office();
    c.expect(expected);
    // The model holds its blocks in address order while the hand-made edits append at the end. The
    // stable sort brings the two together and keeps blocks of one network in the order they were
    // added.
    std::stable_sort(expected.blocks.begin(), expected.blocks.end(),
                     [](const auto& a, const auto& b) { return a.network < b.network; });
    const Shown after{blocks_text(expected), c.free, c.findings};
    EXPECT_EQ(shown(model), after);
    // An assertion, not an expectation: the undo and redo below make sense only with exactly one
    // step on the stack.
    ASSERT_EQ(model.undo_stack()->count(), 1);
    EXPECT_EQ(model.undo_stack()->undoText().toStdString(), std::string(c.step));
    EXPECT_FALSE(model.undo_stack()->isClean());

    model.undo_stack()->undo();
    EXPECT_EQ(shown(model), before);
    // Clean means back at the state that reset left, so undoing the one step must clear the mark
    // of an edited document.
    EXPECT_TRUE(model.undo_stack()->isClean());
    model.undo_stack()->redo();
    EXPECT_EQ(shown(model), after);
    // One signal each for the edit, the undo and the redo. A fourth would mean that some step
    // announced itself twice, and a view would rebuild for nothing.
    EXPECT_EQ(changed.count(), 3);
}

INSTANTIATE_TEST_SUITE_P(Model, Edits, ::testing::ValuesIn(EDITS),
                         [](const auto& info) { return case_name(info.param.what); });

// A run of steps undone to the start and redone to the end: each step finds
// its block where the steps before it left it.
TEST_F(ModelTest, ManyStepsUndoToTheStartAndRedoToTheEnd) {
    // The indices shift as the steps run. Cameras joins as block 3; releasing block 0 then leaves
    // Sales at 0, the unnamed block at 1 and Cameras at 2. The first attempt to mark block 1
    // allocated is refused for want of a name, and the same call succeeds once the block is called
    // Lab.
    const std::vector<std::function<void()>> steps = {
        [&] { model.take(net("10.20.3.0/26"), plan::Status::allocated, "Cameras"); },
        [&] { model.release(0); },
        [&] { model.rename(0, "Finance"); },                    // Sales, first since Office went
        [&] { model.set_note(2, "north wall"); },               // Cameras
        [&] { model.set_status(1, plan::Status::allocated); },  // refused: unnamed
        [&] { model.rename(1, "Lab"); },
        [&] { model.set_status(1, plan::Status::allocated); },
    };
    // Holds the state before the first step as well, so states[i] is what the model shows with i
    // steps applied.
    std::vector<Shown> states{shown(model)};
    for (const auto& step : steps) {
        try {
            step();
        } catch (const tarnkit::InputError&) {
            // A refused step adds no state, just as it pushes nothing. Seven steps with one
            // refusal therefore give six entries on the stack and seven states, and the two stay
            // in line for the loops below.
            continue;
        }
        states.push_back(shown(model));
    }
    ASSERT_EQ(model.undo_stack()->count(), 6);
    EXPECT_EQ(model.document().blocks[1].name, "Lab");
    EXPECT_EQ(model.document().blocks[2].note, "north wall");
    // Stops at 1 because each pass compares with states[i - 1]; going on to 0 would wrap the
    // unsigned index.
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
    // Also names the test, so the same rule of uniqueness holds as for the edits.
    const char* what;
    std::function<void(DocumentModel&)> edit;
    // Compared in full, so a change of wording in the model has to be made here too.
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

// Looks for the exact message and then at everything a half-done edit could leave behind: a step
// on the stack, a signal, or a changed document, free list or finding.
TEST_P(Refusals, PushNothingAndChangeNothing) {
    const Shown before = shown(model);
    QSignalSpy changed(&model, &DocumentModel::changed);
    try {
        GetParam().edit(model);
        // Reached when the edit returns without throwing. Only InputError is caught below, so an
        // exception of another type escapes and fails the test as well.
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

// Before a document is opened, and after one is closed, there is none: no
// block, nothing free, nothing found, no row.
TEST(ModelEmpty, NoDocumentHasNothingFreeAndNoRows) {
    // No reset yet: a default document must count as no document, and not as a network that is
    // free from end to end.
    DocumentModel model;
    EXPECT_TRUE(model.free().empty());
    // Built on the empty model and never told of the later resets directly; its row count has to
    // follow the model by itself.
    DocumentTable table(nullptr, model);
    EXPECT_EQ(table.row_count(), 0);
    model.reset(office());
    // Three blocks and two free blocks, a row for each.
    EXPECT_EQ(table.row_count(), 5);
    // A default document closes the plan. The rows, the free blocks and the findings of the office
    // plan must all go with it.
    model.reset(plan::Document{});
    EXPECT_TRUE(model.free().empty());
    EXPECT_TRUE(model.findings().empty());
    EXPECT_EQ(table.row_count(), 0);
}

// On nibble boundaries the free blocks are smaller than the space they hold:
// a part across two of them is refused for the one it starts in.
TEST(ModelNibble, TakeIsRefusedAcrossTwoNibbleFreeBlocks) {
    DocumentModel model;
    // With 2001:db8::/64 used, the subnets next to it are free as separate /64 blocks, because
    // nibble boundaries allow no /63 between /60 and /64. The /63 asked for below covers the
    // subnets 2 and 3: both are free, but no one free block holds them.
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
    // The free block whole is accepted straight after the refusal, which shows that the refused
    // call left the model usable.
    model.take(net("2001:db8:0:2::/64"), plan::Status::reserved, "");
    EXPECT_EQ(model.undo_stack()->undoText().toStdString(), "Reserve 2001:db8:0:2::/64");
}

// Names are compared after trimming, so " Sales\t" is no change to Sales. An empty name for block
// 2 is no refusal either: the block is reserved and already unnamed. Without this rule an editor
// opened and closed again would leave an empty step to undo.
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
    // The flag is not final. The rename refused a moment ago goes through once it is lifted.
    model.set_read_only(false);
    model.rename(1, "Finance");
    EXPECT_EQ(model.undo_stack()->count(), 1);
}

TEST_F(ModelTest, ResetClearsTheStepsAndTakesTheBlocksInAddressOrder) {
    // Gives the reset a step to clear and a last edited block to forget.
    model.release(0);
    plan::Document doc = office();
    // Puts the unnamed block first and Office last, so the order checked below must come from the
    // model's own sorting.
    std::swap(doc.blocks[0], doc.blocks[2]);
    model.reset(doc);
    EXPECT_EQ(model.undo_stack()->count(), 0);
    EXPECT_TRUE(model.undo_stack()->isClean());
    EXPECT_EQ(blocks_text(model.document()), blocks_text(office()));
    EXPECT_EQ(cidrs(model.free()), "10.20.2.128/25 10.20.3.0/24");
    // With no step there is no edited block, and so nothing for a view to scroll to after a
    // document is opened.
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
    // Three blocks from the office plan and one for each of the two requests.
    EXPECT_EQ(model.document().blocks.size(), 5u);
    for (const plan::Block& b : office().blocks)  // moving none
        EXPECT_NE(after.blocks.find(ip::cidr_text(b.network) + " " + b.name), std::string::npos);

    model.undo_stack()->undo();
    EXPECT_EQ(shown(model), before);
    model.undo_stack()->redo();
    EXPECT_EQ(shown(model), after);
    // One text for each pass: empty once the requests are placed, the full text when undo hands
    // them back for editing, and empty again on redo. Losing the middle one would cost the user
    // what they had typed.
    EXPECT_EQ(requests_shown, (std::vector<std::string>{"", "Lab /25\nCameras /24\n", ""}));

    // An empty callback is allowed, for a caller with no request box to update. The step's text
    // also switches to the singular.
    model.place(net("10.20.0.0/21"), false, "Printers /26", {});
    EXPECT_EQ(model.undo_stack()->undoText().toStdString(), "Place 1 request");
}

TEST_F(ModelTest, PlaceRefusedPushesNothing) {
    const Shown before = shown(model);
    // A /16 is larger than the whole /22 parent and can't fit. Placing no requests at all is
    // refused too, so it leaves no empty step.
    EXPECT_THROW(model.place(net("10.20.0.0/22"), false, "Huge /16", {}), tarnkit::InputError);
    EXPECT_THROW(model.place(net("10.20.0.0/22"), false, "", {}), tarnkit::InputError);
    EXPECT_EQ(model.undo_stack()->count(), 0);
    EXPECT_EQ(shown(model), before);
}

// The network of the block the last step changed, for a view to keep its place.
TEST_F(ModelTest, EditedNamesTheBlockOfTheLastStep) {
    // Goes in after the three blocks of the office plan, so Sales is still block 1 for the release
    // below.
    model.take(net("10.20.3.0/26"), plan::Status::reserved, "");
    ASSERT_TRUE(model.edited());
    EXPECT_EQ(ip::cidr_text(*model.edited()), "10.20.3.0/26");
    model.release(1);
    // The network is named even though its block has just left the plan: a view can still go to
    // the free space in its place.
    EXPECT_EQ(ip::cidr_text(*model.edited()), "10.20.1.0/24");
    model.undo_stack()->undo();
    EXPECT_EQ(ip::cidr_text(*model.edited()), "10.20.1.0/24");
    model.undo_stack()->undo();
    EXPECT_EQ(ip::cidr_text(*model.edited()), "10.20.3.0/26");
}

// ---- The view ------------------------------------------------------------------

// A shown window with a view of the office plan in a scrolling area, as the
// planner shows it, the table focused.
class ViewTest : public ModelTest {
  protected:
    void SetUp() override {
        // The model has to hold its document before the view below is built on it.
        ModelTest::SetUp();
        window.reset(tarnkit::ui::frame(nullptr, tarnkit::theme::GROUND));
        tarnkit::ui::pack_propagate(window.get(), false);  // the size a user gave it
        window->resize(1300, 600);
        scroller.emplace(window.get());
        scroller->pack({.fill = tarnkit::ui::Fill::both, .expand = true});
        view = tarnkit::ui::pack(new DocumentView(&model, scroller->inner),
                                 {.fill = tarnkit::ui::Fill::x});
        table = view->table;
        window->show();
        // Keyboard focus needs an active window, so the fixture waits for the window to be exposed
        // and then active before it sets the focus. A failed wait ends SetUp with a fatal failure,
        // and GoogleTest then skips the test's body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        table->setFocus();
        // Lets pending focus and layout events run, so that a test starts with the sizes and the
        // focus a user would see.
        QApplication::processEvents();
    }

    // A column of every row, top to bottom.
    std::vector<QString> column(DocColumn c) const {
        // Reads the displayed text from the table and not from the model, so the sort order and
        // the formatting are both covered.
        std::vector<QString> out;
        for (int row = 0; row < table->row_count(); ++row)
            out.push_back(table->text(row, static_cast<int>(c)));
        return out;
    }
    QString current_network() const {
        return table->text(table->current_row(), static_cast<int>(DocColumn::network));
    }
    // In the table's own coordinates, which QTest's mouse functions expect when the table is their
    // target.
    QPoint cell_centre(int row, DocColumn c) const {
        return table->cell_rect(row, static_cast<int>(c)).center();
    }
    // Whether the whole of `row` shows in the scrolling area.
    bool in_view(int row) const {
        // Maps the row's top into the viewport and wants its bottom there as well. The pitch
        // includes the gap below a row, and that gap is taken off because it may be cut without
        // hiding any of the row.
        const QWidget* viewport = scroller->canvas->viewport();
        const int top = table->mapTo(viewport, QPoint(0, table->row_top(row))).y();
        return top >= 0 && top + table->pitch() - tarnkit::ui::RowList::GAP <= viewport->height();
    }
    // Looks among all top-level windows for a dialog that is visible, so one that was closed
    // counts as none even if its object still exists. Gives null when no dialog is open.
    TakeDialog* dialog() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TakeDialog*>(w); d != nullptr && d->isVisible()) return d;
        return nullptr;
    }
    // The caller owns the menu that context_menu builds, hence the unique_ptr. Row -1 asks for the
    // menu of no row.
    QStringList menu_items(int row) {
        std::unique_ptr<QMenu> menu(table->context_menu(row));
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    bool enabled(int row, const QString& item) {
        std::unique_ptr<QMenu> menu(table->context_menu(row));
        for (QAction* a : menu->actions())
            if (a->text() == item) return a->isEnabled();
        // A misspelt item would otherwise pass for a disabled one in the read-only test.
        ADD_FAILURE() << "no item " << item.toStdString();
        return false;
    }
    // The menu lives until trigger has returned, so the action's handler can edit the model and
    // rebuild the rows while its own menu still exists. Returning at once keeps the loop from
    // going on after such a change.
    void trigger(int row, const QString& item) {
        std::unique_ptr<QMenu> menu(table->context_menu(row));
        for (QAction* a : menu->actions())
            if (a->text() == item) return a->trigger();
        ADD_FAILURE() << "no item " << item.toStdString();
    }

    // Members are destroyed in reverse: first the scroller, then the window, and last the model in
    // the base class, which the view points to. The view and table pointers are never deleted by
    // the fixture.
    std::unique_ptr<QWidget> window;
    std::optional<tarnkit::ui::Scroller> scroller;
    DocumentView* view = nullptr;
    DocumentTable* table = nullptr;
};

TEST_F(ViewTest, RowsOfBlocksAndFreeBlocksInAddressOrder) {
    model.reset({net("10.0.0.0/8"),
                 false,
                 {block("10.0.0.0/12", "Big"), block("10.16.0.0/16", "", plan::Status::reserved),
                  block("10.32.0.0/24", "Small", plan::Status::allocated, "by the door")}});
    model.undo_stack()->clear();
    // block() can't give a host count, so the count is set on a copy of the document and the copy
    // is loaded again.
    plan::Document doc = model.document();
    doc.blocks[0].hosts = plan::Count(1'000'000);
    model.reset(doc);
    ASSERT_EQ(
        column(DocColumn::network),
        (std::vector<QString>{"10.0.0.0/12",   "10.16.0.0/16",  "10.17.0.0/16",   "10.18.0.0/15",
                              "10.20.0.0/14",  "10.24.0.0/13",  "10.32.0.0/24",   "10.32.1.0/24",
                              "10.32.2.0/23",  "10.32.4.0/22",  "10.32.8.0/21",   "10.32.16.0/20",
                              "10.32.32.0/19", "10.32.64.0/18", "10.32.128.0/17", "10.33.0.0/16",
                              "10.34.0.0/15",  "10.36.0.0/14",  "10.40.0.0/13",   "10.48.0.0/12",
                              "10.64.0.0/10",  "10.128.0.0/9"}));
    const auto status = column(DocColumn::status);
    EXPECT_EQ(status[0], "allocated");
    EXPECT_EQ(status[1], "reserved");
    EXPECT_EQ(status[2], "free");
    EXPECT_EQ(table->text(0, static_cast<int>(DocColumn::range)), "10.0.0.1 \u2013 10.15.255.254");
    // A /12 holds 1,048,576 addresses, and two fewer are usable. With 1,000,000 asked, 48,574 are
    // spare.
    EXPECT_EQ(table->text(0, static_cast<int>(DocColumn::usable)), "1,048,574");
    EXPECT_EQ(table->text(0, static_cast<int>(DocColumn::asked)), "1,000,000");
    EXPECT_EQ(table->text(0, static_cast<int>(DocColumn::spare)), "48,574");
    // With no count asked, both cells stay empty; a 0 would read as a request for nothing.
    EXPECT_EQ(table->text(6, static_cast<int>(DocColumn::asked)), "");
    EXPECT_EQ(table->text(6, static_cast<int>(DocColumn::spare)), "");
    EXPECT_EQ(table->text(6, static_cast<int>(DocColumn::note)), "by the door");
    // Copied numbers carry no thousands separators, so a spreadsheet reads them as numbers, and
    // the range column is split into its first and last address. Empty fields keep their tabs, so
    // each row has the same number of fields.
    EXPECT_EQ(table->copy_text(0),
              "allocated\tBig\t10.0.0.0/12\t10.0.0.1\t10.15.255.254\t1048574\t1000000\t48574\t");
    EXPECT_EQ(table->copy_text(2), "free\t\t10.17.0.0/16\t10.17.0.1\t10.17.255.254\t65534\t\t\t");
    EXPECT_EQ(table->accessible_name(0),
              "Big: allocated, 10.0.0.0/12, 10.0.0.1 to 10.15.255.254, 1,048,574 usable, "
              "1,000,000 asked, 48,574 spare");
    EXPECT_EQ(table->accessible_name(1),
              "Unnamed: reserved, 10.16.0.0/16, 10.16.0.1 to 10.16.255.254, 65,534 usable");
    EXPECT_EQ(table->accessible_name(2),
              "Free: 10.17.0.0/16, 10.17.0.1 to 10.17.255.254, 65,534 usable");
    // Free rows are quieter, a reserved block's status a warning.
    EXPECT_EQ(table->ink(2, static_cast<int>(DocColumn::name)), tarnkit::theme::INK_3);
    EXPECT_EQ(table->ink(1, static_cast<int>(DocColumn::status)), tarnkit::theme::WARN);
    // An invalid colour means the table sets none of its own for this cell.
    EXPECT_FALSE(table->ink(0, static_cast<int>(DocColumn::status)).isValid());
}

// Sorting: each kind of key, ascending and descending; ties keep address order.
struct SortCase {
    // The networks are listed from the top row down, free rows included.
    DocColumn column;
    bool descending;
    std::vector<QString> networks;
};

class Sorting : public ViewTest, public ::testing::WithParamInterface<SortCase> {};

// Made so that each kind of key has its trap. Names and notes mix cases, so a sort by bytes would
// put "Delta" before "bravo". The usable counts are 254, 126, 62 and 510, with the free /26 tying
// at 62. Spare is 154, none, 53 and 10. Two blocks and the free row lack something to compare.
plan::Document to_sort() {
    plan::Document doc{net("10.0.0.0/22"), false, {}};
    doc.blocks.push_back(block("10.0.0.0/24", "bravo", plan::Status::allocated, "Zed"));
    doc.blocks.back().hosts = plan::Count(100);
    doc.blocks.push_back(block("10.0.1.0/25", "Alpha", plan::Status::reserved, "yak"));
    doc.blocks.push_back(block("10.0.1.128/26", "charlie", plan::Status::allocated, "x"));
    doc.blocks.back().hosts = plan::Count(9);
    doc.blocks.push_back(block("10.0.2.0/23", "Delta"));
    doc.blocks.back().hosts = plan::Count(500);
    return doc;  // free: 10.0.1.192/26
}

TEST_P(Sorting, ByEachColumnKind) {
    model.reset(to_sort());
    const SortCase& c = GetParam();
    QPushButton* header = view->headers[static_cast<std::size_t>(c.column)];
    // A new table is already sorted by network, ascending, so the first click on that header turns
    // the order round and the second brings it back. On the other headers the first click sorts
    // ascending.
    if (c.column == DocColumn::network) {
        QTest::mouseClick(header, Qt::LeftButton);  // already ascending: now descending
        if (!c.descending) QTest::mouseClick(header, Qt::LeftButton);
    } else {
        QTest::mouseClick(header, Qt::LeftButton);
        if (c.descending) QTest::mouseClick(header, Qt::LeftButton);
    }
    EXPECT_EQ(column(DocColumn::network), c.networks);
    EXPECT_TRUE(header->text().endsWith(c.descending ? u'\u25bc' : u'\u25b2'))
        << header->text().toStdString();
    // Guards against an arrow left behind, above all on Network, where the sort started.
    for (QPushButton* other : view->headers)
        if (other != header) {
            EXPECT_FALSE(other->text().contains(u'\u25b2'));
        }
}

// Named in address order A, B, C, F, D, where F is the free block. Ties must come out in that same
// order.
const QString A = "10.0.0.0/24", B = "10.0.1.0/25", C = "10.0.1.128/26", F = "10.0.1.192/26",
              D = "10.0.2.0/23";

// Turning the direction reverses the keys but not the ties: by status, A, C and D stay in address
// order both ways, and so do C and F by usable count. Rows without a value come first when
// ascending and last when descending. Asked counts sort as numbers; as text, 9 would land after
// 500.
INSTANTIATE_TEST_SUITE_P(
    View, Sorting,
    ::testing::Values(SortCase{DocColumn::network, false, {A, B, C, F, D}},
                      SortCase{DocColumn::network, true, {D, F, C, B, A}},
                      SortCase{DocColumn::range, true, {D, F, C, B, A}},
                      SortCase{DocColumn::status, false, {A, C, D, B, F}},
                      SortCase{DocColumn::status, true, {F, B, A, C, D}},
                      SortCase{DocColumn::name, false, {F, B, A, C, D}},  // free rows have none
                      SortCase{DocColumn::name, true, {D, C, A, B, F}},
                      SortCase{DocColumn::note, false, {F, D, C, B, A}},  // free, Delta: none
                      SortCase{DocColumn::usable, false, {C, F, B, A, D}},
                      SortCase{DocColumn::usable, true, {D, A, B, C, F}},
                      SortCase{DocColumn::asked, false, {B, F, C, A, D}},  // 9 < 100 < 500
                      SortCase{DocColumn::asked, true, {D, A, C, B, F}},
                      SortCase{DocColumn::spare, false, {B, F, D, C, A}}));  // 10 < 53 < 154

// Long names that differ only after their first sixteen characters, in
// either case, and one that is their start alone.
TEST_F(ViewTest, LongNamesSortByTheirWholeText) {
    // The three long names share "building north w" but for case. A comparison that stopped there
    // would leave them in address order, c, B, a, instead of a, B, c. The short name is the
    // beginning of the others and belongs before them.
    model.reset(
        {net("10.0.0.0/22"),
         false,
         {block("10.0.0.0/24", "Building north wing c"),
          block("10.0.1.0/24", "Building north wing B"),
          block("10.0.2.0/24", "building north wing a"), block("10.0.3.0/24", "Building north")}});
    QTest::mouseClick(view->headers[static_cast<std::size_t>(DocColumn::name)], Qt::LeftButton);
    EXPECT_EQ(column(DocColumn::name),
              (std::vector<QString>{"Building north", "building north wing a",
                                    "Building north wing B", "Building north wing c"}));
}

TEST_F(ViewTest, SortIsKeptAcrossEditsAndTheCurrentRowFollowsTheBlock) {
    model.reset(to_sort());
    QTest::mouseClick(view->headers[static_cast<std::size_t>(DocColumn::name)], Qt::LeftButton);
    // Delta moves from the last row to the second, right below the free row with no name. The
    // current row has to go with the block, not stay at its old position, and must leave just that
    // one row selected.
    model.rename(3, "aardvark");  // Delta
    EXPECT_EQ(column(DocColumn::network), (std::vector<QString>{F, D, B, A, C}));
    EXPECT_EQ(current_network(), D);
    EXPECT_EQ(table->selected_count(), 1);
    model.undo_stack()->undo();
    EXPECT_EQ(column(DocColumn::network), (std::vector<QString>{F, B, A, C, D}));
    // Undo moves the row back to the end, and the current row goes along again.
    EXPECT_EQ(current_network(), D);
}

// After each step the table repairs the order it showed rather than sorting
// every row again: the rows must come out as a table made afresh sorts them.
// The plan has keys that tie in every column (names and notes that differ
// in case alone, empty ones, equal counts), two blocks of one network and a
// block inside another; the steps move rows to either end and among their
// ties, add and remove block and free rows, and grow the parent.
plan::Document many_ties() {
    plan::Document doc{net("10.1.0.0/18"), false, {}};
    const char* const names[] = {"alpha", "Bravo", "ALPHA", "charlie", "", "bravo"};
    const char* const notes[] = {"rack", "", "Rack", ""};
    for (int i = 0; i < 48; ++i) {
        if (i % 7 == 3) continue;  // a free /24
        const std::string cidr = "10.1." + std::to_string(i) + ".0/" + (i % 3 == 0 ? "25" : "24");
        const char* name = names[i % 6];
        // An unnamed block must be reserved, since the model lets no allocated block go without a
        // name. Making every fourth block reserved as well gives both statuses plenty of ties.
        plan::Block b =
            block(cidr.c_str(), name,
                  *name == 0 || i % 4 == 0 ? plan::Status::reserved : plan::Status::allocated,
                  notes[i % 4]);
        // The counts asked are 5, 15 or 25, so many rows tie, while the odd ones have no count at
        // all.
        if (i % 2 == 0) b.hosts = plan::Count(5 + i % 3 * 10);
        doc.blocks.push_back(std::move(b));
    }
    doc.blocks.push_back(block("10.1.50.0/24", "echo"));
    doc.blocks.push_back(block("10.1.50.0/24", "Echo"));
    doc.blocks.push_back(block("10.1.52.0/23", "foxtrot"));
    doc.blocks.push_back(block("10.1.53.0/24", "golf", plan::Status::reserved));
    return doc;
}

// The index of the first block of a network, or of a name.
std::size_t block_at(const DocumentModel& model, const std::string& cidr_or_name) {
    // Looked up when a step runs, because the steps before it may have shifted the indices. Of two
    // blocks with one network the first is given. When nothing matches, the expectation fails and
    // the index returned is one past the end.
    const auto& blocks = model.document().blocks;
    const auto at = std::find_if(blocks.begin(), blocks.end(), [&](const plan::Block& b) {
        return ip::cidr_text(b.network) == cidr_or_name || b.name == cidr_or_name;
    });
    EXPECT_NE(at, blocks.end()) << cidr_or_name;
    return static_cast<std::size_t>(at - blocks.begin());
}

struct OrderStep {
    const char* what;
    std::function<void(DocumentModel&)> step;
};

// Run in order on one model, and later steps lean on earlier ones: the last releases the zebra
// that the one before it placed. Each must push exactly one step, as the test compares the two
// counts. The parent has to grow for zebra, since both /19 halves of the /18 already hold blocks.
const OrderStep ORDER_STEPS[] = {
    {"rename to the first name",
     [](DocumentModel& m) { m.rename(block_at(m, "10.1.5.0/24"), "aaa"); }},
    {"rename to the last name",
     [](DocumentModel& m) { m.rename(block_at(m, "10.1.6.0/25"), "zzz"); }},
    {"rename into a tie", [](DocumentModel& m) { m.rename(block_at(m, "10.1.8.0/24"), "BRAVO"); }},
    {"rename one of two blocks of a network",
     [](DocumentModel& m) { m.rename(block_at(m, "10.1.50.0/24"), "zulu"); }},
    {"note into a tie", [](DocumentModel& m) { m.set_note(block_at(m, "10.1.1.0/24"), "RACK"); }},
    {"mark reserved",
     [](DocumentModel& m) { m.set_status(block_at(m, "10.1.2.0/24"), plan::Status::reserved); }},
    {"release between free blocks",
     [](DocumentModel& m) { m.release(block_at(m, "10.1.4.0/24")); }},
    {"release a block that holds another",
     [](DocumentModel& m) { m.release(block_at(m, "10.1.52.0/23")); }},
    {"reserve part of a free block",
     [](DocumentModel& m) { m.take(net("10.1.10.0/26"), plan::Status::reserved, ""); }},
    {"allocate into a tie",
     [](DocumentModel& m) {
         // Ties with the existing bravo names and rack notes at once, so the new row has to find
         // its place among equals by address.
         m.take(net("10.1.9.128/25"), plan::Status::allocated, "bravo", "rack");
     }},
    {"place requests and grow the parent",
     [](DocumentModel& m) { m.place(net("10.1.0.0/17"), false, "Alpha /26\nzebra /19\n", {}); }},
    {"release a block placed", [](DocumentModel& m) { m.release(block_at(m, "zebra")); }},
};

// The rows of a table, top to bottom, in words.
std::vector<std::string> order_of(const DocumentTable& table) {
    std::vector<std::string> out;
    const auto& blocks = table.model().document().blocks;
    for (int row = 0; row < static_cast<int>(table.rows().size()); ++row) {
        const DocRow& r = table.rows()[static_cast<std::size_t>(row)];
        out.push_back(ip::cidr_text(table.network(row)) +
                      (r.free ? std::string(" free") : " " + blocks[r.at].name));
    }
    return out;
}

// Needs no window: the rows and their order can be read from a table that is never shown.
class RepairedOrder : public ::testing::TestWithParam<DocSort> {};

TEST_P(RepairedOrder, IsTheOrderOfATableSortedAfresh) {
    DocumentModel model;
    // This one table lives through every step, undo and redo, so a small error in one repair
    // carries on into the next comparison. The table it is compared with is built anew each time.
    DocumentTable table(nullptr, model);
    model.reset(many_ties());
    table.set_sort(GetParam());
    const auto expect_as_afresh = [&](const std::string& after) {
        DocumentTable afresh(nullptr, model);
        afresh.set_sort(GetParam());
        // A fatal failure leaves only this lambda, so the steps that follow still run and report.
        ASSERT_EQ(order_of(table), order_of(afresh)) << "after: " << after;
        // Each block row is found by its network (the first of two blocks
        // of one network), and a free row by a part of it.
        for (int row = 0; row < table.row_count(); ++row) {
            ip::Network n = table.network(row);
            if (table.is_free(row)) n.prefix = std::min(n.prefix + 1, 32);
            const int found = table.row_of(n);
            // A row must find itself. The one exception is a block that shares its network with a
            // row above it: the search then stops at the upper one.
            EXPECT_TRUE(found == row || (!table.is_free(row) && found < row &&
                                         table.network(found) == table.network(row)))
                << ip::cidr_text(n) << " at row " << row << " found at " << found;
        }
    };
    for (const OrderStep& s : ORDER_STEPS) {
        s.step(model);
        expect_as_afresh(s.what);
    }
    QUndoStack* steps = model.undo_stack();
    // A step that changed nothing, or pushed two, would break the pairing of names and steps, so
    // the test stops here.
    ASSERT_EQ(steps->count(), static_cast<int>(std::size(ORDER_STEPS)));
    while (steps->canUndo()) {
        // Read before the undo, since afterwards the stack names the next step down.
        const std::string what = "undo " + steps->undoText().toStdString();
        steps->undo();
        expect_as_afresh(what);
    }
    while (steps->canRedo()) {
        const std::string what = "redo " + steps->redoText().toStdString();
        steps->redo();
        expect_as_afresh(what);
    }
    EXPECT_EQ(table.row_of(net("192.168.0.0/24")), -1);
}

// Both directions of every column. The columns are numbered from 0 up to DOC_COLUMNS, which the
// cast relies on.
std::vector<DocSort> every_sort() {
    std::vector<DocSort> out;
    for (int c = 0; c < DOC_COLUMNS; ++c)
        for (const bool descending : {false, true})
            out.push_back({static_cast<DocColumn>(c), descending});
    return out;
}

std::string sort_name(const ::testing::TestParamInfo<DocSort>& info) {
    // In the order of the DocColumn values. A new column needs its name added here, or the lookup
    // below runs past the end of the array.
    const char* const names[] = {"status", "name",  "network", "range",
                                 "usable", "asked", "spare",   "note"};
    return std::string(names[static_cast<int>(info.param.column)]) +
           (info.param.descending ? "_descending" : "_ascending");
}

INSTANTIATE_TEST_SUITE_P(View, RepairedOrder, ::testing::ValuesIn(every_sort()), sort_name);

// The Name column takes the width of the longest name after every step,
// and the Network column that of the longest IPv6 network.
TEST_F(ViewTest, ColumnsFollowTheLongestNameAndNetwork) {
    // Measured on row 0, since the cells of a column share one width and any row would do.
    const auto width = [&](DocColumn c) {
        return table->cell_rect(0, static_cast<int>(c)).width();
    };
    const int name = width(DocColumn::name);
    model.rename(2, "Sales and marketing, second floor");
    const int longer = width(DocColumn::name);
    EXPECT_GT(longer, name);
    model.set_note(2, "a note changes no width");
    EXPECT_EQ(width(DocColumn::name), longer);
    // Takes back the note and then the rename, after which the column must shrink again. A width
    // that only ever grew would fail here.
    model.undo_stack()->undo();
    model.undo_stack()->undo();
    EXPECT_EQ(width(DocColumn::name), name);
    const int v4 = width(DocColumn::network);
    model.reset({net("2001:db8::/48"), false, {block("2001:db8::/64", "Core")}});
    const int v6 = width(DocColumn::network);
    EXPECT_GT(v6, v4);
    // The last address of the /48, written out in full, is far longer than the texts of the /64
    // and the free blocks.
    model.take(net("2001:db8:0:ffff:ffff:ffff:ffff:ffff/128"), plan::Status::reserved, "");
    EXPECT_GT(width(DocColumn::network), v6);
    // The widest name is not always the longest: "Management" is wider than
    // "Guest Wi-Fi", one letter longer. Both show whole.
    model.reset({net("10.0.0.0/16"),
                 false,
                 {block("10.0.0.0/24", "Guest Wi-Fi"), block("10.0.1.0/24", "Management")}});
    // Names are measured in the bold font, as the regular one would ask for too little width.
    const QFontMetrics bold(tarnkit::theme::qfont(tarnkit::theme::FONT_B));
    for (const char* shown : {"Guest Wi-Fi", "Management"})
        EXPECT_GE(width(DocColumn::name), bold.horizontalAdvance(shown)) << shown;
}

TEST_F(ViewTest, F2TypeAndEnterRenamesEscapeCancels) {
    table->set_current_row(table->row_of(net("10.20.1.0/24")));
    QTest::keyClick(table, Qt::Key_F2);
    ASSERT_NE(table->editor(), nullptr);
    EXPECT_EQ(table->editor()->text(), "Sales");
    QTest::keyClicks(table->editor(), "Finance");  // the old text was selected
    QTest::keyClick(table->editor(), Qt::Key_Return);
    EXPECT_EQ(table->editor(), nullptr);
    EXPECT_EQ(model.document().blocks[1].name, "Finance");
    EXPECT_EQ(model.undo_stack()->undoText(), "Rename Sales");
    EXPECT_EQ(current_network(), "10.20.1.0/24");
    // The focus must come back to the table by itself, or the arrow key below would go nowhere.
    EXPECT_TRUE(table->hasFocus());

    QTest::keyClick(table, Qt::Key_Right);  // to the note
    EXPECT_EQ(table->edit_column(), DocColumn::note);
    QTest::keyClick(table, Qt::Key_F2);
    ASSERT_NE(table->editor(), nullptr);
    EXPECT_EQ(table->editor()->text(), "2nd floor");
    QTest::keyClicks(table->editor(), "gone");
    QTest::keyClick(table->editor(), Qt::Key_Escape);
    EXPECT_EQ(table->editor(), nullptr);
    EXPECT_EQ(model.document().blocks[1].note, "2nd floor");
    // Still the rename alone: Escape threw the typed note away before it reached the model.
    EXPECT_EQ(model.undo_stack()->count(), 1);
}

TEST_F(ViewTest, DoubleClickEditsTheCellAndFocusLossCommits) {
    const int sales = table->row_of(net("10.20.1.0/24"));
    QTest::mouseDClick(table, Qt::LeftButton, {}, cell_centre(sales, DocColumn::note));
    ASSERT_NE(table->editor(), nullptr);
    EXPECT_EQ(table->edit_column(), DocColumn::note);
    table->editor()->setText("3rd floor");
    // Moving the focus to a header button is enough to commit. Unlike Escape, leaving the editor
    // keeps what was typed.
    view->headers.front()->setFocus();  // elsewhere
    QApplication::processEvents();
    EXPECT_EQ(table->editor(), nullptr);
    EXPECT_EQ(model.document().blocks[1].note, "3rd floor");
    EXPECT_EQ(model.undo_stack()->undoText(), "Note on Sales");

    // A cell that cannot be edited opens nothing.
    QTest::mouseDClick(table, Qt::LeftButton, {}, cell_centre(sales, DocColumn::network));
    EXPECT_EQ(table->editor(), nullptr);
}

TEST_F(ViewTest, RefusedEditsAreSignalled) {
    QSignalSpy refused(view, &DocumentView::refused);
    table->set_current_row(table->row_of(net("10.20.0.0/24")));
    QTest::keyClick(table, Qt::Key_F2);
    ASSERT_NE(table->editor(), nullptr);
    table->editor()->clear();
    QTest::keyClick(table->editor(), Qt::Key_Return);
    // The model's exception ends up as one signal from the view with the message unchanged, for
    // the window to show. Asserted first, because the next line reads the first signal's argument.
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused[0][0].toString(),
              "An allocated block needs a name; mark 10.20.0.0/24 reserved to leave it unnamed.");
    EXPECT_EQ(model.undo_stack()->count(), 0);
}

TEST_F(ViewTest, DeleteReleasesAndTheFreeBlockTakesItsRow) {
    table->set_current_row(table->row_of(net("10.20.1.0/24")));
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(model.undo_stack()->undoText(), "Release Sales (10.20.1.0/24)");
    // The freed /24 has used blocks on both sides and joins nothing, so the free row carries the
    // very network that was released and the current row can stay on it.
    EXPECT_EQ(current_network(), "10.20.1.0/24");
    EXPECT_TRUE(table->is_free(table->current_row()));
    // A free row has nothing to release.
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(model.undo_stack()->count(), 1);
    model.undo_stack()->undo();
    EXPECT_EQ(current_network(), "10.20.1.0/24");
    EXPECT_FALSE(table->is_free(table->current_row()));
}

TEST_F(ViewTest, MenusOfABlockAndOfAFreeRow) {
    const int sales = table->row_of(net("10.20.1.0/24"));
    const int lab = table->row_of(net("10.20.2.0/25"));
    const int free = table->row_of(net("10.20.3.0/24"));
    const QStringList copies{"Copy row", "Copy selected rows", "Copy all rows"};
    EXPECT_EQ(menu_items(sales),
              QStringList({"Rename", "Edit note", "Release", "Mark reserved", "-"}) + copies);
    EXPECT_EQ(menu_items(lab).at(3), "Mark allocated");
    EXPECT_EQ(menu_items(free), QStringList({"Reserve\u2026", "Allocate\u2026", "-"}) + copies);
    // With no row under the pointer only the copy items are left.
    EXPECT_EQ(menu_items(-1), copies);

    trigger(sales, "Mark reserved");
    EXPECT_EQ(model.document().blocks[1].status, plan::Status::reserved);
    EXPECT_EQ(model.undo_stack()->undoText(), "Mark Sales reserved");
    trigger(table->row_of(net("10.20.1.0/24")), "Edit note");
    ASSERT_NE(table->editor(), nullptr);
    EXPECT_EQ(table->editor()->text(), "2nd floor");
}

TEST_F(ViewTest, AllocateDialogTakesThePartAtTheFreeBlocksStart) {
    const int free = table->row_of(net("10.20.3.0/24"));
    table->set_current_row(free);
    QTest::keyClick(table, Qt::Key_Return);  // a free row: the dialog, not an editor
    EXPECT_EQ(table->editor(), nullptr);
    TakeDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->name, nullptr);
    // One entry for each length from the free block's own /24 down to a single address, /32: nine
    // in all. Index 2 is therefore the /26.
    EXPECT_EQ(d->prefix->count(), 9);  // /24 to /32
    EXPECT_EQ(d->prefix->currentData().toInt(), 24);
    d->prefix->setCurrentIndex(2);  // /26

    // No name: refused in the dialog, which stays open.
    QTest::mouseClick(d->take_button, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->problem->text(), "Give a name for the block to allocate at 10.20.3.0/26.");
    EXPECT_EQ(model.undo_stack()->count(), 0);

    // Goes on in the same dialog: the refusal kept the chosen length, so the user need only add
    // the name.
    d->name->setText("Cameras");
    d->note->setText("PoE");
    QTest::keyClick(d->note, Qt::Key_Return);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(model.undo_stack()->undoText(), "Allocate 10.20.3.0/26 to Cameras");
    EXPECT_EQ(model.undo_stack()->count(), 1);
    const plan::Block& taken = model.document().blocks.back();
    EXPECT_EQ(ip::cidr_text(taken.network), "10.20.3.0/26");
    EXPECT_EQ(taken.note, "PoE");
    EXPECT_EQ(current_network(), "10.20.3.0/26");
}

TEST_F(ViewTest, ReserveDialogAsksNoName) {
    trigger(table->row_of(net("10.20.2.128/25")), "Reserve\u2026");
    TakeDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    // A reserved block may stay unnamed, so the dialog has no name field at all and tests for null
    // tell the two kinds apart.
    EXPECT_EQ(d->name, nullptr);
    // One step below the free /25, which gives a /26.
    d->prefix->setCurrentIndex(1);
    d->submit();
    EXPECT_EQ(model.undo_stack()->undoText(), "Reserve 10.20.2.128/26");
    EXPECT_EQ(current_network(), "10.20.2.128/26");
}

TEST_F(ViewTest, ReadOnlyOpensNoEditorAndNoDialog) {
    view->set_read_only(true);
    const int sales = table->row_of(net("10.20.1.0/24"));
    table->set_current_row(sales);
    QTest::keyClick(table, Qt::Key_F2);
    QTest::keyClick(table, Qt::Key_Delete);
    QTest::mouseDClick(table, Qt::LeftButton, {}, cell_centre(sales, DocColumn::name));
    EXPECT_EQ(table->editor(), nullptr);
    // Also refused when asked for directly, and not just through the keys and the menu.
    EXPECT_EQ(table->open_take(table->row_of(net("10.20.3.0/24")), plan::Status::reserved),
              nullptr);
    for (const char* item : {"Rename", "Edit note", "Release", "Mark reserved"})
        EXPECT_FALSE(enabled(sales, item)) << item;
    EXPECT_TRUE(enabled(sales, "Copy row"));
    // No cell is marked for editing while nothing can be edited. The mark returns to the name once
    // the view is writable.
    EXPECT_EQ(table->marked_column(), -1);
    EXPECT_EQ(model.undo_stack()->count(), 0);
    view->set_read_only(false);
    EXPECT_EQ(table->marked_column(), static_cast<int>(DocColumn::name));
}

// An edit far down the list, made elsewhere (the window's undo): the table
// follows it and scrolls its row into view.
TEST_F(ViewTest, TheRowOfAnEditScrollsIntoView) {
    plan::Document doc{net("10.0.0.0/16"), false, {}};
    // Each /25 leaves the upper half of its /24 free, so 256 blocks make 512 rows, far more than
    // the window shows. Block 250 sits in row 500.
    for (int i = 0; i < 256; ++i)
        doc.blocks.push_back(
            block(("10.0." + std::to_string(i) + ".0/25").c_str(), "Site " + std::to_string(i)));
    model.reset(doc);
    ASSERT_EQ(table->row_count(), 512);
    // The layout gives the table its full height a little later. Until then the scrolling area
    // would not reach down to the edited row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->height() == table->sizeHint().height(); }));
    model.rename(250, "Far");
    EXPECT_EQ(current_network(), "10.0.250.0/25");
    EXPECT_TRUE(in_view(table->current_row()));
}

// A block taken that sorts last adds a row below all the others: it is
// scrolled into view once the list has grown.
TEST_F(ViewTest, ARowAddedAtTheEndScrollsIntoView) {
    plan::Document doc{net("10.0.0.0/16"), false, {}};
    for (int i = 0; i < 255; ++i)
        doc.blocks.push_back(
            block(("10.0." + std::to_string(i) + ".0/24").c_str(), "Site " + std::to_string(i)));
    model.reset(doc);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->height() == table->sizeHint().height(); }));
    // By name the free row comes first and "Zoo" after all the "Site" names, so the new block
    // lands in the very last row, while the rest of the free /24 stays on top.
    table->set_sort({DocColumn::name, false});
    model.take(net("10.0.255.0/25"), plan::Status::allocated, "Zoo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->height() == table->sizeHint().height(); }));
    EXPECT_EQ(current_network(), "10.0.255.0/25");
    EXPECT_EQ(table->current_row(), table->row_count() - 1);
    // Waits for up to a second, because the row can't be scrolled to before the list has grown to
    // hold it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return in_view(table->current_row()); }, 1000));
}

// The find bar goes to a block by its name, note or status, and to the block
// or the free block that holds an address; several rows are copied under the
// table's column names, one row alone without them.
TEST_F(ViewTest, FindsRowsAndCopiesThemUnderTheColumnNames) {
    QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
    tarnkit::ui::FindBar* bar = table->find_bar();
    ASSERT_NE(bar, nullptr);
    const std::vector<std::pair<const char*, const char*>> finds = {
        {"SALES", "10.20.1.0/24"},         {"2nd fl", "10.20.1.0/24"},
        {"reserved", "10.20.2.0/25"},      {"free", "10.20.2.128/25"},
        {"10.20.2.200", "10.20.2.128/25"},  // in a free block
        {"10.20.3.7", "10.20.3.0/24"},     {"10.20.0.255", "10.20.0.0/24"},
    };
    for (const auto& [typed, network] : finds) {
        SCOPED_TRACE(typed);
        bar->entry->setText(QString::fromUtf8(typed));
        EXPECT_EQ(current_network(), network);
    }
    bar->entry->setText("free");
    QTest::keyClick(bar->entry, Qt::Key_F3);
    EXPECT_EQ(current_network(), "10.20.3.0/24");
    // Just past the parent, which ends at 10.20.3.255. A search that finds nothing says so and
    // leaves the current row alone.
    bar->entry->setText("10.21.0.1");
    EXPECT_EQ(bar->said->text(), "No row holds \u201c10.21.0.1\u201d");
    EXPECT_EQ(current_network(), "10.20.3.0/24");
    QTest::keyClick(bar->entry, Qt::Key_Escape);
    EXPECT_EQ(table->find_bar(), nullptr);
    EXPECT_TRUE(table->hasFocus());

    table->select_all();
    table->copy_selected();
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    // The line of column names and the five rows of the office plan.
    ASSERT_EQ(lines.size(), 1 + 5);
    EXPECT_EQ(lines[0],
              "Status\tName\tNetwork\tFirst usable\tLast usable\tUsable\tAsked\tSpare\tNote");
    EXPECT_EQ(lines[0].count('\t'), lines[1].count('\t'));
    EXPECT_EQ(lines[2], table->copy_text(1));
    table->copy_row(1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), table->copy_text(1));
}

}  // namespace

// Each control of the dialog that takes a free block tells what it does.
TEST_F(ViewTest, TheTakeDialogsControlsHaveTooltips) {
    for (const plan::Status status : {plan::Status::allocated, plan::Status::reserved}) {
        QDialog* dialog = table->open_take(table->row_of(net("10.20.3.0/24")), status);
        ASSERT_NE(dialog, nullptr);
        // Counted so that the test can't pass by finding no controls to look at.
        int controls = 0;
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) &&
                !qobject_cast<QPushButton*>(w))
                continue;
            ++controls;
            EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        }
        // Prefix, note and the two buttons; and a name to allocate.
        EXPECT_EQ(controls, status == plan::Status::allocated ? 5 : 4);
        // Closes this dialog before the next status opens its own. The pointer must not be used
        // after this.
        dialog->reject();  // which deletes it
    }
}
