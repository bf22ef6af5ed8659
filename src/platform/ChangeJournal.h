#pragma once

#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvat {

// What changed in each entity of a store since each of its readers last asked, by object id.
//
// Per entity a journal of the ids touched, in the order touched, kept only while there are
// readers. Places count from the journal's start and never go back; each object carries a mark
// (one past the place of its last entry), so an object already ahead of every reader is not
// written again. Readers that look seldom could make the journal outgrow the entity; they are
// then sent to look at the whole entity instead, which is cheaper.
class ChangeJournal {
public:
    explicit ChangeJournal(int entityCount);

    bool hasReaders() const { return readerCount_ > 0; }
    int addReader();  // whose first look at each entity is at everything
    void removeReader(int reader);
    bool isReader(int reader) const { return reader >= 0 && reader < int(readers_.size()) && readers_[reader].live; }

    // The object changed; entitySize (the number of objects the entity holds) bounds the journal.
    void note(int entity, qint64 id, std::uint64_t& mark, std::size_t entitySize);
    // Sends every reader to look at everything, as when the objects were loaded anew.
    void forgetAll();

    struct Unread {
        bool everything = false;
        std::vector<qint64> ids;  // touched since the last look, ascending, each once
        qint64 knownNextId = 0;   // the entity's next id at the last look: ids from it on are new
    };
    // What the reader has not read of the entity, which counts as read from now on; nextId is
    // the entity's next id now. None for a reader that is not one.
    std::optional<Unread> take(int reader, int entity, qint64 nextId);

private:
    struct Journal {
        std::vector<qint64> ids;
        std::uint64_t base = 0;      // the place of ids[0]
        std::uint64_t furthest = 0;  // the furthest a reader has read
        std::uint64_t end() const { return base + ids.size(); }
    };
    struct Reader {
        bool live = false;
        std::vector<std::uint64_t> read;  // per entity: the journal place read up to
        std::vector<qint64> nextId;       // per entity: the entity's next id when last read
        std::vector<char> everything;     // per entity
    };
    void trim(int entity);
    void shed(int entity, std::size_t limit);
    void forget(int entity);

    std::vector<Journal> journals_;  // per entity
    std::vector<Reader> readers_;
    int readerCount_ = 0;
};

}  // namespace corvat
