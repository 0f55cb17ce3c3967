#pragma once

#include <QByteArray>

namespace tarnwick::platform::sqlite {

/// The file system every store connection opens its files through: SQLite's own on disk, kept to
/// the database and its own journal and log, whatever those name.
///
/// A journal may end with the name of a "super-journal", SQLite's record of a commit across
/// several databases, which SQLite opens, reads whole and removes once it has rolled the journal
/// back. The program never commits across databases, so whoever wrote such a name was no
/// connection of it: the journal is rolled back without it, and the file it names is never
/// opened, read or removed, be it beside the document, anywhere else, or a FIFO. A journal or log
/// that is not a regular file is refused before it is opened, and so is one whose claims reach
/// beyond what it and the database hold (see `claimsFit`), before SQLite follows them.
namespace confinedfilesystem {

/// The name to give `sqlite3_open_v2`; registered on first use, never as the default.
const char *name();

enum class Companion { journal, log };

/// Whether the database that the hot journal or the write-ahead log at \a companion belongs to
/// would stay within the bytes the two files hold once SQLite had followed it: a rollback gives
/// the file the size the journal's header names, and a log's frames name the pages they write
/// and the size of the file after them. A companion that is missing, or that SQLite would not
/// follow (no journal's or log's header), fits; one that cannot be read as a regular file does
/// not. Opens nothing that could wait: a FIFO or a link is no fit.
bool claimsFit(const QByteArray &database, const QByteArray &companion, Companion kind);

} // namespace confinedfilesystem

} // namespace tarnwick::platform::sqlite
