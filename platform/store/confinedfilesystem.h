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
/// that is not a regular file of its own (a link, a FIFO, a file with another name besides) is
/// refused before it is opened, and so is a log whose index is no such file; so is one whose
/// claims reach beyond what its records and the database hold (see `claimsFit`), before SQLite
/// follows them.
namespace confinedfilesystem {

/// The name to give `sqlite3_open_v2`; registered on first use, never as the default.
const char *name();

enum class Companion { journal, log };

/// Whether the database that the hot journal or the write-ahead log at \a companion belongs to
/// stays within what it and the companion's records hold once SQLite has followed it: a
/// rollback gives the file the size the journal's header names, and a log's last transaction
/// names the size of the file after it; a page past the database's own may come only from a
/// record (a journal's page, a log's frame) that SQLite would take. The records are read as
/// SQLite reads them, to the first it would not take, and a journal's only until they account for
/// its size: the check costs what the file holds, not its length, and a file of holes is judged
/// at its first record. A companion that is missing, or that SQLite would not follow (no
/// journal's or log's header), fits; one that cannot be read as a regular file does not. Opens
/// nothing that could wait: a FIFO or a link is no fit.
bool claimsFit(const QByteArray &database, const QByteArray &companion, Companion kind);

} // namespace confinedfilesystem

} // namespace tarnwick::platform::sqlite
