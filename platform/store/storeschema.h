#pragma once

#include "storeerror.h"

#include "../expected.h"

#include <QStringList>

namespace tarnwick::platform {

class ManagedObjectModel;

namespace sqlite {
class Connection;
}

/// The SQL schema a store file of a model has, and the checks that a file holds that and
/// nothing else before the store works on it.
namespace storeschema {

/// Which indexes a new store gets.
enum class Indexes {
    /// Every index of a store file.
    All,
    /// Without the index of each table's entity column: a store in memory that takes rows in
    /// bulk and is read whole (an import's staging store) pays for that index at every row it
    /// writes and hardly ever reads through it. The indexes that relationships are read and
    /// nullified through stay, each over the rows whose column refers to something: most of a
    /// new payment's relationships are empty, and each would cost an entry all the same.
    ForRelationships
};

/// The statements that make the tables and indexes of an empty store, the metadata table
/// first; its rows are the caller's.
QStringList creationStatements(const ManagedObjectModel &model, Indexes indexes = Indexes::All);
/// The statements that make the indexes `Indexes::ForRelationships` leaves out or keeps over
/// part of the rows whole: what a copy of such a store needs to be a store file.
QStringList leftOutIndexStatements(const ManagedObjectModel &model);

/// Fails with `ForeignSchema` unless every entry of the file's schema is one that
/// `creationStatements` makes (or an index of one column of its table in the same form, or one
/// SQLite keeps for itself), and every table of the model is there. A trigger, a view, another
/// table, a column more or less, a constraint, a default or an index over an expression all
/// fail; the detail names the first such entry.
Expected<void, StoreError> check(sqlite::Connection &connection, const ManagedObjectModel &model);

/// Fails with SQLite's code for a corrupt file when the b-trees of the file reach a page twice
/// (or one past its end, or go deeper than SQLite goes): a tree whose pages point at the same
/// pages again and again would keep every scan of it reading them for hours. Each interior page
/// is read once and each leaf's first byte, so the work is bounded by the file's pages and is
/// a small part of SQLite's own quick check, which counts the pages the same way.
Expected<void, StoreError> checkPages(sqlite::Connection &connection);

/// Fails with `TextTooLong` when a text attribute with a bound holds a longer text in some row,
/// or a row is too large to be read at all; the detail names the entity (and the attribute).
/// Reads every row of every table with a bounded attribute, and no value beyond its bound.
Expected<void, StoreError> checkTextLengths(sqlite::Connection &connection,
                                            const ManagedObjectModel &model);

} // namespace storeschema

} // namespace tarnwick::platform
