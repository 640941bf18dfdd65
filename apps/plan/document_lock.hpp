// A plan document claimed by one planner window, in this process or another,
// so that two windows never save over each other's changes: a lock file in
// the per-user folder ("locks/<hash of the document's full path>.lock"),
// never beside the document. A lock left by a process that has ended is
// taken over.
#pragma once

#include <QLockFile>
#include <filesystem>
#include <memory>

class DocumentLock {
  public:
    // Tries to claim `document` at once; held() tells whether it did.
    DocumentLock(const std::filesystem::path& locks, const std::filesystem::path& document);
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    bool held() const { return _lock.isLocked(); }
    // Tries again (when another window had it); whether it is held now.
    bool try_take();

  private:
    QLockFile _lock;
};

// The lock file of `document` in the folder `locks`: the same for every
// spelling of the document's path.
std::filesystem::path lock_file(const std::filesystem::path& locks,
                                const std::filesystem::path& document);
