/*
 * Checks the texts that tell a user what a scanned code or a searched document held when it gave
 * no usable bill. The helpers start from one valid 31-line bill, replace a single line and build
 * the expected sentence from the same localized keys, so no wording is fixed here. The tests go
 * from a single message, to a list of codes, to the result of reading a whole document, each
 * resting on the descriptions of the step before.
 */
#include <qrreading/qrcodedescription.h>
#include <resources/localizedstrings.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QStringList descriptionBillLines()
{
    return {u"SPC"_s,
            u"0200"_s,
            u"1"_s,
            u"CH4431999123000889012"_s,
            u"S"_s,
            u"Robert Schneider AG"_s,
            u"Rue du Lac"_s,
            u"1268"_s,
            u"2501"_s,
            u"Biel"_s,
            u"CH"_s,
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            u"1949.75"_s,
            u"CHF"_s,
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            u"QRR"_s,
            u"210000000003139471430009017"_s,
            QString(),
            u"EPD"_s};
}

QString describedWithLine(int index, const QString &text)
{
    QStringList lines = descriptionBillLines();
    lines[index] = text;
    return lines.join(u'\n');
}

// Wraps \a why, a reason already localized, in the sentence for a faulty bill; the expected text
// is thus built from the inside out.
QString describedInvalidBill(const QString &why)
{
    return LocalizedStrings::formatValue(u"import_qr.code.invalid_bill"_s, why);
}

// For errors that name only a field, such as a missing one, where there is no value to quote. The
// key has to be Latin-1.
QString describedField(const char *key, const QString &label)
{
    return LocalizedStrings::formatValue(QString::fromLatin1(key), label);
}

// For errors that also quote what stands in the field: the whole value, or just the character at
// fault.
QString describedField(const char *key, const QString &label, const QString &value)
{
    return LocalizedStrings::formatTwoValues(QString::fromLatin1(key), label, value);
}

TEST(QRCodeDescription, SaysWhatACodeHoldsInsteadOfAUsableBill)
{
    // Joins party and part into one label, since a creditor and an ultimate debtor both have a
    // name and the part alone would not tell them apart.
    const auto address = [](const char *party, const char *part) {
        return LocalizedStrings::formatTwoValues(
            u"qr_bill.field.address"_s, LocalizedStrings::lookup(QString::fromLatin1(party)),
            LocalizedStrings::lookup(QString::fromLatin1(part)));
    };
    const struct {
        QString message;
        QRCodeDescription::Kind kind;
        // Empty only for the usable bill, which needs no explanation.
        QString description;
    } cases[] = {
        {descriptionBillLines().join(u'\n'), QRCodeDescription::Kind::qrBill, QString()},
        {u"BCD\r\n002\r\n1\r\nSCT\r\nBPOTBEB1\r\nRed Cross\r\nBE72000000001616\r\nEUR1"_s,
         QRCodeDescription::Kind::sepaPaymentCode,
         LocalizedStrings::lookup(u"import_qr.code.sepa"_s)},
        {u" https://pay.example.ch/invoice?id=4711 "_s, QRCodeDescription::Kind::link,
         LocalizedStrings::formatValue(u"import_qr.code.link"_s, u"pay.example.ch"_s)},
        {u"www.example.org/x"_s, QRCodeDescription::Kind::link,
         LocalizedStrings::formatValue(u"import_qr.code.link"_s, u"www.example.org"_s)},
        {u"BEGIN:VCARD\nFN:Anna\nEND:VCARD"_s, QRCodeDescription::Kind::otherCode,
         LocalizedStrings::lookup(u"import_qr.code.other"_s)},
        // A QR bill with a fault says which field is at fault, as the printed bill names it.
        // ... and the value or the character at fault.
        {describedWithLine(3, u"CH4431999123000889013"_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(describedField("qr_bill.error.invalid",
                                             LocalizedStrings::lookup(u"qr_bill.field.iban"_s),
                                             u"CH4431999123000889013"_s))},
        {describedWithLine(5, u"Schneider – Söhne"_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(describedField(
             "qr_bill.error.character", address("qr_bill.field.creditor", "qr_bill.field.name"),
             u"– (U+2013)"_s))},
        {describedWithLine(5, u"Schneider\tAG"_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(
             describedField("qr_bill.error.character",
                            address("qr_bill.field.creditor", "qr_bill.field.name"), u"U+0009"_s))},
        {describedWithLine(12, u"Somebody"_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(describedField(
             "qr_bill.error.must_be_empty",
             address("qr_bill.field.ultimate_creditor", "qr_bill.field.name"), u"Somebody"_s))},
        {describedWithLine(5, QString(71, u'N')), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(LocalizedStrings::format(
             u"qr_bill.error.too_long"_s, {address("qr_bill.field.creditor", "qr_bill.field.name"),
                                           qint64(71), QString(59, u'N') + u"…"_s}))},
        // The frame of the payload: what stands where the header or the trailer belongs, a
        // blank after the trailer on its own.
        {describedWithLine(30, u"EPD "_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(LocalizedStrings::lookup(u"qr_bill.error.trailer_blank"_s))},
        {describedWithLine(30, u"Order 4711"_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(
             LocalizedStrings::formatValue(u"qr_bill.error.shifted_lines"_s, u"Order 4711"_s))},
        {describedWithLine(0, u"SPC "_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(LocalizedStrings::formatValue(u"qr_bill.error.header"_s, u"SPC "_s))},
        {describedWithLine(9, QString()), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(describedField(
             "qr_bill.error.missing", address("qr_bill.field.creditor", "qr_bill.field.town")))},
        {describedWithLine(21, u"Somebody"_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(
             describedField("qr_bill.error.missing", address("qr_bill.field.ultimate_debtor",
                                                             "qr_bill.field.address_type")))},
        {describedWithLine(27, u"SCOR"_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(
             LocalizedStrings::formatValue(u"qr_bill.error.reference_type"_s, u"SCOR"_s))},
        {describedWithLine(1, u"0100"_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(
             LocalizedStrings::formatValue(u"qr_bill.error.version"_s, u"0100"_s))},
        {descriptionBillLines().mid(0, 20).join(u'\n'), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(LocalizedStrings::formatInt(u"qr_bill.error.incomplete"_s, 20))},
    };
    for (const auto &c : cases) {
        // The first 30 characters end within the IBAN, so bills changed further down share the
        // same trace.
        SCOPED_TRACE(c.message.left(30).toStdString());
        EXPECT_EQ(QRCodeDescription::kindOf(c.message), c.kind);
        EXPECT_EQ(QRCodeDescription::ofMessage(c.message), c.description);
        // Guards the table itself: a localized text that came back empty would otherwise match an
        // equally empty description.
        EXPECT_FALSE(c.kind != QRCodeDescription::Kind::qrBill && c.description.isEmpty());
    }
}

TEST(QRCodeDescription, NamesTheMostTellingCodeOrThatThereWasNone)
{
    EXPECT_EQ(QRCodeDescription::ofCodes({}),
              LocalizedStrings::lookup(u"import_qr.code.no_code"_s));
    const QString link = u"https://example.org"_s;
    const QString broken = describedWithLine(19, u"USD"_s);
    EXPECT_EQ(QRCodeDescription::ofCodes({link, u"hello"_s}),
              LocalizedStrings::formatValue(u"import_qr.code.link"_s, u"example.org"_s));
    // A QR bill with a fault is what the user meant to read.
    EXPECT_EQ(QRCodeDescription::ofCodes({link, broken}), QRCodeDescription::ofMessage(broken));
}

// Fills one result step by step, so each check depends on the values set before it.
TEST(QRCodeDescription, SaysHowFarADocumentWasSearchedWhenItsTimeRanOut)
{
    QRBillImageReader::Result result;
    result.pages = 40;
    // All 40 pages searched and none left out: the description is the plain sentence that no code
    // was found, with nothing added.
    result.pagesSearched = 40;
    const QString none = LocalizedStrings::lookup(u"import_qr.code.no_code"_s);
    EXPECT_EQ(QRCodeDescription::ofReading(result), none);
    result.pagesSearched = 12;
    result.pagesTooLong = {3, 7};
    result.pagesNotDrawn = {9};
    const QString description = QRCodeDescription::ofReading(result);
    EXPECT_TRUE(description.startsWith(none));
    // The pages listed are 3, 7 and 9, so those lists cannot supply the 12 or the 40.
    EXPECT_TRUE(description.contains(u"12"_s) && description.contains(u"40"_s))
        << description.toStdString();
    // Pages skipped for their time and pages that could not be drawn are told apart.
    EXPECT_TRUE(description.contains(
        LocalizedStrings::formatValue(u"import_qr.search.not_drawn"_s, u"3, 7"_s)))
        << description.toStdString();
    EXPECT_TRUE(description.contains(
        LocalizedStrings::formatValue(u"import_qr.search.drawing_failed"_s, u"9"_s)))
        << description.toStdString();
    // With a bill found, the pages left are told beside the payments opened.
    result.bills.append(QRBill());
    // False although still only 12 of 40 pages count as searched, while leftPages() stays true for
    // the pages skipped or not drawn.
    EXPECT_FALSE(result.searchedPartly());
    EXPECT_TRUE(result.leftPages());
    // The description was made before the bill was added, so this also holds the text about the
    // left pages to be the same with and without a bill.
    EXPECT_TRUE(description.endsWith(QRCodeDescription::ofLeftPages(result)));
}

} // namespace
} // namespace tarnwick
