#pragma once

#include "listwindow/PostSearchIndex.h"

#include <QSet>

namespace corvat {

// The list's rows worked out the long way, straight from the store on every call: the sorted
// fetch, the tag filter by fetched tags and the keyword search by one match per token over every
// title. It is the yardstick the index's answers are checked against.
class PlainPostScan final {
public:
    static QSet<qint64> search(const ObjectStore& store, const QString& keyword);
    static std::vector<qint64> rows(const ObjectStore& store, PostSearchIndex::BaseRequest base,
                                    const QStringList& filterKeys, const QSet<qint64>* found);
};

}  // namespace corvat
