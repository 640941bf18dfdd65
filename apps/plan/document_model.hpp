// The plan document that a planner window edits: the document, what it
// leaves free and what check() finds in it, kept up to date after every
// edit. Every edit is one step of the undo stack, and undone and redone
// there; changed() follows each of them.
#pragma once

#include <QObject>
#include <QUndoStack>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/ip.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/plan_document.hpp"

// Whether the network `part` lies wholly inside `block`.
bool lies_in(const tarnkit::ip::Network& part, const tarnkit::ip::Network& block);

class DocumentModel : public QObject {
    Q_OBJECT

  public:
    explicit DocumentModel(QObject* parent = nullptr);

    const tarnkit::plan::Document& document() const { return _doc; }
    // free_blocks() and check() of the document as it is now.
    const std::vector<tarnkit::ip::Network>& free() const { return _free; }
    const std::vector<tarnkit::plan::Finding>& findings() const { return _findings; }
    QUndoStack* undo_stack() { return &_stack; }

    // A document opened or started: no undo steps, the stack clean.
    void reset(tarnkit::plan::Document doc);

    // A read-only document refuses every edit below with InputError.
    bool read_only() const { return _read_only; }
    void set_read_only(bool on) { _read_only = on; }

    // The edits, each one step ("Rename Sales", "Release 10.20.1.0/24"...).
    // `block` is an index into document().blocks. A refusal throws
    // InputError before anything changes.
    void rename(std::size_t block, std::string name);
    void set_note(std::size_t block, std::string note);
    void set_status(std::size_t block, tarnkit::plan::Status status);
    void release(std::size_t block);
    // Takes `part`, which must lie in one free block, as a new block.
    void take(const tarnkit::ip::Network& part, tarnkit::plan::Status status, std::string name,
              std::string note = {});
    // place() of the requests, with the parent and nibble rule given; the
    // step calls requests_shown("") when done and redone and
    // requests_shown(requests) when undone, so that the request box follows.
    void place(const tarnkit::ip::Network& parent, bool nibble, std::string requests,
               std::function<void(const std::string& text)> requests_shown);

    // The network of the block that the last step done, undone or redone
    // changed (the first block placed, for a place step); nothing after
    // reset(). Every block of another network is as it was before the step,
    // unless the step added or removed it: the document view repairs its
    // order on that ground.
    const std::optional<tarnkit::ip::Network>& edited() const { return _edited; }

  signals:
    void changed();

  private:
    // Recomputes free(), findings() or both: what a change made out of date.
    void _derive(bool free = true, bool findings = true);
    // Refuses every edit of a read-only document.
    void _editable() const;
    // Block `block` of an editable document, or a refusal.
    const tarnkit::plan::Block& _block(std::size_t block) const;
    void _push(const std::string& text, std::function<void()> redo, std::function<void()> undo);
    // A step that puts `to` in place of `from` at index `at`; nothing in
    // `from` inserts a block there, nothing in `to` removes it.
    void _change(const std::string& text, std::size_t at, std::optional<tarnkit::plan::Block> from,
                 std::optional<tarnkit::plan::Block> to);
    // A step that changes block `block` as `change` does.
    void _edit(std::size_t block, const std::string& text,
               const std::function<void(tarnkit::plan::Block&)>& change);
    void _put(std::size_t at, const std::optional<tarnkit::plan::Block>& from,
              const std::optional<tarnkit::plan::Block>& to);

    tarnkit::plan::Document _doc{};
    std::vector<tarnkit::ip::Network> _free;
    std::vector<tarnkit::plan::Finding> _findings;
    QUndoStack _stack;
    bool _read_only = false;
    std::optional<tarnkit::ip::Network> _edited;
};
