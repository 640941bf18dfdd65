#include "apps/plan/document_model.hpp"

#include <QUndoCommand>
#include <algorithm>
#include <utility>

#include "tarnkit/error.hpp"
#include "tarnkit/subnet.hpp"

namespace {

namespace ip = tarnkit::ip;
namespace plan = tarnkit::plan;
using tarnkit::refuse;

// One step of the undo stack: what doing and undoing it run.
class Step : public QUndoCommand {
  public:
    Step(const std::string& text, std::function<void()> redo, std::function<void()> undo)
        : QUndoCommand(QString::fromStdString(text)),
          _redo(std::move(redo)),
          _undo(std::move(undo)) {}

    void redo() override { _redo(); }
    void undo() override { _undo(); }

  private:
    std::function<void()> _redo;
    std::function<void()> _undo;
};

// A name as a step's text quotes it.
std::string in_text(const std::string& name) {
    return tarnkit::excerpt(name);
}

// A block as a step's text names it: by its name, or its network when it has none.
std::string called(const plan::Block& block) {
    return block.name.empty() ? ip::cidr_text(block.network) : in_text(block.name);
}

// A name as typed, without the white space around it.
std::string trimmed(std::string name) {
    constexpr std::string_view SPACE = " \t\r\n\f\v";
    const auto first = name.find_first_not_of(SPACE);
    if (first == std::string::npos) return {};
    name.erase(name.find_last_not_of(SPACE) + 1);
    name.erase(0, first);
    return name;
}

bool order(const plan::Block& a, const plan::Block& b) {
    return a.network < b.network;
}

}  // namespace

bool lies_in(const ip::Network& part, const ip::Network& block) {
    return part.version == block.version && part.prefix >= block.prefix &&
           ip::contains(block, {part.address, part.version});
}

DocumentModel::DocumentModel(QObject* parent) : QObject(parent) {}

void DocumentModel::reset(plan::Document doc) {
    _stack.clear();
    std::stable_sort(doc.blocks.begin(), doc.blocks.end(), order);
    // Room for blocks to come, so that taking one seldom moves every block
    // of a large plan to a larger vector.
    doc.blocks.reserve(doc.blocks.size() + doc.blocks.size() / 4);
    _doc = std::move(doc);
    _edited.reset();
    _derive();
    emit changed();
}

void DocumentModel::_derive(bool free, bool findings) {
    // Document{}, before any document, has no parent network and so nothing
    // free and nothing to find.
    if (_doc.parent.version != 4 && _doc.parent.version != 6) {
        _free.clear();
        _findings.clear();
        return;
    }
    if (free) _free = plan::free_blocks(_doc);
    if (findings) _findings = plan::check(_doc);
}

void DocumentModel::_editable() const {
    if (_read_only) refuse("This plan is open read-only: it cannot be changed");
}

const plan::Block& DocumentModel::_block(std::size_t block) const {
    _editable();
    if (block >= _doc.blocks.size())
        refuse("The plan has no block " + std::to_string(block + 1) + "; it has " +
               std::to_string(_doc.blocks.size()));
    return _doc.blocks[block];
}

void DocumentModel::_push(const std::string& text, std::function<void()> redo,
                          std::function<void()> undo) {
    _stack.push(new Step(text, std::move(redo), std::move(undo)));
}

// The document's blocks hold `from` at `at` (nothing: no block there yet);
// afterwards they hold `to` there (nothing: the block is gone).
void DocumentModel::_put(std::size_t at, const std::optional<plan::Block>& from,
                         const std::optional<plan::Block>& to) {
    auto& blocks = _doc.blocks;
    const auto where = blocks.begin() + static_cast<std::ptrdiff_t>(at);
    if (from && to)
        *where = *to;
    else if (from)
        blocks.erase(where);
    else if (to)
        blocks.insert(where, *to);
    _edited = to ? to->network : from->network;
    // The free blocks follow the networks alone; check() looks at the
    // networks and the names, never at a status or a note.
    const bool same_network = from && to;
    _derive(!same_network, !same_network || from->name != to->name);
    emit changed();
}

void DocumentModel::_change(const std::string& text, std::size_t at,
                            std::optional<plan::Block> from, std::optional<plan::Block> to) {
    _push(
        text, [this, at, from, to] { _put(at, from, to); },
        [this, at, from, to] { _put(at, to, from); });
}

void DocumentModel::_edit(std::size_t block, const std::string& text,
                          const std::function<void(plan::Block&)>& change) {
    const plan::Block& old = _doc.blocks[block];
    plan::Block now = old;
    change(now);
    _change(text, block, old, std::move(now));
}

void DocumentModel::rename(std::size_t block, std::string name) {
    const plan::Block& old = _block(block);
    name = trimmed(std::move(name));
    if (name == old.name) return;
    if (name.empty() && old.status == plan::Status::allocated)
        refuse("An allocated block needs a name; mark " + ip::cidr_text(old.network) +
               " reserved to leave it unnamed");
    _edit(block, "Rename " + called(old), [&](plan::Block& b) { b.name = std::move(name); });
}

void DocumentModel::set_note(std::size_t block, std::string note) {
    const plan::Block& old = _block(block);
    if (note == old.note) return;
    _edit(block, "Note on " + called(old), [&](plan::Block& b) { b.note = std::move(note); });
}

void DocumentModel::set_status(std::size_t block, plan::Status status) {
    const plan::Block& old = _block(block);
    if (status == old.status) return;
    if (status == plan::Status::allocated && old.name.empty())
        refuse("Name " + ip::cidr_text(old.network) + " before marking it allocated");
    _edit(block, "Mark " + called(old) + " " + std::string(plan::status_name(status)),
          [&](plan::Block& b) { b.status = status; });
}

void DocumentModel::release(std::size_t block) {
    const plan::Block& old = _block(block);
    const std::string cidr = ip::cidr_text(old.network);
    _change(
        old.name.empty() ? "Release " + cidr : "Release " + in_text(old.name) + " (" + cidr + ")",
        block, old, std::nullopt);
}

void DocumentModel::take(const ip::Network& part, plan::Status status, std::string name,
                         std::string note) {
    _editable();
    const std::string cidr = ip::cidr_text(part);
    if (ip::masked(part) != part)
        refuse(ip::address_text(part.address, part.version) + "/" + std::to_string(part.prefix) +
               " has host bits set");
    name = trimmed(std::move(name));
    if (status == plan::Status::allocated && name.empty())
        refuse("Give a name for the block to allocate at " + cidr);
    // Free blocks are aligned and do not overlap: the one that holds the
    // part's first address is the only one that may hold it all.
    const auto free = std::find_if(_free.begin(), _free.end(), [&](const ip::Network& f) {
        return lies_in({part.address, part.version, std::max(part.prefix, f.prefix)}, f);
    });
    if (free == _free.end()) refuse(cidr + " is not free in this plan");
    if (part.prefix < free->prefix)
        refuse(cidr + " is larger than the free block " + ip::cidr_text(*free) + " that holds it");
    plan::Block block{part, std::move(name), std::nullopt, status, std::move(note)};
    const auto at = static_cast<std::size_t>(
        std::upper_bound(_doc.blocks.begin(), _doc.blocks.end(), block, order) -
        _doc.blocks.begin());
    const std::string text = status == plan::Status::reserved
                                 ? "Reserve " + cidr
                                 : "Allocate " + cidr + " to " + in_text(block.name);
    _change(text, at, std::nullopt, std::move(block));
}

void DocumentModel::place(const ip::Network& parent, bool nibble, std::string requests,
                          std::function<void(const std::string& text)> requests_shown) {
    _editable();
    plan::Document asked{parent, nibble, _doc.blocks};
    plan::Document placed = plan::place(asked, requests);
    std::stable_sort(placed.blocks.begin(), placed.blocks.end(), order);
    // The blocks that place() added, each with its index among all the
    // blocks after the step: every other block is one of the document's own,
    // in the same order.
    std::vector<std::pair<std::size_t, plan::Block>> added;
    std::size_t old = 0;
    for (std::size_t at = 0; at < placed.blocks.size(); ++at) {
        if (old < _doc.blocks.size() && placed.blocks[at].network == _doc.blocks[old].network)
            ++old;
        else
            added.emplace_back(at, std::move(placed.blocks[at]));
    }
    struct Rule {
        ip::Network parent;
        bool nibble;
    };
    const Rule before{_doc.parent, _doc.nibble};
    const Rule after{parent, nibble};
    const std::size_t count = added.size();
    if (count == 0) refuse("There are no requests to place");
    // The rule and the requests shown once the blocks are in or out.
    const auto settle = [this, requests_shown, first = added.front().second.network](
                            const Rule& rule, const std::string& text) {
        _doc.parent = rule.parent;
        _doc.nibble = rule.nibble;
        _edited = first;
        _derive();
        emit changed();
        if (requests_shown) requests_shown(text);
    };
    _push(
        "Place " + tarnkit::subnet::counted(count, "request"),
        [this, after, added, settle] {
            auto& blocks = _doc.blocks;
            std::vector<plan::Block> merged;
            merged.reserve(blocks.size() + added.size());
            auto kept = blocks.begin();
            for (const auto& [at, block] : added) {
                while (merged.size() < at)
                    merged.push_back(std::move(*kept++));
                merged.push_back(block);
            }
            std::move(kept, blocks.end(), std::back_inserter(merged));
            blocks = std::move(merged);
            settle(after, "");
        },
        [this, before, added, settle, requests] {
            auto& blocks = _doc.blocks;
            std::vector<plan::Block> kept;
            kept.reserve(blocks.size() - added.size());
            auto next = added.begin();
            for (std::size_t at = 0; at < blocks.size(); ++at) {
                if (next != added.end() && next->first == at)
                    ++next;
                else
                    kept.push_back(std::move(blocks[at]));
            }
            blocks = std::move(kept);
            settle(before, requests);
        });
}
