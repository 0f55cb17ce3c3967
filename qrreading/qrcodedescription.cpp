/*
 * Turns the text of QR codes, the errors of QR bills and the outcome of reading a file into
 * localized sentences for the user. A message is first sorted into a kind by its opening lines,
 * and the kind picks the sentence; a broken bill is parsed again for the error that its sentence
 * explains. For a whole reading, the most telling code is described, followed by the pages left
 * out when no bill was found. Nothing is remembered between calls, so they may come in any order.
 */
#include "qrcodedescription.h"

#include "qrbillimagereader.h"

#include <resources/localizedformat.h>
#include <resources/localizedstrings.h>

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The key must end in a null character, since no length is passed along with it.
QString qrText(const char16_t *key)
{
    return LocalizedStrings::lookup(QString::fromUtf16(key));
}

// The first lines of a code, as far as they tell its kind.
QStringList leadingQRLines(const QString &message, int count)
{
    // CR LF stands first in the pattern so that the pair counts as one break: "BCD\r\n002" gives
    // two lines, not three with an empty one between.
    static const QRegularExpression lineBreak(u"\r\n|[\n\r]"_s);
    // A short message gives fewer lines than asked for, so callers take them with value(), which
    // answers an empty string past the end.
    return message.split(lineBreak).mid(0, count);
}

// Where a link leads, short enough for an alert; the whole text when it names no host.
QString qrLinkTarget(const QString &message)
{
    const QString link = message.trimmed();
    const QUrl url = QUrl::fromUserInput(link);
    if (!url.host().isEmpty())
        return url.host();
    return link.left(60);
}

// Pads to four hexadecimal digits but never cuts: 0xA0 becomes U+00A0, and 0x1F600 keeps its five
// digits.
QString qrCodePoint(char32_t character)
{
    return u"U+"_s + QString::number(uint(character), 16).toUpper().rightJustified(4, u'0');
}

// A field's text as an alert shows it: long texts cut, characters that show nothing named.
QString qrShownValue(const QString &text)
{
    constexpr qsizetype shown = 60;
    QString value;
    // In UCS-4 a character beyond the basic plane is one item, so it is judged and named whole
    // rather than as two surrogates. A tab comes out as <U+0009>.
    for (const char32_t character : text.toUcs4()) {
        if (QChar::isPrint(character) || character == u' ')
            value += QString::fromUcs4(&character, 1);
        else
            value += u'<' + qrCodePoint(character) + u'>';
    }
    // Measured after the naming, so a named tab counts as eight. A value of 60 stays whole; one of
    // 61 keeps its first 59 and the ellipsis, 60 again.
    if (value.size() > shown)
        value = value.left(shown - 1) + u'…';
    return value;
}

// The first character of \a text that QR bills do not allow, quoted where it shows, and with
// its code point, which tells apart characters that look alike (a dash from a hyphen).
QString qrShownCharacter(const QString &text)
{
    for (const char32_t character : text.toUcs4()) {
        if (QRBill::isAllowedCharacter(character))
            continue;
        if (!QChar::isPrint(character))
            return qrCodePoint(character);
        return u"%1 (%2)"_s.arg(QString::fromUcs4(&character, 1), qrCodePoint(character));
    }
    // Every character is allowed: there is nothing to quote.
    return {};
}

} // namespace

// The tests run from the most specific kind to the least, and whatever matches none is another
// code.
QRCodeDescription::Kind QRCodeDescription::kindOf(const QString &message)
{
    // Four lines suffice, because the identification of a SEPA code on the fourth is the furthest
    // one looked at.
    const QStringList lines = leadingQRLines(message, 4);
    // Blanks and case are forgiven here, so that a code with a slightly wrong header is still
    // taken for a bill and, if the parser refuses it, gets its error explained.
    const QString first = lines.value(0).trimmed();
    if (first.compare(u"SPC"_s, Qt::CaseInsensitive) == 0)
        return QRBill::fromLines(QRBillImageReader::lines(message)) ? Kind::qrBill
                                                                    : Kind::invalidQRBill;
    // The EPC's SEPA credit transfer code (GiroCode, Stuzza): "BCD", a version "001" or "002",
    // a coding digit and the identification "SCT".
    if (first == u"BCD"_s && lines.value(1).trimmed().startsWith(u"00"_s) &&
        lines.value(3).trimmed().startsWith(u"SCT"_s, Qt::CaseInsensitive))
        return Kind::sepaPaymentCode;
    // The whole message must be one link without blanks inside; a sentence that merely contains a
    // link is another code.
    static const QRegularExpression link(u"^\\s*(https?://|www\\.)\\S+\\s*$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    if (link.match(message).hasMatch())
        return Kind::link;
    return Kind::otherCode;
}

QString QRCodeDescription::fieldLabel(QRBill::Field field)
{
    using Field = QRBill::Field;
    // The enumerator's number serves as an offset into an address block, so the order of the
    // enumerators matters here.
    const int index = static_cast<int>(field);
    // The three address blocks have seven lines each, in the same order.
    const auto address = [index](int first, const char16_t *party) {
        // Must keep the order of the enumerators in a block, each block being consecutive: the
        // town is five after the address type and so takes parts[5]. An offset outside 0 to 6
        // would read past the table.
        static const char16_t *const parts[] = {
            u"qr_bill.field.address_type",    u"qr_bill.field.name",        u"qr_bill.field.street",
            u"qr_bill.field.building_number", u"qr_bill.field.postal_code", u"qr_bill.field.town",
            u"qr_bill.field.country"};
        return LocalizedStrings::formatTwoValues(u"qr_bill.field.address"_s, qrText(party),
                                                 qrText(parts[index - first]));
    };
    // Without a default, compilers can warn when a new field has no label.
    switch (field) {
    case Field::type:
    case Field::version:
    case Field::trailer:
        // Checked before the fields, as the frame of the payload.
        return {};
    case Field::coding:
        return qrText(u"qr_bill.field.coding");
    case Field::iban:
        return qrText(u"qr_bill.field.iban");
    case Field::creditorAddressType:
    case Field::creditorName:
    case Field::creditorStreetOrAddressLine1:
    case Field::creditorBuildingNumberOrAddressLine2:
    case Field::creditorPostalCode:
    case Field::creditorTown:
    case Field::creditorCountry:
        return address(static_cast<int>(Field::creditorAddressType), u"qr_bill.field.creditor");
    case Field::ultimateCreditorAddressType:
    case Field::ultimateCreditorName:
    case Field::ultimateCreditorStreetOrAddressLine1:
    case Field::ultimateCreditorBuildingNumberOrAddressLine2:
    case Field::ultimateCreditorPostalCode:
    case Field::ultimateCreditorTown:
    case Field::ultimateCreditorCountry:
        return address(static_cast<int>(Field::ultimateCreditorAddressType),
                       u"qr_bill.field.ultimate_creditor");
    case Field::amount:
        return qrText(u"qr_bill.field.amount");
    case Field::currency:
        return qrText(u"qr_bill.field.currency");
    case Field::ultimateDebtorAddressType:
    case Field::ultimateDebtorName:
    case Field::ultimateDebtorStreetOrAddressLine1:
    case Field::ultimateDebtorBuildingNumberOrAddressLine2:
    case Field::ultimateDebtorPostalCode:
    case Field::ultimateDebtorTown:
    case Field::ultimateDebtorCountry:
        return address(static_cast<int>(Field::ultimateDebtorAddressType),
                       u"qr_bill.field.ultimate_debtor");
    case Field::referenceType:
        return qrText(u"qr_bill.field.reference_type");
    case Field::reference:
        return qrText(u"qr_bill.field.reference");
    case Field::unstructuredMessage:
        return qrText(u"qr_bill.field.message");
    case Field::billingInformation:
        return qrText(u"qr_bill.field.billing_information");
    case Field::alternativeProcedure1:
    case Field::alternativeProcedure2:
        return qrText(u"qr_bill.field.alternative_procedure");
    }
    return {};
}

// Works in two stages: the code settles faults of the payload's frame, and only an invalid field
// goes on to the second switch, where the problem chooses the sentence.
QString QRCodeDescription::ofError(const QRBill::Error &error)
{
    using Code = QRBill::Error::Code;
    using Problem = QRBill::Error::Problem;
    const QString label = fieldLabel(error.field);
    const QString value = qrShownValue(error.line);
    switch (error.code) {
    case Code::invalidLength:
        return LocalizedStrings::formatInt(u"qr_bill.error.incomplete"_s, error.position);
    case Code::invalidType:
        return LocalizedStrings::formatValue(u"qr_bill.error.header"_s, value);
    case Code::invalidVersion:
        return LocalizedStrings::formatValue(u"qr_bill.error.version"_s, value);
    case Code::invalidEPD:
        // A blank after the trailer is a slip of the sender's program, not a shifted line.
        if (error.line.trimmed().compare(u"EPD"_s, Qt::CaseInsensitive) == 0)
            return qrText(u"qr_bill.error.trailer_blank");
        return LocalizedStrings::formatValue(u"qr_bill.error.shifted_lines"_s, value);
    case Code::invalidField:
        break;
    }
    switch (error.problem) {
    // An invalid field that names no problem still gets the general sentence.
    case Problem::none:
    case Problem::invalidValue:
        return LocalizedStrings::formatTwoValues(u"qr_bill.error.invalid"_s, label, value);
    case Problem::missing:
        return LocalizedStrings::formatValue(u"qr_bill.error.missing"_s, label);
    case Problem::tooLong:
        // The length is that of the full line, while the value may be cut: a line of 75 letters is
        // reported as 75 but shown as 59 and an ellipsis.
        return LocalizedStrings::format(u"qr_bill.error.too_long"_s,
                                        {FormatArgument{label},
                                         FormatArgument{qint64(error.line.size())},
                                         FormatArgument{value}});
    case Problem::characterNotAllowed:
        // Shows the offending character alone, since the cut value might not reach it.
        return LocalizedStrings::formatTwoValues(u"qr_bill.error.character"_s, label,
                                                 qrShownCharacter(error.line));
    case Problem::mustBeEmpty:
        return LocalizedStrings::formatTwoValues(u"qr_bill.error.must_be_empty"_s, label, value);
    case Problem::notAllowedWithIBAN:
        return LocalizedStrings::formatValue(u"qr_bill.error.reference_type"_s, value);
    case Problem::unexpectedLine:
        return LocalizedStrings::formatValue(u"qr_bill.error.unexpected_line"_s, value);
    }
    return {};
}

QString QRCodeDescription::ofMessage(const QString &message)
{
    switch (kindOf(message)) {
    case Kind::qrBill:
        return {};
    case Kind::invalidQRBill: {
        // The kind does not carry the error, so the message is parsed once more, split the same
        // way as in kindOf. error() is asked for only when there is no bill.
        const auto bill = QRBill::fromLines(QRBillImageReader::lines(message));
        return LocalizedStrings::formatValue(u"import_qr.code.invalid_bill"_s,
                                             bill ? QString() : ofError(bill.error()));
    }
    case Kind::sepaPaymentCode:
        return qrText(u"import_qr.code.sepa");
    case Kind::link:
        return LocalizedStrings::formatValue(u"import_qr.code.link"_s, qrLinkTarget(message));
    case Kind::otherCode:
        return qrText(u"import_qr.code.other");
    }
    return {};
}

QString QRCodeDescription::ofCodes(const QStringList &messages)
{
    // Also guards the search below, which would otherwise yield the end iterator to dereference.
    if (messages.isEmpty())
        return qrText(u"import_qr.code.no_code");
    // The order of the kinds is their rank: the lowest is described and the other codes go
    // unmentioned. Among equals the first in the list wins. Reordering the enumerators changes
    // what the user is told.
    const auto telling = std::min_element(
        messages.cbegin(), messages.cend(), [](const QString &left, const QString &right) {
            return static_cast<int>(kindOf(left)) < static_cast<int>(kindOf(right));
        });
    return ofMessage(*telling);
}

QString QRCodeDescription::ofReading(const QRBillImageReader::Result &result)
{
    // Comes first, because a locked file has no codes and would otherwise be described as one
    // without any.
    if (result.locked)
        return qrText(u"import_qr.search.locked");
    QString description = ofCodes(result.otherCodes);
    // False as soon as a bill was found, so pages left out are mentioned only when there is none.
    if (!result.searchedPartly())
        return description;
    return description + u' ' + ofLeftPages(result);
}

QString QRCodeDescription::ofLeftPages(const QRBillImageReader::Result &result)
{
    const auto pageList = [](const QList<int> &numbers) {
        QStringList pages;
        for (const int page : numbers)
            pages.append(QLocale().toString(page));
        return pages.join(u", "_s);
    };
    QStringList sentences;
    // These two exclude each other: with 5 pages, 0 searched gives the first sentence, 3 searched
    // gives the second with 3 and 5, and 5 searched gives neither.
    if (result.pagesSearched == 0 && result.pages > 0)
        sentences.append(
            LocalizedStrings::formatInt(u"import_qr.search.no_page"_s, qint64(result.pages)));
    else if (result.pagesSearched < result.pages)
        sentences.append(LocalizedStrings::format(
            u"import_qr.search.partly"_s,
            {FormatArgument{qint64(result.pagesSearched)}, FormatArgument{qint64(result.pages)}}));
    // Independent of the count above: the reader counts a page whose drawing took too long as
    // searched, so it can be listed even when every page was.
    if (!result.pagesTooLong.isEmpty())
        sentences.append(LocalizedStrings::formatValue(u"import_qr.search.not_drawn"_s,
                                                       pageList(result.pagesTooLong)));
    if (!result.pagesNotDrawn.isEmpty())
        sentences.append(LocalizedStrings::formatValue(u"import_qr.search.drawing_failed"_s,
                                                       pageList(result.pagesNotDrawn)));
    // Empty when no page was left out.
    return sentences.join(u' ');
}

} // namespace tarnwick
