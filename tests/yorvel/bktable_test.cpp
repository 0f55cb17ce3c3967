#include <support/qstringprinter.h>

#include <yorvel/accountid.h>
#include <yorvel/archivedclasses.h>
#include <yorvel/bkrule.h>
#include <yorvel/bkstringlist.h>
#include <yorvel/bktable.h>
#include <yorvel/clearingid.h>
#include <yorvel/esraccountid.h>
#include <yorvel/referencenumber.h>

#include <platform/clock.h>
#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>
#include <platform/notificationcenter.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;
using tarnwick::platform::Clock;
using tarnwick::platform::KeyedArchive;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;
using tarnwick::platform::NotificationCenter;

namespace {

QByteArray packageFixture(const QString &name)
{
    QFile file(QStringLiteral(KEYED_ARCHIVE_FIXTURES "/packages/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

/// Counts the change notifications of one table while it lives.
class NotificationCount {
public:
    explicit NotificationCount(const BKTable &table)
        : m_token(NotificationCenter::defaultCenter().addObserver(
              BKTable::updatedNotification(), &table, nullptr, [this](const auto &) { ++count; }))
    {}
    ~NotificationCount() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;

private:
    NotificationCenter::Token m_token;
};

class PinnedClock : public testing::Test {
protected:
    void SetUp() override
    {
        Clock::pinNow(m_now);
        Clock::pinLoginName(u"bea"_s);
    }
    void TearDown() override
    {
        Clock::pinNow(std::nullopt);
        Clock::pinLoginName(std::nullopt);
    }
    const QDateTime m_now{QDate(2026, 3, 1), QTime(9, 30), Qt::UTC};
};

std::shared_ptr<BKRecord> recordWithKey(std::int64_t key, bool active)
{
    auto record = std::make_shared<BKRecord>();
    record->setKey(key);
    record->setActive(active);
    return record;
}

std::weak_ordering byKeyDescending(const BKRecord &left, const BKRecord &right)
{
    return right.key().value_or(0) <=> left.key().value_or(0);
}

} // namespace

using BKTableChanges = PinnedClock;

TEST_F(BKTableChanges, AddingGivesKeyDatesAndUserAndStoresACopy)
{
    BKTable table(u"QZPayments"_s);
    BKRecord record;
    ASSERT_TRUE(table.add(record).has_value());
    EXPECT_EQ(record.key(), 1);
    EXPECT_EQ(record.creationDate(), m_now);
    EXPECT_EQ(record.creationUser(), u"bea"_s);
    EXPECT_EQ(record.modificationDate(), m_now);
    EXPECT_EQ(record.modificationUser(), u"bea"_s);
    const auto stored = table.selectForKey(1);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored.get(), &record);

    BKRecord second;
    second.setCreationUser(u"carl"_s);
    ASSERT_TRUE(table.add(second).has_value());
    EXPECT_EQ(second.key(), 2);
    EXPECT_EQ(second.modificationUser(), u"carl"_s);
}

TEST_F(BKTableChanges, ChangingStampsTheModificationOnly)
{
    BKTable table;
    BKRecord record;
    record.setKey(5);
    record.setCreationUser(u"anna"_s);
    ASSERT_TRUE(table.change(record).has_value());
    EXPECT_EQ(record.creationUser(), u"anna"_s);
    EXPECT_EQ(record.modificationUser(), u"bea"_s);
    EXPECT_EQ(record.modificationDate(), m_now);
    EXPECT_EQ(table.countAll(), 1u);

    BKRecord unkeyed;
    ASSERT_TRUE(table.change(unkeyed).has_value());
    EXPECT_EQ(unkeyed.key(), 1);
    table.remove(record);
    EXPECT_FALSE(table.selectForKey(5));
    EXPECT_EQ(table.countAll(), 1u);
}

TEST_F(BKTableChanges, ASequenceAtItsMaximumRefusesTheRecord)
{
    BKTable table;
    table.setSequence(std::make_shared<BKSequence>(0, 1, 1, false));
    BKRecord record;
    const auto added = table.add(record);
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(describe(added.error()), u"Maximum value of sequence reached."_s);
    EXPECT_FALSE(record.key());
    EXPECT_EQ(table.countAll(), 0u);

    table.setSequence(nullptr);
    EXPECT_EQ(table.nextKey().error(), BKTable::Error::noSequence);
}

TEST(BKTable, SelectionsHandOutStoredRecordsOrCopies)
{
    BKTable table;
    for (std::int64_t key = 1; key <= 4; ++key)
        ASSERT_TRUE(table.add(*recordWithKey(key, key != 3)).has_value());

    const auto all = table.selectAll();
    ASSERT_EQ(all.size(), 4u);
    for (const auto &record : all)
        EXPECT_EQ(record.get(), table.selectForKey(*record->key()).get());

    auto active = table.selectActiveOrderedBy(&byKeyDescending);
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(active.front()->key(), 4);
    EXPECT_EQ(active.back()->key(), 1);
    active.front()->setActive(false);
    EXPECT_TRUE(table.selectForKey(4)->active());
    EXPECT_NE(active.front().get(), table.selectForKey(4).get());

    EXPECT_EQ(table.selectWhere(&BKRecord::compareActive, 0).size(), 1u);
    EXPECT_TRUE(table.selectWhere(&BKRecord::compareActive, 2).empty());
    EXPECT_TRUE(table.selectWhere(&BKTable::dummyConditionWithValue, 1).empty());
    EXPECT_EQ(table.selectWithRule(BKRule::isActiveRule()).size(), 3u);
    EXPECT_EQ(table.countActive(), 3u);
    EXPECT_EQ(table.countWithRule(BKRule()), 4u);
}

TEST(BKTable, NestedBracketsPostOnceAtTheOutermostEnd)
{
    BKTable table;
    NotificationCount notifications(table);
    table.endUpdate();
    EXPECT_EQ(notifications.count, 0);
    table.beginUpdate();
    table.beginUpdate();
    ASSERT_TRUE(table.add(*recordWithKey(1, true)).has_value());
    table.remove(*recordWithKey(1, true));
    table.endUpdate();
    EXPECT_EQ(notifications.count, 0);
    table.endUpdate();
    EXPECT_EQ(notifications.count, 1);
    EXPECT_EQ(table.updateCount(), 0);
    ASSERT_TRUE(table.add(*recordWithKey(2, true)).has_value());
    EXPECT_EQ(notifications.count, 2);
}

TEST(BKTable, UnarchivingPostsAndADamagedFileChangesNothing)
{
    BKTable table(u"QZDebitAccounts"_s);
    ASSERT_TRUE(table.add(*recordWithKey(9, true)).has_value());
    NotificationCount notifications(table);
    QByteArray data = packageFixture(u"table.data"_s);
    const auto classes = packageMemberClasses(u"debitAccounts.data"_s);

    EXPECT_FALSE(table.unarchiveData(data.first(data.size() - 1), classes).has_value());
    EXPECT_EQ(notifications.count, 0);
    EXPECT_TRUE(table.selectForKey(9));

    ASSERT_TRUE(table.unarchiveData(data, classes).has_value());
    EXPECT_EQ(notifications.count, 1);
    EXPECT_FALSE(table.selectForKey(9));
    EXPECT_EQ(table.countAll(), 2u);
}

TEST(BKTable, OurArchiveOfATableReadsAsTheOneWrittenByAnotherWriter)
{
    const auto classes = packageMemberClasses(u"debitAccounts.data"_s);
    BKTable theirs;
    ASSERT_TRUE(theirs.unarchiveData(packageFixture(u"table.data"_s), classes).has_value());

    // The same table, made by us: the script's two records and a sequence at 2.
    BKTable made(u"QZDebitAccounts"_s);
    for (std::int64_t key : {1, 2}) {
        BKRecord record;
        record.setKey(key);
        record.setActive(key == 1);
        record.setCreationDate(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        record.setCreationUser(u"anna"_s);
        ASSERT_TRUE(made.add(record).has_value());
        made.selectForKey(key)->setModificationDate(
            QDateTime::fromSecsSinceEpoch(1700000060, Qt::UTC));
    }
    made.setSequence(
        std::make_shared<BKSequence>(0, std::numeric_limits<std::int64_t>::max(), 2, false));
    BKTable ours;
    ASSERT_TRUE(ours.unarchiveData(made.archivedData(classes), classes).has_value());

    EXPECT_EQ(ours.name(), theirs.name());
    ASSERT_EQ(ours.countAll(), theirs.countAll());
    for (std::int64_t key : {1, 2}) {
        SCOPED_TRACE(key);
        const auto left = ours.selectForKey(key);
        const auto right = theirs.selectForKey(key);
        ASSERT_TRUE(left && right);
        EXPECT_EQ(left->active(), right->active());
        EXPECT_EQ(left->creationDate(), right->creationDate());
        EXPECT_EQ(left->modificationDate(), right->modificationDate());
        EXPECT_EQ(left->creationUser(), right->creationUser());
        EXPECT_EQ(left->modificationUser(), right->modificationUser());
        EXPECT_EQ(left->description().section(u'\n', 1), right->description().section(u'\n', 1));
    }
    ASSERT_TRUE(ours.sequence() && theirs.sequence());
    EXPECT_EQ(*ours.sequence(), *theirs.sequence());
}

TEST(ArchivedClasses, IdentifiersTextsAndSequencesDecodeThroughTheirSetters)
{
    const auto result = KeyedArchive::decode(
        packageFixture(u"values.data"_s), packageMemberClasses(u"payments.data"_s),
        [](KeyedDecoder &top) {
            const auto swiss = top.decodeObjectOf<std::shared_ptr<AccountId>>(u"SwissIBAN");
            ASSERT_TRUE(swiss && *swiss);
            EXPECT_EQ((*swiss)->className(), u"SwissIBAN"_s);
            EXPECT_EQ((*swiss)->string(), u"CH9300762011623852957"_s);
            EXPECT_TRUE((*swiss)->isSwissIBAN());

            const auto postal = top.decodeObjectOf<std::shared_ptr<AccountId>>(u"PostAccountId");
            ASSERT_TRUE(postal && *postal);
            EXPECT_TRUE((*postal)->isValid());
            EXPECT_EQ((*postal)->dtaExportString(), u"010001628"_s);

            const auto isr = top.decodeObjectOf<std::shared_ptr<AccountId>>(u"ESRAccountId");
            ASSERT_TRUE(isr && *isr);
            const auto *shortId = dynamic_cast<const ESRAccountId *>(isr->get());
            ASSERT_TRUE(shortId);
            EXPECT_TRUE(shortId->isShortId());

            EXPECT_EQ(top.decodeObjectOf<std::shared_ptr<AccountId>>(u"IBAN").value()->className(),
                      u"IBAN"_s);
            EXPECT_EQ(top.decodeObjectOf<ClearingId>(u"ClearingId")->displayString(), u"8390"_s);
            const auto reference = top.decodeObjectOf<ReferenceNumber>(u"ReferenceNumber");
            ASSERT_TRUE(reference);
            EXPECT_EQ(reference->stringValue(), u"000000000012345"_s);

            const auto list = top.decodeObjectOf<std::shared_ptr<BKStringList>>(u"StringList");
            ASSERT_TRUE(list && *list);
            EXPECT_EQ((*list)->list(), (QStringList{u"first"_s, u"second"_s, u"third\nline"_s}));
            EXPECT_FALSE((*list)->isValid());

            const auto sequence = top.decodeObjectOf<std::shared_ptr<BKSequence>>(u"Sequence");
            ASSERT_TRUE(sequence && *sequence);
            EXPECT_EQ((*sequence)->nextValue().value(), 100);
            EXPECT_EQ((*sequence)->nextValue().value(), -5);
        });
    EXPECT_TRUE(result.has_value());
}

TEST(ArchivedClasses, IdentifiersAndTextsReadBackWhatWeWrote)
{
    const auto classes = packageMemberClasses(u"recipients.data"_s);
    const std::shared_ptr<AccountId> account = std::make_shared<ESRAccountId>(u"01-000162-8"_s);
    const auto list = std::make_shared<BKStringList>(u"a\nb"_s, 4, 35);
    const QByteArray data = KeyedArchive::encode(classes, [&](KeyedEncoder &top) {
        top.encodeObject(u"account", account);
        top.encodeObject(u"clearing", ClearingId(u"08390"_s));
        top.encodeObject(u"reference",
                         ReferenceNumber(u"12345"_s, ReferenceNumber::ShortAccountId::No));
        top.encodeObject(u"list", list);
    });
    const auto result = KeyedArchive::decode(data, classes, [&](KeyedDecoder &top) {
        const auto decoded = top.decodeObjectOf<std::shared_ptr<AccountId>>(u"account");
        ASSERT_TRUE(decoded && *decoded);
        EXPECT_EQ((*decoded)->className(), u"ESRAccountId"_s);
        EXPECT_EQ((*decoded)->dtaExportString(), account->dtaExportString());
        EXPECT_EQ(top.decodeObjectOf<ClearingId>(u"clearing"), ClearingId(u"08390"_s));
        EXPECT_EQ(top.decodeObjectOf<ReferenceNumber>(u"reference")->stringValue(),
                  u"0000000000012345"_s);
        const auto decodedList = top.decodeObjectOf<std::shared_ptr<BKStringList>>(u"list");
        ASSERT_TRUE(decodedList && *decodedList);
        EXPECT_EQ(**decodedList, *list);
    });
    EXPECT_TRUE(result.has_value());
}

TEST(BKTable, EveryTruncatedOrFlippedMemberFailsOrReadsWithoutHarm)
{
    const QByteArray data = packageFixture(u"table.data"_s);
    const auto classes = packageMemberClasses(u"debitAccounts.data"_s);
    for (qsizetype size = 0; size < data.size(); ++size) {
        BKTable table;
        EXPECT_FALSE(table.unarchiveData(data.first(size), classes).has_value()) << size;
    }
    for (qsizetype index = 0; index < data.size(); ++index) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray damaged = data;
            damaged[index] = static_cast<char>(damaged[index] ^ (1 << bit));
            BKTable table;
            if (table.unarchiveData(damaged, classes)) {
                for (const auto &record : table.selectAll())
                    ASSERT_TRUE(record);
            }
        }
    }
}
