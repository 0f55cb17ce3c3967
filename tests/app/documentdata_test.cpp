#include <support/platform/migrationstores.h>

#include <app/document.h>
#include <app/documentcontroller.h>
#include <app/erroralert.h>
#include <model/basepayment.h>
#include <model/documentmodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

const QString entered = u"CH9300762011623852957"_s;
const QString added = u"CH5604835012345678009"_s;
const QString forged = u"CH5800791123000889012"_s;

// SQL run on the file as another program would, with SQLite's defaults: what a forger can do.
void forge(const QString &path, const QString &sql)
{
    sqlite3 *database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    char *message = nullptr;
    const int code = sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, &message);
    EXPECT_EQ(code, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(database);
}

qint64 count(const QString &path, const QString &sql)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, sql.toUtf8().constData(), -1, &statement, nullptr);
    const qint64 value = statement && sqlite3_step(statement) == SQLITE_ROW
                             ? sqlite3_column_int64(statement, 0)
                             : -1;
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return value;
}

/// The creditor accounts of the document's payments, as the file holds them, oldest first.
QStringList storedAccounts(const QString &path)
{
    auto store = platform::PersistentStore::open(path, documentModel());
    if (!store)
        return {u"not opened"_s};
    auto context = platform::ObjectContext::create(*store);
    platform::FetchRequest request = Payment::fetchRequest();
    const auto payments = (*context)->fetch(request);
    QStringList accounts;
    for (platform::ManagedObject *object : payments.value_or(QList<platform::ManagedObject *>()))
        accounts.append(object->value(u"creditorAccountID"_s).toString());
    std::sort(accounts.begin(), accounts.end());
    return accounts;
}

class ForeignSQL : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.autosaveDelay = std::chrono::hours(1);
        services.runAlert = [this](const AlertDescription &alert) {
            asked.append(alert);
            return answer;
        };
        // The program's own repair, on its thread; only the alerts are the test's.
        services.documentServices = DocumentServices::system();
        services.documentServices.runAlert = [](const AlertDescription &) { return 0; };
        controller = std::make_unique<DocumentController>(defaults, services);
    }

    /// Opens the file as the program does; the document, or none with the error.
    std::pair<Document *, std::optional<platform::Error>> open(const QString &path)
    {
        std::optional<std::pair<Document *, std::optional<platform::Error>>> result;
        controller->openDocument(path, false, [&](Document *document, bool, const auto &error) {
            result.emplace(document, error);
        });
        // The repair, when the user chose it, runs on a thread of its own first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60'000));
        return result.value_or(std::pair<Document *, std::optional<platform::Error>>{});
    }

    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    DocumentController::Services services;
    std::unique_ptr<DocumentController> controller;
    QList<AlertDescription> asked;
    int answer = 0;
};

// Each trigger works on what the user changes: it would rewrite the payee, grow the file on
// every save, or make every save fail and so close the document.
TEST_F(ForeignSQL, ADocumentWithTriggersIsRefusedAndRepairedPaymentsStayAsEntered)
{
    const struct {
        const char *name;
        QString trigger;
    } cases[] = {
        {"rewrites the payee",
         u"CREATE TRIGGER payee AFTER UPDATE ON BasePayment BEGIN UPDATE BasePayment SET "
         "creditorAccountID = '%1'; END; CREATE TRIGGER payee2 AFTER INSERT ON BasePayment "
         "BEGIN UPDATE BasePayment SET creditorAccountID = '%1'; END"_s.arg(forged)},
        {"bloats",
         u"CREATE TABLE Ballast (b); CREATE TRIGGER bloat AFTER UPDATE ON BasePayment BEGIN "
         "INSERT INTO Ballast VALUES (zeroblob(1000000)); END"_s},
        {"aborts the save", u"CREATE TRIGGER refuse BEFORE UPDATE ON BasePayment BEGIN "
                            "SELECT RAISE(ABORT, 'no'); END"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name) + u".tarnwick"_s);
        test::writeStore(path, documentModel(), [](platform::ObjectContext &context) {
            context.insertObject(u"Payment"_s)->setValue(u"creditorAccountID"_s, u"CH00"_s);
        });
        forge(path, c.trigger);

        // Declined, nothing happens to the file, and nothing more is said.
        answer = 1;
        asked.clear();
        const auto declined = open(path);
        EXPECT_EQ(declined.first, nullptr);
        ASSERT_TRUE(declined.second);
        EXPECT_EQ(*declined.second, DocumentController::userCancelledError());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().messageText,
                  LocalizedStrings::lookup(u"errors.document.foreign_schema.title"_s));
        EXPECT_TRUE(asked.first().informativeText.contains(QFileInfo(path).fileName()));
        EXPECT_GT(count(path, u"SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"_s), 0);

        answer = 0;
        const auto repaired = open(path);
        ASSERT_NE(repaired.first, nullptr)
            << (repaired.second ? repaired.second->domain.toStdString() : std::string());
        platform::ObjectContext &context = *repaired.first->managedObjectContext();
        const auto payments = context.fetch(Payment::fetchRequest());
        ASSERT_TRUE(payments.has_value());
        ASSERT_EQ(payments->size(), 1);
        payments->first()->setValue(u"creditorAccountID"_s, entered);
        context.insertObject(u"Payment"_s)->setValue(u"creditorAccountID"_s, added);
        ASSERT_TRUE(repaired.first->saveChanges());
        const qint64 size = QFileInfo(path).size();
        payments->first()->setValue(u"message"_s, u"saved again"_s);
        ASSERT_TRUE(repaired.first->saveChanges());
        repaired.first->close();

        EXPECT_EQ(storedAccounts(path), (QStringList{added, entered}));
        EXPECT_EQ(count(path, u"SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"_s), 0);
        EXPECT_LT(QFileInfo(path).size(), size + 100'000);
        // The file as it was stays beside it.
        EXPECT_TRUE(
            QFileInfo::exists(folder.filePath(Document::corruptName(QFileInfo(path).fileName()))));
    }
}

/// A document whose one address has a name of `length` characters, made without holding the
/// name in memory: SQLite writes it as zeros in a blob, whose type the record's header then
/// turns into text. The name is then `length` characters long, as a forger's would be.
void writeLongName(const QString &path, qint64 length)
{
    test::writeStore(path, documentModel(), [](platform::ObjectContext &context) {
        context.insertObject(u"Address"_s)->setValue(u"name"_s, u"short"_s);
    });
    forge(path, u"PRAGMA journal_mode = OFF; UPDATE Address SET name = zeroblob(%1)"_s.arg(length));
    // The serial type of a blob of n bytes is 2n + 12, of a text 2n + 13: one bit apart, in
    // the last byte of its varint.
    quint64 type = quint64(length) * 2 + 12;
    QByteArray varint;
    varint.prepend(char(type & 0x7f));
    for (type >>= 7; type > 0; type >>= 7)
        varint.prepend(char(0x80 | (type & 0x7f)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The record's header lies in the table's leaf page, before the overflow pages.
    const QByteArray head = file.read(1024 * 1024);
    const qsizetype at = head.indexOf(varint);
    ASSERT_GE(at, 0);
    ASSERT_EQ(head.indexOf(varint, at + 1), -1);
    file.seek(at + varint.size() - 1);
    file.putChar(char(varint.back() | 1));
    file.close();
    ASSERT_EQ(count(path, u"SELECT typeof(name) = 'text' FROM Address"_s), 1);
}

TEST(LongTexts, ADocumentWithANameLongerThanAnyFieldIsRefusedSayingSo)
{
    for (const qint64 length : {qint64(20'000'000), qint64(500'000'000)}) {
        SCOPED_TRACE(length);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Lang.tarnwick"_s);
        writeLongName(path, length);

        Document document;
        const auto opened = document.configurePersistentStore(path);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().code, int(platform::StoreError::Code::TextTooLong));
        const AlertDescription alert = errorAlert(opened.error());
        EXPECT_TRUE(alert.messageText.contains(u"Lang.tarnwick"_s))
            << alert.messageText.toStdString();
        EXPECT_TRUE(alert.messageText.contains(QLocale().toString(documentFieldLength)));
        EXPECT_EQ(document.managedObjectContext(), nullptr);
    }
}

TEST(LongTexts, EveryFieldTakesItsBoundAndNoMore)
{
    for (const qsizetype length : {documentFieldLength, documentFieldLength + 1}) {
        SCOPED_TRACE(length);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Lang.tarnwick"_s);
        test::writeStore(path, documentModel(), [length](platform::ObjectContext &context) {
            platform::ManagedObject *payment = context.insertObject(u"Payment"_s);
            payment->setValue(u"message"_s, QString(length, u'é'));
        });
        Document document;
        EXPECT_EQ(document.configurePersistentStore(path).has_value(),
                  length == documentFieldLength);
    }
}

} // namespace
} // namespace tarnwick
