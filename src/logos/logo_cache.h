#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>

namespace vistrelo::logos {

// The logos kept on disk, one folder of files named by a hash of the address:
//   <hash>.png   the logo as decoded, fitted to kCachedSide (what is drawn is made from it)
//   <hash>.json  {"address", "etag", "lastModified", "checked", "failed"}: the original's
//                validators, when it was last fetched or confirmed (ms since the epoch), and
//                when fetching it last failed (0: it did not)
// Every file is written whole through a temporary file and a rename. The folder is kept
// under a byte budget by removing the files used least recently (a logo's use sets its
// modification time). Not thread-safe: one owner, on one thread.
class LogoCache {
public:
    static constexpr qint64 kDefaultBudget = 50LL * 1024 * 1024;

    struct Entry {
        QString address;
        QByteArray etag;
        QByteArray lastModified;
        qint64 checkedMs = 0;
        qint64 failedMs = 0;
        bool hasImage = false;
    };

    explicit LogoCache(QString folder, qint64 budgetBytes = kDefaultBudget);

    // $XDG_CACHE_HOME/Vistrelo/logos (~/.cache when XDG_CACHE_HOME is unset or relative).
    static QString defaultFolder();
    static QString keyOf(const QUrl& address);

    const QString& folder() const { return folder_; }
    QString imagePath(const QUrl& address) const;

    // What is known of `address`; none when it was never fetched.
    std::optional<Entry> entry(const QUrl& address) const;
    // The logo kept for `address` (null when there is none or it does not read back); marks
    // it used.
    QImage image(const QUrl& address);

    // Keeps a newly fetched logo with its validators. False when it could not be written.
    bool store(const QUrl& address, const QImage& image, const QByteArray& etag, const QByteArray& lastModified,
               qint64 nowMs);
    // The server confirmed the kept copy (304).
    bool markChecked(const QUrl& address, qint64 nowMs);
    // Fetching failed: tried again only after a while. A logo kept from before stays.
    bool markFailed(const QUrl& address, qint64 nowMs);

    // Removes the least recently used logos until the folder is within its budget.
    void trim();
    qint64 bytesUsed() const;

private:
    QString metaPath(const QUrl& address) const;
    bool writeEntry(const QUrl& address, const Entry& entry);

    QString folder_;
    qint64 budget_;
    int writesSinceTrim_ = 0;
};

}  // namespace vistrelo::logos
