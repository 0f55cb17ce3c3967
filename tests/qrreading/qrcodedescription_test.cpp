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

QString describedInvalidBill(const QString &why)
{
    return LocalizedStrings::formatValue(u"import_qr.code.invalid_bill"_s, why);
}

QString describedField(const char *key, const QString &label)
{
    return LocalizedStrings::formatValue(QString::fromLatin1(key), label);
}

TEST(QRCodeDescription, SaysWhatACodeHoldsInsteadOfAUsableBill)
{
    const auto address = [](const char *party, const char *part) {
        return LocalizedStrings::formatTwoValues(
            u"qr_bill.field.address"_s, LocalizedStrings::lookup(QString::fromLatin1(party)),
            LocalizedStrings::lookup(QString::fromLatin1(part)));
    };
    const struct {
        QString message;
        QRCodeDescription::Kind kind;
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
        {describedWithLine(3, u"CH4431999123000889013"_s), QRCodeDescription::Kind::invalidQRBill,
         describedInvalidBill(describedField("qr_bill.error.invalid",
                                             LocalizedStrings::lookup(u"qr_bill.field.iban"_s)))},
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
         describedInvalidBill(LocalizedStrings::lookup(u"qr_bill.error.incomplete"_s))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.left(30).toStdString());
        EXPECT_EQ(QRCodeDescription::kindOf(c.message), c.kind);
        EXPECT_EQ(QRCodeDescription::ofMessage(c.message), c.description);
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

} // namespace
} // namespace tarnwick
