/*
 * Builds a small model in which one entity has only to-one relationships, one only to-many and one
 * both, and checks that a link stored in one relationship never shows up in another. The enums and
 * slotsModel() describe the same model and must agree by position, because the tests address
 * entities, attributes and relationships by index. One test saves, opens the file again and reads
 * both sides of every link; the other drops the store while its objects are still held.
 */
#include "platform/ObjectStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvat::test {
namespace {

using ObjectPtr = ObjectStore::ObjectPtr;

// Entities whose relationships are of one kind only, or of both kinds in either order, and one
// without attributes: each keeps its to-one and to-many slots apart.
enum Entity { Note, Person, Label };
enum NoteRelationship { NoteAuthor, NoteLabel };       // no attributes; to-one only
enum PersonRelationship { PersonLabel, PersonNotes };  // to-one before to-many
enum LabelRelationship { LabelNotes, LabelPeople };    // to-many only
constexpr int kName = 0;                               // Person's and Label's one attribute

// Entities and relationships are listed in the order of the enums above: Person is entity 1, with
// label at 0 and notes at 1, as PersonLabel and PersonNotes say. Changing one order without the
// other makes the tests read the wrong slot.
EntityModel slotsModel() {
    const auto plain = [] { return std::make_shared<ManagedObject>(); };
    const auto toOne = [](QString name, QString destination, QString inverse) {
        return RelationshipDescription{std::move(name), std::move(destination), std::move(inverse),
                                       false,           DeleteRule::Nullify,    QString()};
    };
    // Only the to-many side takes a delete rule as a parameter, since Person's notes cascade while
    // both of Label's sets nullify.
    const auto toMany = [](QString name, QString destination, QString inverse, DeleteRule rule) {
        return RelationshipDescription{std::move(name), std::move(destination), std::move(inverse), true, rule,
                                       QString()};
    };
    EntityModel model;
    model.entities = {
        {u"Note"_s,
         {},
         {toOne(u"author"_s, u"Person"_s, u"notes"_s), toOne(u"label"_s, u"Label"_s, u"notes"_s)},
         plain},
        {u"Person"_s,
         {{u"name"_s, AttributeType::Text, {}}},
         {toOne(u"label"_s, u"Label"_s, u"people"_s), toMany(u"notes"_s, u"Note"_s, u"author"_s, DeleteRule::Cascade)},
         plain},
        {u"Label"_s,
         {{u"name"_s, AttributeType::Text, {}}},
         {toMany(u"notes"_s, u"Note"_s, u"label"_s, DeleteRule::Nullify),
          toMany(u"people"_s, u"Person"_s, u"label"_s, DeleteRule::Nullify)},
         plain},
    };
    return model;
}

class ObjectSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        store_ = open();
    }

    std::unique_ptr<ObjectStore> open() {
        auto store = std::make_unique<ObjectStore>(slotsModel());
        const auto result = store->setUpStore(dir_.filePath(u"slots.sqlite"_s));
        EXPECT_TRUE(result.ok()) << result.message.toStdString();
        return store;
    }

    ObjectPtr named(int entity, const QString& name) {
        ObjectPtr object = store_->insertRecord(entity);
        object->setText(kName, name);
        return object;
    }

    ObjectPtr find(int entity, const QString& name) const { return store_->fetchFirstByValue(entity, kName, name); }

    // Declared before store_, so that it is destroyed after it: the folder is removed only once
    // the store using its file is gone.
    QTemporaryDir dir_;
    std::unique_ptr<ObjectStore> store_;
};

TEST_F(ObjectSlotsTest, EachRelationshipKeepsItsOwnSlotThroughTheFile) {
    ObjectPtr ann = named(Person, u"ann"_s);
    ObjectPtr bob = named(Person, u"bob"_s);
    ObjectPtr work = named(Label, u"work"_s);
    ObjectPtr home = named(Label, u"home"_s);
    ObjectPtr first = store_->insertRecord(Note);
    ObjectPtr second = store_->insertRecord(Note);
    first->setToOne(NoteAuthor, ann.get());
    first->setToOne(NoteLabel, work.get());
    second->setToOne(NoteAuthor, ann.get());
    second->setToOne(NoteLabel, home.get());
    ann->setToOne(PersonLabel, home.get());
    // Written from the label's side. Bob's own to-one slot is never set directly, yet the table
    // below expects it to name work.
    work->addToMany(LabelPeople, bob.get());

    ASSERT_TRUE(store_->saveAndWait());
    // Everything read from here on has to come from the file, so each variable is fetched anew
    // from the second store.
    store_.reset();
    store_ = open();

    ann = find(Person, u"ann"_s);
    bob = find(Person, u"bob"_s);
    work = find(Label, u"work"_s);
    home = find(Label, u"home"_s);
    // Notes have no name to look them up by. They are told apart by position, with notes[0] being
    // the one inserted first.
    const std::vector<ObjectPtr> notes = store_->fetchAllRecords(Note);
    ASSERT_TRUE(ann && bob && work && home);
    ASSERT_EQ(notes.size(), 2u);
    struct Case {
        ManagedObject* object;
        int relationship;
        ManagedObject* one;                // toOne
        std::vector<ManagedObject*> many;  // toMany, in insertion order
    };
    const Case cases[] = {
        {notes[0].get(), NoteAuthor, ann.get(), {}},
        {notes[0].get(), NoteLabel, work.get(), {}},
        {notes[1].get(), NoteLabel, home.get(), {}},
        {ann.get(), PersonLabel, home.get(), {}},
        {ann.get(), PersonNotes, nullptr, {notes[0].get(), notes[1].get()}},
        {bob.get(), PersonLabel, work.get(), {}},
        {bob.get(), PersonNotes, nullptr, {}},
        {work.get(), LabelNotes, nullptr, {notes[0].get()}},
        {work.get(), LabelPeople, nullptr, {bob.get()}},
        {home.get(), LabelNotes, nullptr, {notes[1].get()}},
        {home.get(), LabelPeople, nullptr, {ann.get()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entity " << c.object->entityIndex() << " relationship " << c.relationship);
        EXPECT_EQ(c.object->toOne(c.relationship), c.one);
        EXPECT_EQ(c.object->toMany(c.relationship).items(), c.many);
    }

    // Deleting ann takes her notes along and clears every slot that named them.
    store_->deleteRecord(ann.get());
    // The cascade runs from Person's notes relationship, so both notes are deleted with ann. Bob
    // stays in work's people because nothing that was deleted owned him.
    EXPECT_TRUE(notes[0]->isDeleted() && notes[1]->isDeleted());
    EXPECT_TRUE(home->toMany(LabelNotes).empty());
    EXPECT_TRUE(home->toMany(LabelPeople).empty());
    EXPECT_EQ(work->toMany(LabelPeople).items(), std::vector<ManagedObject*>{bob.get()});
    EXPECT_TRUE(work->toMany(LabelNotes).empty());
}

TEST_F(ObjectSlotsTest, AnObjectOutlivingItsStoreHoldsNoLinks) {
    ObjectPtr note = store_->insertRecord(Note);
    ObjectPtr ann = named(Person, u"ann"_s);
    note->setToOne(NoteAuthor, ann.get());
    // The shared pointers keep both objects alive past the store. They lose their links on both
    // sides but keep their attribute values, as ann's name shows.
    store_.reset();

    EXPECT_EQ(note->store(), nullptr);
    EXPECT_EQ(note->toOne(NoteAuthor), nullptr);
    EXPECT_TRUE(ann->toMany(PersonNotes).empty());
    EXPECT_EQ(ann->text(kName), u"ann"_s);
    note->setToOne(NoteAuthor, ann.get());  // no store: nothing happens
    EXPECT_EQ(note->toOne(NoteAuthor), nullptr);
}

}  // namespace
}  // namespace corvat::test
