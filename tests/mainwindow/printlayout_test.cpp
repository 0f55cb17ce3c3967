#include "mainwindowfixture.h"
#include "printfixture.h"

#include <mainwindow/print/printpages.h>
#include <mainwindow/print/wholetablerows.h>
#include <mainwindow/printer.h>
#include <model/address.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <platform/decimal.h>

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

constexpr double millimetre = 72 / 25.4;

/// One word of a printed page as the PDF places it, in points from the page's top left.
struct Word {
    int page = 0;
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
};

QList<Word> printedWords(const QString &document)
{
    static const QRegularExpression pattern(
        u"<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
        u"yMax=\"[\\d.]+\">([^<]*)</word>"_s);
    QList<Word> words;
    int page = -1;
    auto matches = pattern.globalMatch(test::pdfText(document, {u"-bbox"_s}));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.captured(4).isNull() && match.captured(1).isNull()) {
            ++page;
            continue;
        }
        words.append({page, match.captured(4), match.captured(1).toDouble(),
                      match.captured(2).toDouble(), match.captured(3).toDouble()});
    }
    return words;
}

/// The words of one printed line, left to right.
using Line = QList<Word>;

QList<Line> printedLines(const QList<Word> &words)
{
    QList<Line> lines;
    for (const Word &word : words) {
        auto same = std::find_if(lines.begin(), lines.end(), [&word](const Line &line) {
            return line.first().page == word.page && std::abs(line.first().yMin - word.yMin) < 1;
        });
        if (same == lines.end())
            lines.append(Line{word});
        else
            same->append(word);
    }
    for (Line &line : lines)
        std::sort(line.begin(), line.end(),
                  [](const Word &a, const Word &b) { return a.xMin < b.xMin; });
    return lines;
}

const Word *wordOn(const Line &line, const QString &text)
{
    for (const Word &word : line)
        if (word.text == text)
            return &word;
    return nullptr;
}

/// Checks the payments' tables of a printed document: under each heading line (which names its
/// columns by their first words, the last column right-aligned), every word ends at least 2 mm
/// before the next column begins, and an amount (and its currency) ends where the amounts'
/// heading ends. Returns how many lines of amounts it saw.
int expectColumnsApart(const QList<Line> &lines, const QStringList &headings,
                       const QString &amountHeading)
{
    int amounts = 0;
    QList<double> starts;
    double amountsEnd = 0;
    int page = -1;
    double headingBottom = 0;
    for (const Line &line : lines) {
        if (const Word *last = wordOn(line, amountHeading);
            last && wordOn(line, headings.first())) {
            starts.clear();
            for (const QString &heading : headings)
                starts.append(wordOn(line, heading) ? wordOn(line, heading)->xMin : qInf());
            amountsEnd = last->xMax;
            page = line.first().page;
            headingBottom = line.first().yMin;
            continue;
        }
        // An order's group heading ("02.04.2024 · CHF · …") stands between two tables.
        if (starts.isEmpty() || line.first().page != page || line.first().yMin <= headingBottom ||
            wordOn(line, u"·"_s))
            continue;
        const std::string shown = [&line] {
            QStringList texts;
            for (const Word &word : line)
                texts.append(word.text);
            return texts.join(u' ').toStdString();
        }();
        SCOPED_TRACE(shown);
        // The amount is the last word at the column's end, its currency code the one before.
        qsizetype amountWords = 0;
        if (std::abs(line.last().xMax - amountsEnd) < 1) {
            ++amounts;
            amountWords = 1;
            static const QRegularExpression currency(u"^[A-Z]{3}$"_s);
            if (line.size() > 1 && currency.match(line.at(line.size() - 2).text).hasMatch())
                amountWords = 2;
        }
        const double amountStart =
            amountWords > 0 ? line.at(line.size() - amountWords).xMin : qInf();
        for (qsizetype index = 0; index < line.size() - amountWords; ++index) {
            const Word &word = line.at(index);
            // The column the word starts in ends where the next one begins.
            double nextStart = amountStart;
            for (const double start : std::as_const(starts))
                if (start > word.xMin + 0.5) {
                    nextStart = std::min(nextStart, start);
                    break;
                }
            EXPECT_LE(word.xMax, nextStart - 2 * millimetre) << word.text.toStdString();
        }
    }
    return amounts;
}

/// Payments that once printed into each other: a QR-IBAN with its QR reference, a long French
/// IBAN with a long creditor reference, and a CHF payment with a message.
QList<Payment *> crowdedPayments(test::PrintFixture &fixture)
{
    const QDateTime day(QDate(2024, 4, 2), QTime(0, 0));
    const auto address = [&fixture](const QString &name, const QString &street, const QString &code,
                                    const QString &city, const QString &country) {
        Address *made = Address::insertNew(*fixture.context);
        made->setName(name);
        made->setStreet(street);
        made->setPostalCode(code);
        made->setCity(city);
        made->setCountryCode(country);
        return made;
    };
    Payment *qr = fixture.payment("1949.75", u"CHF"_s, u"Elektrizitätswerk"_s);
    qr->setCreditorAddress(
        address(u"EW Musterstadt"_s, u"Werkstrasse 4"_s, u"3000"_s, u"Bern"_s, u"CH"_s));
    qr->setCreditorAccountID(u"CH4431999123000889012"_s);
    qr->setReferenceNumber(u"210000000003139471430009017"_s);
    qr->setExecutionDate(day);

    Payment *french = fixture.payment("12345.60", u"EUR"_s, u"Fournisseur"_s);
    french->setCreditorAddress(address(u"Société Générale des Fournitures"_s,
                                       u"Avenue des Champs-Élysées 101"_s, u"75008"_s, u"Paris"_s,
                                       u"FR"_s));
    french->setCreditorAccountID(u"FR7630006000011234567890189"_s);
    french->setReferenceNumber(u"RF71234823123456789012345"_s);
    french->setExecutionDate(day.addDays(1));

    Payment *chf = fixture.payment("80", u"CHF"_s, u"Verein"_s);
    chf->setCreditorAccountID(u"CH9300762011623852957"_s);
    chf->setMessage(u"Mitgliederbeitrag 2024"_s);
    chf->setExecutionDate(day.addDays(1));
    return {qr, french, chf};
}

PaymentInstruction *orderOf(test::PrintFixture &fixture, const QList<Payment *> &payments)
{
    auto *account = fixture.context->insert<DebitAccount>(u"DebitAccount"_s);
    account->setName(u"Geschäftskonto"_s);
    account->setNumber(u"CH5604835012345678009"_s);
    auto *instruction = fixture.context->insert<PaymentInstruction>(u"PaymentInstruction"_s);
    instruction->setName(u"Geschäftskonto"_s);
    instruction->setCreationDate(test::PrintFixture::pinnedNow());
    instruction->setPath(u"/home/anna/Zahlungen/Geschäftskonto-240331.xml"_s);
    instruction->setDebitAccount(account);
    QHash<QString, PaymentsGroup *> groups;
    for (Payment *payment : payments) {
        const QString currency = payment->currency().value_or(u"CHF"_s);
        PaymentsGroup *&group = groups[currency];
        if (!group) {
            group = fixture.context->insert<PaymentsGroup>(u"PaymentsGroup"_s);
            group->setCurrency(currency);
            group->setExecutionDate(payment->executionDate());
            group->setTotalAmount(platform::Decimal(0));
            group->setInstruction(instruction);
        }
        group->setTotalAmount(*group->totalAmount() + *payment->amount());
        payment->setPaymentGroup(group);
    }
    return instruction;
}

QString printed(const QString &templateName, const Printer::Renderer &render)
{
    Printer printer;
    QStringList documents;
    test::printInto(printer, documents);
    const auto done = printer.print(templateName, templateName + u"PrintInfo"_s, render);
    EXPECT_TRUE(done);
    return documents.value(0);
}

QString printedList(const QList<Payment *> &payments)
{
    return printed(u"PaymentsTemplate"_s, [&payments](const QString &file) {
        return renderPaymentsPage(file, payments, u"Finanzen 2024"_s);
    });
}

QString printedOrder(const PaymentInstruction &order)
{
    return printed(u"PaymentInstructionTemplate"_s, [&order](const QString &file) {
        return renderPaymentInstructionPage(file, order, u"Finanzen 2024"_s);
    });
}

QString joined(const QList<Word> &words)
{
    QStringList texts;
    for (const Word &word : words)
        texts.append(word.text);
    return u' ' + texts.join(u' ') + u' ';
}

TEST(PrintedPages, ColumnsStandApartAndNumbersPrintInTheirGroups)
{
    test::PrintFixture fixture;
    const QList<Payment *> payments = crowdedPayments(fixture);
    const struct {
        const char *name;
        QString document;
        QStringList headings;
    } prints[] = {
        {"list",
         printedList(payments),
         {u"Ausführungsdatum"_s, u"Begünstigter"_s, u"Konto"_s, u"Referenz"_s}},
        {"order",
         printedOrder(*orderOf(fixture, payments)),
         {u"Begünstigter"_s, u"Konto"_s, u"Referenz"_s}},
    };
    for (const auto &print : prints) {
        SCOPED_TRACE(print.name);
        const QList<Word> words = printedWords(print.document);
        ASSERT_FALSE(words.isEmpty());
        const QString text = joined(words);
        for (const QString &groups :
             {u" CH44 3199 9123 0008 8901 2 "_s, u" 21 00000 00003 13947 14300 09017 "_s,
              u" RF71 2348 2312 3456 7890 1234 5 "_s})
            EXPECT_TRUE(text.contains(groups))
                << groups.toStdString() << " in " << text.toStdString();
        // The French IBAN may wrap at a group's blank, never inside one.
        for (const QString &group :
             {u"FR76"_s, u"3000"_s, u"6000"_s, u"0112"_s, u"3456"_s, u"7890"_s, u"189"_s})
            EXPECT_TRUE(text.contains(u' ' + group + u' ')) << group.toStdString();
        if (QString::fromLatin1(print.name) == u"order"_s) {
            EXPECT_TRUE(text.contains(u" CH56 0483 5012 3456 7800 9 "_s)) << "the debit account";
            // Each group's table has the same columns: the accounts begin at one place.
            QList<double> accounts;
            for (const Word &word : words)
                if (word.text == u"Konto"_s)
                    accounts.append(word.xMin);
            ASSERT_EQ(accounts.size(), 2);
            EXPECT_NEAR(accounts.at(0), accounts.at(1), 0.5);
        }
        // Three payments, and in the list the two totals.
        EXPECT_EQ(expectColumnsApart(printedLines(words), print.headings, u"Betrag"_s),
                  QString::fromLatin1(print.name) == u"list"_s ? 5 : 3);
    }
}

TEST(PrintedPages, TheListsTotalsStandUnderTheAmounts)
{
    test::PrintFixture fixture;
    const QList<Line> lines = printedLines(printedWords(printedList(crowdedPayments(fixture))));
    double amountsEnd = 0;
    QStringList totals;
    for (const Line &line : lines) {
        if (const Word *heading = wordOn(line, u"Betrag"_s))
            amountsEnd = heading->xMax;
        if (wordOn(line, u"Anzahl:"_s)) {
            EXPECT_NEAR(line.last().xMax, amountsEnd, 1);
            totals.append(line.at(line.size() - 2).text + u' ' + line.last().text);
        }
    }
    EXPECT_EQ(totals, (QStringList{u"CHF 2’029.75"_s, u"EUR 12’345.60"_s}));
}

// Enough payments of three lines each for several pages: every payment's lines, its name to
// its town, print on one page, in the list and in an order.
TEST(PrintedPages, APaymentIsNeverCutAcrossPages)
{
    test::PrintFixture fixture;
    QList<Payment *> payments;
    for (int index = 0; index < 60; ++index) {
        Payment *payment = fixture.payment("100", u"CHF"_s, u"Zahlung%1"_s.arg(index));
        Address *creditor = Address::insertNew(*fixture.context);
        creditor->setName(u"Empfänger%1"_s.arg(index));
        creditor->setStreet(u"Strasse%1"_s.arg(index));
        creditor->setPostalCode(u"8001"_s);
        creditor->setCity(u"Ort%1"_s.arg(index));
        payment->setCreditorAddress(creditor);
        payment->setCreditorAccountID(u"CH9300762011623852957"_s);
        payment->setMessage(u"Rechnung %1 vom März mit einem langen Text, der in seiner Spalte "
                            u"umbricht und die Zeile höher macht als den Namen%1"_s.arg(index));
        payment->setExecutionDate(QDateTime(QDate(2024, 4, 2), QTime(0, 0)));
        payments.append(payment);
    }
    const struct {
        const char *name;
        QString document;
    } prints[] = {
        {"list", printedList(payments)},
        {"order", printedOrder(*orderOf(fixture, payments))},
    };
    for (const auto &print : prints) {
        SCOPED_TRACE(print.name);
        const QList<Word> words = printedWords(print.document);
        const auto pageOf = [&words](const QString &text) {
            for (const Word &word : words)
                if (word.text == text || word.text == text + u',')
                    return word.page;
            return -1;
        };
        ASSERT_GE(pageOf(u"Zahlung59"_s), 1) << "the payments fill more than one page";
        for (int index = 0; index < payments.size(); ++index) {
            SCOPED_TRACE(index);
            const int page = pageOf(u"Zahlung%1"_s.arg(index));
            ASSERT_GE(page, 0);
            EXPECT_EQ(pageOf(u"Ort%1"_s.arg(index)), page);
            EXPECT_EQ(pageOf(u"Namen%1"_s.arg(index)), page);
        }
    }
}

/// The page each row of the first table of \a document begins on.
QList<int> rowPages(const QTextDocument &document)
{
    QList<int> pages;
    const auto frames = document.rootFrame()->childFrames();
    auto *table = frames.isEmpty() ? nullptr : qobject_cast<QTextTable *>(frames.first());
    if (!table)
        return pages;
    const qreal pageHeight = document.pageSize().height();
    for (int row = 0; row < table->rows(); ++row) {
        const QTextBlock block = table->cellAt(row, 0).firstCursorPosition().block();
        const qreal top = document.documentLayout()->blockBoundingRect(block).top();
        pages.append(int(std::floor(top / pageHeight)));
    }
    return pages;
}

/// Whether a total row (one of the \a totals last rows) stands on a page without a payment.
bool hasTotalAlone(const QList<int> &pages, int totals)
{
    const QList<int> payments = pages.mid(1, pages.size() - 1 - totals);
    for (qsizetype row = pages.size() - totals; row < pages.size(); ++row)
        if (!payments.contains(pages.at(row)))
            return true;
    return false;
}

// The list's totals close its payments: however many payments fill the pages, each total
// stands on a page with at least one of them, never alone under the repeated heading.
TEST(WholeTableRows, ATotalNeverStandsAloneOnAPage)
{
    int aloneBefore = 0;
    for (int count = 1; count <= 40; ++count) {
        SCOPED_TRACE(count);
        QString html = u"<table width=\"100%\"><thead><tr><th>Datum</th><th>Begünstigter</th>"
                       u"<th>Konto</th><th>Referenz</th><th>Betrag</th></tr></thead><tbody>"_s;
        for (int row = 0; row < count; ++row)
            html += u"<tr><td>02.04.2024</td><td>Empfänger %1<br>Strasse %1<br>8001 Zürich</td>"
                    u"<td>CH93 0076 2011 6238 5295 7</td><td>Rechnung %1</td><td>100.00</td>"
                    u"</tr>"_s.arg(row);
        html += u"<tr><td colspan=\"4\">Anzahl: %1</td><td>CHF 100.00</td></tr>"
                u"<tr><td colspan=\"4\">Anzahl: 1</td><td>EUR 12.00</td></tr>"
                u"</tbody></table>"_s.arg(count);
        QTextDocument document;
        document.setHtml(html);
        document.setPageSize(QSizeF(400, 300));
        if (hasTotalAlone(rowPages(document), 2))
            ++aloneBefore;
        keepTableRowsWhole(document);
        const QList<int> pages = rowPages(document);
        ASSERT_EQ(pages.size(), count + 3);
        EXPECT_FALSE(hasTotalAlone(pages, 2)) << pages.last();
    }
    // Laid out by Qt alone, some of these counts leave a total alone on its page.
    EXPECT_GT(aloneBefore, 0);
}

// A row taller than a page cannot be kept whole; it is cut as before and the layout ends.
TEST(WholeTableRows, ARowTallerThanAPageIsCutAsBefore)
{
    QTextDocument document;
    QString tall;
    for (int line = 0; line < 80; ++line)
        tall += u"Zeile %1<br>"_s.arg(line);
    document.setHtml(u"<table><tr><td>oben</td></tr><tr><td>"_s + tall + u"</td></tr></table>"_s);
    document.setPageSize(QSizeF(400, 300));
    const int pages = document.pageCount();
    keepTableRowsWhole(document);
    EXPECT_EQ(document.pageCount(), pages);
    EXPECT_LT(document.documentLayout()->blockBoundingRect(document.begin()).top(), 300);
}

} // namespace
} // namespace tarnwick
