// A document made in one time zone and opened by a process in another shows and writes the same
// days: in the lists, in the editor, in pain.001 and in the DTA file. Each side runs in a process
// of its own (this program again, with one test chosen), so that nothing of the first zone stays
// behind in the second.

#include "dtaorders.h"

#include <model/dateformatters.h>
#include <model/documentmodel.h>
#include <platform/calendarday.h>
#include <support/timezones.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <array>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

struct DaysOfPayment {
    QDate execution;
    QDate invoice;
};

// Weekdays on both sides of the changes of summer time in 2026 (Sundays 29 March and 25 October),
// the invoices dated on those Sundays and on the last day of a year.
const std::array<DaysOfPayment, 5> paymentDays = {{
    {QDate(2026, 3, 27), QDate(2026, 3, 29)},
    {QDate(2026, 3, 30), QDate(2026, 3, 29)},
    {QDate(2026, 10, 23), QDate(2026, 10, 25)},
    {QDate(2026, 10, 26), QDate(2026, 10, 25)},
    {QDate(2026, 12, 28), QDate(2026, 12, 31)},
}};

constexpr char roleVariable[] = "TARNWICK_DAYS_ROLE";
constexpr char zoneVariable[] = "TARNWICK_DAYS_ZONE";
constexpr char documentVariable[] = "TARNWICK_DAYS_DOCUMENT";

QString paymentLine(QDate execution, const QString &shownExecution, QDate invoice)
{
    return u"payment %1 %2 %3 invoice %4"_s.arg(execution.toString(Qt::ISODate), shownExecution,
                                                QLocale::c().dayName(execution.dayOfWeek()),
                                                invoice.toString(Qt::ISODate));
}

/// What a process that reads these days right shows and writes, sorted.
QStringList expectedLines()
{
    QStringList lines;
    for (const DaysOfPayment &days : paymentDays) {
        lines.append(paymentLine(days.execution, mediumDateFormatter().string(days.execution),
                                 days.invoice));
        // Once in the pain.001 order, once in the DTA order.
        lines.append(paymentLine(days.execution, mediumDateFormatter().string(days.execution),
                                 days.invoice));
        lines.append(u"pain.001 "_s + days.execution.toString(Qt::ISODate));
        lines.append(u"DTA "_s + days.execution.toString(u"yyMMdd"_s));
    }
    lines.sort();
    return lines;
}

/// What this process shows and writes of the document at \a path, sorted: each payment's days as
/// the lists and the editor show them, the requested execution days of pain.001 and the
/// processing days of the DTA file.
QStringList shownAndWritten(const QString &path)
{
    test::DTAOrders f;
    f.context.reset();
    auto store = platform::PersistentStore::open(path, documentModel());
    EXPECT_TRUE(store.has_value());
    if (!store)
        return {};
    f.store = *store;
    f.context = std::move(platform::ObjectContext::create(f.store).value());
    QStringList lines;
    const auto payments = f.context->fetch(Payment::fetchRequest());
    EXPECT_TRUE(payments.has_value());
    for (platform::ManagedObject *object : payments.value_or(QList<platform::ManagedObject *>())) {
        const auto *payment = static_cast<Payment *>(object);
        const std::optional<QDateTime> execution = payment->executionDate();
        lines.append(paymentLine(platform::calendarDay(execution).value_or(QDate()),
                                 execution ? mediumDateFormatter().string(*execution) : QString(),
                                 platform::calendarDay(payment->invoiceDate()).value_or(QDate())));
    }
    const auto orders = f.context->fetch(PaymentInstruction::fetchRequest());
    EXPECT_TRUE(orders.has_value());
    for (platform::ManagedObject *object : orders.value_or(QList<platform::ManagedObject *>())) {
        auto &order = *static_cast<PaymentInstruction *>(object);
        if (order.debitAccount()->rawFormat() == 2) {
            const auto text = f.dtaWriter().serialize(order);
            EXPECT_TRUE(text.has_value());
            // The first segment of each payment's record holds its value day before the
            // currency.
            static const QRegularExpression valueDay(u"^01.*(\\d{6})CHF"_s);
            for (const QString &segment : test::segments(text.value_or(QString()))) {
                if (const QRegularExpressionMatch match = valueDay.match(segment); match.hasMatch())
                    lines.append(u"DTA "_s + match.captured(1));
            }
            continue;
        }
        const auto document = f.writer().serialize(order);
        EXPECT_TRUE(document.has_value());
        const QString xml = document ? QString::fromUtf8(document->documentData()) : QString();
        static const QRegularExpression day(u"<ReqdExctnDt>([^<]*)</ReqdExctnDt>"_s);
        for (auto match = day.globalMatch(xml); match.hasNext();)
            lines.append(u"pain.001 "_s + match.next().captured(1));
    }
    lines.sort();
    return lines;
}

/// Makes the document at \a path as the program would: each day picked where the user is.
void makeDocument(const QString &path)
{
    test::DTAOrders f;
    f.context.reset();
    auto store = platform::PersistentStore::open(path, documentModel());
    ASSERT_TRUE(store.has_value());
    f.store = *store;
    f.context = std::move(platform::ObjectContext::create(f.store).value());
    f.account = f.debitAccount();
    f.account->setRawFormat(2);
    PaymentInstruction *dta = f.dtaOrder();
    PaymentInstruction *iso = f.order(f.debitAccount());
    for (const DaysOfPayment &days : paymentDays) {
        Payment *written = f.dtaPayment(dta, PaymentKind::iban);
        written->setExecutionDate(platform::startOfCalendarDay(days.execution));
        written->setInvoiceDate(platform::startOfCalendarDay(days.invoice));
        PaymentsGroup *group = f.group(iso);
        group->setExecutionDate(platform::startOfCalendarDay(days.execution));
        Payment *sent = f.payment(group);
        sent->setExecutionDate(platform::startOfCalendarDay(days.execution));
        sent->setInvoiceDate(platform::startOfCalendarDay(days.invoice));
    }
    ASSERT_TRUE(f.context->save().has_value());
}

/// Runs this program's `DaysAcrossZones.InAProcessOfItsOwn` in \a zone; its output.
QStringList inProcess(const char *role, const char *zone, const QString &path)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(roleVariable), QString::fromLatin1(role));
    environment.insert(QString::fromLatin1(zoneVariable), QString::fromLatin1(zone));
    environment.insert(QString::fromLatin1(documentVariable), path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=DaysAcrossZones.InAProcessOfItsOwn"_s});
    EXPECT_TRUE(child.waitForFinished(120000)) << role << " in " << zone << " did not end";
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    QStringList lines;
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(u"day: "_s))
            lines.append(line.mid(5));
    }
    return lines;
}

/// Turns every day of the document at \a path into what earlier versions kept for it: the start
/// of the day in Zurich, or, for \a invoices, a moment of the afternoon there.
void keepDaysAsEarlierVersions(const QString &path)
{
    sqlite3 *database = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &database), SQLITE_OK);
    const QTimeZone zurich("Europe/Zurich");
    const auto update = [&](const char *sql, const QDateTime &moment, qint64 key) {
        sqlite3_stmt *statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(database, sql, -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_int64(statement, 1, moment.toMSecsSinceEpoch());
        sqlite3_bind_int64(statement, 2, key);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    };
    for (const char *table : {"BasePayment", "PaymentsGroup"}) {
        const QByteArray select = QByteArray("SELECT Z_PK, executionDate, ") +
                                  (qstrcmp(table, "BasePayment") == 0 ? "invoiceDate" : "NULL") +
                                  " FROM " + table;
        sqlite3_stmt *rows = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(database, select.constData(), -1, &rows, nullptr), SQLITE_OK);
        QList<std::array<qint64, 3>> found;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            found.append(
                {sqlite3_column_int64(rows, 0), sqlite3_column_int64(rows, 1),
                 sqlite3_column_type(rows, 2) == SQLITE_NULL ? -1 : sqlite3_column_int64(rows, 2)});
        }
        sqlite3_finalize(rows);
        const QByteArray execution =
            QByteArray("UPDATE ") + table + " SET executionDate = ? WHERE Z_PK = ?";
        for (const auto &[key, executionDay, invoiceDay] : found) {
            const QDate day = platform::dayOfStored(executionDay);
            update(execution.constData(), day.startOfDay(zurich), key);
            if (invoiceDay < 0)
                continue;
            const QDate invoice = platform::dayOfStored(invoiceDay);
            update("UPDATE BasePayment SET invoiceDate = ? WHERE Z_PK = ?",
                   QDateTime(invoice, QTime(15, 47, 31, 250), zurich), key);
        }
    }
    sqlite3_close(database);
}

} // namespace

// Run by the tests below in a process of their own.
TEST(DaysAcrossZones, InAProcessOfItsOwn)
{
    const QByteArray role = qgetenv(roleVariable);
    if (role.isEmpty())
        GTEST_SKIP() << "Run by the tests of days across zones";
    const test::ScopedTimeZone zone(qgetenv(zoneVariable).constData());
    const QString path = qEnvironmentVariable(documentVariable);
    if (role == "make")
        makeDocument(path);
    for (const QString &line : shownAndWritten(path))
        std::printf("day: %s\n", qPrintable(line));
}

TEST(DaysAcrossZones, ADocumentShowsAndWritesItsDaysInEveryZone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList expected = expectedLines();
    ASSERT_EQ(expected.size(), 20);
    const std::array<std::pair<const char *, std::array<const char *, 4>>, 3> pairs = {{
        {"Europe/Zurich", {"UTC", "America/Los_Angeles", "Asia/Tokyo", "Pacific/Auckland"}},
        {"America/Los_Angeles", {"Europe/Zurich"}},
        {"Pacific/Auckland", {"Europe/Zurich"}},
    }};
    for (const auto &[made, opened] : pairs) {
        SCOPED_TRACE(made);
        const QString path = folder.filePath(QString::fromLatin1(made).replace(u'/', u'-'));
        EXPECT_EQ(inProcess("make", made, path), expected);
        for (const char *zone : opened) {
            if (!zone)
                continue;
            SCOPED_TRACE(zone);
            EXPECT_EQ(inProcess("open", zone, path), expected);
        }
    }
}

// Earlier versions kept the start of the day where they ran, or a moment of that day from the
// clock; such a document opens on the days it showed where it was made, and the starts of a day
// on those days in other zones too.
TEST(DaysAcrossZones, ADocumentOfAnEarlierVersionOpensOnItsDays)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"earlier"_s);
    const QStringList expected = expectedLines();
    ASSERT_EQ(inProcess("make", "Europe/Zurich", path), expected);
    keepDaysAsEarlierVersions(path);
    for (const char *zone : {"Europe/Zurich", "UTC", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        EXPECT_EQ(inProcess("open", zone, path), expected);
    }
}

} // namespace tarnwick
