/*
 * Keeps a list of touched ids per entity that several readers work through at their own pace. note
 * appends to it, take hands a reader the part past its own place and moves that place to the end,
 * and trim cuts off the front that the live readers have all read. When a list outgrows its limit,
 * shed and forget replace ids by a flag that sends a reader to the whole entity.
 */
#include "platform/ChangeJournal.h"

#include <algorithm>

namespace corvat {

ChangeJournal::ChangeJournal(int entityCount) : journals_(std::size_t(entityCount)) {}

// The slot of a removed reader is reused first, so an index can come back for a new reader. Moving
// furthest to the end makes the next change of an object be written even if its mark is recent.
int ChangeJournal::addReader() {
    const std::size_t entityCount = journals_.size();
    auto free = std::find_if(readers_.begin(), readers_.end(), [](const Reader& r) { return !r.live; });
    if (free == readers_.end()) free = readers_.insert(readers_.end(), Reader{});
    free->live = true;
    free->read.resize(entityCount);
    free->nextId.assign(entityCount, 0);
    free->everything.assign(entityCount, 1);
    for (std::size_t e = 0; e < entityCount; ++e) {
        Journal& journal = journals_[e];
        free->read[e] = journal.end();
        journal.furthest = journal.end();
    }
    ++readerCount_;
    return int(free - readers_.begin());
}

void ChangeJournal::removeReader(int reader) {
    if (!isReader(reader)) return;
    readers_[reader].live = false;
    --readerCount_;
    for (int e = 0; e < int(journals_.size()); ++e) {
        if (readerCount_ == 0) {
            forget(e);
        } else {
            trim(e);
        }
    }
}

// With furthest at 3, an object marked 2 is written at place 3 and gets mark 4. Touched again it
// is skipped, since 4 > 3, until furthest has moved on.
void ChangeJournal::note(int entity, qint64 id, std::uint64_t& mark, std::size_t entitySize) {
    Journal& journal = journals_[entity];
    if (mark > journal.furthest) return;  // no reader has read past its last entry
    journal.ids.push_back(id);
    mark = journal.end();
    const std::size_t limit = 2 * entitySize + 4096;
    if (journal.ids.size() > limit) shed(entity, limit);
}

void ChangeJournal::forgetAll() {
    if (readerCount_ == 0) return;
    for (int e = 0; e < int(journals_.size()); ++e) forget(e);
}

std::optional<ChangeJournal::Unread> ChangeJournal::take(int reader, int entity, qint64 nextId) {
    if (!isReader(reader)) return std::nullopt;
    Unread unread;
    Reader& state = readers_[reader];
    Journal& journal = journals_[entity];
    if (state.everything[entity]) {
        unread.everything = true;
    } else if (state.read[entity] < journal.end()) {
        // A place less base is an index: with base 10 and place 12, copying starts at ids[2]. An
        // id can occur twice when another reader's take fell between two changes.
        unread.ids.assign(journal.ids.begin() + std::ptrdiff_t(state.read[entity] - journal.base), journal.ids.end());
        std::sort(unread.ids.begin(), unread.ids.end());
        unread.ids.erase(std::unique(unread.ids.begin(), unread.ids.end()), unread.ids.end());
    }
    unread.knownNextId = state.nextId[entity];
    state.everything[entity] = 0;
    state.read[entity] = journal.end();
    state.nextId[entity] = nextId;
    journal.furthest = journal.end();
    trim(entity);
    return unread;
}

// Drops what every reader has read, once that is the larger part.
void ChangeJournal::trim(int entity) {
    Journal& journal = journals_[entity];
    std::uint64_t lowest = journal.end();
    for (const Reader& reader : readers_) {
        if (reader.live) lowest = std::min(lowest, reader.read[entity]);
    }
    const std::size_t drop = std::size_t(lowest - journal.base);
    // Erasing shifts the rest, so it waits until at least half can go: of 10 entries, 4 read ones
    // stay but 5 are dropped.
    if (drop == 0 || drop * 2 < journal.ids.size()) return;
    journal.ids.erase(journal.ids.begin(), journal.ids.begin() + std::ptrdiff_t(drop));
    journal.base = lowest;
}

// Sends the readers that lag behind the furthest to look at the whole entity, dropping their part
// of the journal; all of them when what the furthest has still to read is large too.
void ChangeJournal::shed(int entity, std::size_t limit) {
    Journal& journal = journals_[entity];
    for (Reader& reader : readers_) {
        if (!reader.live || reader.read[entity] >= journal.furthest) continue;
        reader.read[entity] = journal.furthest;
        reader.everything[entity] = 1;
    }
    trim(entity);
    if (journal.ids.size() > limit / 2) forget(entity);
}

// Gives every reader the whole entity to look at instead of the journal.
void ChangeJournal::forget(int entity) {
    Journal& journal = journals_[entity];
    // end() depends on the length of ids, so base must take it before the clear; places then carry
    // on and old marks stay comparable.
    journal.base = journal.end();
    journal.furthest = journal.base;
    journal.ids.clear();
    journal.ids.shrink_to_fit();
    for (Reader& reader : readers_) {
        if (!reader.live) continue;
        reader.read[entity] = journal.base;
        reader.everything[entity] = 1;
    }
}

}  // namespace corvat
