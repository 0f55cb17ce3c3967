/*
 * Checks how smart folder conditions are stored, read back and turned into predicates that pick
 * payments. A stored object holds a kind, a value type and either texts or a relation;
 * SmartFolderCondition::makeValue() turns it into the value class that fits the kind, and that
 * value yields the predicate, or none when nothing usable is selected. The tests follow this path
 * with stored() and readBack(), and the way back with makeObject(). Relative dates are worked out
 * from a pinned clock or a reference moment passed in, which keeps the results independent of the
 * day of the run.
 */
#include <support/model/documentfixture.h>

#include <model/address.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <model/smartfoldercondition.h>
#include <platform/clock.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using platform::Decimal;
using platform::Predicate;
using Kind = SmartFolderCondition::Kind;

Payment *newPayment(test::DocumentFixture &fixture)
{
    return Payment::insertNew(*fixture.context);
}

// The country code is handed on as given, so a missing code and an empty one stay two separate
// cases for the predicate tests.
Address *address(test::DocumentFixture &fixture, const QString &name,
                 const std::optional<QString> &countryCode)
{
    Address *made = Address::insertNew(*fixture.context);
    made->setName(name);
    made->setCountryCode(countryCode);
    return made;
}

// Fills the fields directly instead of going through makeObject(), so that tests can store numbers
// and texts that a value would not write itself, such as the date kind 12 or the amount "12abc".
SmartFolderConditionObject *stored(test::DocumentFixture &fixture, Kind kind, qint32 valueType,
                                   const std::optional<QString> &value1 = {},
                                   const std::optional<QString> &value2 = {})
{
    auto *object = SmartFolderConditionObject::insertNew(*fixture.context);
    object->setType(rawValue(kind));
    object->setValueType(valueType);
    object->setValue1(value1);
    object->setValue2(value2);
    return object;
}

// The kind given here decides which value class makeValue() creates, so it has to match the kind
// the object was stored with.
SmartFolderCondition readBack(Kind kind, const SmartFolderConditionObject *object)
{
    SmartFolderCondition condition(kind);
    condition.value = condition.makeValue(object);
    return condition;
}

// The reference points into the value that the condition holds, so the condition has to outlive
// its use. A temporary condition will do within a single expression, as it lives until that
// expression ends.
template<typename Value>
Value &valueOf(const SmartFolderCondition &condition)
{
    auto *value = dynamic_cast<Value *>(condition.value.get());
    EXPECT_NE(value, nullptr);
    return *value;
}

TEST(SmartFolderCondition, StoredValuesReadBackByTheirRules)
{
    test::DocumentFixture fixture;

    // Value type 2 means equal for texts. The name condition below stores 9 and no text, and is
    // expected to read as contains.
    const auto account =
        readBack(Kind::creditorAccount, stored(fixture, Kind::creditorAccount, 2, u"CH93"_s));
    EXPECT_EQ(valueOf<SmartFolderStringValue>(account).type, SmartFolderStringValue::Kind::equal);
    EXPECT_EQ(valueOf<SmartFolderStringValue>(account).value, u"CH93"_s);
    EXPECT_EQ(valueOf<SmartFolderStringValue>(
                  readBack(Kind::creditorName, stored(fixture, Kind::creditorName, 9)))
                  .type,
              SmartFolderStringValue::Kind::contains);

    // The stored "chf" comes back in capitals, so currency codes, unlike the country codes below,
    // are not taken as written.
    const auto currency = readBack(Kind::currency, stored(fixture, Kind::currency, 0, u"chf"_s));
    EXPECT_EQ(valueOf<SmartFolderCurrencyValue>(currency).selected, u"CHF"_s);

    // 7 names no status, so nothing is selected and there is no predicate. A tag or account
    // condition whose relation was never set behaves the same way: it gives no predicate instead
    // of one that matches everything.
    const auto status = readBack(Kind::status, stored(fixture, Kind::status, 7));
    EXPECT_FALSE(valueOf<SmartFolderStatusPopupValue>(status).selected);
    EXPECT_FALSE(status.predicate());
    EXPECT_FALSE(readBack(Kind::tag, stored(fixture, Kind::tag, 0)).predicate());
    EXPECT_FALSE(
        readBack(Kind::debtorAccount, stored(fixture, Kind::debtorAccount, 0)).predicate());

    // The text holds only the code; the title is looked up in the list of countries. The expected
    // "Schweiz" needs that list to be in German.
    const auto swiss =
        readBack(Kind::creditorCountry, stored(fixture, Kind::creditorCountry, 1, u"CH"_s));
    ASSERT_TRUE(valueOf<SmartFolderCountryValue>(swiss).country);
    EXPECT_EQ(valueOf<SmartFolderCountryValue>(swiss).country->code, u"CH"_s);
    EXPECT_EQ(valueOf<SmartFolderCountryValue>(swiss).country->title, u"Schweiz"_s);
    EXPECT_EQ(valueOf<SmartFolderCountryValue>(swiss).type, SmartFolderCountryValue::Kind::isNot);
    // Codes are matched as written: a lower-case code names no country and selects nothing.
    const auto lower =
        readBack(Kind::creditorCountry, stored(fixture, Kind::creditorCountry, 0, u"ch"_s));
    EXPECT_FALSE(valueOf<SmartFolderCountryValue>(lower).country);
    EXPECT_FALSE(lower.predicate());

    // A text that is a number only in part is not read as 12: the whole amount falls back to the
    // default Decimal. The second amount, which has no text at all, does the same.
    const auto bad = readBack(Kind::amount, stored(fixture, Kind::amount, 5, u"12abc"_s));
    EXPECT_EQ(valueOf<SmartFolderAmountValue>(bad).type, SmartFolderAmountValue::Kind::equal);
    EXPECT_EQ(valueOf<SmartFolderAmountValue>(bad).amount1, Decimal());
    EXPECT_EQ(valueOf<SmartFolderAmountValue>(bad).amount2, Decimal());
}

TEST(SmartFolderCondition, AmountsKeepTheirFractionDigits)
{
    test::DocumentFixture fixture;
    SmartFolderAmountValue amount;
    amount.type = SmartFolderAmountValue::Kind::range;
    amount.amount1 = *Decimal::fromString(u"99.95");
    amount.amount2 = *Decimal::fromString(u"1234567.5");
    SmartFolderConditionObject *object = amount.makeObject(*fixture.context);
    // The texts carry just the digits of the amounts: 1234567.5 is neither padded to two decimals
    // nor grouped in thousands. Any rounding on the way would show up in the comparison after
    // reading back.
    EXPECT_EQ(object->value1(), u"99.95"_s);
    EXPECT_EQ(object->value2(), u"1234567.5"_s);

    const auto back = readBack(Kind::amount, object);
    EXPECT_EQ(valueOf<SmartFolderAmountValue>(back).amount1, amount.amount1);
    EXPECT_EQ(valueOf<SmartFolderAmountValue>(back).amount2, amount.amount2);
    EXPECT_EQ(valueOf<SmartFolderAmountValue>(back).type, SmartFolderAmountValue::Kind::range);
}

TEST(SmartFolderCondition, DateValuesReadBackByTheirRules)
{
    test::DocumentFixture fixture;
    const QDateTime now(QDate(2025, 3, 31), QTime(9, 0));
    // Dates that cannot be read fall back to the current time, so the clock must stand still for
    // them to be compared exactly. The pin outlasts this test unless it is lifted at the end; the
    // checks in between are all EXPECTs, so a failing one does not skip that step.
    platform::Clock::pinNow(now);

    // Unit names are matched by exact case: "Month" is not recognised and gives week, while
    // "month" below gives month. As the text is no date either, date1 becomes the pinned time.
    const SmartFolderDateValue unknownKind(stored(fixture, Kind::executionDate, 12, u"Month"_s));
    EXPECT_EQ(unknownKind.type, SmartFolderDateValue::Kind::inPrevious);
    EXPECT_EQ(unknownKind.dateItem, SmartFolderDateValue::DateItem::week);
    EXPECT_EQ(unknownKind.date1, now);

    const SmartFolderDateValue month(stored(fixture, Kind::executionDate, 1, u"month"_s));
    EXPECT_EQ(month.dateItem, SmartFolderDateValue::DateItem::month);
    EXPECT_EQ(month.type, SmartFolderDateValue::Kind::inCurrent);

    // The second text differs from the first only in its fraction of a second. That alone makes it
    // unreadable, so date2 falls back to the pinned time.
    const SmartFolderDateValue exact(stored(
        fixture, Kind::executionDate, 3, u"2024-03-31T08:15:00Z"_s, u"2024-03-31T08:15:00.750Z"_s));
    EXPECT_EQ(exact.date1, QDateTime(QDate(2024, 3, 31), QTime(8, 15), QTimeZone::utc()));
    EXPECT_EQ(exact.date2, now);
    // The hour that local clocks skip that night is an ordinary hour in UTC.
    EXPECT_EQ(SmartFolderDateValue::dateFromIsoText(u"2024-03-31T02:30:00Z"_s),
              QDateTime(QDate(2024, 3, 31), QTime(2, 30), QTimeZone::utc()));
    // Refused in turn: a blank in place of the T, an offset in place of the Z, a day that February
    // does not have, and a text without a zone.
    for (const QString &text : {u"2024-03-31 08:15:00Z"_s, u"2024-03-31T08:15:00+01:00"_s,
                                u"2024-02-30T08:15:00Z"_s, u"2024-03-31T08:15:00"_s})
        EXPECT_EQ(SmartFolderDateValue::dateFromIsoText(text), std::nullopt) << text.toStdString();

    // Writing drops the milliseconds, which the reader would refuse: 08:15:00.750 is stored as
    // 08:15:00 and reads back as that.
    SmartFolderDateValue written;
    written.type = SmartFolderDateValue::Kind::isDate;
    written.date1 = QDateTime(QDate(2024, 3, 31), QTime(8, 15, 0, 750), QTimeZone::utc());
    SmartFolderConditionObject *object = written.makeObject(*fixture.context);
    EXPECT_EQ(object->value1(), u"2024-03-31T08:15:00Z"_s);
    EXPECT_EQ(SmartFolderDateValue(object).date1,
              QDateTime(QDate(2024, 3, 31), QTime(8, 15), QTimeZone::utc()));

    // value1 has two uses, chosen by the type: an exact date stores its moment there, a relative
    // one the name of its unit. The date1 left over from above is therefore not written.
    written.type = SmartFolderDateValue::Kind::inNext;
    written.dateItem = SmartFolderDateValue::DateItem::quarter;
    EXPECT_EQ(written.makeObject(*fixture.context)->value1(), u"quarter"_s);
    platform::Clock::pinNow(std::nullopt);
}

TEST(SmartFolderCondition, PredicatesPickTheRightPayments)
{
    test::DocumentFixture fixture;
    struct Row {
        QString name;
        std::optional<QString> country;
        bool hasAddress = true;
        QString amount;
        QString currency;
    };
    // The amounts sit on and just inside the bounds 50 and 100 used below. The countries cover a
    // code in capitals, a lower-case one, a missing one, an empty one and a payment with no
    // address at all.
    const QList<Row> rows = {
        {u"Swiss"_s, u"CH"_s, true, u"75"_s, u"CHF"_s},
        {u"lower"_s, u"ch"_s, true, u"100"_s, u"chf"_s},
        {u"none"_s, std::nullopt, true, u"50"_s, u"EUR"_s},
        {u"empty"_s, u""_s, true, u"50.01"_s, u"EUR"_s},
        {u"German"_s, u"DE"_s, true, u"99.99"_s, u"EUR"_s},
        {u"noAddress"_s, std::nullopt, false, u"10"_s, u"USD"_s},
    };
    QList<Payment *> payments;
    for (const Row &row : rows) {
        Payment *payment = newPayment(fixture);
        if (row.hasAddress)
            payment->setCreditorAddress(address(fixture, row.name, row.country));
        payment->setAmount(*Decimal::fromString(row.amount));
        payment->setCurrency(row.currency);
        // The name is also kept on the payment itself, so that the row without an address can
        // still be found by a text condition.
        payment->setAccountingText(row.name);
        payments.append(payment);
    }
    // The fetches below read from the store, so the payments have to be saved first.
    ASSERT_TRUE(fixture.context->save());
    // In memory and in a fetch from the saved store alike.
    auto selected = [&](const std::optional<Predicate> &predicate) {
        QStringList names;
        EXPECT_TRUE(predicate);
        if (!predicate)
            return names;
        for (qsizetype i = 0; i < payments.size(); ++i) {
            // Payments and rows were filled in the same order, so one index serves both.
            if (predicate->evaluate(payments.at(i)))
                names.append(rows.at(i).name);
        }
        // The fetch is compared by count only; which payments match is settled by the evaluation
        // in memory. A failed fetch counts as -1, so that it cannot pass for an empty result.
        platform::FetchRequest request = Payment::fetchRequest();
        request.predicate = *predicate;
        const auto fetched = fixture.context->fetch(request);
        EXPECT_TRUE(fetched);
        EXPECT_EQ(fetched ? fetched->size() : -1, names.size());
        return names;
    };

    auto country = [](const QString &code, SmartFolderCountryValue::Kind kind) {
        SmartFolderCountryValue value;
        value.country = SmartFolderCountryValue::Country{code, QString()};
        value.type = kind;
        return value.predicate();
    };
    // A payment without a country counts as Swiss, whether the code is missing, empty or the whole
    // address is absent. The comparison ignores case, so the row "lower" matches too.
    EXPECT_EQ(selected(country(u"CH"_s, SmartFolderCountryValue::Kind::is)),
              (QStringList{u"Swiss"_s, u"lower"_s, u"none"_s, u"empty"_s, u"noAddress"_s}));
    // isNot is the exact complement: the payments without a country are left out here because they
    // count as Swiss. For DE below, they do not match.
    EXPECT_EQ(selected(country(u"ch"_s, SmartFolderCountryValue::Kind::isNot)),
              QStringList{u"German"_s});
    EXPECT_EQ(selected(country(u"DE"_s, SmartFolderCountryValue::Kind::is)),
              QStringList{u"German"_s});

    // Amount values give a plain Predicate, which is wrapped because selected() takes an optional
    // one.
    auto range = [](const QString &first, const QString &second) {
        SmartFolderAmountValue value;
        value.type = SmartFolderAmountValue::Kind::range;
        value.amount1 = *Decimal::fromString(first);
        value.amount2 = *Decimal::fromString(second);
        return std::optional(value.predicate());
    };
    // amount1 is the upper bound and amount2 the lower, and both are excluded: 75, 50.01 and 99.99
    // match, 100 and 50 do not. The currency plays no part. With the bounds the other way round
    // nothing can match, as the next check shows.
    EXPECT_EQ(selected(range(u"100"_s, u"50"_s)),
              (QStringList{u"Swiss"_s, u"empty"_s, u"German"_s}));
    EXPECT_EQ(selected(range(u"50"_s, u"100"_s)), QStringList{});

    SmartFolderCondition currency(Kind::currency);
    currency.value = currency.makeValue(stored(fixture, Kind::currency, 0, u"chf"_s));
    EXPECT_EQ(selected(currency.predicate()), (QStringList{u"Swiss"_s, u"lower"_s}));

    // The search ignores case, so "SS" is found in "Swiss" and that row drops out. A payment
    // without an address has no name to contain the text and is therefore selected.
    SmartFolderStringValue text;
    text.type = SmartFolderStringValue::Kind::notContains;
    text.value = u"SS"_s;
    EXPECT_EQ(selected(text.predicate(u"creditorAddress.name"_s)),
              (QStringList{u"lower"_s, u"none"_s, u"empty"_s, u"German"_s, u"noAddress"_s}));
    text.type = SmartFolderStringValue::Kind::endsWith;
    text.value = u"ADDRESS"_s;
    EXPECT_EQ(selected(text.predicate(u"accountingText"_s)), QStringList{u"noAddress"_s});

    // A value of the wrong class gives no predicate.
    SmartFolderCondition mismatched(Kind::amount);
    mismatched.value = std::make_shared<SmartFolderStringValue>();
    EXPECT_FALSE(mismatched.predicate());
}

TEST(SmartFolderCondition, PopupValuesSelectByAccountTagAndStatus)
{
    test::DocumentFixture fixture;
    auto *account = fixture.context->insert<DebitAccount>(u"DebitAccount"_s);
    account->setName(u"Lohnkonto"_s);
    Tag *tag = Tag::insertNew(*fixture.context);
    tag->setStringValue(u"Miete"_s);

    // Each payment has its own mark: open has the account and the tag, archived the archive flag,
    // and trashed is inactive. A condition that looked at the wrong property would pick another
    // payment or none.
    Payment *open = newPayment(fixture);
    open->setDebitAccount(account);
    open->addObject(u"tags"_s, tag);
    Payment *archived = newPayment(fixture);
    archived->setInArchive(true);
    Payment *trashed = newPayment(fixture);
    trashed->setIsActive(false);
    const QList<Payment *> payments = {open, archived, trashed};

    // Sets the kind on the object itself, because those made with insertNew() alone do not have
    // one yet. The predicates are evaluated in memory only, so nothing needs saving here.
    auto selected = [&](Kind kind, SmartFolderConditionObject *object) {
        object->setType(rawValue(kind));
        const auto predicate = readBack(kind, object).predicate();
        QList<Payment *> found;
        EXPECT_TRUE(predicate);
        for (Payment *payment : payments) {
            if (predicate && predicate->evaluate(payment))
                found.append(payment);
        }
        return found;
    };

    auto *byAccount = SmartFolderConditionObject::insertNew(*fixture.context);
    byAccount->setDebitAccount(account);
    EXPECT_EQ(selected(Kind::debtorAccount, byAccount), QList<Payment *>{open});
    auto *byTag = SmartFolderConditionObject::insertNew(*fixture.context);
    byTag->setTag(tag);
    EXPECT_EQ(selected(Kind::tag, byTag), QList<Payment *>{open});
    // Status 0 has to leave out the trashed payment as well as the archived one, so looking at the
    // archive flag alone would not be enough.
    EXPECT_EQ(selected(Kind::status, stored(fixture, Kind::status, 0)), QList<Payment *>{open});
    EXPECT_EQ(selected(Kind::status, stored(fixture, Kind::status, 1)), QList<Payment *>{archived});

    // What each value writes reads back the same.
    SmartFolderTagValue tagValue;
    tagValue.selected = tag;
    EXPECT_EQ(tagValue.makeObject(*fixture.context)->tag(), tag);
    SmartFolderStatusPopupValue statusValue;
    statusValue.selected = SmartFolderStatusValue::archive;
    // This is the number that selected the archived payment above, so writing and reading agree.
    EXPECT_EQ(statusValue.makeObject(*fixture.context)->valueType(), 1);

    EXPECT_EQ(smartFolderElementTitle(account), u"Lohnkonto"_s);
    EXPECT_EQ(smartFolderElementTitle(tag), u"Miete"_s);
    const auto newTitle = smartFolderElementTitle(SmartFolderStatusValue::newPayments);
    const auto archiveTitle = smartFolderElementTitle(SmartFolderStatusValue::archive);
    // Both titles are dereferenced below, so the test has to stop here if one is missing.
    ASSERT_TRUE(newTitle && archiveTitle);
    EXPECT_FALSE(newTitle->isEmpty());
    EXPECT_NE(*newTitle, *archiveTitle);
}

/// The letter a name stands under in a list: its first letter without accents, in capitals.
QChar listLetter(const QString &name)
{
    // Form D splits an accented letter into its base letter and a combining mark, so "Ägypten"
    // starts with a plain A. An empty name gives a null QChar, which sorts before the letters.
    const QString bare = name.normalized(QString::NormalizationForm_D);
    return bare.isEmpty() ? QChar() : bare.at(0).toUpper();
}

// The countries stand in the order of the user's language: "Ägypten", "Ålandinseln" and
// "Österreich" with the A and the O, "Égypte" and "États-Unis" with the E, not after the Z.
TEST(SmartFolderCountryValue, CountriesAreSortedInTheUsersLanguage)
{
    // In each pair the first code must stand before the second under the names of that language.
    // Compared by character code, Ä and É would come after Z, and these pairs would fail.
    const struct {
        const char16_t *locale;
        QList<std::pair<const char16_t *, const char16_t *>> before;
    } languages[] = {
        {u"de_CH", {{u"EG", u"AL"}, {u"AX", u"AL"}, {u"AT", u"PK"}, {u"AT", u"ZM"}}},
        {u"fr_CH", {{u"EG", u"FI"}, {u"US", u"FI"}, {u"AE", u"FI"}, {u"EC", u"ZM"}}},
    };
    for (const auto &language : languages) {
        const QLocale locale(QString::fromUtf16(language.locale));
        SCOPED_TRACE(locale.name().toStdString());
        const auto countries = SmartFolderCountryValue::makeCountries(locale);
        ASSERT_GT(countries.size(), 200);
        const auto indexOf = [&countries](const char16_t *code) {
            for (qsizetype i = 0; i < countries.size(); ++i)
                if (countries.at(i).code == QString::fromUtf16(code))
                    return i;
            return qsizetype(-1);
        };
        for (const auto &[first, second] : language.before) {
            // A missing country has index -1, which would pass as standing before any other. A
            // missing second country fails the next check by itself, since no index from 0 up is
            // less than -1.
            EXPECT_GE(indexOf(first), 0);
            EXPECT_LT(indexOf(first), indexOf(second))
                << QString::fromUtf16(first).toStdString() << " before "
                << QString::fromUtf16(second).toStdString();
        }
        // Comparing neighbours is enough to prove the order of the whole list. Equal letters are
        // allowed, so the order within one letter is left to the pairs above.
        for (qsizetype i = 1; i < countries.size(); ++i)
            EXPECT_LE(listLetter(countries.at(i - 1).title), listLetter(countries.at(i).title))
                << countries.at(i - 1).title.toStdString() << " before "
                << countries.at(i).title.toStdString();
    }
    // A new value starts with the first country of the sorted list, not with an empty choice.
    EXPECT_EQ(SmartFolderCountryValue().country, SmartFolderCountryValue::countries().first());
}

// The locale decides on which day a week starts. The time zone is fixed, so that the bounds do not
// depend on the machine's own zone.
SmartFolderCalendar calendar(const QString &locale)
{
    return {QLocale(locale), QTimeZone("Europe/Zurich")};
}

QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second),
                     QTimeZone("Europe/Zurich"));
}

TEST(SmartFolderDateValue, IntervalsFollowTheCalendar)
{
    using Unit = SmartFolderDateValue::Unit;
    struct Case {
        Unit unit;
        QDateTime reference;
        int offset;
        QString locale;
        QDateTime start;
        QDateTime end;
    };
    // Each end is the start of the following unit. One month back from 31 March gives all of
    // February, although it has no 31st day. 12 March 2025 is a Wednesday: its week starts on
    // Monday the 10th in Switzerland and on Sunday the 9th in the United States. Quarters cross
    // the year in both directions.
    const QList<Case> cases = {
        {Unit::month, local(2025, 3, 31, 12), -1, u"de_CH"_s, local(2025, 2, 1), local(2025, 3, 1)},
        {Unit::week, local(2025, 3, 12, 12), 0, u"de_CH"_s, local(2025, 3, 10), local(2025, 3, 17)},
        {Unit::week, local(2025, 3, 12, 12), 0, u"en_US"_s, local(2025, 3, 9), local(2025, 3, 16)},
        {Unit::quarter, local(2025, 1, 15, 12), -1, u"de_CH"_s, local(2024, 10, 1),
         local(2025, 1, 1)},
        {Unit::quarter, local(2024, 12, 20, 12), 1, u"de_CH"_s, local(2025, 1, 1),
         local(2025, 4, 1)},
        {Unit::quarter, local(2025, 5, 20), 0, u"de_CH"_s, local(2025, 4, 1), local(2025, 7, 1)},
        {Unit::year, local(2025, 5, 20), 1, u"de_CH"_s, local(2026, 1, 1), local(2027, 1, 1)},
        {Unit::day, local(2025, 5, 5, 23, 30), 0, u"de_CH"_s, local(2025, 5, 5), local(2025, 5, 6)},
        // The clock goes forward that night: the day is 23 hours long.
        {Unit::day, local(2025, 3, 30, 23, 30), 0, u"de_CH"_s, local(2025, 3, 30),
         local(2025, 3, 31)},
    };
    for (const Case &row : cases) {
        // Bounds have to be found by calendar date, not by adding hours: 24 hours after midnight
        // on 30 March 2025 it is already 01:00 on the 31st.
        const auto [start, end] = SmartFolderDateValue::interval(row.unit, row.reference,
                                                                 row.offset, calendar(row.locale));
        EXPECT_EQ(start, row.start) << row.reference.toString().toStdString();
        EXPECT_EQ(end, row.end) << row.reference.toString().toStdString();
    }
}

TEST(SmartFolderDateValue, PredicatesSelectByExecutionDate)
{
    test::DocumentFixture fixture;
    auto dated = [&](const QDateTime &date) {
        Payment *payment = newPayment(fixture);
        payment->setExecutionDate(date);
        return payment;
    };
    // A payment keeps the day of the moment it is given: its start.
    Payment *atTen = dated(local(2025, 5, 5, 10));
    EXPECT_EQ(atTen->executionDate(), local(2025, 5, 5));
    Payment *nextDay = dated(local(2025, 5, 6, 0, 0, 1));
    Payment *twoDaysOn = dated(local(2025, 5, 7));
    Payment *february = dated(local(2025, 2, 28, 23, 59));

    // atTen was given the same moment as the condition but is held as 5 May 00:00, so it does not
    // lie after it. nextDay is held as 6 May 00:00 and does.
    SmartFolderDateValue after;
    after.type = SmartFolderDateValue::Kind::afterDate;
    after.date1 = local(2025, 5, 5, 10);
    EXPECT_FALSE(after.predicate().evaluate(atTen));
    EXPECT_TRUE(after.predicate().evaluate(nextDay));

    // The time of day in date1 does not matter here: 23:30 stands for the whole of 5 May. The
    // reference in January has no effect on a fixed date.
    SmartFolderDateValue day;
    day.type = SmartFolderDateValue::Kind::isDate;
    day.date1 = local(2025, 5, 5, 23, 30);
    const Predicate onDay = day.predicate(local(2025, 1, 1), calendar(u"de_CH"_s));
    EXPECT_TRUE(onDay.evaluate(atTen));
    EXPECT_FALSE(onDay.evaluate(nextDay));

    // Only the unit is set, so this relies on a new value looking at the previous period. Seen
    // from 31 March, that is February.
    SmartFolderDateValue previousMonth;
    previousMonth.dateItem = SmartFolderDateValue::DateItem::month;
    const Predicate inFebruary =
        previousMonth.predicate(local(2025, 3, 31, 8), calendar(u"de_CH"_s));
    EXPECT_TRUE(inFebruary.evaluate(february));
    EXPECT_FALSE(inFebruary.evaluate(atTen));
    // Comparing the predicate itself fixes its form: the start belongs to the month and the end
    // does not, so a payment held at 1 March 00:00 falls into March.
    EXPECT_TRUE(inFebruary == Predicate::format(u"%K >= %@ && %K < %@"_s, u"executionDate"_s,
                                                local(2025, 2, 1), u"executionDate"_s,
                                                local(2025, 3, 1)));

    // atTen, held at 00:00, lies before the start at 10:00. twoDaysOn equals the end exactly and
    // is left out, so the upper bound is exclusive.
    SmartFolderDateValue range;
    range.type = SmartFolderDateValue::Kind::dateRange;
    range.date1 = local(2025, 5, 5, 10);
    range.date2 = local(2025, 5, 7);
    EXPECT_FALSE(range.predicate().evaluate(atTen));
    EXPECT_TRUE(range.predicate().evaluate(nextDay));
    EXPECT_FALSE(range.predicate().evaluate(twoDaysOn));
}

} // namespace
} // namespace tarnwick
