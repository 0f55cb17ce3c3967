/*
 * Renders the built-in print templates with sample payments and compares the resulting HTML with
 * stored golden pages. Further tests cover the error a broken template reports, the formatting of
 * account numbers, references and creditor details, and the plugin's property list, whose entries
 * must match template files that exist. Rendering returns either a page or an error, so tests
 * check which one they hold before reading it. The golden folder is found through an environment
 * variable that must be set before the run.
 */
#include "printfixture.h"

#include <mainwindow/print/printabletexts.h>
#include <mainwindow/print/printpages.h>
#include <model/address.h>
#include <model/paymentinstruction.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// The leading colon makes this a Qt resource path, so the templates are read from resources built
// into the program, not from the disk. German versions lie in de.lproj beneath it under the same
// file names.
const QString pluginFolder = u":/Plugins/Templates.qzplugin"_s;

// If the variable is unset, the path starts at /tests and opening the golden file fails the test.
QString goldenFolder()
{
    return qEnvironmentVariable("TARNWICK_SOURCE_DIR") + u"/tests/mainwindow/golden"_s;
}

// Compares a page with its reviewed copy. With TARNWICK_WRITE_GOLDEN=1 the copy is rewritten
// instead, for review before it is committed.
void expectGolden(const QString &page, const QString &name)
{
    QFile file(goldenFolder() + u'/' + name);
    // An unset or non-numeric variable reads as 0, so an ordinary run compares.
    if (qEnvironmentVariableIntValue("TARNWICK_WRITE_GOLDEN") == 1) {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(page.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    // Neither side is normalised: the file is opened without text mode, so a difference in line
    // endings or trailing blanks fails too.
    EXPECT_EQ(page.toStdString(), file.readAll().toStdString());
}

TEST(PrintPages, RendersThePaymentListWithTheBuiltInTemplate)
{
    test::PrintFixture fixture;
    const auto page = renderPaymentsPage(pluginFolder + u"/PaymentsTemplate.html"_s,
                                         fixture.samplePayments(), u"Finanzen 2024"_s);
    // The message after ASSERT is evaluated only on failure, so error() is not touched while a
    // page is present. Stopping here also keeps the dereference below from running on an error.
    ASSERT_TRUE(page.has_value()) << page.error().description().toStdString();
    expectGolden(*page, u"payments.html"_s);
}

TEST(PrintPages, RendersThePaymentListInGerman)
{
    test::PrintFixture fixture;
    const auto page = renderPaymentsPage(pluginFolder + u"/de.lproj/PaymentsTemplate.html"_s,
                                         fixture.samplePayments(), QString());
    ASSERT_TRUE(page.has_value()) << page.error().description().toStdString();
    expectGolden(*page, u"payments.de.html"_s);
}

TEST(PrintPages, RendersOnePageForNoPayments)
{
    test::PrintFixture fixture;
    // An empty list is valid input and must give a page, not an error.
    const auto page = renderPaymentsPage(pluginFolder + u"/PaymentsTemplate.html"_s, {}, QString());
    ASSERT_TRUE(page.has_value()) << page.error().description().toStdString();
    expectGolden(*page, u"nopayments.html"_s);
}

TEST(PrintPages, RendersAPaymentOrderWithTheBuiltInTemplate)
{
    test::PrintFixture fixture;
    const PaymentInstruction *instruction = fixture.sampleInstruction(fixture.samplePayments());
    const auto page = renderPaymentInstructionPage(
        pluginFolder + u"/PaymentInstructionTemplate.html"_s, *instruction, u"Finanzen 2024"_s);
    ASSERT_TRUE(page.has_value()) << page.error().description().toStdString();
    expectGolden(*page, u"paymentinstruction.html"_s);
}

TEST(PrintPages, AFailingTemplateGivesItsPlaceAndNoPage)
{
    test::PrintFixture fixture;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"PaymentsTemplate.html"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<p>{{ databaseName }}</p>\n{{#for p in payments}}\n{{ p.creditorAddress.context }}"
               "{{/for}}\n");
    // Closing writes out buffered data, so the renderer, which opens the path itself, reads the
    // whole template.
    file.close();

    const auto page = renderPaymentsPage(path, fixture.samplePayments(), u"Finanzen"_s);
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().code, mintrel::TemplateError::Code::UnknownKey);
    EXPECT_EQ(page.error().file, path);
    EXPECT_EQ(page.error().line, 3);
}

TEST(PrintableTexts, AccountsAndReferencesPrintInTheGroupsOfAnInvoice)
{
    // Accounts and RF references are grouped in fours from the left, digit references in fives
    // from the right. With 27 digits the first block takes the remaining 2, with 16 digits it
    // takes 1. Each stored text goes through both functions: an IBAN stays untouched as a
    // reference, and a long digit string stays untouched as an account.
    const struct {
        QString stored;
        QString account;
        QString reference;
    } cases[] = {
        {u"CH9300762011623852957"_s, u"CH93 0076 2011 6238 5295 7"_s, u"CH9300762011623852957"_s},
        {u"ch93 0076 2011 6238 5295 7"_s, u"CH93 0076 2011 6238 5295 7"_s,
         u"ch93 0076 2011 6238 5295 7"_s},
        // A QR or orange-slip reference in blocks of five from the right.
        {u"210000000003139471430009017"_s, u"210000000003139471430009017"_s,
         u"21 00000 00003 13947 14300 09017"_s},
        {u"1234567890123456"_s, u"1234567890123456"_s, u"1 23456 78901 23456"_s},
        {u"RF18539007547034"_s, u"RF18 5390 0754 7034"_s, u"RF18 5390 0754 7034"_s},
        // A postal account and free text stay as they were entered.
        {u"01-39139-1"_s, u"01-39139-1"_s, u"01-39139-1"_s},
        {u"Rechnung 42"_s, u"Rechnung 42"_s, u"Rechnung 42"_s},
        {QString(), QString(), QString()},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.stored.toStdString());
        EXPECT_EQ(printableAccount(each.stored), each.account);
        EXPECT_EQ(printableReference(each.stored), each.reference);
    }
}

TEST(PrintableTexts, TheCreditorsNamePrintsOnceUnderItsTitle)
{
    test::PrintFixture fixture;
    Payment *payment = fixture.samplePayments().constFirst();
    Address *address = payment->creditorAddress();
    address->setStreet(u"Bahnhofstrasse"_s);
    address->setBuildingNo(u"1"_s);
    // The sample payment has no title yet, so the name is left out of the details. Once a title is
    // set, the name moves into them. The text comes back unescaped, with & and < as stored.
    EXPECT_EQ(printableCreditorDetails(*payment), u"Bahnhofstrasse 1, 8001 Zürich"_s);
    payment->setTitle(u"Miete April"_s);
    EXPECT_EQ(printableCreditorDetails(*payment),
              u"Müller & Söhne <AG>, Bahnhofstrasse 1, 8001 Zürich"_s);
}

// Frees a whole property list tree through its root. Nodes fetched from the tree belong to it and
// must not be freed separately or used after the root is gone.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPointer = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// Gives an empty string for a missing node or one of another type, so callers can pass a lookup's
// result straight in. The library allocates the value; it is copied into the QString before being
// freed.
QString plistText(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char *value = nullptr;
    plist_get_string_val(node, &value);
    const QString text = QString::fromUtf8(value);
    std::free(value);
    return text;
}

TEST(PrintPages, TheBuiltInPluginDescribesBothTemplates)
{
    QFile file(pluginFolder + u"/Info.plist"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    // The parser below reads only the XML form, so a binary property list is caught here first.
    ASSERT_TRUE(xml.startsWith("<?xml"));
    plist_t parsed = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &parsed);
    // Ownership is taken before the first check, so an ASSERT that returns early still frees the
    // tree. A failed parse leaves the pointer null, which the next line catches.
    const PlistPointer root(parsed);
    ASSERT_TRUE(root);
    ASSERT_EQ(plist_get_node_type(root.get()), PLIST_DICT);
    EXPECT_EQ(plistText(plist_dict_get_item(root.get(), "CFBundleIdentifier")),
              u"brevandor.tarnwick2.plugin"_s);
    for (const char *name : {"PaymentsTemplate", "PaymentInstructionTemplate"}) {
        SCOPED_TRACE(name);
        plist_t entry = plist_dict_get_item(root.get(), name);
        ASSERT_TRUE(entry && plist_get_node_type(entry) == PLIST_DICT);
        const QString fileName = plistText(plist_dict_get_item(entry, "File Name"));
        EXPECT_TRUE(QFile::exists(pluginFolder + u'/' + fileName)) << fileName.toStdString();
        EXPECT_TRUE(QFile::exists(pluginFolder + u"/de.lproj/"_s + fileName))
            << fileName.toStdString();
        plist_t settings = plist_dict_get_item(entry, "Settings");
        ASSERT_TRUE(settings && plist_get_node_type(settings) == PLIST_DICT);
        EXPECT_FALSE(plistText(plist_dict_get_item(settings, "Orientation")).isEmpty());
        for (const char *margin : {"Top Margin", "Left Margin", "Bottom Margin", "Right Margin"}) {
            plist_t value = plist_dict_get_item(settings, margin);
            // A margin written as an integer in the property list fails here; it must be a real.
            ASSERT_TRUE(value && plist_get_node_type(value) == PLIST_REAL) << margin;
        }
    }
    QFile style(pluginFolder + u"/style.css"_s);
    ASSERT_TRUE(style.open(QIODevice::ReadOnly));
    // The match includes the line break and the four-space indent, so merely reformatting the
    // stylesheet breaks it.
    EXPECT_TRUE(style.readAll().contains(".pagebreak {\n    page-break-after: always;"));
}

} // namespace
} // namespace tarnwick
