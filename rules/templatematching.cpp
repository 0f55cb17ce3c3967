/*
 * Finds stored payment templates for text typed into a search, for a payment being filled in and
 * for a code line. Each search builds a predicate and hands it to one fetch helper; some then
 * narrow the hits in memory by reference or account. For code lines the answer also says which
 * parts of the template to fill in, depending on how it was matched. The text search and the
 * orange code line take hyphenated account numbers apart and rebuild them as patterns, so that
 * leading zeros in the middle part do not matter.
 */
#include "templatematching.h"

#include <model/searchquery.h>

#include "addressviewmodel.h"
#include "masterdatacontext.h"
#include "masterdatalookups.h"
#include "postaccountnumberformatter.h"

#include <model/basepayment.h>
#include <platform/store/objectcontext.h>

#include <QRegularExpression>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::Predicate;
using Filling = PaymentViewModel::TemplateFilling;

namespace {

// A failed fetch gives the same empty list as one without hits, so callers cannot tell the two
// apart. Objects of another class are dropped.
QList<PaymentTemplate *> fetchTemplates(platform::ObjectContext &context,
                                        const Predicate &predicate)
{
    platform::FetchRequest request = PaymentTemplate::fetchRequest();
    request.predicate = predicate;
    auto fetched = context.fetch(request);
    QList<PaymentTemplate *> result;
    if (!fetched)
        return result;
    for (platform::ManagedObject *object : *fetched) {
        if (auto *paymentTemplate = dynamic_cast<PaymentTemplate *>(object))
            result.append(paymentTemplate);
    }
    return result;
}

// Accepts an optional sign and the digits 0 to 9 with nothing around them. Leading zeros vanish in
// the number, which the account patterns rely on: "001234" gives 1234. A number that does not fit
// 64 bits gives nothing.
std::optional<qint64> decimalInteger(const QString &text)
{
    static const QRegularExpression integer(u"\\A[+-]?[0-9]+\\z"_s);
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Empty parts are kept, so there is always one part more than there are hyphens: "01-1234-5" gives
// three, an empty text gives one.
QStringList trimmedParts(const QString &text)
{
    QStringList parts = text.split(u'-');
    for (QString &part : parts)
        part = part.trimmed();
    return parts;
}

// Strips only ">", from both ends; a "<" or a ">" inside the text stays.
QString withoutAngleBrackets(QString text)
{
    while (text.startsWith(u'>'))
        text.remove(0, 1);
    while (text.endsWith(u'>'))
        text.chop(1);
    return text;
}

// User-perceived characters: "ü" typed as u and a combining mark is one.
qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and gives -1 once it is past the last boundary, so an empty text
    // counts 0.
    while (finder.toNextBoundary() != -1 && finder.position() > 0)
        ++count;
    return count;
}

// Gives the first six characters: "1234567" becomes "123456". A shorter reference is kept whole.
QString cutReference(const QString &reference)
{
    return reference.size() >= 7 ? reference.left(6) : reference;
}

} // namespace

// The name predicates apply to text of any length; the account predicates join them from four
// characters on. `searchTemplates` joins the list with "or", so a further predicate can only add
// hits, never remove one.
QList<Predicate> templateSearchPredicates(const QString &text)
{
    // Typed text is matched literally: a bracket or quantifier would otherwise make a broken
    // pattern or one that takes ages on every keystroke.
    const QString pattern = wordPattern(escapedForPattern(text));
    // Bank cheques must be excluded in each predicate that does not name its kinds, because one
    // branch of the "or" without the test would let them back in.
    const qint32 cheque = rawValue(PaymentKind::bankCheque);
    QList<Predicate> predicates = {
        Predicate::format(u"rawType != %@ and title matches[c] %@"_s, cheque, pattern),
        Predicate::format(u"rawType != %@ and creditorAddress.name matches[c] %@"_s, cheque,
                          pattern),
        Predicate::format(u"rawType != %@ and ultimateCreditorAddress.name matches[c] %@"_s, cheque,
                          pattern),
    };
    // Counted in graphemes, so "Müll" reaches four even when its "ü" is typed as two code points,
    // and does not get there early with three visible characters.
    if (characterCount(text) < 4)
        return predicates;

    const auto accountPredicate = [cheque](const QString &accountPattern) {
        // The agent account is tried only for the isr kind here; other kinds match on the creditor
        // account alone.
        return Predicate::format(u"rawType != %@ and (creditorAccountID matches[c] %@ or "
                                 u"(rawType == %@ and creditorAgentAccountID matches[c] %@))"_s,
                                 cheque, accountPattern, rawValue(PaymentKind::isr),
                                 accountPattern);
    };
    predicates.append(accountPredicate(pattern));

    const QString bare = withoutAngleBrackets(text);
    // When the formatter gives nothing, the stripped text itself is split, so a number typed with
    // its hyphens can still get a pattern.
    const QString formatted =
        PostAccountNumberFormatter().stringForObjectValue(QVariant(bare)).value_or(bare);
    const QStringList parts = trimmedParts(formatted);
    if (parts.size() == 2 || parts.size() == 3) {
        if (const std::optional<qint64> middle = decimalInteger(parts.at(1))) {
            // The parts 01, 001234 and 5 give "^01-[0]*1234-5.*", which finds the account with or
            // without zeros in its middle part. A half-typed 01 and 12 give "^01-[0]*12.*", which
            // already finds 01-1234-5.
            QString accountPattern =
                u"^"_s + escapedForPattern(parts.at(0)) + u"-[0]*"_s + QString::number(*middle);
            if (parts.size() == 3)
                accountPattern += u"-"_s + escapedForPattern(parts.at(2));
            accountPattern += u".*"_s;
            predicates.append(accountPredicate(accountPattern));
            // The is1 and is2 kinds are searched by agent account with this number pattern only;
            // the text as typed is not tried on that field.
            predicates.append(Predicate::format(
                u"(rawType == %@ or rawType == %@) and creditorAgentAccountID "
                u"matches[c] %@"_s,
                rawValue(PaymentKind::is1), rawValue(PaymentKind::is2), accountPattern));
        }
    }
    // An account typed in groups, such as "CH93 0076", is also tried as "CH930076". Only the blank
    // is removed, not other white space.
    QString withoutSpaces = text;
    withoutSpaces.remove(u' ');
    const QString spacelessPattern = wordPattern(escapedForPattern(withoutSpaces));
    predicates.append(accountPredicate(spacelessPattern));
    return predicates;
}

QList<PaymentTemplate *> searchTemplates(const QString &text, platform::ObjectContext *context)
{
    // An empty text returns no templates before a pattern is built from it.
    if (!context || text.isEmpty())
        return {};
    return fetchTemplates(*context, Predicate::orPredicate(templateSearchPredicates(text)));
}

// The view type decides what identifies a template: an account, an account together with a
// reference or a second number, or the creditor's name for cash.
QList<PaymentTemplate *> matchingTemplates(const PaymentViewModel &model,
                                           platform::ObjectContext &context)
{
    switch (model.type()) {
    case PaymentViewType::orange:
        return matchingOrangeTemplates(model, context);
    case PaymentViewType::red:
        return matchingRedTemplates(model, context);
    case PaymentViewType::national:
    case PaymentViewType::international:
    case PaymentViewType::qr:
        return matchingTemplates(model.type(), model.firstNumber(), context);
    case PaymentViewType::internationalCash:
        return matchingCashTemplates(model, context);
    }
    return {};
}

// The number is compared as it stands, without the tolerance for leading zeros that the text
// search has.
QList<PaymentTemplate *> matchingTemplates(PaymentViewType viewType, const QString &number,
                                           platform::ObjectContext &context)
{
    return fetchTemplates(context,
                          Predicate::format(u"rawViewType = %@ and creditorAccountID = %@"_s,
                                            rawValue(viewType), number));
}

// The number may be held as the creditor's account or as the agent's. The reference only separates
// several hits: a sole hit is returned even when its reference differs, while two or more can be
// filtered down to none.
QList<PaymentTemplate *> matchingOrangeTemplates(const PaymentViewModel &model,
                                                 platform::ObjectContext &context)
{
    const QString number = model.firstNumber();
    QList<PaymentTemplate *> found = fetchTemplates(
        context,
        Predicate::format(
            u"rawViewType = %@ and (creditorAccountID = %@ or creditorAgentAccountID = %@)"_s,
            rawValue(PaymentViewType::orange), number, number));
    if (found.size() < 2)
        return found;
    const QString reference = model.referenceNumber();
    found.removeIf([&](PaymentTemplate *paymentTemplate) {
        return !sameReferencePrefix(paymentTemplate->ocrReferenceNumber(), reference);
    });
    return found;
}

// The second address decides what the first number is compared with. Without content there, it is
// the creditor's account; with content, it is the agent's account, and the second number must then
// equal the creditor's.
QList<PaymentTemplate *> matchingRedTemplates(const PaymentViewModel &model,
                                              platform::ObjectContext &context)
{
    const AddressViewModel *second = model.secondAddress();
    if (!second || !second->hasContent())
        return matchingTemplates(PaymentViewType::red, model.firstNumber(), context);
    QList<PaymentTemplate *> found = fetchTemplates(
        context, Predicate::format(u"rawViewType = %@ and creditorAgentAccountID = %@"_s,
                                   rawValue(PaymentViewType::red), model.firstNumber()));
    const QString secondNumber = model.secondNumber();
    found.removeIf([&](PaymentTemplate *paymentTemplate) {
        const std::optional<QString> account = paymentTemplate->creditorAccountID();
        // A template without a creditor account is removed even when the second number is empty.
        return !account || *account != secondNumber;
    });
    return found;
}

// There is no account to compare, so the creditor's name must be equal. Without a first address an
// empty name is looked up.
QList<PaymentTemplate *> matchingCashTemplates(const PaymentViewModel &model,
                                               platform::ObjectContext &context)
{
    const QString name = model.firstAddress() ? model.firstAddress()->name() : QString();
    return fetchTemplates(context,
                          Predicate::format(u"rawViewType = %@ and creditorAddress.name = %@"_s,
                                            rawValue(PaymentViewType::internationalCash), name));
}

// A template without a reference never matches. A missing other reference counts as an empty one
// and so equals only an empty template reference. "1234567890" and "1234569999" match, since both
// are cut to "123456".
bool sameReferencePrefix(const std::optional<QString> &templateReference,
                         const std::optional<QString> &other)
{
    if (!templateReference)
        return false;
    return cutReference(*templateReference) == cutReference(other.value_or(QString()));
}

// A sole hit on the creditor's own account gives the creditor's address, tags and message.
// Otherwise the first hit with the same reference prefix gives everything, and failing that the
// first hit gives the bank's address only. Without a hit the choice is empty.
TemplateChoice templateForOrangeCodeLine(const yorvel::CodeLine &codeLine,
                                         platform::ObjectContext &context)
{
    const QString account = codeLine.recipientAccountID.value_or(QString());
    const QStringList parts = trimmedParts(account);
    std::optional<QString> pattern;
    // An account without exactly three parts, or with a middle part that is no number, leaves the
    // pattern unset and is compared for equality below.
    if (parts.size() == 3) {
        if (const std::optional<qint64> middle = decimalInteger(parts.at(1))) {
            // The line may come from the phone, a QR bill or a file: its parts are matched
            // literally, only the leading zeros of the middle part are left open.
            pattern = escapedForPattern(parts.at(0)) + u"-[0]*"_s + QString::number(*middle) +
                      u"-"_s + escapedForPattern(parts.at(2));
        }
    }
    const QList<PaymentTemplate *> found =
        pattern
            ? fetchTemplates(context, Predicate::format(u"rawViewType = %@ and (creditorAccountID "
                                                        u"matches[c] %@ or creditorAgentAccountID "
                                                        u"matches[c] %@)"_s,
                                                        rawValue(PaymentViewType::orange), *pattern,
                                                        *pattern))
            : fetchTemplates(
                  context, Predicate::format(u"rawViewType = %@ and (creditorAccountID = %@ "
                                             u"or creditorAgentAccountID = %@)"_s,
                                             rawValue(PaymentViewType::orange), account, account));
    if (found.isEmpty())
        return {};
    if (found.size() == 1) {
        // The fetch accepts either account field, so the creditor's own account is tested again,
        // by the same pattern or equality. A template found through its agent account alone goes
        // on to the reference test.
        const std::optional<QString> own = found.first()->creditorAccountID();
        const bool fits =
            own &&
            (pattern ? Predicate::format(u"SELF matches[c] %@"_s, *pattern).evaluateWith(*own)
                     : Predicate::format(u"SELF = %@"_s, account).evaluateWith(*own));
        if (fits)
            return {found.first(), Filling::creditorAddress | Filling::tagsAndMessage};
    }
    for (PaymentTemplate *paymentTemplate : found) {
        if (sameReferencePrefix(paymentTemplate->ocrReferenceNumber(), codeLine.referenceNumber))
            return {paymentTemplate, Filling::all};
    }
    return {found.first(), Filling::bankAddress};
}

// When the iid is a number for which the master data holds a bank record, that record's bcNo
// replaces it in the template fetch. In any other case the iid is used as given.
TemplateChoice templateForRedCodeLine(const std::optional<QString> &iid, const QString &number,
                                      platform::ObjectContext &context,
                                      platform::ObjectContext *masterData)
{
    if (!iid)
        return {};
    QString institution = *iid;
    // The range is checked before the cast to qint32, which would turn 4294967297 into 1 and so
    // look up a different bank.
    if (const std::optional<qint64> clearing = decimalInteger(institution);
        clearing && masterData && *clearing >= 0 &&
        *clearing <= std::numeric_limits<qint32>::max()) {
        auto record = fetchBankRecordWithPostAccount(static_cast<qint32>(*clearing), *masterData);
        if (record && *record)
            institution = QString::number((*record)->value(u"bcNo"_s).toLongLong());
    }
    const QList<PaymentTemplate *> found = fetchTemplates(
        context, Predicate::format(
                     u"rawViewType = %@ and (creditorAgentID == %@ or ocrReferenceNumber == %@)"_s,
                     rawValue(PaymentViewType::red), institution, number));
    if (found.isEmpty())
        return {};
    // A sole hit fills everything, whether the institution or the number matched. Several hits
    // leave open which one is meant, so only the bank's address is taken, from the first.
    if (found.size() == 1)
        return {found.first(), Filling::all};
    return {found.first(), Filling::bankAddress};
}

// A null master-data context is accepted: it only skips the bank lookup.
TemplateChoice templateForRedCodeLine(const std::optional<QString> &iid, const QString &number,
                                      platform::ObjectContext &context)
{
    return templateForRedCodeLine(iid, number, context, masterDataViewContext());
}

// With a context, orange and red codes always give a report, even when no template is found. The
// other kinds start no template search and are reported only while the list is empty.
std::optional<TemplateSearchReport> templateReportAfterEditing(const CodeLineParser::Code &code,
                                                               platform::ObjectContext *context,
                                                               bool listIsEmpty)
{
    if (!context)
        return std::nullopt;
    TemplateChoice choice;
    switch (code.kind) {
    case CodeLineParser::Code::Kind::orange:
        choice = templateForOrangeCodeLine(code.codeLine, *context);
        break;
    case CodeLineParser::Code::Kind::red:
        choice = templateForRedCodeLine(code.iid, code.number, *context);
        break;
    case CodeLineParser::Code::Kind::national:
    case CodeLineParser::Code::Kind::qr:
    case CodeLineParser::Code::Kind::international:
        if (!listIsEmpty)
            return std::nullopt;
        return TemplateSearchReport{nullptr, -1, OBJCCode(code)};
    }
    // The -1 stands for "no template" and keeps that case apart from a set of filling flags.
    return TemplateSearchReport{
        choice.paymentTemplate,
        choice.paymentTemplate ? static_cast<int>(choice.filling.toInt()) : -1, OBJCCode(code)};
}

// Text that holds no code gives no report at all, unlike an orange or red code for which no
// template is found.
std::optional<TemplateSearchReport>
templateReportAfterEditing(const QString &text, platform::ObjectContext *context, bool listIsEmpty)
{
    if (!context)
        return std::nullopt;
    const std::optional<CodeLineParser::Code> code = CodeLineParser::parse(text);
    if (!code)
        return std::nullopt;
    return templateReportAfterEditing(*code, context, listIsEmpty);
}

} // namespace tarnwick
