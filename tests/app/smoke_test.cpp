#include <app/version.h>
#include <platform/userdefaults.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// The program itself, started as a user would, with a home of its own.
TEST(Program, StartsFillsMasterDataAndEndsCleanlyOnTermination)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.filePath(u"config"_s);
    const QString defaultsFile = config + u"/Brevandor/Tarnwick/userdefaults"_s;
    {
        platform::UserDefaults defaults(defaultsFile);
        defaults.setValue(u"phonlinkEnabled"_s, false);
        // A loopback port nobody listens on: the server's list cannot be fetched.
        defaults.setValue(u"masterdata.server_url"_s, u"http://127.0.0.1:9/qz2/master/"_s);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, config);
    environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TARNWICK_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());

    const auto started = [&] {
        platform::UserDefaults defaults(defaultsFile);
        return defaults.value<QString>(u"version_info.last_version"_s) == appVersion();
    };
    EXPECT_TRUE(QTest::qWaitFor(started, 120000));
    EXPECT_EQ(program.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(
        QFileInfo::exists(home.filePath(u"data/Brevandor/Tarnwick/BankMasterData.sqlite"_s)))
        << "the master-data store was made in the user's data folder";
}

} // namespace
} // namespace tarnwick
