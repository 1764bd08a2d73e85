#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

namespace vistrelo::guide {

// How much the guide cache may hold. An entry is a fetched guide and its record, named by
// a hash of its address ("<hash>.guide", "<hash>.json").
struct CachePolicy {
    qint64 maxTotalBytes = 1024LL * 1024 * 1024;
    // An entry no source has named for this long is removed.
    std::chrono::hours unnamedFor{7 * 24};
};

// The name of the entry a cache file belongs to (its hash); empty for any other file.
QString cacheEntryName(const QString& fileName);

// Marks the entries of `named` (entry names) as named at `nowMs`. The time is kept as the
// modification time of the entry's record (its guide when it has none), renewed at most
// once an hour.
void markNamed(const QString& folder, const QStringList& named, qint64 nowMs);

// Removes from `folder` the entries not named for `policy.unnamedFor`, then, while the
// entries hold more than `policy.maxTotalBytes`, unnamed ones (the longest unnamed first)
// and at last named ones (the last of `named`, in its order of precedence, first). Only
// files named as entries are touched. Returns the named entries it removed.
QStringList pruneCache(const QString& folder, const QStringList& named, qint64 nowMs, const CachePolicy& policy);

}  // namespace vistrelo::guide
