// What a planner window keeps of itself in the per-user folder, so that
// nothing typed is lost: its inputs, its last list job and the document it
// edits. Each window has a session file of its own ("state.json",
// "state-2.json", ...), claimed with a lock file beside it while the window
// is open. Saves are made on a writer thread, a short while after the typing
// pauses, so that they never hold the window up.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QTimer>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/plan/plan_answer.hpp"
#include "tarnkit/plan_document.hpp"

struct Session {
    std::string parent;
    std::string list;
    bool nibble = false;
    Job job = Job::none;  // the last list job, run again on restore
    std::optional<tarnkit::plan::Document> document;
    std::filesystem::path path;  // the document's file; empty while untitled
    bool modified = false;       // the document has changes not yet saved
};

// The session as its file holds it: {"parent", "list", "nibble", "job"} and,
// with a document, {"document", "path", "modified"}.
nlohmann::ordered_json session_json(const Session& session);
// Reads a session file's value; a key left out takes the value of `fallback`.
// Throws InputError for a value that is not an object of that shape.
Session read_session(const nlohmann::ordered_json& value, const Session& fallback);

// A session file as the window reads it at its start.
struct LoadedSession {
    std::optional<Session> session;  // none when there is no file, or it was unreadable
    // Where an unreadable file was moved to, so that it is never written over;
    // empty when it could not be moved (and then nothing may be saved there).
    std::optional<std::filesystem::path> set_aside;
};
LoadedSession load_session(const std::filesystem::path& file, const Session& fallback);
// Renames `file` to "<name>.unreadable" or, when that is taken,
// "<name>.unreadable-2", ...; returns the new path. Throws filesystem_error.
std::filesystem::path move_aside(const std::filesystem::path& file);

// The session files of the per-user folder `folder`: number 1 is
// "state.json", number n "state-n.json".
std::filesystem::path session_file(const std::filesystem::path& folder, int number);
// The session files in `folder`, by number.
std::vector<std::filesystem::path> session_files(const std::filesystem::path& folder);

// A session file claimed for one window: the lock file "<name>.lock" beside
// it, held until the claim is destroyed. A lock left by a process that has
// ended is taken over.
class SessionClaim {
  public:
    // Nothing when another live window holds `file`.
    static std::unique_ptr<SessionClaim> take(const std::filesystem::path& file);
    // The first session file of `folder` that no live window holds; nothing
    // when no lock can be made there.
    static std::unique_ptr<SessionClaim> first_free(const std::filesystem::path& folder);

    const std::filesystem::path& file() const { return _file; }

  private:
    explicit SessionClaim(std::filesystem::path file);
    std::filesystem::path _file;
    QLockFile _lock;
};

// The session files of `folder` that no live window holds.
std::vector<std::filesystem::path> unclaimed_sessions(const std::filesystem::path& folder);

// Keeps a window's session file up to date. After each edit (changed()),
// takes a snapshot of the window on the UI thread once the edits pause for
// PAUSE, or at the latest LIMIT after the first unsaved one, and writes it on
// a writer thread of its own: one save at a time, the newest snapshot
// winning over one still waiting.
class SessionSaver : public QObject {
    Q_OBJECT

  public:
    static constexpr int PAUSE_MS = 300;
    static constexpr int LIMIT_MS = 1000;

    SessionSaver(std::filesystem::path file, std::function<Session()> snapshot);
    // Waits for a save in progress; drops one still waiting.
    ~SessionSaver() override;

    void changed();
    // Writes the session now, on the calling thread, after any save in
    // progress, when there is anything unsaved or the last save failed.
    // Throws on failure.
    void save_now();

  signals:
    // A save on the writer thread failed (queued to the UI thread).
    void failed(const QString& reason);
    // A save on the writer thread succeeded (queued to the UI thread).
    void kept();

  private:
    void _hand_over();
    void _write_loop();
    void _write(const Session& session);

    std::filesystem::path _file;
    std::function<Session()> _snapshot;
    QTimer _pause;
    QTimer _limit;
    bool _dirty = false;

    std::mutex _mutex;
    std::condition_variable _wake;
    std::optional<Session> _waiting;
    bool _writing = false;
    bool _failed = false;  // the last save failed
    bool _quit = false;
    std::thread _writer;
};
