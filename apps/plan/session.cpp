/*
 * Turns a planner window's state into JSON and back, finds and claims the files that hold it, and
 * saves it in the background. On the way out, changed() starts timers, _hand_over() puts a
 * snapshot in _waiting, and _write_loop() takes it from there to the file. The mutex guards
 * _waiting, _writing, _failed and _quit, which both threads use. _dirty, the timers and the
 * snapshot callback are used without it and belong to the window's thread, so changed() and
 * save_now() must be called there.
 */
#include "apps/plan/session.hpp"

#include <QMetaObject>
#include <QString>
#include <algorithm>
#include <charconv>
#include <exception>
#include <string_view>
#include <system_error>
#include <utility>

#include "tarnkit/error.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/tarnkit.hpp"
#include "tarnkit/utf8.hpp"

namespace fs = std::filesystem;
namespace plan = tarnkit::plan;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::string_view STEM = "state";
constexpr std::string_view EXTENSION = ".json";
constexpr std::string_view ASIDE = ".unreadable";

// The text of `path` as UTF-8 (tarnkit::utf8::path reads it back).
std::string utf8_path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The member `key` of `value` when it is of the type that `is` tests; none
// when it is left out. Throws for one of another type.
const Json* member(const Json& value, const char* key, bool (Json::*is)() const noexcept) {
    // The result points into `value` and is good only while that lives unchanged. A key that is
    // present with another type is refused rather than replaced by the fallback: "nibble": 1 is a
    // number, not a boolean.
    const auto found = value.find(key);
    if (found == value.end()) return nullptr;
    if (!((*found).*is)())
        tarnkit::refuse(std::string("The session's \"") + key + "\" is not of the expected type");
    return &*found;
}

// The number n of a session file's name "state-n.json" (1 for "state.json"),
// or none for another name.
std::optional<int> session_number(const std::string& name) {
    // The length is tested first so that the subtraction below cannot wrap round. "state.json" has
    // exactly the 5 + 5 characters needed and leaves an empty middle.
    if (name.size() < STEM.size() + EXTENSION.size() || !name.starts_with(STEM) ||
        !name.ends_with(EXTENSION))
        return std::nullopt;
    const std::string_view middle =
        std::string_view(name).substr(STEM.size(), name.size() - STEM.size() - EXTENSION.size());
    if (middle.empty()) return 1;
    // A leading zero is refused so that each number has a single name: "state-2.json" counts,
    // "state-02.json" does not.
    if (middle.size() < 2 || middle[0] != '-' || middle[1] == '0') return std::nullopt;
    int number = 0;
    const auto [end, error] =
        std::from_chars(middle.data() + 1, middle.data() + middle.size(), number);
    // Refuses a number too large for int, trailing characters as in "state-2x.json", and anything
    // below 2. That covers "state-1.json", whose number belongs to "state.json", and
    // "state--3.json", which parses as -3.
    if (error != std::errc() || end != middle.data() + middle.size() || number < 2)
        return std::nullopt;
    return number;
}

QString lock_name(const fs::path& file) {
    return QString::fromStdU16String((file.u16string() + u".lock"));
}

}  // namespace

Json session_json(const Session& session) {
    Json value = {{"parent", session.parent},
                  {"list", session.list},
                  {"nibble", session.nibble},
                  {"job", std::string(job_name(session.job))}};
    if (session.document) {
        // The document's text is parsed again so that it nests as an object and not as one long
        // string. read_session() does the reverse, writing the object out for read_document().
        value["document"] = tarnkit::json::read(plan::document_text(*session.document));
        value["path"] = utf8_path(session.path);
        value["modified"] = session.modified;
    }
    return value;
}

Session read_session(const Json& value, const Session& fallback) {
    if (!value.is_object()) tarnkit::refuse("The session is not a JSON object");
    // Begins as a copy of the fallback, and each key that is present replaces one field.
    Session session = fallback;
    if (const Json* parent = member(value, "parent", &Json::is_string))
        session.parent = parent->get<std::string>();
    if (const Json* list = member(value, "list", &Json::is_string))
        session.list = list->get<std::string>();
    if (const Json* nibble = member(value, "nibble", &Json::is_boolean))
        session.nibble = nibble->get<bool>();
    if (const Json* job = member(value, "job", &Json::is_string))
        session.job = job_from_name(job->get<std::string>());
    // "path" and "modified" are looked at only beside a document; without one, the fallback's
    // document, path and flag stay together.
    if (const Json* document = member(value, "document", &Json::is_object)) {
        session.document = plan::read_document(tarnkit::json::write(*document));
        if (const Json* path = member(value, "path", &Json::is_string))
            session.path = tarnkit::utf8::path(path->get<std::string>());
        if (const Json* modified = member(value, "modified", &Json::is_boolean))
            session.modified = modified->get<bool>();
    }
    return session;
}

fs::path move_aside(const fs::path& file) {
    fs::path aside = file;
    aside += std::string(ASIDE);
    // exists() follows links and says no for a link whose target is gone, so is_symlink() is asked
    // as well. Otherwise the rename could replace such a link. The first name has no number and
    // the next one ends in "-2".
    for (int n = 2; fs::exists(aside) || fs::is_symlink(aside); ++n) {
        std::string suffix(ASIDE);
        suffix += '-';
        suffix += std::to_string(n);
        aside = file;
        aside += suffix;
    }
    fs::rename(file, aside);
    return aside;
}

LoadedSession load_session(const fs::path& file, const Session& fallback) {
    std::error_code error;
    // symlink_status() looks at the link itself, so a link that leads nowhere is not taken for a
    // missing file. It goes on to be read and, failing that, set aside.
    if (!fs::exists(fs::symlink_status(file, error))) return {};
    // A file that cannot be read, or whose value is not a session, loads as
    // the discarded value or throws: either way it is kept, under another name.
    const Json unread(Json::value_t::discarded);
    try {
        const Json value = tarnkit::load_json(file, unread);
        // read_session() is inside the try as well, so valid JSON of the wrong shape is set aside
        // just like text that does not parse.
        if (!value.is_discarded()) return {read_session(value, fallback), std::nullopt};
    } catch (const std::exception&) {
        // not a session: set aside below
    }
    LoadedSession loaded;
    try {
        loaded.set_aside = move_aside(file);
    } catch (const std::exception&) {
        // An optional that holds an empty path, which differs from no value: the caller can tell a
        // failed move from there having been nothing to move.
        loaded.set_aside = fs::path();
    }
    return loaded;
}

fs::path session_file(const fs::path& folder, int number) {
    std::string name(STEM);
    // The inverse of session_number(): 1 gives "state.json" and 3 gives "state-3.json".
    if (number > 1) {
        name += '-';
        name += std::to_string(number);
    }
    return folder / (name + std::string(EXTENSION));
}

std::vector<fs::path> session_files(const fs::path& folder) {
    std::vector<std::pair<int, fs::path>> found;
    std::error_code error;
    // Errors end the loop instead of throwing. A folder that does not exist gives an empty list,
    // and a failure midway keeps the files found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (const auto number = session_number(utf8_path(it->path().filename())))
            found.emplace_back(*number, it->path());
    // Sorted by number, so "state-10.json" comes after "state-2.json", which an order by name
    // would reverse.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> files;
    for (auto& [number, file] : found)
        files.push_back(std::move(file));
    return files;
}

// _lock is built from _file, not from the moved-from parameter, which relies on _file being
// declared first.
SessionClaim::SessionClaim(fs::path file) : _file(std::move(file)), _lock(lock_name(_file)) {
    // Only a lock whose process has ended is stale, however old it is.
    _lock.setStaleLockTime(0);
}

std::unique_ptr<SessionClaim> SessionClaim::take(const fs::path& file) {
    std::unique_ptr<SessionClaim> claim(new SessionClaim(file));
    // A timeout of 0 tries without waiting, so the caller is not held up by another window. Any
    // failure to lock gives nothing, not only a lock that is held.
    if (!claim->_lock.tryLock(0)) return nullptr;
    return claim;
}

std::unique_ptr<SessionClaim> SessionClaim::first_free(const fs::path& folder) {
    // Numbers are tried whether or not their file exists, so a new window may get the file of a
    // closed one, or a name not used yet.
    for (int number = 1;; ++number) {
        std::unique_ptr<SessionClaim> claim(new SessionClaim(session_file(folder, number)));
        if (claim->_lock.tryLock(0)) return claim;
        // Held by a live window: try the next. Any other failure (a folder
        // that cannot be written) would fail for every number alike.
        if (claim->_lock.error() != QLockFile::LockFailedError) return nullptr;
    }
}

std::vector<fs::path> unclaimed_sessions(const fs::path& folder) {
    std::vector<fs::path> free;
    // The claim is a temporary that ends with the condition, so the lock is let go again at once.
    // The list tells only what was free at that moment, and whoever wants to use a file must still
    // take() it.
    for (const fs::path& file : session_files(folder))
        if (SessionClaim::take(file)) free.push_back(file);
    return free;
}

SessionSaver::SessionSaver(fs::path file, std::function<Session()> snapshot)
    : _file(std::move(file)), _snapshot(std::move(snapshot)) {
    for (QTimer* timer : {&_pause, &_limit}) {
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, this, [this] { _hand_over(); });
    }
    _pause.setInterval(PAUSE_MS);
    _limit.setInterval(LIMIT_MS);
    // Started last, because the thread uses the mutex, the condition and the flags as soon as it
    // runs.
    _writer = std::thread([this] { _write_loop(); });
}

// The join must come before the members go, since the writer uses them to its end. A window that
// wants its last edits kept calls save_now() before this.
SessionSaver::~SessionSaver() {
    {
        std::lock_guard lock(_mutex);
        _quit = true;
        _waiting.reset();
    }
    _wake.notify_all();
    _writer.join();
}

void SessionSaver::changed() {
    _dirty = true;
    // Each edit restarts _pause but leaves a running _limit alone. With edits every 200 ms from 0
    // on, _pause never runs out, and _limit fires at 1000 ms.
    _pause.start();
    if (!_limit.isActive()) _limit.start();
}

void SessionSaver::_hand_over() {
    _pause.stop();
    _limit.stop();
    if (!_dirty) return;
    _dirty = false;
    // Taken before the lock, so that the writer is not kept waiting while the window is read.
    Session session = _snapshot();
    {
        std::lock_guard lock(_mutex);
        // Replaces a snapshot the writer has not yet picked up; the newer one holds the whole
        // state, so nothing is lost.
        _waiting = std::move(session);
    }
    _wake.notify_all();
}

void SessionSaver::save_now() {
    _pause.stop();
    _limit.stop();
    bool unsaved = std::exchange(_dirty, false);
    {
        std::unique_lock lock(_mutex);
        // A waiting snapshot is dropped but counts as unsaved, since the fresh snapshot below
        // takes its place. Left there, it could be written after the newer state.
        unsaved |= _waiting.has_value();
        _waiting.reset();
        // Once this returns the writer is idle, and with _waiting empty it stays so, because only
        // this thread fills it. The write below can then run without the lock.
        _wake.wait(lock, [this] { return !_writing; });
        unsaved |= _failed;
    }
    if (!unsaved) return;
    _write(_snapshot());
    std::lock_guard lock(_mutex);
    _failed = false;
}

void SessionSaver::_write_loop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        // The lock is held through the loop except during the wait and the write. _quit is looked
        // at before _waiting is used, as the destructor sets the one and empties the other.
        _wake.wait(lock, [this] { return _quit || _waiting.has_value(); });
        if (_quit) return;
        const Session session = std::move(*_waiting);
        _waiting.reset();
        // Set before the lock is let go, so that save_now() cannot find _waiting empty and take
        // the writer for idle.
        _writing = true;
        lock.unlock();
        std::optional<QString> failure;
        try {
            _write(session);
        } catch (const std::exception& error) {
            // Kept as text for the window to show. An exception that left the thread's function
            // would end the program.
            failure = QString::fromUtf8(error.what());
        }
        if (failure)
            QMetaObject::invokeMethod(
                this, [this, reason = *failure] { emit failed(reason); }, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(
                this, [this] { emit kept(); }, Qt::QueuedConnection);
        lock.lock();
        // Set under the same lock as _writing, so save_now() sees the outcome of the save it
        // waited for.
        _failed = failure.has_value();
        _writing = false;
        _wake.notify_all();
    }
}

// Called from either thread, though never from both at once, as save_now() waits for the writer
// first.
void SessionSaver::_write(const Session& session) {
    tarnkit::save_json(_file, session_json(session));
}
