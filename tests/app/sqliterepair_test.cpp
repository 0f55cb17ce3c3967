/*
 * Runs the repair script that DocumentServices names as a real bash process on stores in temporary
 * folders, and judges it by its exit code, its error output and the files it leaves. Each test
 * notes the bytes of the store before the run, so that the copy kept under the corrupt name, or
 * the untouched original after a failure, can be compared with them. What was recovered is read
 * back in two ways: by the sqlite3 shell, and by the program's own store and model.
 */
#include "../model/migrationstores.h"

#include <app/documentservices.h>
#include <model/documentmodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Gives the script's exit code, or -2 when the script does not exist and -1 when it runs past a
// minute or crashes. An exit code is not negative, so neither can pass for an answer of the
// script. On these early returns `errors` is left as it was.
int runRepair(const QString &folder, const QString &name, const QString &corrupt,
              QString *errors = nullptr, const QString &searchPath = {})
{
    const QString script = DocumentServices::system().repairScriptPath;
    if (!QFileInfo::exists(script))
        return -2;
    QProcess process;
    if (!searchPath.isEmpty()) {
        // Only PATH is replaced; the rest of the environment is inherited. bash is started by its
        // full path below, so it is found even when `searchPath` does not hold it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PATH"_s, searchPath);
        process.setProcessEnvironment(environment);
    }
    // The arguments go as a list, with no shell to split them: "Mein Konto.sqlite" arrives as one
    // argument.
    process.start(u"/bin/bash"_s, {script, folder, name, corrupt});
    if (!process.waitForFinished(60000))
        return -1;
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// One answer of the sqlite3 shell, which the script itself relies on.
QString sqlite(const QString &path, const QString &statement)
{
    // A timeout or a shell that does not start gives the same empty string as a statement without
    // output. Trimming drops the final newline, so "ok\n" compares equal to "ok".
    QProcess process;
    process.start(u"sqlite3"_s, {path, statement});
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// -1 stands for a store that does not open or cannot be counted, which keeps it apart from a store
// with 0 payments.
qsizetype paymentCount(const QString &path)
{
    auto store = platform::PersistentStore::open(path, documentModel());
    if (!store)
        return -1;
    auto context = platform::ObjectContext::create(*store);
    const auto counted = (*context)->count({u"Payment"_s, {}, {}, 0, true});
    return counted ? *counted : -1;
}

} // namespace

TEST(SQLiteRepair, KeepsTheDamagedFileAndRecoversUnderTheOriginalName)
{
    // The space would split an unquoted name in the script, and the leading dash could be read as
    // an option by the tools it calls.
    for (const QString &name : {u"Konto.sqlite"_s, u"Mein Konto.sqlite"_s, u"-Konto.sqlite"_s}) {
        SCOPED_TRACE(qPrintable(name));
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        writeSmallDocument(path, documentModel());
        const QByteArray before = fileBytes(path);
        // Seven characters are the length of ".sqlite": "Konto.sqlite" becomes
        // "Konto-corrupt.sqlite".
        const QString corrupt = folder.filePath(name.chopped(7) + u"-corrupt.sqlite"_s);

        ASSERT_EQ(runRepair(folder.path(), name, QFileInfo(corrupt).fileName()), 0);
        EXPECT_EQ(fileBytes(corrupt), before);
        EXPECT_EQ(paymentCount(path), 1);
    }
}

TEST(SQLiteRepair, RecoversWhatADamagedStoreStillHolds)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Konto.sqlite"_s);
    writeSmallDocument(path, documentModel());
    // The page that holds the tags is overwritten: that table is lost, the payments are not.
    const QString tagsPage =
        sqlite(path, u"SELECT rootpage FROM sqlite_master WHERE name = 'Tag'"_s);
    const QString pageSize = sqlite(path, u"PRAGMA page_size"_s);
    ASSERT_FALSE(tagsPage.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1: page 5 of 4096 bytes starts at 4 * 4096 = 16384.
    ASSERT_TRUE(file.seek((tagsPage.toLongLong() - 1) * pageSize.toLongLong()));
    file.write(QByteArray(64, '\xff'));
    file.close();
    // Proves that the damage took hold; otherwise the repair would be tested on a sound file.
    ASSERT_NE(sqlite(path, u"PRAGMA quick_check"_s), u"ok"_s);
    const QByteArray damaged = fileBytes(path);

    ASSERT_EQ(runRepair(folder.path(), u"Konto.sqlite"_s, u"Konto-corrupt.sqlite"_s), 0);
    EXPECT_EQ(fileBytes(folder.filePath(u"Konto-corrupt.sqlite"_s)), damaged);
    EXPECT_EQ(sqlite(path, u"PRAGMA quick_check"_s), u"ok"_s);
    EXPECT_EQ(paymentCount(path), 1);
}

TEST(SQLiteRepair, RenamesNothingWhenNothingCanBeRecoveredAndSaysWhy)
{
    // A file with nothing to read, and a machine without the sqlite3 program.
    QTemporaryDir tools;
    for (const char *tool : {"cp", "mv", "rm", "mktemp", "grep", "sed"})
        ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QString::fromLatin1(tool)),
                                tools.filePath(QString::fromLatin1(tool))));
    const struct {
        const char *name;
        QByteArray content;
        QString searchPath;
        const char *reason;
    } cases[] = {
        {"garbage", QByteArray(4096, 'x'), {}, "nothing could be recovered"},
        {"no sqlite3", {}, tools.path(), "sqlite3 program is not installed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Konto.sqlite"_s);
        // Empty content asks for a sound store, so that the missing program is the only reason
        // left to fail.
        if (c.content.isEmpty()) {
            writeSmallDocument(path, documentModel());
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        const QByteArray before = fileBytes(path);
        QString errors;
        EXPECT_EQ(runRepair(folder.path(), u"Konto.sqlite"_s, u"Konto-corrupt.sqlite"_s, &errors,
                            c.searchPath),
                  1);
        EXPECT_TRUE(errors.contains(QString::fromLatin1(c.reason))) << qPrintable(errors);
        EXPECT_EQ(fileBytes(path), before);
        // Hidden files are listed too, so a temporary file left behind under a dotted name would
        // also fail the test.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{u"Konto.sqlite"_s});
    }
}
