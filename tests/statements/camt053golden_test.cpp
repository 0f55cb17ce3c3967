#include <support/testenvironment.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// Runs the JSON tool on every statement of `folder` and compares what it prints with the output
/// kept beside the tests. With TARNWICK_UPDATE_GOLDEN set, writes that output instead.
void expectGoldenOutput(const QDir &folder)
{
    const QStringList names = folder.entryList({u"*.xml"_s}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    const QString golden = test::fixturesFolder() + u"/statements/golden/"_s;
    const bool update = qEnvironmentVariableIsSet("TARNWICK_UPDATE_GOLDEN");

    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QProcess tool;
        tool.start(QStringLiteral(TARNWICK_CAMT053JSON), {folder.filePath(name)});
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        const QByteArray printed = tool.readAllStandardOutput();
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(printed, &parseError);
        ASSERT_EQ(parseError.error, QJsonParseError::NoError) << printed.left(200).toStdString();
        EXPECT_EQ(tool.exitCode(), document.object().contains(u"error"_s) ? 2 : 0);

        QFile expected(golden + QString(name).replace(u".xml"_s, u".json"_s));
        if (update) {
            ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
            expected.write(printed);
            continue;
        }
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << "no golden output for this statement";
        EXPECT_EQ(document, QJsonDocument::fromJson(expected.readAll())) << printed.toStdString();
    }
}

TEST(Camt053Golden, ToolPrintsWhatTheReaderGivesForEverySample)
{
    const QString samples = test::testDataFolder();
    if (samples.isEmpty())
        GTEST_SKIP() << "the shared sample statements are absent";
    expectGoldenOutput(QDir(samples + u"/camt053"_s));
}

TEST(Camt053Golden, ToolPrintsWhatTheReaderGivesForEveryFixture)
{
    expectGoldenOutput(QDir(test::fixturesFolder() + u"/statements"_s));
}

} // namespace
} // namespace tarnwick
