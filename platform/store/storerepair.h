#pragma once

#include "../expected.h"
#include "tarnwick_platform_export.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tarnwick::platform {

class ManagedObjectModel;

/// Recovers what SQLite can still read from a damaged store into a fresh file under the store's
/// name, and keeps the damaged file (with its journals) under another name. The damaged file's
/// SQL text never runs as more than the one table or index definition it names: it reaches no
/// shell and no statement of its own making.
class TARNWICK_PLATFORM_EXPORT StoreRepair {
public:
    enum class Error {
        /// There is no store file of that name in the folder.
        storeMissing,
        /// Not a single table could be read; no file was renamed.
        nothingRecovered,
        /// A copy or rename in the folder failed; the store is under its own name as before.
        fileOperationFailed,
        /// The store or a journal beside it is a link, a FIFO or a device: nothing was read
        /// from it, nothing renamed.
        notRegularFile,
        /// A row or the end of the copy could not be written (a full disk, say): the recovered
        /// file would miss rows, so it was dropped and nothing renamed.
        writeFailed,
        /// The file is far larger than the pages its header counts, or than the disk space it
        /// takes: it is no store as SQLite writes one (a file stretched with nothing in it,
        /// say), and nothing was copied.
        fileTooLarge,
        /// The folder has too little free space for the copies the repair makes: nothing was
        /// written.
        notEnoughSpace,
        /// Another open of the file, in another process, holds its writer's lock: the repair
        /// would replace the file under it, so nothing was read or renamed.
        heldElsewhere,
    };

    /// What the recovered file holds of the damaged one.
    struct Outcome {
        /// The rows written into the recovered file.
        qint64 copiedRows = 0;
        /// Rows read but not copied: a text past its attribute's bound, a row past SQLite's
        /// largest, a row the recovered file's tables refuse.
        qint64 leftOutRows = 0;
        /// The tables that damage kept from being read to their end, or at all.
        QStringList tablesCutShort;

        bool isComplete() const { return leftOutRows == 0 && tablesCutShort.isEmpty(); }
        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    /// Blocks for as long as the recovery reads: run it off the main thread. With a model, the
    /// recovered file is a new store of it that takes the rows of the damaged file's tables in
    /// the columns the model has, so nothing of the damaged file's schema survives (a trigger,
    /// a view, an index or a constraint of its own); without, each table and index is made from
    /// its own definition in the file. The recovered file keeps the damaged one's mode and,
    /// where it may, its owner. Only regular files are read (the store and its journals, none a
    /// link), a text past its attribute's bound in the model is not copied, and every write is
    /// checked: the repair succeeds only with each row it read written, or counted as left out.
    /// A journal or log whose claims it and the file cannot account for
    /// (`confinedfilesystem::claimsFit`) is not read: the file is recovered as it lies, and the
    /// journal stays beside the damaged file.
    /// It copies no more of the file than the pages its header counts (page count × page size)
    /// where that count can be true, and otherwise no more than the disk space the file takes;
    /// it refuses a file far larger than either, and writes nothing without room for its copies.
    /// It holds the document's writer's lock (`DocumentLock`) from before it reads until the
    /// files are renamed, and first removes what an earlier repair of the same file left behind.
    static Expected<Outcome, Error> repair(const QString &folder, const QString &name,
                                           const QString &corruptName,
                                           std::shared_ptr<const ManagedObjectModel> model = {});

    /// Removes the copies that a repair of the store at `path` stopped midway (a kill, a power
    /// cut) left beside it: only regular files of the names a repair gives them, never through a
    /// link. Only for a caller that holds the store's writer's lock, as no repair of it can run
    /// then.
    static void removeLeftovers(const QString &path);
};

} // namespace tarnwick::platform
