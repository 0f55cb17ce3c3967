#include <app/scannercompanion.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(ScannerCompanion, EndsTheProcessItLaunched)
{
    QTemporaryDir folder;
    const QString script = folder.filePath(u"scanner"_s);
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nwhile :; do sleep 1; done\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const auto processId = ScannerCompanion::launch(script);
    ASSERT_TRUE(processId);
    EXPECT_TRUE(ScannerCompanion::isRunning(*processId));
    EXPECT_TRUE(ScannerCompanion::end(*processId, std::chrono::seconds(5)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ScannerCompanion::isRunning(*processId); }));
}

TEST(ScannerCompanion, NothingStartsForAnEmptyOrMissingPath)
{
    EXPECT_FALSE(ScannerCompanion::launch(QString()));
    EXPECT_FALSE(ScannerCompanion::launch(u"/nowhere/scanner"_s));
    EXPECT_TRUE(ScannerCompanion::end(0, std::chrono::milliseconds(0)));
}

} // namespace
} // namespace tarnwick
