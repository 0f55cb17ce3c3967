#include "../model/migrationstores.h"

#include <app/documentservices.h>
#include <model/documentmodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

int runRepair(const QString &folder, const QString &name, const QString &corrupt)
{
    const QString script = DocumentServices::system().repairScriptPath;
    if (!QFileInfo::exists(script))
        return -2;
    QProcess process;
    process.start(u"/bin/bash"_s, {script, folder, name, corrupt});
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// One answer of the sqlite3 shell, which the script itself relies on.
QString sqlite(const QString &path, const QString &statement)
{
    QProcess process;
    process.start(u"sqlite3"_s, {path, statement});
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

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
    for (const QString &name : {u"Konto.sqlite"_s, u"Mein Konto.sqlite"_s, u"-Konto.sqlite"_s}) {
        SCOPED_TRACE(qPrintable(name));
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        writeSmallDocument(path, documentModel());
        const QByteArray before = fileBytes(path);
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
    ASSERT_TRUE(file.seek((tagsPage.toLongLong() - 1) * pageSize.toLongLong()));
    file.write(QByteArray(64, '\xff'));
    file.close();
    ASSERT_NE(sqlite(path, u"PRAGMA quick_check"_s), u"ok"_s);
    const QByteArray damaged = fileBytes(path);

    ASSERT_EQ(runRepair(folder.path(), u"Konto.sqlite"_s, u"Konto-corrupt.sqlite"_s), 0);
    EXPECT_EQ(fileBytes(folder.filePath(u"Konto-corrupt.sqlite"_s)), damaged);
    EXPECT_EQ(sqlite(path, u"PRAGMA quick_check"_s), u"ok"_s);
    EXPECT_EQ(paymentCount(path), 1);
}
