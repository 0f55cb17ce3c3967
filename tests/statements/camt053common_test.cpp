#include "feed.h"

#include <statements/camt053common.h>
#include <statements/camt053statements.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::readWith;

TEST(Camt053AmountDeserializer, TakesItsOwnAmtWithItsCurrency)
{
    const struct {
        const char *name;
        const char *xml;
        Camt053Amount amount;
    } cases[] = {
        {"own amount", "<Bal><Amt Ccy=\"CHF\">191.99</Amt></Bal>", {u"191.99"_s, u"CHF"_s}},
        {"kept as written", "<Bal><Amt Ccy=\"JPY\"> 2700 </Amt></Bal>", {u"2700"_s, u"JPY"_s}},
        {"no attribute", "<Bal><Amt>2397.2</Amt></Bal>", {u"2397.2"_s, QString()}},
        {"no Amt", "<Bal><Nb>1</Nb></Bal>", {}},
        {"a credit line's amount before it is not the balance's",
         "<Bal><CdtLine><Incl>true</Incl><Amt Ccy=\"EUR\">50000.00</Amt></CdtLine>"
         "<Amt Ccy=\"CHF\">100.00</Amt></Bal>",
         {u"100.00"_s, u"CHF"_s}},
        {"later currencies do not change it",
         "<Bal><Amt Ccy=\"CHF\">3.50</Amt><x><Amt Ccy=\"USD\">9</Amt></x></Bal>",
         {u"3.50"_s, u"CHF"_s}},
        {"nested Amt keeps the outer currency",
         "<Bal><Amt Ccy=\"CHF\">a<Amt Ccy=\"EUR\">b</Amt>c</Amt></Bal>",
         {u"c"_s, u"CHF"_s}},
        {"prefixed attribute is another attribute",
         "<Bal xmlns:p=\"urn:x\"><Amt p:Ccy=\"CHF\">1</Amt></Bal>",
         {u"1"_s, QString()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camt053BalanceDeserializer balance;
        EXPECT_EQ(readWith(balance, c.xml).amount, c.amount);
    }
}

TEST(Camt053AmountDeserializer, LeavesBothFieldsNoneWithoutAnAmt)
{
    Camt053AmountDeserializer amount;
    readWith(amount, "<Bal/>");
    EXPECT_FALSE(amount.currency().has_value());
    EXPECT_FALSE(amount.numberString().has_value());
    readWith(amount, "<Amt>5</Amt>");
    EXPECT_FALSE(amount.currency().has_value());
    EXPECT_EQ(amount.numberString(), u"5"_s);
}

TEST(Camt053CreditDebitType, AcceptsOnlyTheExactMarks)
{
    const struct {
        const char *text;
        std::optional<CreditDebitType> type;
    } cases[] = {
        {"CRDT", CreditDebitType::credit},
        {"DBIT", CreditDebitType::debit},
        {" DBIT\n", CreditDebitType::debit},
        {"crdt", std::nullopt},
        {"Dbit", std::nullopt},
        {"CREDIT", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Camt053CreditDebitType reader;
        const QByteArray xml = "<Bal><CdtDbtInd>" + QByteArray(c.text) + "</CdtDbtInd></Bal>";
        EXPECT_EQ(readWith(reader, xml.constData()), c.type);
        EXPECT_EQ(reader.depthCounter(), 0);
    }
    EXPECT_EQ(rawValue(CreditDebitType::credit), u"CRDT"_s);
    EXPECT_EQ(rawValue(CreditDebitType::debit), u"DBIT"_s);
    EXPECT_EQ(qHash(CreditDebitType::credit), qHash(u"CRDT"_s));
}

TEST(Camt053DateDeserializer, ReadsDayAndDateTime)
{
    const QDateTime local(QDate(2011, 11, 30), QTime(14, 9), Qt::LocalTime);
    const struct {
        const char *name;
        const char *inner;
        std::optional<QDateTime> date;
    } cases[] = {
        {"Dt is that day at midnight UTC", "<Dt>2011-11-30</Dt>",
         QDateTime(QDate(2011, 11, 30), QTime(0, 0), QTimeZone::utc())},
        {"Dt followed by a TAB", "<Dt>2011-07-25\t</Dt>",
         QDateTime(QDate(2011, 7, 25), QTime(0, 0), QTimeZone::utc())},
        {"Dt with a time zone", "<Dt>2011-07-25+02:00</Dt>",
         QDateTime(QDate(2011, 7, 25), QTime(0, 0), QTimeZone::utc())},
        {"DtTm in UTC", "<DtTm>2011-11-30T14:09:00.00Z</DtTm>",
         QDateTime(QDate(2011, 11, 30), QTime(14, 9), QTimeZone::utc())},
        {"DtTm keeps its offset", "<DtTm>2011-11-30T14:09:00+01:00</DtTm>",
         QDateTime(QDate(2011, 11, 30), QTime(14, 9), QTimeZone(3600))},
        {"DtTm without offset is local time", "<DtTm>2011-11-30T14:09:00</DtTm>", local},
        {"long fractions", "<DtTm>2011-11-30T14:09:00.123456789Z</DtTm>",
         QDateTime(QDate(2011, 11, 30), QTime(14, 9, 0, 123), QTimeZone::utc())},
        {"a tenth of a second and a western offset", "<DtTm>2024-03-05T10:15:00.5-05:30</DtTm>",
         QDateTime(QDate(2024, 3, 5), QTime(10, 15, 0, 500), QTimeZone(-19800))},
        {"a zero offset", "<DtTm>2011-11-30T14:09:00+00:00</DtTm>",
         QDateTime(QDate(2011, 11, 30), QTime(14, 9), QTimeZone::utc())},
        {"no such hour", "<DtTm>2011-11-30T25:00:00Z</DtTm>", std::nullopt},
        {"24:00:00 is the next day", "<DtTm>2011-11-30T24:00:00Z</DtTm>",
         QDateTime(QDate(2011, 12, 1), QTime(0, 0), QTimeZone::utc())},
        {"DtTm wins over Dt", "<Dt>2011-01-01</Dt><DtTm>2011-11-30T14:09:00</DtTm>", local},
        {"unreadable DtTm falls back to Dt", "<DtTm>soon</DtTm><Dt>2011-01-01</Dt>",
         QDateTime(QDate(2011, 1, 1), QTime(0, 0), QTimeZone::utc())},
        {"unreadable Dt", "<Dt>30.11.2011</Dt>", std::nullopt},
        {"impossible day", "<Dt>2011-02-30</Dt>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camt053DateDeserializer reader(u"BookgDt"_s);
        const QByteArray xml = "<Ntry><BookgDt>" + QByteArray(c.inner) + "</BookgDt></Ntry>";
        const auto date = readWith(reader, xml.constData());
        ASSERT_EQ(date.has_value(), c.date.has_value());
        if (date) {
            EXPECT_EQ(*date, *c.date);
            EXPECT_EQ(date->offsetFromUtc(), c.date->offsetFromUtc());
        }
    }
}

TEST(Camt053DateDeserializer, ReadsOnlyItsOwnElement)
{
    Camt053DateDeserializer booking(u"BookgDt"_s);
    Camt053DateDeserializer value(u"ValDt"_s);
    ASSERT_TRUE(test::feed("<Ntry><ValDt><Dt>2015-01-02</Dt></ValDt>"
                           "<BookgDt><Dt>2014-12-31</Dt></BookgDt></Ntry>",
                           booking, value)
                    .has_value());
    EXPECT_EQ(booking.makeElement()->date(), QDate(2014, 12, 31));
    EXPECT_EQ(value.makeElement()->date(), QDate(2015, 1, 2));
}

TEST(Camt053EntityDeserializer, ReusedReadersGiveEachEntryItsOwnDatesAndCurrency)
{
    // One entry reader reads every entry in turn; what it keeps from one entry to the next to
    // spare work must never show in the next entry's values.
    const struct {
        const char *ccy;
        const char *dates;
        QString currency;
        std::optional<QDate> booking;
        std::optional<QDateTime> value;
    } entries[] = {
        {"CHF", "<BookgDt><Dt>2024-03-05</Dt></BookgDt><ValDt><Dt>2024-03-06</Dt></ValDt>",
         u"CHF"_s, QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 6), QTime(0, 0), QTimeZone::utc())},
        {"CHF", "<BookgDt><Dt>2024-03-05</Dt></BookgDt><ValDt><Dt>2024-03-06</Dt></ValDt>",
         u"CHF"_s, QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 6), QTime(0, 0), QTimeZone::utc())},
        {"CH",
         "<BookgDt><Dt>2024-03-05</Dt></BookgDt>"
         "<ValDt><Dt>2024-03-06</Dt><DtTm>2024-03-07T10:00:00+01:00</DtTm></ValDt>",
         u"CH"_s, QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 7), QTime(10, 0), QTimeZone(3600))},
        {"CHFX", "<ValDt><Dt>2024-03-06</Dt></ValDt>", u"CHFX"_s, std::nullopt,
         QDateTime(QDate(2024, 3, 6), QTime(0, 0), QTimeZone::utc())},
        {"\xe2\x82\xac", "<BookgDt><Dt>2024-13-01</Dt></BookgDt>", u"\u20ac"_s, std::nullopt,
         std::nullopt},
        {"", "", u""_s, std::nullopt, std::nullopt},
        {"EUR", "<BookgDt><Dt>2024-03-05</Dt></BookgDt>", u"EUR"_s, QDate(2024, 3, 5),
         std::nullopt},
    };
    QByteArray xml = "<Stmt>";
    for (const auto &entry : entries) {
        xml +=
            QByteArray("<Ntry><Amt Ccy=\"") + entry.ccy + "\">1.00</Amt>" + entry.dates + "</Ntry>";
    }
    xml += "</Stmt>";
    Camt053StatementDeserializer statement;
    const auto entities = readWith(statement, xml.constData()).entities;
    ASSERT_EQ(entities.size(), qsizetype(std::size(entries)));
    for (qsizetype index = 0; index < entities.size(); ++index) {
        SCOPED_TRACE(index);
        const auto &entry = entries[index];
        EXPECT_EQ(entities[index].amount.currency, entry.currency);
        ASSERT_EQ(entities[index].bookingDate.has_value(), entry.booking.has_value());
        if (entry.booking) {
            EXPECT_EQ(entities[index].bookingDate->date(), *entry.booking);
        }
        ASSERT_EQ(entities[index].valueDate.has_value(), entry.value.has_value());
        if (entry.value) {
            EXPECT_EQ(*entities[index].valueDate, *entry.value);
            EXPECT_EQ(entities[index].valueDate->offsetFromUtc(), entry.value->offsetFromUtc());
        }
    }
}

TEST(Camt053TypeDeserializer, ReadsCodeOrProprietary)
{
    Camt053TypeDeserializer code;
    EXPECT_EQ(readWith(code, "<Tp><CdOrPrtry><Cd>SCOR</Cd></CdOrPrtry></Tp>").code,
              (Camt053CodeOrProprietary{u"SCOR"_s, QString()}));
    Camt053TypeDeserializer proprietary;
    EXPECT_EQ(readWith(proprietary, "<Tp><CdOrPrtry><Prtry>QRR</Prtry></CdOrPrtry></Tp>").code,
              (Camt053CodeOrProprietary{QString(), u"QRR"_s}));
    Camt053TypeDeserializer direct;
    EXPECT_EQ(readWith(direct, "<Tp><Cd>SCOR</Cd></Tp>").code, Camt053CodeOrProprietary());
}

} // namespace
} // namespace tarnwick
