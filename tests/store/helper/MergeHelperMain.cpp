// Merges a posts/all answer into a store file, as a sync does, and exits:
//   corvat_merge_helper <store file> <answer file>
// Writes "merging" on its output once the store is open and the answer read, just before the
// merge and its save start, so a caller can time a kill into them.
#include "store/Entities.h"
#include "store/PostMerge.h"
#include "store/PostRecord.h"

#include "platform/ObjectStore.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <store file> <answer file>\n", argv[0]);
        return 2;
    }
    corvat::ObjectStore store(corvat::corvatModel());
    if (!store.setUpStore(QString::fromLocal8Bit(argv[1])).ok()) return 3;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) return 4;
    QByteArray answer = file.readAll();
    answer.reserve(answer.size() + 64);
    corvat::PostRecordList list;
    if (list.parse(answer) != corvat::PostRecordList::Status::Ok) return 5;
    std::fputs("merging\n", stdout);
    std::fflush(stdout);
    return corvat::PostMerge::mergeAll(store, list) ? 0 : 6;
}
