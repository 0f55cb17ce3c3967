#include <support/platform/loopingtable.h>
#include <support/platform/migrationstores.h>
#include <support/platform/testserver.h>

#include <masterdata/version.h>
#include <model/documentmodel.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// The program itself, started as a user would, with a home of its own.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        platform::UserDefaults defaults(defaultsFile());
        defaults.setValue(u"phonlinkEnabled"_s, false);
        // A loopback port nobody listens on: the server's list cannot be fetched.
        defaults.setValue(u"masterdata.server_url"_s, u"http://127.0.0.1:9/qz2/master/"_s);
        defaults.setValue(u"appcast.url"_s, u"http://127.0.0.1:9/appcast.xml"_s);
    }

    QString defaultsFile() const { return home.filePath(u"config/Tarnwick/userdefaults"_s); }

    /// A new, empty document in the home folder: the program opens only documents that exist.
    QString newDocument(const QString &name) const
    {
        const QString path = home.filePath(name);
        EXPECT_TRUE(platform::PersistentStore::open(path, documentModel()).has_value());
        return path;
    }

    template<class T>
    std::optional<T> stored(const QString &key) const
    {
        platform::UserDefaults defaults(defaultsFile());
        return defaults.value<T>(key);
    }

    void start(const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TARNWICK_EXECUTABLE), arguments);
        ASSERT_TRUE(program.waitForStarted());
        // The last step of the start writes the version seen.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return stored<QString>(u"version_info.last_version"_s) == appVersion(); },
            120000));
        EXPECT_EQ(program.state(), QProcess::Running);
    }

    void terminate()
    {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    QTemporaryDir home;
    QProcess program;
};

TEST_F(Program, StartsFillsMasterDataAndEndsCleanlyOnTermination)
{
    start({});
    terminate();
    EXPECT_TRUE(QFileInfo::exists(home.filePath(u"data/Tarnwick/BankMasterData.sqlite"_s)));
}

// Earlier versions kept the settings and master data under the publisher's name and the backups
// of converted documents under "tarnwick": all is found in the one folder after the start.
TEST_F(Program, TakesOverTheFoldersOfEarlierVersions)
{
    const QString formerSettings = home.filePath(u"config/Brevandor/Tarnwick/userdefaults"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(formerSettings).absolutePath()));
    ASSERT_TRUE(QFile::rename(defaultsFile(), formerSettings));
    const struct {
        QString former;
        QString current;
    } files[] = {
        {u"data/Brevandor/Tarnwick/Templates/Zahlungsliste.html"_s,
         u"data/Tarnwick/Templates/Zahlungsliste.html"_s},
        {u"data/tarnwick/conversion-backups/Zahlungen.tarnwick.1"_s,
         u"data/Tarnwick/conversion-backups/Zahlungen.tarnwick.1"_s},
    };
    for (const auto &file : files) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home.filePath(file.former)).absolutePath()));
        QFile made(home.filePath(file.former));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("kept");
    }

    start({});
    terminate();
    // The settings of before were read: the server of the test, not the real one.
    EXPECT_EQ(stored<QString>(u"masterdata.server_url"_s), u"http://127.0.0.1:9/qz2/master/"_s);
    EXPECT_EQ(stored<bool>(u"phonlinkEnabled"_s), false);
    for (const auto &file : files) {
        QFile moved(home.filePath(file.current));
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << file.current.toStdString();
        EXPECT_EQ(moved.readAll(), "kept");
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u"config/Brevandor"_s)));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u"data/Brevandor"_s)));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u"data/tarnwick"_s)));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(u"data/Tarnwick/BankMasterData.sqlite"_s)));
}

TEST_F(Program, OpensTheDocumentItIsGivenAndRecordsIt)
{
    const QString document = newDocument(u"Zahlungen.tarnwick"_s);
    start({document});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return stored<QUrl>(u"documents.last_opened_url"_s) == QUrl::fromLocalFile(document);
        },
        30000));

    // A second start hands its file to the running program and ends at once.
    const QString second = newDocument(u"Zweites.tarnwick"_s);
    QProcess again;
    again.setProcessEnvironment(program.processEnvironment());
    again.start(QStringLiteral(TARNWICK_EXECUTABLE), {second});
    ASSERT_TRUE(again.waitForFinished(30000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stored<QUrl>(u"documents.last_opened_url"_s) == QUrl::fromLocalFile(second); },
        30000));
    EXPECT_EQ(program.state(), QProcess::Running);

    terminate();
    EXPECT_TRUE(QFileInfo::exists(document));
    // Quitting with the document open keeps it for the next start.
    EXPECT_EQ(stored<QUrl>(u"documents.last_opened_url"_s), QUrl::fromLocalFile(second));
}

// A document whose table of payments points at the same pages again and again, handed to the
// running program: its open ends at once in the offer to repair it, and while that is asked the
// program goes on (it opens the next document it is handed) and ends on termination, with the
// document as it was.
TEST_F(Program, ADocumentThatLoopsHoldsNothingUpAndTerminationEndsTheProgram)
{
    start({});
    const QString looping = home.filePath(u"Schleife.tarnwick"_s);
    test::writeStore(looping, documentModel(), [](platform::ObjectContext &context) {
        for (int index = 0; index < 300; ++index)
            context.insertObject(u"Payment"_s)->setValue(u"message"_s, QString(100, u'x'));
    });
    ASSERT_EQ(test::makeTableLoop(looping, u"BasePayment"_s), QString());
    const QByteArray before = test::fileBytes(looping);
    const QString next = newDocument(u"Danach.tarnwick"_s);
    for (const QString &document : {looping, next}) {
        QProcess again;
        again.setProcessEnvironment(program.processEnvironment());
        again.start(QStringLiteral(TARNWICK_EXECUTABLE), {document});
        ASSERT_TRUE(again.waitForFinished(30000));
        EXPECT_EQ(again.exitCode(), 0);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stored<QUrl>(u"documents.last_opened_url"_s) == QUrl::fromLocalFile(next); },
        60000));

    terminate();
    EXPECT_EQ(test::fileBytes(looping), before);
}

// A master-data server that holds up the start: it says nothing, sends a byte now and then, or
// answers with a small file that unpacks to a gigabyte. The program starts all the same and
// opens the document it is given.
TEST_F(Program, AServerThatHoldsUpTheStartKeepsNoDocumentClosed)
{
    const QByteArray bomb = test::gzipOfZeros(qint64(1024) * 1024 * 1024);
    const struct {
        const char *name;
        test::TestServer::Response response;
    } cases[] = {
        {"silent", {200, {}, true, -1, {}, true}},
        {"trickling", {200, "[{", false, -1, {}, false, 50}},
        {"a packed gigabyte", {200, bomb, true, -1, "gzip"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TestServer server;
        server.setResponse(u"/master/files.json"_s, c.response);
        server.setResponse(u"/appcast.xml"_s, c.response);
        {
            platform::UserDefaults defaults(defaultsFile());
            defaults.setValue(u"masterdata.server_url"_s, server.address(u"/master/"_s).toString());
            defaults.setValue(u"appcast.url"_s, server.address(u"/appcast.xml"_s).toString());
            // Short, for the test's sake: the server would keep the start waiting for ever.
            defaults.setValue(u"masterdata.start_timeout"_s, 3);
            defaults.remove(u"version_info.last_version"_s);
        }
        const QString document = newDocument(QString::fromLatin1(c.name) + u".tarnwick"_s);
        start({document});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return stored<QUrl>(u"documents.last_opened_url"_s) ==
                       QUrl::fromLocalFile(document);
            },
            30000));
        // The server was asked (the version check first, which may hold up the list).
        EXPECT_GT(server.requestCount(u"/appcast.xml"_s) +
                      server.requestCount(u"/master/files.json"_s),
                  0);
        terminate();
    }
}

} // namespace
} // namespace tarnwick
