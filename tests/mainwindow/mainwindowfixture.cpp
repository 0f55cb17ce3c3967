/*
 * Gives the main-window tests a document, a print target and payments to work with. A test opens
 * the in-memory document first, because accounts, payments and windows all work on its context;
 * changes then reach a shown window when settle() runs the event loop. At the end the window is
 * let go before the context, and the context before the undo manager it may report to. Printing is
 * diverted to PDF files, whose text pdftotext reads back for comparison.
 */
#include "mainwindowfixture.h"

#include <support/testenvironment.h>

#include <mainwindow/mainwindowscenes.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <mainwindow/paymentstablemodel.h>
#include <model/documentmodel.h>
#include <platform/clock.h>
#include <platform/decimal.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

// The details pane of both windows builds its cards from the document's scenes.
class DocumentScenes final : public ::testing::Environment {
public:
    void SetUp() override { registerMainWindowScenes(); }
};

// GoogleTest takes ownership of the environment and runs its SetUp() before the first test. The
// constant exists only so that the registration happens during static initialisation.
const ::testing::Environment *const documentScenes =
    ::testing::AddGlobalTestEnvironment(new DocumentScenes);

} // namespace

void InMemoryDocumentTest::TearDown()
{
    // The clock's pin is static state, so one left behind would reach the next test of the same
    // process.
    context.reset();
    platform::Clock::pinNow(std::nullopt);
}

// A failed ASSERT_TRUE returns from this method only, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void InMemoryDocumentTest::openDocument(bool undoable)
{
    auto store = platform::PersistentStore::openInMemory(documentModel());
    ASSERT_TRUE(store);
    auto made = platform::ObjectContext::create(*store);
    ASSERT_TRUE(made);
    context = std::move(made).value();
    if (undoable)
        context->setUndoManager(&undo);
}

void InMemoryDocumentTest::settle()
{
    // The second round delivers what handlers of the first one posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QString InMemoryDocumentTest::text(const char *key)
{
    return LocalizedStrings::lookup(QString::fromLatin1(key));
}

QString builtInTemplates()
{
    return fixturesFolder() + u"/../../resources/Plugins/Templates.qzplugin"_s;
}

void printInto(Printer &printer, QStringList &documents)
{
    Printer::Places places;
    places.builtInPlugin = builtInTemplates();
    printer.setPlaces(places);
    printer.setDialog([&documents](QPrinter &chosen, const Printer::Paint &paint) {
        // Static, so that the PDF files outlive the dialog and stay readable until the process
        // ends.
        static QTemporaryDir folder;
        const QString path =
            folder.filePath(u"print-%1.pdf"_s.arg(QUuid::createUuid().toString(QUuid::Id128)));
        chosen.setOutputFormat(QPrinter::PdfFormat);
        chosen.setOutputFileName(path);
        documents.append(path);
        paint(chosen);
        return true;
    });
}

QString pdfText(const QString &path, const QStringList &options)
{
    QProcess process;
    process.start(u"pdftotext"_s, options + QStringList{path, u"-"_s});
    // A program that does not start, runs over 30 seconds or reports an error gives an empty text.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

void MainPageTest::TearDown()
{
    window.reset();
    InMemoryDocumentTest::TearDown();
}

DebitAccount *MainPageTest::debitAccount(const QString &name)
{
    DebitAccount *made = DebitAccount::create(*context);
    made->setName(name);
    made->setIsDone(true);
    return made;
}

Payment *MainPageTest::duePayment(const QString &title, DebitAccount *from)
{
    Payment *made = Payment::insertNew(*context);
    made->setTitle(title);
    made->setAmount(platform::Decimal(5));
    made->setCurrency(u"CHF"_s);
    made->setDebitAccount(from);
    made->setExecutionDate(QDateTime(QDate(2024, 4, 2), QTime(0, 0)));
    return made;
}

void MainPageTest::select(const QList<Payment *> &payments) const
{
    PaymentsListViewController &list = *window->listController();
    QItemSelectionModel *selection = list.tableView()->selectionModel();
    selection->clearSelection();
    // Each row is added to the selection just cleared; Rows widens the one index in column 1 to
    // the whole row.
    for (const Payment *chosen : payments)
        selection->select(list.model()->index(list.model()->row(chosen), 1),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace tarnwick::test
