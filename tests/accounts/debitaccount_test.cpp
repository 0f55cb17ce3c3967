/*
 * Checks the defaults of a new debit account, the bank number cut from its account number, the
 * choice of its next export file and the specifiers it hands to scripting. The number rules run on
 * plain texts; the rest works on an account created in a test document store. The clock and the
 * login name are pinned for the whole process, so whoever pins them has to unpin them before the
 * next test starts. The export file tests share a fixture with a temporary storage folder, and the
 * files lying in it decide which name comes next.
 */
#include <support/rules/accountsfixture.h>

#include <model/entityinfo.h>
#include <rules/iid.h>
#include <accounts/nextexportfile.h>
#include <model/address.h>
#include <model/debitaccount.h>
#include <platform/clock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using ExportFileError = DebitAccount::ExportFileError;

TEST(DebitAccountCodes, OnlyListedRawValuesGiveCases)
{
    EXPECT_EQ(debitAccountFormat(1), DebitAccount::Format::iso);
    EXPECT_EQ(debitAccountFormat(2), DebitAccount::Format::dta);
    // The neighbours of 1 and 2 are tried, so a conversion that merely casts the number fails
    // here.
    for (const qint64 raw : {0, 3, -1})
        EXPECT_FALSE(debitAccountFormat(raw)) << raw;
    EXPECT_EQ(debitAccountDebitAdvice(0), DebitAccount::DebitAdvice::no);
    EXPECT_EQ(debitAccountDebitAdvice(3), DebitAccount::DebitAdvice::collectiveWithDetails);
    // Unlike the format, the advice has a case for zero, so 4 and -1 are the first values outside
    // its range.
    for (const qint64 raw : {4, -1})
        EXPECT_FALSE(debitAccountDebitAdvice(raw)) << raw;
}

TEST(DebitAccount, CreateSetsAddressStampAndDesktopOnly)
{
    // Both pins have to stand before the account is created, as the stamp checked below is taken
    // then.
    platform::Clock::pinNow(QDateTime(QDate(2025, 3, 3), QTime(9, 30)));
    platform::Clock::pinLoginName(u"anna"_s);
    test::DocumentStore store;
    DebitAccount *account = DebitAccount::create(store.context());
    // Unpinned before the first assertion: a failing ASSERT leaves the test at once, and the fixed
    // time and user would stay for the tests after it.
    platform::Clock::pinNow(std::nullopt);
    platform::Clock::pinLoginName(std::nullopt);

    ASSERT_NE(account->address(), nullptr);
    EXPECT_FALSE(account->address()->name());
    ASSERT_NE(account->info(), nullptr);
    EXPECT_EQ(account->info()->creationUser(), u"anna"_s);
    EXPECT_EQ(account->info()->modificationUser(), u"anna"_s);
    EXPECT_EQ(account->info()->creationDate(), QDateTime(QDate(2025, 3, 3), QTime(9, 30)));
    EXPECT_EQ(account->info()->modificationDate(), account->info()->creationDate());
    // The documents folder, there to be written to even in a fresh home.
    EXPECT_EQ(account->storageLocation(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_FALSE(account->storageLocation()->isEmpty());
    EXPECT_TRUE(QFileInfo(account->storageLocation().value_or(QString())).isDir());
    EXPECT_FALSE(account->name());
    EXPECT_FALSE(account->number());
    EXPECT_FALSE(account->fileTemplate());
    EXPECT_FALSE(account->isDefault());
}

TEST(IID, CutsCharactersFiveToNineWithoutBlanks)
{
    // Blanks are dropped before the cut: "CH93 0076 2011 …" becomes "CH9300762011…", whose
    // characters five to nine are 00762. "CH93 0076" leaves eight characters, one too few, and
    // gives nothing. Letters pass, as "cdefg" shows; refusing those is left to clearingNumber.
    const struct {
        QString text;
        std::optional<QString> iid;
    } cases[] = {
        {u"CH93 0076 2011 6238 5295 7"_s, u"00762"_s},
        {u"ch9300762011623852957"_s, u"00762"_s},
        {u"ab12cdefgh"_s, u"cdefg"_s},
        {u"CH93 0076"_s, std::nullopt},
        {u"CH930076"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(iid(c.text), c.iid);
    }
}

TEST(IID, ClearingNumberIsASignedDecimalAndNothingElse)
{
    EXPECT_EQ(clearingNumber(u"00762"), 762);
    EXPECT_EQ(clearingNumber(u"+0762"), 762);
    EXPECT_EQ(clearingNumber(u"-0762"), -762);
    // Blanks at the ends or inside are refused rather than skipped, and so are other notations of
    // a number. The last text has eleven digits, more than 32 bits hold, and gives no value
    // instead of a wrapped one.
    for (const QStringView text :
         {u"cdefg", u" 0762", u"0762 ", u"07 62", u"0x762", u"+", u"", u"1e3", u"99999999999"})
        EXPECT_FALSE(clearingNumber(text)) << text.toString().toStdString();
}

TEST(DebitAccount, IIDAndDisplayNumberFollowTheNumber)
{
    test::DocumentStore store;
    DebitAccount *account = DebitAccount::create(store.context());
    // Without a number the IID is absent, while the display number is an empty text that a field
    // can show as it is.
    EXPECT_FALSE(account->iid());
    EXPECT_EQ(account->displayNumber(), u""_s);
    account->setNumber(u"ch9300762011623852957"_s);
    EXPECT_EQ(account->iid(), u"00762"_s);
    // Set in small letters without blanks, the number is shown in capitals and in groups of four:
    // 21 characters make five groups and a single one.
    EXPECT_EQ(account->displayNumber(), u"CH93 0076 2011 6238 5295 7"_s);
}

class NextExportFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs with a null
    // account.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        platform::Clock::pinNow(QDateTime(QDate(2025, 3, 3), QTime(10, 0)));
        m_account = DebitAccount::create(m_store.context());
        m_account->setStorageLocation(m_folder.path());
    }
    // Runs even when an assertion ended the test early, so the pinned time does not reach other
    // tests.
    void TearDown() override { platform::Clock::pinNow(std::nullopt); }

    // Gives the path relative to the folder, or "error" with the number of the case, so that a
    // refused name shows up as a plain mismatch in EXPECT_EQ.
    QString next() const
    {
        const auto url = m_account->nextExportFileURL();
        if (!url)
            return u"error %1"_s.arg(int(url.error()));
        return QDir(m_folder.path()).relativeFilePath(url->toLocalFile());
    }
    void touch(const QString &name) const
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_folder;
    test::DocumentStore m_store;
    // Created in the context of the store above and not deleted by the fixture.
    DebitAccount *m_account = nullptr;
};

TEST_F(NextExportFile, AddsTheFormatsExtensionOnlyWhenTheTemplateHasNone)
{
    // The format matters only for a template without an extension: 2 gives .dta, 1 gives .xml, and
    // so does 0, which is no listed format. "Order.xml" keeps its extension even with format 2.
    const struct {
        QString fileTemplate;
        qint32 rawFormat;
        QString name;
    } cases[] = {
        {u"Order"_s, 2, u"Order.dta"_s},     {u"Order"_s, 1, u"Order.xml"_s},
        {u"Order"_s, 0, u"Order.xml"_s},     {u"Order.txt"_s, 2, u"Order.txt"_s},
        {u"Order.txt"_s, 1, u"Order.txt"_s}, {u"Order.xml"_s, 2, u"Order.xml"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileTemplate.toStdString());
        m_account->setFileTemplate(c.fileTemplate);
        m_account->setRawFormat(c.rawFormat);
        EXPECT_EQ(next(), c.name);
    }
}

TEST_F(NextExportFile, CountsPastExistingFiles)
{
    m_account->setFileTemplate(u"Order"_s);
    m_account->setRawFormat(2);
    touch(u"Order.dta"_s);
    EXPECT_EQ(next(), u"Order-1.dta"_s);
    touch(u"Order-1.dta"_s);
    EXPECT_EQ(next(), u"Order-2.dta"_s);

    // The wildcards are replaced before the search, so the existing "2025-03" files count. The 2
    // at the end of the expected name is the counter, not a day.
    m_account->setFileTemplate(u"Salaries ${YEAR}-${MONTH}.xml"_s);
    m_account->setRawFormat(1);
    touch(u"Salaries 2025-03.xml"_s);
    touch(u"Salaries 2025-03-1.xml"_s);
    EXPECT_EQ(next(), u"Salaries 2025-03-2.xml"_s);
}

TEST_F(NextExportFile, RefusesEmptySettingsAndNamesOutsideTheFolder)
{
    // A template may name a subfolder, even one that does not exist yet, as long as the result
    // stays below the storage folder.
    m_account->setFileTemplate(u"Order"_s);
    EXPECT_EQ(next(), u"Order.xml"_s);
    m_account->setFileTemplate(u"Orders/${YEAR}"_s);
    EXPECT_EQ(next(), u"Orders/2025.xml"_s);

    // What counts is where the path ends up, not how it begins: in "a/../../Order" the first ".."
    // only takes back "a", and the second leaves the folder. "." is refused too, as it names the
    // folder itself.
    const struct {
        std::optional<QString> folder;
        std::optional<QString> fileTemplate;
        ExportFileError error;
    } cases[] = {
        {u""_s, u"Order"_s, ExportFileError::emptyFolder},
        {std::nullopt, u"Order"_s, ExportFileError::emptyFolder},
        {m_folder.path(), u""_s, ExportFileError::emptyTemplate},
        {m_folder.path(), std::nullopt, ExportFileError::emptyTemplate},
        {m_folder.path(), u"../Order"_s, ExportFileError::leavesFolder},
        {m_folder.path(), u"a/../../Order"_s, ExportFileError::leavesFolder},
        {m_folder.path(), u".."_s, ExportFileError::leavesFolder},
        {m_folder.path(), u"."_s, ExportFileError::leavesFolder},
        {m_folder.path() + u"/sub"_s, u"../../${YEAR}"_s, ExportFileError::leavesFolder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileTemplate.value_or(u"(none)"_s).toStdString());
        m_account->setStorageLocation(c.folder);
        m_account->setFileTemplate(c.fileTemplate);
        const auto url = m_account->nextExportFileURL();
        ASSERT_FALSE(url);
        EXPECT_EQ(url.error(), c.error);
    }
}

TEST_F(NextExportFile, CreatesTheFileExclusively)
{
    m_account->setFileTemplate(u"Order"_s);
    m_account->setRawFormat(2);
    // A link in the place of the first name must not be written through.
    const QString outside = m_folder.filePath(u"outside.txt"_s);
    // The link's target does not exist, so QFile::exists reports the link's name as free. Only a
    // creation that insists on a new file notices the link; a plain open for writing would create
    // outside.txt through it.
    ASSERT_TRUE(QFile::link(outside, m_folder.filePath(u"Order.dta"_s)));

    auto first = createNextExportFile(*m_account);
    ASSERT_TRUE(first);
    EXPECT_EQ(QFileInfo((*first)->fileName()).fileName(), u"Order-1.dta"_s);
    // The test wrote nothing to the first file; that it exists is enough to take its name.
    auto second = createNextExportFile(*m_account);
    ASSERT_TRUE(second);
    EXPECT_EQ(QFileInfo((*second)->fileName()).fileName(), u"Order-2.dta"_s);
    EXPECT_FALSE(QFile::exists(outside));

    // A folder that is set but missing is told apart from one that is not set, for which
    // nextExportFileURL gives emptyFolder.
    m_account->setStorageLocation(m_folder.filePath(u"missing"_s));
    const auto missing = createNextExportFile(*m_account);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ExportFileError::cannotCreate);
}

TEST(DebitAccount, ScriptingAddressIsNamedInsideTheAccount)
{
    test::DocumentStore store;
    DebitAccount *account = DebitAccount::create(store.context());
    // The address has no specifier as long as its account has none.
    EXPECT_FALSE(account->objectSpecifier());

    Address *address = account->scriptingAddress();
    ASSERT_EQ(address, account->address());
    EXPECT_FALSE(address->objectSpecifier());

    ScriptingReference accountSpecifier;
    accountSpecifier.keyClass = DebitAccount::scriptingClass.toString();
    accountSpecifier.key = u"debitAccount"_s;
    // Only the account gets a builder; the address then names itself by a key within the specifier
    // that this builder returns.
    account->setObjectSpecifierBuilder(
        [accountSpecifier](platform::ManagedObject &) { return accountSpecifier; });
    const auto specifier = address->objectSpecifier();
    ASSERT_TRUE(specifier);
    EXPECT_EQ(specifier->key, u"scriptingAddress"_s);
    EXPECT_EQ(specifier->containerClass, DebitAccount::scriptingClass.toString());
    ASSERT_TRUE(specifier->container);
    EXPECT_EQ(*specifier->container, accountSpecifier);

    // The builders live with these objects only, never in the store.
    ASSERT_TRUE(store.context().save());
    // A second context on the same store makes its own object for the id, whereas the first could
    // hand back the very object that carries the builder.
    auto other = platform::ObjectContext::create(store.context().sharedStore());
    ASSERT_TRUE(other);
    const auto stored = (*other)->existingObject(account->objectId());
    ASSERT_TRUE(stored);
    auto *storedAccount = dynamic_cast<DebitAccount *>(*stored);
    ASSERT_NE(storedAccount, nullptr);
    EXPECT_FALSE(storedAccount->objectSpecifierBuilder());
    ASSERT_NE(storedAccount->address(), nullptr);
    EXPECT_FALSE(storedAccount->address()->objectSpecifierBuilder());

    // Without an address the accessor gives null and does not create one.
    account->setAddress(nullptr);
    EXPECT_EQ(account->scriptingAddress(), nullptr);
}

} // namespace
} // namespace tarnwick
