#include <support/qstringprinter.h>

#include <yorvel/bkrule.h>
#include <yorvel/qzdocument.h>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;
using tarnwick::platform::KeyedArchive;

namespace {

QString package(const QString &name)
{
    return QStringLiteral(KEYED_ARCHIVE_FIXTURES "/packages/") + name;
}

const QStringList defaultNames = {u"QZDebitAccounts"_s, u"QZRecipients"_s, u"QZPayments"_s,
                                  u"QZPayInstructions"_s};

std::vector<BKTable *> tablesOf(const QZDocument &document)
{
    return {&document.debitAccountsTable(), &document.recipientsTable(), &document.paymentsTable(),
            &document.payInstructionsTable()};
}

std::weak_ordering byKey(const BKRecord &left, const BKRecord &right)
{
    return left.key().value_or(0) <=> right.key().value_or(0);
}

} // namespace

TEST(QZDocument, ReadsEveryMemberIntoItsTable)
{
    QZDocument document;
    ASSERT_TRUE(document.read(package(u"all.tarnwick"_s)).has_value());
    const auto tables = tablesOf(document);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tables[i]->countAll(), std::uint64_t(i + 2));
        EXPECT_EQ(tables[i]->name(), u"Table %1"_s.arg(i));
        EXPECT_EQ(document.table(defaultNames[i]), tables[i]);
        EXPECT_EQ(tables[i]->document(), &document);
        for (const auto &record : tables[i]->selectAll())
            EXPECT_EQ(record->document(), &document);
    }
    EXPECT_FALSE(document.debitAccountsTable().selectForKey(2)->active());
    EXPECT_EQ(document.debitAccountForKey(1), document.debitAccountsTable().selectForKey(1));
    EXPECT_FALSE(document.debitAccountForKey(99));
    EXPECT_EQ(document.payments().size(), 4u);
    EXPECT_EQ(document.payInstructions().size(), 5u);
    const auto record = document.recipientsTable().selectForKey(1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->creationUser(), u"anna"_s);
    EXPECT_EQ(record->creationDate(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
}

TEST(QZDocument, MissingAndOtherFilesLeaveTheTablesAsMade)
{
    for (const QString &name : {u"none.tarnwick"_s, u"some.tarnwick"_s}) {
        SCOPED_TRACE(name.toStdString());
        QZDocument document;
        ASSERT_TRUE(document.read(package(name)).has_value());
        const auto tables = tablesOf(document);
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(tables[i]->name(), defaultNames[i]);
            EXPECT_EQ(tables[i]->countAll(), 0u);
            EXPECT_EQ(tables[i]->nextKey().value(), 1);
        }
        EXPECT_EQ(document.debitAccountsTable().countAll(), name == u"some.tarnwick" ? 2u : 0u);
    }
}

TEST(QZDocument, KeepsDefaultNamesAndReadsAbsentKeysAsNothing)
{
    QZDocument document;
    ASSERT_TRUE(document.read(package(u"odd.tarnwick"_s)).has_value());
    EXPECT_EQ(document.debitAccountsTable().name(), u"Something else"_s);
    EXPECT_EQ(document.table(u"QZDebitAccounts"_s), &document.debitAccountsTable());
    EXPECT_FALSE(document.table(u"Something else"_s));

    EXPECT_TRUE(document.recipientsTable().selectAll().empty());
    EXPECT_EQ(document.paymentsTable().name(), std::nullopt);
    EXPECT_FALSE(document.paymentsTable().selectForKey(7)->active());

    // Without "MaxValue" a sequence stands at its maximum 0 and hands out no further key.
    BKRecord record;
    const auto added = document.payInstructionsTable().add(record);
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error(), BKTable::Error::maximumValueReached);
}

TEST(QZDocument, AMemberThatCannotBeReadFailsTheReadAndIsNamed)
{
    using Code = QZDocument::Code;
    const struct {
        const char16_t *package;
        Code code;
        const char16_t *member;
        KeyedArchive::Code archiveCode;
        const char16_t *className;
    } cases[] = {
        {u"plainfile.tarnwick", Code::notADirectory, u"", KeyedArchive::Code::notAPropertyList,
         u""},
        {u"absent.tarnwick", Code::notADirectory, u"", KeyedArchive::Code::notAPropertyList, u""},
        {u"foldermember.tarnwick", Code::memberIsAFolder, u"recipients.data",
         KeyedArchive::Code::notAPropertyList, u""},
        {u"pipemember.tarnwick", Code::unreadableMember, u"payments.data",
         KeyedArchive::Code::notAPropertyList, u""},
        {u"truncated.tarnwick", Code::undecodableMember, u"recipients.data",
         KeyedArchive::Code::notAPropertyList, u""},
        {u"unknownclass.tarnwick", Code::undecodableMember, u"payments.data",
         KeyedArchive::Code::unknownClass, u"BKRule"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.package).toStdString());
        QZDocument document;
        const auto read = document.read(package(QString::fromUtf16(c.package)));
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().code, c.code);
        EXPECT_EQ(read.error().member, QString::fromUtf16(c.member));
        EXPECT_EQ(read.error().archiveError.code, c.archiveCode);
        EXPECT_EQ(read.error().archiveError.className, QString::fromUtf16(c.className));
        if (c.code != Code::notADirectory) {
            EXPECT_TRUE(describe(read.error()).contains(QString::fromUtf16(c.member)));
        }
    }
}

TEST(QZDocument, AnswersQueriesByDefaultTableNames)
{
    QZDocument document;
    ASSERT_TRUE(document.read(package(u"all.tarnwick"_s)).has_value());
    const auto active =
        document.processQuery(BKQuery(u"QZPayments"_s, BKRule::isActiveRule(), &byKey));
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(active[0]->key(), 1);
    EXPECT_EQ(active[1]->key(), 3);
    EXPECT_NE(active[0].get(), document.paymentsTable().selectForKey(1).get());
    EXPECT_EQ(document.processQuery(BKQuery(u"QZPayments"_s, BKRule())).size(), 4u);
    EXPECT_TRUE(document.processQuery(BKQuery(u"Table 2"_s, BKRule())).empty());
    EXPECT_TRUE(document.processQuery(BKQuery()).empty());
}
