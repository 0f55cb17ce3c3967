#include <support/masterdata/fakes.h>

#include <app/initializationviewcontroller.h>
#include <masterdata/externaldatahelper.h>
#include <masterdata/masterdataproviders.h>
#include <platform/userdefaults.h>
#include <rules/masterdatacontext.h>

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Initialization : public ::testing::Test {
protected:
    void SetUp() override
    {
        downloader = std::make_shared<test::FakeDownloader>(true);
        helper = std::make_unique<ExternalDataHelper>(
            downloader, masterDataBaseAddress(),
            ExternalDataHelper::storeOpener(folder.filePath(u"store"_s)),
            &MasterDataProviders::make);
    }
    void TearDown() override
    {
        setMasterDataViewContext(nullptr);
        while (!QThreadPool::globalInstance()->waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::optional<InitializationData> run()
    {
        InitializationViewController screen(*helper, defaults);
        std::optional<InitializationData> found;
        int calls = 0;
        screen.run([&](InitializationData data) {
            ++calls;
            found = std::move(data);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 60000));
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
        return found;
    }

    bool everySetLoaded() const
    {
        for (const ExternalData kind : allExternalData)
            if (!helper->entity(kind).lastUpdateServerDate())
                return false;
        return true;
    }

    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    std::shared_ptr<test::FakeDownloader> downloader;
    std::unique_ptr<ExternalDataHelper> helper;
};

TEST_F(Initialization, WithoutTheServerListTheShippedSetsAreLoadedAndNoUpdateRuns)
{
    const auto data = run();
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->updates);
    EXPECT_FALSE(data->appUpdateItem);
    EXPECT_TRUE(everySetLoaded());
    EXPECT_NE(masterDataViewContext(), nullptr);
}

TEST_F(Initialization, PendingSetsStillGetTheShippedCopiesFirst)
{
    // A list that names every set with a day after the shipped copies: all are pending.
    QFile shipped(u":/CachedExternalData/files.json"_s);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QString list = QString::fromUtf8(shipped.readAll());
    list.replace(QRegularExpression(u"\\d{4}-\\d{2}-\\d{2}"_s), u"2099-01-01"_s);
    downloader->contents[u"files.json"_s] = list.toUtf8();

    const auto data = run();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->updates);
    EXPECT_TRUE(everySetLoaded());
}

TEST_F(Initialization, ACurrentListAfterTheFirstFillOpensNoUpdateWindow)
{
    ASSERT_TRUE(run());
    QFile shipped(u":/CachedExternalData/files.json"_s);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    downloader->contents[u"files.json"_s] = shipped.readAll();
    const auto data = run();
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->updates);

    defaults.setValue(u"preferences.download.bank_holidays"_s, false);
    const auto switchedOff = run();
    ASSERT_TRUE(switchedOff);
    EXPECT_TRUE(switchedOff->updates);
}

TEST(InitializationStore, AMasterDataStoreThatWillNotOpenIsShownAndEndsTheProgram)
{
    QTemporaryDir folder;
    platform::UserDefaults defaults(folder.filePath(u"defaults.json"_s));
    ExternalDataHelper helper(
        std::make_shared<test::FakeDownloader>(true), masterDataBaseAddress(),
        [] {
            return platform::Result<std::shared_ptr<ExternalDataStore>>(
                platform::Unexpected(platform::Error{u"Store"_s, 14, {}}));
        },
        &MasterDataProviders::make);
    std::vector<int> statuses;
    UpdatesBaseViewController::setTerminate([&](int status) { statuses.push_back(status); });
    QStringList shown;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown.append(alert->text() + u" / "_s + alert->informativeText());
            alert->done(0);
        }
    });
    closer.start();

    InitializationViewController screen(helper, defaults);
    bool finished = false;
    screen.run([&](InitializationData) { finished = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !statuses.empty(); }, 10000));
    UpdatesBaseViewController::setTerminate({});
    EXPECT_EQ(statuses, std::vector<int>{UpdatesBaseViewController::failureStatus});
    EXPECT_NE(statuses.front(), 0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(ExternalDataHelper::errorDomain()))
        << shown.first().toStdString();
    EXPECT_FALSE(finished);
    EXPECT_EQ(masterDataViewContext(), nullptr);
}

} // namespace
} // namespace tarnwick
