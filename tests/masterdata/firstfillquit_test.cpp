// A quit while the first start fills the master data from the copies that come with the program.
// The program's end waits for the thread pool, so no task of the fill may wait for the main
// thread; and whatever the moment, each set is either stored whole with its dates or not at all.
#include <masterdata/externaldatahelper.h>
#include <masterdata/externaldataupdates.h>
#include <masterdata/filedownloader.h>
#include <masterdata/masterdataproviders.h>
#include <masterdata/masterdatastore.h>
#include <platform/store/fetchrequest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <semaphore>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

enum class QuitPoint { none, beforeRows, afterRows, afterCommit };

/// The real store, with a quit requested from the worker of the first set that reaches `point`.
/// That worker then goes on only once the main thread is on its way out, as it would find it had
/// the user quit at that very moment.
class QuittingStore final : public ExternalDataStore {
public:
    QuittingStore(std::shared_ptr<MasterDataStore> inner, QuitPoint point,
                  std::function<void()> quit)
        : m_inner(std::move(inner))
        , m_point(point)
        , m_quit(std::move(quit))
    {}

    std::optional<QDateTime> lastUpdate(ExternalData kind) override
    {
        return m_inner->lastUpdate(kind);
    }
    void setLastUpdate(ExternalData kind, const std::optional<QDateTime> &date) override
    {
        m_inner->setLastUpdate(kind, date);
    }
    std::optional<QDateTime> lastUpdateServerDate(ExternalData kind) override
    {
        return m_inner->lastUpdateServerDate(kind);
    }
    void setLastUpdateServerDate(ExternalData kind, const std::optional<QDateTime> &date) override
    {
        m_inner->setLastUpdateServerDate(kind, date);
    }

    void replaceRows(ExternalData kind, RowWriting write, std::function<bool()> isCanceled,
                     Replaced replaced) override
    {
        m_inner->replaceRows(
            kind,
            [this, kind, write = std::move(write)](ExternalDataTransaction &transaction) {
                reach(QuitPoint::beforeRows, kind);
                auto written = write(transaction);
                reach(QuitPoint::afterRows, kind);
                return written;
            },
            std::move(isCanceled),
            [this, kind, replaced = std::move(replaced)](platform::Result<void> result) {
                if (result)
                    reach(QuitPoint::afterCommit, kind);
                replaced(std::move(result));
            });
    }

    /// Lets the worker held at the quit point go on.
    void mainThreadIsQuitting() { m_quitting.release(); }
    std::optional<ExternalData> quitKind() const
    {
        const int kind = m_quitKind;
        return kind < 0 ? std::nullopt : std::optional(static_cast<ExternalData>(kind));
    }

private:
    void reach(QuitPoint point, ExternalData kind)
    {
        int none = -1;
        if (point != m_point || !m_quitKind.compare_exchange_strong(none, int(kind)))
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), m_quit, Qt::QueuedConnection);
        (void)m_quitting.try_acquire_for(std::chrono::seconds(20));
    }

    std::shared_ptr<MasterDataStore> m_inner;
    QuitPoint m_point;
    std::function<void()> m_quit;
    std::atomic<int> m_quitKind = -1;
    std::binary_semaphore m_quitting{0};
};

struct FillOutcome {
    /// Whether the thread pool ended within the wait the program gives it on its way out.
    bool poolEnded = true;
    std::optional<ExternalData> quitKind;
    std::map<ExternalData, qsizetype> rows;
    std::map<ExternalData, bool> dated;
};

/// A first start in a new folder that fills every set from the program's copies, quit at `point`
/// as the program quits: every update cancelled, then the wait for the thread pool. What the
/// store holds is read afterwards as the next start would find it.
FillOutcome fillAndQuit(QuitPoint point)
{
    FillOutcome outcome;
    QTemporaryDir folder;
    const auto copies = std::make_shared<FileDownloader>(u"CachedExternalData"_s);
    std::shared_ptr<QuittingStore> store;
    std::unique_ptr<ExternalDataHelper> helper;
    helper = std::make_unique<ExternalDataHelper>(
        copies, masterDataBaseAddress(),
        [&]() -> platform::Result<std::shared_ptr<ExternalDataStore>> {
            auto opened = MasterDataStore::open(folder.path());
            if (!opened)
                return platform::Unexpected(opened.error());
            store = std::make_shared<QuittingStore>(*opened, point, [&] {
                helper->cancelAllUpdates();
                store->mainThreadIsQuitting();
                outcome.poolEnded = QThreadPool::globalInstance()->waitForDone(5000);
            });
            return std::shared_ptr<ExternalDataStore>(store);
        },
        &MasterDataProviders::make);
    helper->loadContainer([](std::optional<platform::Error> error) { ASSERT_FALSE(error); });

    std::optional<platform::Result<ExternalDataUpdates>> list;
    ExternalDataUpdates::fetch(
        {allExternalData.begin(), allExternalData.end()}, *copies, masterDataBaseAddress(),
        [&list](platform::Result<ExternalDataUpdates> read) { list = read; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.has_value(); }));
    EXPECT_TRUE(list && *list);
    if (!list || !*list)
        return outcome;
    QObject owner;
    bool loaded = false;
    helper->applyBundledUpdates(
        **list, copies, &owner, [](const platform::Error &) {}, [&loaded] { loaded = true; });
    if (point == QuitPoint::none)
        EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, 120000));
    else
        EXPECT_TRUE(QTest::qWaitFor([&] { return store->quitKind().has_value(); }, 120000));
    // What a stuck wait left behind is let go before the folder goes.
    while (!QThreadPool::globalInstance()->waitForDone(10))
        QCoreApplication::processEvents();
    outcome.quitKind = store->quitKind();
    store.reset();
    helper.reset();
    QCoreApplication::processEvents();

    auto reopened = MasterDataStore::open(folder.path());
    EXPECT_TRUE(reopened.has_value());
    if (!reopened)
        return outcome;
    for (const ExternalData kind : allExternalData) {
        platform::FetchRequest request;
        request.entityName = entityName(kind);
        outcome.rows[kind] = (*reopened)->viewContext().count(request).value_or(-1);
        outcome.dated[kind] = (*reopened)->lastUpdateServerDate(kind).has_value();
    }
    return outcome;
}

TEST(FirstFillQuit, EndsAtOnceAtEveryPointAndLeavesEachSetWholeOrUntouched)
{
    const FillOutcome whole = fillAndQuit(QuitPoint::none);
    for (const ExternalData kind : allExternalData) {
        SCOPED_TRACE(listKey(kind).toStdString());
        EXPECT_TRUE(whole.dated.at(kind));
        EXPECT_GT(whole.rows.at(kind), 0);
    }

    for (const QuitPoint point :
         {QuitPoint::beforeRows, QuitPoint::afterRows, QuitPoint::afterCommit}) {
        SCOPED_TRACE(int(point));
        const FillOutcome quit = fillAndQuit(point);
        EXPECT_TRUE(quit.poolEnded);
        ASSERT_TRUE(quit.quitKind.has_value());
        for (const ExternalData kind : allExternalData) {
            SCOPED_TRACE(listKey(kind).toStdString());
            if (quit.dated.at(kind)) {
                EXPECT_EQ(quit.rows.at(kind), whole.rows.at(kind));
            } else {
                EXPECT_EQ(quit.rows.at(kind), 0);
            }
        }
        // The set the quit caught is stored only when it had committed already.
        EXPECT_EQ(quit.dated.at(*quit.quitKind), point == QuitPoint::afterCommit);
    }
}

} // namespace
} // namespace tarnwick
