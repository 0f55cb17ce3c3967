/*
 * Turns one condition of a smart folder between three shapes: a stored object, a value that can be
 * edited, and a predicate that selects payments. A condition's kind decides which value class
 * `makeValue` builds from the object, and the same kind decides which class `predicate` expects to
 * find again. Each value's `makeObject` goes the other way and inserts a new object holding the
 * fields that reading looks at. The meaning of those fields depends on the kind, so the object
 * alone doesn't say how to read it.
 */
#include "smartfoldercondition.h"

#include "basepayment.h"
#include "debitaccount.h"
#include "namecollation.h"
#include "organisingentities.h"

#include <resources/localizedstrings.h>

#include <unicode/uloc.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::Predicate;

namespace {

// The overloads of `writeElement` choose the field for each element type: accounts and tags have a
// field of their own, a currency code goes to `value1`, a status to `valueType`.
// `SmartFolderCondition::makeValue` reads the same fields, so the two must change together.
void writeElement(DebitAccount *account, SmartFolderConditionObject &object)
{
    object.setDebitAccount(account);
}
void writeElement(Tag *tag, SmartFolderConditionObject &object)
{
    object.setTag(tag);
}
void writeElement(const QString &code, SmartFolderConditionObject &object)
{
    object.setValue1(code);
}
void writeElement(SmartFolderStatusValue status, SmartFolderConditionObject &object)
{
    object.setValueType(static_cast<qint32>(status));
}

// Wraps a selection, or none, in the exact popup type for its element.
// `SmartFolderCondition::predicate` finds the value by a cast to that type, so a different
// `Element` here would leave the condition without a predicate.
template<typename Element>
std::shared_ptr<SmartFolderPopupOnlyValue<Element>> popupValue(std::optional<Element> selected)
{
    auto made = std::make_shared<SmartFolderPopupOnlyValue<Element>>();
    made->selected = std::move(selected);
    return made;
}

QString codePointText(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

std::optional<QString> smartFolderElementTitle(const DebitAccount *account)
{
    return account ? account->name() : std::nullopt;
}

// No account counts as not enabled, so callers may pass null.
bool smartFolderElementIsEnabled(const DebitAccount *account)
{
    return account && account->isActive();
}

std::optional<QString> smartFolderElementTitle(const Tag *tag)
{
    return tag ? tag->stringValue() : std::nullopt;
}

std::optional<QString> smartFolderElementTitle(const QString &currencyCode)
{
    return currencyCode;
}

// Every status other than `newPayments` gets the archived title.
std::optional<QString> smartFolderElementTitle(SmartFolderStatusValue status)
{
    return LocalizedStrings::lookup(status == SmartFolderStatusValue::newPayments
                                        ? u"smart_folders.create.condition_type.status.new"_s
                                        : u"smart_folders.create.condition_type.status.archived"_s);
}

// An object is inserted even when nothing is selected; it then carries no element.
template<typename Element>
SmartFolderConditionObject *
SmartFolderPopupOnlyValue<Element>::makeObject(platform::ObjectContext &context) const
{
    SmartFolderConditionObject *object = SmartFolderConditionObject::insertNew(context);
    if (selected)
        writeElement(*selected, *object);
    return object;
}

// The body of `makeObject` is visible only in this source file, so other files can link only
// against the element types instantiated here. A further type needs a line here and its own
// `writeElement`.
template class SmartFolderPopupOnlyValue<DebitAccount *>;
template class SmartFolderPopupOnlyValue<Tag *>;
template class SmartFolderPopupOnlyValue<QString>;
template class SmartFolderPopupOnlyValue<SmartFolderStatusValue>;

SmartFolderStringValue::SmartFolderStringValue(const SmartFolderConditionObject *object)
{
    if (!object)
        return;
    const qint32 raw = object->valueType();
    // The numbers 0 to 4 are the kinds in the order of the enum; any other, such as 5 or -1, reads
    // as `contains`. A new kind must raise this bound too, or it would be stored but never read
    // back.
    type = raw >= 0 && raw < 5 ? static_cast<Kind>(raw) : Kind::contains;
    value = object->value1().value_or(QString());
}

SmartFolderConditionObject *
SmartFolderStringValue::makeObject(platform::ObjectContext &context) const
{
    SmartFolderConditionObject *object = SmartFolderConditionObject::insertNew(context);
    object->setValueType(static_cast<qint32>(type));
    object->setValue1(value);
    return object;
}

// The key path and the text are passed as arguments instead of being joined into the format, so
// quotes or operators typed by the user stay part of the text compared.
Predicate SmartFolderStringValue::predicate(const QString &keyPath) const
{
    switch (type) {
    case Kind::contains:
        return Predicate::format(u"%K contains[cd] %@"_s, keyPath, value);
    case Kind::notContains:
        return Predicate::format(u"not (%K contains[cd] %@)"_s, keyPath, value);
    case Kind::beginsWith:
        return Predicate::format(u"%K beginswith[cd] %@"_s, keyPath, value);
    case Kind::endsWith:
        return Predicate::format(u"%K endswith[cd] %@"_s, keyPath, value);
    case Kind::equal:
        return Predicate::format(u"%K ==[cd] %@"_s, keyPath, value);
    }
    // Every kind returns above; only a number outside the enum gets here, and it matches nothing.
    return Predicate::falsePredicate();
}

// Without an object the defaults stay: `equal` and two zero amounts. A kind outside 0 to 3 reads
// as `equal`, and a missing or unreadable amount as 0.
SmartFolderAmountValue::SmartFolderAmountValue(const SmartFolderConditionObject *object)
{
    if (!object)
        return;
    const qint32 raw = object->valueType();
    type = raw >= 0 && raw < 4 ? static_cast<Kind>(raw) : Kind::equal;
    amount1 = amountFromText(object->value1());
    amount2 = amountFromText(object->value2());
}

QString SmartFolderAmountValue::amountText(const platform::Decimal &amount)
{
    // All fraction digits: a whole-number text would turn 99.95 into 100 on reopening.
    return amount.toString();
}

platform::Decimal SmartFolderAmountValue::amountFromText(const std::optional<QString> &text)
{
    if (!text)
        return {};
    return platform::Decimal::fromString(*text).value_or(platform::Decimal());
}

SmartFolderConditionObject *
SmartFolderAmountValue::makeObject(platform::ObjectContext &context) const
{
    SmartFolderConditionObject *object = SmartFolderConditionObject::insertNew(context);
    object->setValueType(static_cast<qint32>(type));
    object->setValue1(amountText(amount1));
    // Written for every kind, though only `range` compares with it, so a second amount survives
    // saving under another kind.
    object->setValue2(amountText(amount2));
    return object;
}

Predicate SmartFolderAmountValue::predicate() const
{
    const QString key = u"amount"_s;
    switch (type) {
    case Kind::equal:
        return Predicate::format(u"%K = %@"_s, key, amount1);
    case Kind::less:
        return Predicate::format(u"%K < %@"_s, key, amount1);
    case Kind::more:
        return Predicate::format(u"%K > %@"_s, key, amount1);
    case Kind::range:
        // The upper bound comes first: with `amount1` 100 and `amount2` 50, 75 matches but 50 and
        // 100 don't. Bounds given the other way round match no amount. The key appears twice
        // because each %K takes its own argument.
        return Predicate::format(u"%K < %@ && %K > %@"_s, key, amount1, key, amount2);
    }
    return Predicate::falsePredicate();
}

SmartFolderCountryValue::SmartFolderCountryValue()
{
    const QList<Country> &all = countries();
    if (!all.isEmpty())
        country = all.first();
}

SmartFolderCountryValue::SmartFolderCountryValue(const SmartFolderConditionObject *object)
    : SmartFolderCountryValue()
{
    if (!object)
        return;
    type = object->valueType() == 1 ? Kind::isNot : Kind::is;
    // Drops the first country set by the delegated constructor, so that a missing or unknown
    // stored code leaves no country instead of silently selecting another. The codes are compared
    // exactly, including case.
    country.reset();
    if (const std::optional<QString> code = object->value1()) {
        for (const Country &entry : countries()) {
            if (entry.code == *code) {
                country = entry;
                break;
            }
        }
    }
}

// The locale is the one in force at the first call; a later change of the default locale doesn't
// alter this list.
const QList<SmartFolderCountryValue::Country> &SmartFolderCountryValue::countries()
{
    // Built once; the initialisation of a function-local static is thread-safe.
    static const QList<Country> list = makeCountries(QLocale());
    return list;
}

QList<SmartFolderCountryValue::Country>
SmartFolderCountryValue::makeCountries(const QLocale &locale)
{
    QList<Country> list;
    const QByteArray displayLocale = locale.name().toLatin1();
    // ICU ends its array of codes with a null pointer.
    for (const char *const *code = uloc_getISOCountries(); code && *code; ++code) {
        // The underscore leaves the language part empty, so in "_CH" ICU reads CH as the country
        // and not as a language.
        const QByteArray localeID = "_" + QByteArray(*code);
        UChar buffer[256];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = uloc_getDisplayCountry(
            localeID.constData(), displayLocale.constData(), buffer, std::size(buffer), &status);
        QString title;
        // ICU reports a missing translation as a warning, which still counts as success, and
        // returns the code itself as the name. Such a country gets an empty title, as does one
        // whose name overflows the buffer, but it stays in the list.
        if (U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING && length > 0)
            title = QString(reinterpret_cast<const QChar *>(buffer), length);
        list.append({codePointText(*code), title});
    }
    // In the order of the language the names are in (Ägypten with the A, not after Zypern);
    // stable for equal names.
    std::stable_sort(list.begin(), list.end(),
                     [order = NameOrder(locale)](const Country &left, const Country &right) {
                         return order(left.title, right.title);
                     });
    return list;
}

SmartFolderConditionObject *
SmartFolderCountryValue::makeObject(platform::ObjectContext &context) const
{
    SmartFolderConditionObject *object = SmartFolderConditionObject::insertNew(context);
    object->setValueType(static_cast<qint32>(type));
    if (country)
        object->setValue1(country->code);
    return object;
}

std::optional<Predicate> SmartFolderCountryValue::predicate() const
{
    if (!country)
        return std::nullopt;
    const QString key = u"creditorAddress.countryCode"_s;
    Predicate result = Predicate::format(u"%K ==[cd] %@"_s, key, country->code);
    // Payments whose creditor has no country count as Swiss.
    if (country->code.toLower() == u"ch"_s)
        result = Predicate::orPredicate(
            {Predicate::format(u"%K == nil OR %K == \"\""_s, key, key), result});
    // The negation comes last, so it covers the clause for missing countries as well: "is not CH"
    // leaves out payments without a creditor country.
    return type == Kind::isNot ? Predicate::notPredicate(result) : result;
}

std::optional<SmartFolderCondition::Kind> SmartFolderCondition::kindFromRaw(qint64 raw)
{
    // Checked before the cast narrows the number to 32 bits; otherwise 4294967296 would turn into
    // 0 and pass for `debtorAccount`. The upper bound is the last kind.
    if (raw < 0 || raw > 9)
        return std::nullopt;
    return static_cast<Kind>(raw);
}

// Only builds the value; the caller has to put it into `value` before `predicate` can use it. A
// null object gives the defaults of the kind, which for popups means no selection.
std::shared_ptr<SmartFolderConditionValue>
SmartFolderCondition::makeValue(const SmartFolderConditionObject *object) const
{
    switch (type) {
    case Kind::debtorAccount:
        return popupValue<DebitAccount *>(object && object->debitAccount()
                                              ? std::optional(object->debitAccount())
                                              : std::nullopt);
    case Kind::executionDate:
        return std::make_shared<SmartFolderDateValue>(object);
    case Kind::status: {
        std::optional<SmartFolderStatusValue> status;
        // A number that is no status leaves the popup without selection, so the condition yields
        // no predicate.
        if (object && (object->valueType() == 0 || object->valueType() == 1))
            status = static_cast<SmartFolderStatusValue>(object->valueType());
        return popupValue(status);
    }
    case Kind::tag:
        return popupValue<Tag *>(object && object->tag() ? std::optional(object->tag())
                                                         : std::nullopt);
    case Kind::amount:
        return std::make_shared<SmartFolderAmountValue>(object);
    case Kind::currency: {
        std::optional<QString> code;
        if (object && object->value1())
            code = object->value1()->toUpper();
        return popupValue(code);
    }
    case Kind::creditorAccount: {
        auto account = std::make_shared<SmartFolderStringValue>(object);
        // Account numbers are compared as a whole, whatever comparison the object stores; this
        // also replaces the default `contains` of a new value.
        account->type = SmartFolderStringValue::Kind::equal;
        return account;
    }
    case Kind::creditorName:
    case Kind::accountingText:
        return std::make_shared<SmartFolderStringValue>(object);
    case Kind::creditorCountry:
        return std::make_shared<SmartFolderCountryValue>(object);
    }
    return {};
}

std::optional<Predicate> SmartFolderCondition::predicate() const
{
    // May be null. A `dynamic_cast` of null gives null, so the one test in each case covers both a
    // missing value and one of another kind.
    SmartFolderConditionValue *raw = value.get();
    switch (type) {
    case Kind::debtorAccount:
        if (auto *account = dynamic_cast<SmartFolderAccountValue *>(raw);
            account && account->selected)
            return Predicate::format(u"%K == %@"_s, u"debitAccount"_s, *account->selected);
        return std::nullopt;
    case Kind::executionDate:
        if (auto *date = dynamic_cast<SmartFolderDateValue *>(raw))
            return date->predicate();
        return std::nullopt;
    case Kind::status:
        if (auto *status = dynamic_cast<SmartFolderStatusPopupValue *>(raw);
            status && status->selected)
            return *status->selected == SmartFolderStatusValue::newPayments
                       ? Payment::predicate(SidebarGroup::payments)
                       : Predicate::format(u"paymentGroup != nil || inArchive = true"_s);
        return std::nullopt;
    case Kind::tag:
        if (auto *tag = dynamic_cast<SmartFolderTagValue *>(raw); tag && tag->selected)
            return Predicate::format(u"%K contains %@"_s, u"tags"_s, *tag->selected);
        return std::nullopt;
    case Kind::amount:
        if (auto *amount = dynamic_cast<SmartFolderAmountValue *>(raw))
            return amount->predicate();
        return std::nullopt;
    case Kind::currency:
        if (auto *currency = dynamic_cast<SmartFolderCurrencyValue *>(raw);
            currency && currency->selected)
            return Predicate::format(u"%K ==[cd] %@"_s, u"currency"_s, *currency->selected);
        return std::nullopt;
    case Kind::creditorAccount:
    case Kind::creditorName:
    case Kind::accountingText:
        // These three kinds share one value class, so the cast can't tell them apart; `type` alone
        // picks the attribute that is searched.
        if (auto *text = dynamic_cast<SmartFolderStringValue *>(raw)) {
            const QString key = type == Kind::creditorAccount ? u"creditorAccountID"_s
                                : type == Kind::creditorName  ? u"creditorAddress.name"_s
                                                              : u"accountingText"_s;
            return text->predicate(key);
        }
        return std::nullopt;
    case Kind::creditorCountry:
        if (auto *country = dynamic_cast<SmartFolderCountryValue *>(raw))
            return country->predicate();
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tarnwick
