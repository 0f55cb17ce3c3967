#include <app/scannercompanion.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Companion : public ::testing::Test {
protected:
    // A stand-in companion: the shell script `body`, which notes in the file "ended" how it ended.
    QString script(const QByteArray &body)
    {
        const QString path = folder.filePath(u"scanner"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ncd '" + folder.path().toUtf8() + "'\n" + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QByteArray ended() const
    {
        QFile file(folder.filePath(u"ended"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

    QTemporaryDir folder;
    ScannerCompanion companion;
};

TEST_F(Companion, IsAskedToEndAndEndedByForceOnlyWhenItStays)
{
    const auto processId = companion.launch(script(
        "trap 'echo asked > ended; exit 0' TERM\ntouch ready\nwhile :; do sleep 0.05; done\n"));
    ASSERT_TRUE(processId);
    EXPECT_TRUE(companion.isRunning());
    // Asked before its trap is set, the shell would end without noting it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder.filePath(u"ready"_s)); }));
    // A second start while it runs would leave the first one unowned.
    EXPECT_FALSE(companion.launch(folder.filePath(u"scanner"_s)));
    EXPECT_TRUE(companion.end(std::chrono::seconds(5)));
    EXPECT_FALSE(companion.isRunning());
    EXPECT_EQ(ended(), "asked");

    ASSERT_TRUE(companion.launch(script("trap '' TERM\nwhile :; do sleep 0.05; done\n")));
    EXPECT_TRUE(companion.end(std::chrono::milliseconds(200)));
    EXPECT_FALSE(companion.isRunning());
}

TEST_F(Companion, OneThatEndedOnItsOwnIsNotSignalledAgain)
{
    const auto processId = companion.launch(script("echo done > ended\n"));
    ASSERT_TRUE(processId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !companion.isRunning(); }, 5000));
    // Its id may belong to another process by now: ending it sends nothing and waits for
    // nothing, however long the grace it is given.
    EXPECT_TRUE(companion.end(std::chrono::hours(1)));
    EXPECT_EQ(ended(), "done");
}

TEST_F(Companion, NothingStartsForAnEmptyOrMissingPath)
{
    EXPECT_FALSE(companion.launch(QString()));
    EXPECT_FALSE(companion.launch(u"/nowhere/scanner"_s));
    EXPECT_FALSE(companion.isRunning());
    EXPECT_TRUE(companion.end(std::chrono::milliseconds(0)));
}

} // namespace
} // namespace tarnwick
