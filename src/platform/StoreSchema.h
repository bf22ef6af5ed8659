#pragma once

#include "platform/EntityModel.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvat {

class SqlConnection;

// How one relationship is kept, worked out from the model once.
struct StoreRelation {
    int destination = -1;  // entity index
    int inverse = -1;      // relationship index on the destination
    bool toMany = false;
    bool inverseToMany = false;
    bool ownsLinks = false;  // this side names the link table
    bool cascade = false;
};

// The link table of a many-to-many pair, named by its owner's side: one row per pair.
struct StoreLink {
    int owner = -1;
    int relationship = -1;  // on the owner
    int destination = -1;
    QString table, ownerColumn, destinationColumn;
};

// The store's model and the tables that keep it: one table per entity named after it, with
// "id INTEGER PRIMARY KEY", one column per attribute named after it and "<relationship>_id" for
// each to-one relationship, in that order; a link table per many-to-many pair. This is the one
// place that names tables and columns and writes the SQL that touches them.
//
// A model the store cannot keep (an unknown destination or inverse, inverses that disagree, a
// one-to-one pair, a many-to-many pair without exactly one side naming the link table, a link
// table joining an entity to itself) is a programming error and stops the program.
class StoreSchema {
public:
    explicit StoreSchema(EntityModel model);

    const EntityModel& model() const { return model_; }
    int entityCount() const { return int(model_.entities.size()); }
    int entityIndex(const QString& name) const;                    // -1 when unknown
    int attributeIndex(int entity, const QString& name) const;     // -1 when unknown
    int relationshipIndex(int entity, const QString& name) const;  // -1 when unknown

    const StoreRelation& relation(int entity, int relationship) const { return relations_[entity][relationship]; }
    const std::vector<StoreRelation>& relations(int entity) const { return relations_[entity]; }
    // The to-one relationships, in column order.
    const std::vector<int>& toOneColumns(int entity) const { return tables_[entity].toOneColumns; }
    const std::vector<StoreLink>& links() const { return links_; }
    const std::vector<int>& ownedLinks(int entity) const { return tables_[entity].ownedLinks; }
    const std::vector<int>& targetLinks(int entity) const { return tables_[entity].targetLinks; }

    // A row of an entity: its columns in order, bound as ?1, ?2, … (the id first).
    QString insertSql(int entity) const;
    QString updateSql(int entity) const;  // every column but the id; empty when there is none
    QString removeSql(int entity) const;  // by id
    // The rows with ids in [?1, ?2], ascending, every column in order.
    QString selectSql(int entity) const;
    QString idBoundSql(int entity, bool highest) const;  // min or max id; NULL for an empty table

    QString linkInsertSql(int link) const;                // (owner id ?1, destination id ?2)
    QString linkRemoveSql(int link, bool byOwner) const;  // by the owner's or the destination's id ?1
    // The pairs (owner id, destination id) with rowids in [?1, ?2], in rowid order.
    QString linkSelectSql(int link) const;
    QString linkRowidBoundSql(int link, bool highest) const;
    // A link table's index on its owner's or its destination's column: the statements that make
    // it and that drop it.
    QString linkIndexSql(int link, bool byOwner) const;
    QString linkIndexDropSql(int link, bool byOwner) const;

    // Brings a file of the version up to the model: adds missing tables, columns and link indexes
    // and sets the version, all in one transaction. Nothing is written to a file that is current.
    bool migrate(SqlConnection& db, int version, QString* error) const;

private:
    struct Column {
        QString name;
        QString definition;  // its type, and a default from the model
    };
    struct Table {
        std::vector<Column> columns;
        std::vector<int> toOneColumns;
        std::vector<int> ownedLinks;   // link tables this entity owns
        std::vector<int> targetLinks;  // link tables pointing at this entity
    };
    QStringList columnNames(int entity) const;  // quoted
    QString linkIndexName(int link, bool byOwner) const;

    EntityModel model_;
    std::vector<std::vector<StoreRelation>> relations_;  // [entity][relationship]
    std::vector<Table> tables_;
    std::vector<StoreLink> links_;
};

}  // namespace corvat
