/*
 * Recognises the form of a slip's code line and splits it into a CodeLine record. The form follows
 * from the line's length, its first characters or the position of the first "+" or ">"; a method
 * for that form then scans the groups and tests them. interpret clears the record and tries the
 * red forms before the orange ones. Apart from isPostNational, fields are written only after the
 * tests of a form have passed, so a failed red attempt leaves no parts behind for the orange one.
 * Calling interpretAsES or interpretAsESR directly skips the clearing and keeps what an earlier
 * call stored.
 */
#include "codelineinterpreter.h"

#include "accountid.h"
#include "checkdigits.h"
#include "clearingid.h"
#include "esraccountid.h"
#include "postaccountid.h"
#include "referencenumber.h"
#include "stringadditions.h"

#include <platform/scanner.h>

using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;
using tarnwick::platform::Scanner;

namespace yorvel {

namespace {

// The first "+" or ">" of the line and where it stands.
struct Marker {
    QChar character;
    qsizetype position = -1;

    bool is(QChar expected, qsizetype at) const { return character == expected && position == at; }
};

// Only the first marker counts, whichever of the two it is. A line with neither gives position -1,
// which matches no form.
Marker findMarker(const QString &line)
{
    for (qsizetype index = 0; index < line.size(); ++index) {
        if (line[index] == u'+' || line[index] == u'>')
            return {line[index], index};
    }
    return {};
}

// The result is the string of the id object, not the scanned digits, and is unset when the id
// class turns the digits down.
std::optional<QString> postalAccount(const QString &digits)
{
    const auto account = PostAccountId::accountIdWithScannedString(digits);
    return account ? std::optional<QString>(account->string()) : std::nullopt;
}

std::optional<QString> participantNumber(const QString &digits)
{
    const auto account = ESRAccountId::accountIdWithScannedString(digits);
    return account ? std::optional<QString>(account->string()) : std::nullopt;
}

// Units and hundredths of the slip, read exactly; nothing when the digits are not all there.
std::optional<Decimal> amountOf(QStringView digits, qsizetype units)
{
    // Callers cut the digits out with mid, which shortens its result silently at the end of a
    // block; the exact count catches that.
    if (digits.size() != units + 2)
        return std::nullopt;
    for (const QChar character : digits) {
        if (character < u'0' || character > u'9')
            return std::nullopt;
    }
    // With 7 units, "000012050" becomes "0000120.50". Going through text keeps the hundredths free
    // of binary rounding.
    const auto amount =
        Decimal::fromString(digits.left(units).toString() + u'.' + digits.mid(units).toString());
    return amount ? std::optional<Decimal>(*amount) : std::nullopt;
}

// The scanner skips white space before each item anyway; the optional blank after "+" and ">"
// needs no more than this.
void skipOptionalBlank(Scanner &scanner)
{
    scanner.scanString(u" ");
}

} // namespace

CodeLineInterpreter::CodeLineInterpreter(const QString &codeLine)
    : m_codeLine(codeLine)
{}

std::optional<CodeLine> CodeLineInterpreter::interpret()
{
    // Parts of an earlier run must not show through where this line leaves a field unset.
    m_codeLineObject = CodeLine();
    if (interpretAsES() || interpretAsESR())
        return m_codeLineObject;
    return std::nullopt;
}

std::optional<QString> CodeLineInterpreter::scanRecipient(QStringView text)
{
    Scanner scanner(text.toString());
    const std::optional<QString> account = scanner.scanUpToString(u">");
    // For "010001628>" the carry after the first eight digits is 2, so the check digit has to be
    // 8, and it is. An empty group fails as well.
    if (!account || !checkMod10(*account))
        return std::nullopt;
    return account;
}

bool CodeLineInterpreter::interpretAsES()
{
    m_codeLineObject.isPostNational = true;
    const QString &line = m_codeLine;

    // Nine digits and ">" make up this form. A line of ten characters that fails here is not tried
    // against the other red forms.
    if (line.size() == 10) {
        const std::optional<QString> digits = scanRecipient(line);
        const std::optional<QString> account = digits ? postalAccount(*digits) : std::nullopt;
        if (!account)
            return false;
        m_codeLineObject.recipientAccountID = account;
        m_codeLineObject.currencyCode = u"CHF"_s;
        return true;
    }
    // The whole line has to match; a longer line that begins this way can still be read as an
    // orange slip with a 3-digit head.
    if (line == u"420>") {
        m_codeLineObject.currencyCode = u"EUR"_s;
        return true;
    }
    if (line.size() >= 5 && line.startsWith(u"415>")) {
        // The account stands at position 32, or 33 after a blank; a shorter line is no red
        // slip and is left to the orange forms.
        if (line.size() <= 32)
            return false;
        // The size test above makes index 32 readable. If the blank is the last character, the
        // rest is empty and scanRecipient rejects it.
        const qsizetype start = line[32] == u' ' ? 33 : 32;
        const std::optional<QString> digits = scanRecipient(QStringView(line).mid(start));
        const std::optional<QString> account = digits ? postalAccount(*digits) : std::nullopt;
        if (!account)
            return false;
        m_codeLineObject.recipientAccountID = account;
        m_codeLineObject.currencyCode = u"EUR"_s;
        return true;
    }
    if (findMarker(line).is(u'+', 27))
        return interpretBankSlip();
    return false;
}

// 27-digit block, "+", bank block with the clearing number, ">", the bank's postal account if
// any, ">".
bool CodeLineInterpreter::interpretBankSlip()
{
    Scanner scanner(m_codeLine);
    const QString block = scanner.scanUpToString(u"+").value_or(QString());
    scanner.scanString(u"+");
    skipOptionalBlank(scanner);
    const std::optional<QString> bankBlock = scanner.scanUpToString(u">");
    if (!bankBlock)
        return false;
    scanner.scanString(u">");

    QString bankAccount;
    if (!scanner.isAtEnd()) {
        // scanRecipient works on a scanner of its own, so it gets the rest of the line from the
        // current location on.
        const std::optional<QString> digits =
            scanRecipient(QStringView(m_codeLine).mid(scanner.location()));
        if (!digits)
            return false;
        bankAccount = *digits;
    }

    if (!checkMod10(block))
        return false;
    // Besides the check digit of the whole block, characters 2 to 7 carry their own. With "083909"
    // there, the carry after "08390" is 1, so 9 fits, and the five digits before it become the
    // clearing number.
    if (!checkMod10(*bankBlock) || !checkMod10(bankBlock->mid(2, 6)))
        return false;

    std::optional<QString> recipient = AccountId(bankAccount).string();
    // A line may end after the bank block. The recipient then comes from an AccountId of the empty
    // text, and PostAccountId is asked only when digits were found.
    if (isNotEmpty(bankAccount))
        recipient = postalAccount(bankAccount);
    if (!recipient)
        return false;

    m_codeLineObject.recipientAccountID = recipient;
    m_codeLineObject.currencyCode = u"CHF"_s;
    m_codeLineObject.recipientClearingID = ClearingId(bankBlock->mid(2, 5)).string();
    // The 27-digit block holds the account in characters 10 to 25, with the check digit behind it
    // at 26. The reference below takes the whole block, account included.
    m_codeLineObject.beneficiaryAccountID = AccountId(block.mid(10, 16)).string();
    m_codeLineObject.referenceNumber =
        ReferenceNumber(block, ReferenceNumber::ShortAccountId::No).stringValue();
    return true;
}

bool CodeLineInterpreter::interpretAsESR()
{
    const Marker marker = findMarker(m_codeLine);
    m_codeLineObject.isPostNational = false;
    // The opening "<" decides before the marker position is looked at; the other forms are told
    // apart by how many characters stand in front of their first marker.
    if (m_codeLine.startsWith(u'<'))
        return interpretAmountBlockSlip();
    if (marker.is(u'+', 15))
        return interpretShortReferenceSlip();
    if (marker.is(u'>', 3))
        return interpretHeadSlip(3);
    if (marker.is(u'>', 13))
        return interpretHeadSlip(13);
    return false;
}

// "<", amount block, ">", reference, "+", participant number, ">".
bool CodeLineInterpreter::interpretAmountBlockSlip()
{
    Scanner scanner(m_codeLine);
    scanner.scanString(u"<");
    const std::optional<QString> amountBlock = scanner.scanUpToString(u">");
    if (!amountBlock)
        return false;
    scanner.scanString(u">");
    skipOptionalBlank(scanner);
    const std::optional<QString> reference = scanner.scanUpToString(u"+");
    if (!reference)
        return false;
    scanner.scanString(u"+");
    skipOptionalBlank(scanner);
    // The scanner already stands at the participant number, so the steps of scanRecipient are done
    // in place.
    const std::optional<QString> digits = scanner.scanUpToString(u">");
    if (!digits || !checkMod10(*digits))
        return false;

    // Francs and centimes stand at positions 6 to 14; a shorter block has no amount to read.
    const std::optional<Decimal> amount = amountOf(QStringView(*amountBlock).mid(6, 9), 7);
    const std::optional<QString> recipient = participantNumber(*digits);
    if (!amount || !recipient)
        return false;

    m_codeLineObject.checkSum = amountBlock->left(2);
    m_codeLineObject.amount = amount;
    m_codeLineObject.recipientAccountID = recipient;
    m_codeLineObject.referenceNumber =
        ReferenceNumber(*reference, ReferenceNumber::ShortAccountId::Yes).stringValue();
    m_codeLineObject.currencyCode = u"CHF"_s;
    return true;
}

// 15-digit reference, "+", participant number, ">".
bool CodeLineInterpreter::interpretShortReferenceSlip()
{
    Scanner scanner(m_codeLine);
    // The marker test in interpretAsESR has already found the "+" at 15, so 15 characters stand in
    // front of it.
    const QString reference = scanner.scanUpToString(u"+").value_or(QString());
    scanner.scanString(u"+");
    skipOptionalBlank(scanner);
    const std::optional<QString> digits =
        scanRecipient(QStringView(m_codeLine).mid(scanner.location()));
    const std::optional<QString> recipient = digits ? participantNumber(*digits) : std::nullopt;
    if (!recipient)
        return false;

    m_codeLineObject.recipientAccountID = recipient;
    m_codeLineObject.referenceNumber =
        ReferenceNumber(reference, ReferenceNumber::ShortAccountId::Yes).stringValue();
    m_codeLineObject.currencyCode = u"CHF"_s;
    return true;
}

// 3- or 13-digit head, ">", reference, "+", participant number, ">". The head holds the slip
// type, in the long form also the amount, and its own check digit.
bool CodeLineInterpreter::interpretHeadSlip(qsizetype headLength)
{
    const QString head = m_codeLine.left(headLength);
    Scanner scanner(m_codeLine);
    // Starts behind the head and its ">".
    scanner.setLocation(headLength + 1);
    const QString reference = scanner.scanUpToString(u"+").value_or(QString());
    scanner.scanString(u"+");
    skipOptionalBlank(scanner);
    const std::optional<QString> digits =
        scanRecipient(QStringView(m_codeLine).mid(scanner.location()));
    // An empty reference fails here too, since checkMod10 needs at least two characters.
    if (!digits || !checkMod10(head) || !checkMod10(reference))
        return false;
    const std::optional<QString> recipient = participantNumber(*digits);
    if (!recipient)
        return false;

    const QString type = head.left(2);
    std::optional<Decimal> amount;
    bool euro = false;
    if (headLength == 13) {
        // In "0100003949753" the type is "01", the ten digits "0000394975" give 3949.75, and the
        // last 3 is the check digit already tested.
        amount = amountOf(QStringView(head).mid(2, 10), 8);
        if (!amount)
            return false;
        euro = type == u"21" || type == u"23";
    } else {
        // The short form has its own euro types and leaves the amount unset: "319" passes the
        // check with type "31" and gives EUR.
        euro = type == u"31" || type == u"33";
    }

    m_codeLineObject.recipientAccountID = recipient;
    m_codeLineObject.referenceNumber =
        ReferenceNumber(reference, ReferenceNumber::ShortAccountId::No).stringValue();
    m_codeLineObject.currencyCode = euro ? u"EUR"_s : u"CHF"_s;
    m_codeLineObject.amount = amount;
    return true;
}

} // namespace yorvel
