/*
 * Reduces a document's path to one lock file name, so that windows opening the same document
 * contend for the same QLockFile.
 */
#include "apps/plan/document_lock.hpp"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

// Resolves links and dots even when the document does not exist yet; if that fails, the absolute
// path is used.
fs::path lock_file(const fs::path& locks, const fs::path& document) {
    std::error_code error;
    fs::path full = fs::weakly_canonical(document, error);
    if (error) full = fs::absolute(document, error);
    const std::u8string text = full.generic_u8string();
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(text.data()),
                                            static_cast<qsizetype>(text.size())),
                                 QCryptographicHash::Sha256)
            .toHex();
    return locks / (hash.toStdString() + ".lock");
}

DocumentLock::DocumentLock(const fs::path& locks, const fs::path& document)
    : _lock([&] {
          // A failure here is not reported: the lock then cannot be taken and held() stays false.
          std::error_code error;
          fs::create_directories(locks, error);
          return QString::fromStdU16String(lock_file(locks, document).u16string());
      }()) {
    // Only a lock whose process has ended is stale, however old it is.
    _lock.setStaleLockTime(0);
    try_take();
}

bool DocumentLock::try_take() {
    // Checks held() first because QLockFile must not be locked twice; the zero timeout keeps the
    // caller from waiting.
    return held() || _lock.tryLock(0);
}
