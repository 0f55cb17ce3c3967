#include "codelineparser.h"

#include "ibanformatter.h"
#include "postaccountnumberformatter.h"
#include "postaccountnumbervalidator.h"

#include <accounts/iid.h>
#include <platform/text.h>
#include <yorvel/codelineinterpreter.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Code = CodeLineParser::Code;

std::optional<Code> orangeCode(const QString &text)
{
    yorvel::CodeLineInterpreter interpreter(text);
    std::optional<yorvel::CodeLine> line = interpreter.interpret();
    if (!line)
        return std::nullopt;
    if (line->recipientAccountID) {
        if (const std::optional<QString> written =
                PostAccountNumberFormatter().stringForObjectValue(*line->recipientAccountID))
            line->recipientAccountID = written;
    }
    return Code::orange(*line);
}

std::optional<Code> postalAccountCode(const QString &text)
{
    QString number = text;
    number.remove(u'>');
    const std::optional<QVariant> written = PostAccountNumberFormatter().objectValue(number);
    if (!written)
        return std::nullopt;
    return Code::red(std::nullopt, written->toString());
}

std::optional<Code> redBankSlipCode(const QString &text)
{
    const QString account = text.mid(10, 16);
    const QString clearing = text.mid(text.size() - 8, 5);
    const QString q1 = text.mid(text.size() - 3, 1);
    const QString q2 = text.mid(text.size() - 2, 1);
    if (!isModulo10RecursiveValid(text.left(27)) || !isModulo10RecursiveValid(clearing + q1) ||
        !isModulo10RecursiveValid(u"07"_s + clearing + q1 + q2))
        return std::nullopt;
    return Code::red(clearing, account);
}

std::optional<Code> ibanCode(const QString &text,
                             const std::shared_ptr<const IBANFormatsProvider> &formats)
{
    QString compact = text;
    compact.remove(u' ');
    const IBANFormatter swiss({u"CH"_s, u"LI"_s}, formats);
    if (const std::optional<QString> grouped = swiss.stringForObjectValue(compact)) {
        bool isNumber = false;
        const int clearing = iid(*grouped).value_or(QString()).toInt(&isNumber);
        if (isNumber && clearing >= 30000 && clearing <= 31999)
            return Code::qr(*grouped);
        return Code::national(*grouped);
    }
    const IBANFormatter any({}, formats);
    if (const std::optional<QString> grouped = any.stringForObjectValue(compact))
        return Code::international(*grouped);
    return std::nullopt;
}

} // namespace

Code Code::orange(const yorvel::CodeLine &codeLine)
{
    Code code;
    code.kind = Kind::orange;
    code.codeLine = codeLine;
    return code;
}

Code Code::red(const std::optional<QString> &iid, const QString &number)
{
    Code code;
    code.kind = Kind::red;
    code.iid = iid;
    code.number = number;
    return code;
}

Code Code::national(const QString &iban)
{
    Code code;
    code.kind = Kind::national;
    code.number = iban;
    return code;
}

Code Code::qr(const QString &iban)
{
    Code code;
    code.kind = Kind::qr;
    code.number = iban;
    return code;
}

Code Code::international(const QString &iban)
{
    Code code;
    code.kind = Kind::international;
    code.number = iban;
    return code;
}

std::optional<Code> CodeLineParser::parse(const QString &text,
                                          const std::shared_ptr<const IBANFormatsProvider> &formats)
{
    static const QRegularExpression orange =
        platform::unicodeRegularExpression(u"^(\\d{13}|\\d{3})>(\\d{16}|\\d{27})\\+ ?\\d{9}>$"_s);
    static const QRegularExpression postalAccount =
        platform::unicodeRegularExpression(u"^(\\d{9}>|[1-9]\\d-\\d{1,6}-\\d)$"_s);
    static const QRegularExpression redBankSlip = platform::unicodeRegularExpression(
        u"^(\\d{10})(\\d{16})(\\d)\\+ ?07(\\d{5})(\\d)(\\d)>$"_s);

    if (orange.match(text).hasMatch())
        return orangeCode(text);
    if (postalAccount.match(text).hasMatch())
        return postalAccountCode(text);
    if (redBankSlip.match(text).hasMatch())
        return redBankSlipCode(text);
    return ibanCode(text, formats);
}

OBJCCode::OBJCCode(const CodeLineParser::Code &code)
{
    switch (code.kind) {
    case Code::Kind::orange:
        orange = code.codeLine;
        break;
    case Code::Kind::red:
        red = OBJCRedCode{code.iid, code.number};
        break;
    case Code::Kind::national:
        national = code.number;
        break;
    case Code::Kind::qr:
        qr = code.number;
        break;
    case Code::Kind::international:
        international = code.number;
        break;
    }
}

std::optional<CodeLineParser::Code> OBJCCode::code() const
{
    if (national)
        return Code::national(*national);
    if (red)
        return Code::red(red->iid, red->number);
    if (orange)
        return Code::orange(*orange);
    if (international)
        return Code::international(*international);
    if (qr)
        return Code::qr(*qr);
    return std::nullopt;
}

} // namespace tarnwick
