// A second process on a document: `hold PATH` opens it for writing, says "held" and keeps it
// open until its input ends; `lockfile PATH [BYTES]` does the same with the lock of a file system
// that has no locks, a file beside the document, with no file of the process allowed past BYTES
// when they are given (a lock file's writing killed midway); `lockfile-without-links PATH` as a
// file system that also makes no links takes it; `write PATH TITLE` opens it for
// writing and saves a note; `read PATH TITLE` opens it read-only, counts its notes and tries to
// save one; `repair PATH BYTES` repairs it with no file of the process allowed past BYTES, which
// the system ends with SIGXFSZ as a write goes past them: a repair killed midway. Each prints what
// happened on one line.

#include "lockprobemodel.h"

#include <platform/store/documentlock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storerepair.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <sys/resource.h>

using namespace tarnwick::platform;

namespace {

void say(const std::string &line)
{
    std::cout << line << std::endl;
}

int hold(const QString &path)
{
    auto store = PersistentStore::open(path, test::lockProbeModel());
    if (!store) {
        say(store.error().code == StoreError::Code::Locked ? "locked" : "failed");
        return 1;
    }
    say("held");
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

bool limitFileSize(qint64 limit)
{
    rlimit limited{};
    limited.rlim_cur = rlim_t(limit);
    limited.rlim_max = rlim_t(limit);
    const rlimit noCore{};
    return ::setrlimit(RLIMIT_FSIZE, &limited) == 0 && ::setrlimit(RLIMIT_CORE, &noCore) == 0;
}

int holdLockFile(const QString &path, std::optional<qint64> limit,
                 DocumentLock::Method method = DocumentLock::Method::lockFile)
{
    if (limit && !limitFileSize(*limit))
        return 3;
    DocumentLock::Error error = DocumentLock::Error::failed;
    const auto lock = DocumentLock::acquire(path, &error, method);
    if (!lock) {
        say(error == DocumentLock::Error::heldElsewhere ? "locked" : "failed");
        return 1;
    }
    say("held");
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

int save(const QString &path, const QString &title, PersistentStore::Access access)
{
    auto store = PersistentStore::open(path, test::lockProbeModel(),
                                       PersistentStore::Kind::Document, nullptr, access);
    if (!store) {
        say(store.error().code == StoreError::Code::Locked ? "locked" : "failed");
        return 1;
    }
    auto context = ObjectContext::create(*store);
    if (!context) {
        say("failed");
        return 1;
    }
    const auto notes = (*context)->count(FetchRequest{QStringLiteral("Note"), {}, {}, 0, true});
    (*context)->insertObject(QStringLiteral("Note"))->setValue(QStringLiteral("title"), title);
    const bool saved = (*context)->save().has_value();
    say("notes " + std::to_string(notes ? *notes : -1) + (saved ? " saved" : " refused"));
    return saved ? 0 : 2;
}

int repair(const QString &path, qint64 limit)
{
    if (!limitFileSize(limit))
        return 3;
    const QFileInfo file(path);
    const auto repaired = StoreRepair::repair(file.absolutePath(), file.fileName(),
                                              file.fileName() + QStringLiteral("-corrupt"));
    say(repaired ? "repaired" : "failed " + std::to_string(int(repaired.error())));
    return repaired ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 3 && arguments.at(1) == QStringLiteral("hold"))
        return hold(arguments.at(2));
    if (arguments.size() >= 3 && arguments.at(1) == QStringLiteral("lockfile"))
        return holdLockFile(arguments.at(2), arguments.size() >= 4
                                                 ? std::optional(arguments.at(3).toLongLong())
                                                 : std::nullopt);
    if (arguments.size() >= 3 && arguments.at(1) == QStringLiteral("lockfile-without-links"))
        return holdLockFile(arguments.at(2), std::nullopt,
                            DocumentLock::Method::lockFileWithoutLinks);
    if (arguments.size() >= 4 && arguments.at(1) == QStringLiteral("write"))
        return save(arguments.at(2), arguments.at(3), PersistentStore::Access::ReadWrite);
    if (arguments.size() >= 4 && arguments.at(1) == QStringLiteral("read"))
        return save(arguments.at(2), arguments.at(3), PersistentStore::Access::ReadOnly);
    if (arguments.size() >= 4 && arguments.at(1) == QStringLiteral("repair"))
        return repair(arguments.at(2), arguments.at(3).toLongLong());
    std::fputs(
        "usage: store_lock_probe hold|lockfile|lockfile-without-links|write|read|repair PATH "
        "[TITLE|BYTES]\n",
        stderr);
    return 64;
}
