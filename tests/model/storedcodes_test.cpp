/*
 * Checks the conversions between enumerations and the numbers or texts they are stored as. Numbers
 * outside a code's range must give no value instead of an invalid enumerator, so the tests run
 * past both ends of the ranges and, where a code has gaps, through them. Some codes have a second
 * numbering, by list index, raw group or dates type, and those are checked apart from the plain
 * raw values.
 */
#include <model/debitaccountcodes.h>
#include <model/storedcodes.h>

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

// Reduces every enumeration to the same optional number, so that conversions with different result
// types fit into one table.
template<typename Enumeration>
std::optional<qint32> raw(std::optional<Enumeration> value)
{
    if (!value)
        return std::nullopt;
    return rawValue(*value);
}

} // namespace

TEST(StoredCodes, KindsAcceptExactlyTheListedNumbers)
{
    // The range takes in the gaps too: 2 and 9 to 20 lie between listed numbers and must be
    // refused.
    for (qint64 number = -2; number <= 30; ++number) {
        SCOPED_TRACE(number);
        const bool listed =
            number == 1 || number == 21 || number == 22 || (number >= 3 && number <= 8);
        const auto kind = fromRawValue<PaymentKind>(number);
        ASSERT_EQ(kind.has_value(), listed);
        if (listed) {
            EXPECT_EQ(rawValue(*kind), number);
        }
    }
}

TEST(StoredCodes, RangesOfTheOtherCodes)
{
    const struct {
        const char *name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        std::optional<qint32> (*convert)(qint64);
        qint64 first;
        qint64 last;
    } cases[] = {
        {"charge bearer", [](qint64 r) { return raw(fromRawValue<ChargeBearer>(r)); }, 1, 4},
        {"view type", [](qint64 r) { return raw(fromRawValue<PaymentViewType>(r)); }, 0, 5},
        {"legacy type", [](qint64 r) { return raw(fromRawValue<LegacyPaymentType>(r)); }, 1, 14},
        {"group advice", [](qint64 r) { return raw(fromRawValue<GroupDebitAdvice>(r)); }, 1, 4},
        {"format", [](qint64 r) { return raw(debitAccountFormat(r)); }, 1, 2},
        {"account advice", [](qint64 r) { return raw(debitAccountDebitAdvice(r)); }, 0, 3},
        {"sidebar group", [](qint64 r) { return raw(fromRawValue<SidebarGroup>(r)); }, 0, 2},
    };
    for (const auto &c : cases) {
        // Goes two numbers beyond each end; for the format with its range 1 to 2 that is -1 to 4.
        for (qint64 raw = c.first - 2; raw <= c.last + 2; ++raw) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(raw));
            const auto converted = c.convert(raw);
            if (raw >= c.first && raw <= c.last)
                EXPECT_EQ(converted, std::optional<qint32>(qint32(raw)));
            else
                EXPECT_EQ(converted, std::nullopt);
        }
    }
}

// The index counts from 0, while the stored numbers run from 1 to 4. So 4 is a valid stored number
// but no index.
TEST(StoredCodes, ChargeBearerFromIndex)
{
    EXPECT_EQ(chargeBearerFromIndex(0), ChargeBearer::debt);
    EXPECT_EQ(chargeBearerFromIndex(3), ChargeBearer::slev);
    EXPECT_EQ(chargeBearerFromIndex(4), std::nullopt);
    EXPECT_EQ(chargeBearerFromIndex(-1), std::nullopt);
    // The low 32 bits of this number are all zero. Narrowing it before the range check would turn
    // it into index 0 and give debt.
    EXPECT_EQ(chargeBearerFromIndex(qint64(1) << 40), std::nullopt);
}

TEST(StoredCodes, RawGroupIsTheSidebarGroupPlusOne)
{
    EXPECT_EQ(rawGroup(SidebarGroup::payments), 1);
    EXPECT_EQ(rawGroup(SidebarGroup::sent), 2);
    EXPECT_EQ(rawGroup(SidebarGroup::trash), 3);
    EXPECT_EQ(sidebarGroupFromRawGroup(3), SidebarGroup::trash);
    EXPECT_EQ(sidebarGroupFromRawGroup(0), std::nullopt);
    EXPECT_EQ(sidebarGroupFromRawGroup(4), std::nullopt);
}

TEST(StoredCodes, DatesRawTypesDifferFromTheListOrder)
{
    const std::pair<ExternalData, qint32> expected[] = {
        {ExternalData::bankMasterData, 1}, {ExternalData::payments, 2},
        {ExternalData::postalCodes, 3},    {ExternalData::ibanFormats, 4},
        {ExternalData::sepaBanks, 5},      {ExternalData::sepaCountries, 6},
        {ExternalData::holidays, 7},       {ExternalData::configuration, 8},
    };
    for (const auto &[data, raw] : expected) {
        EXPECT_EQ(datesRawType(data), raw);
        EXPECT_EQ(externalDataFromDatesRawType(raw), data);
    }
    // The same entry has two numbers: postalCodes is 3 as a dates type but 1 as a raw value.
    // Mixing up the two conversions would silently name another entry.
    EXPECT_EQ(rawValue(ExternalData::postalCodes), 1);
    EXPECT_EQ(rawValue(ExternalData::ibanFormats), 5);
    EXPECT_EQ(externalDataFromDatesRawType(0), std::nullopt);
    EXPECT_EQ(externalDataFromDatesRawType(9), std::nullopt);
}

TEST(StoredCodes, ColumnIdentifiersRoundTripAndRefuseOtherTexts)
{
    const QStringList texts = {u"date"_s,       u"currency"_s,     u"amount"_s,
                               u"debit_acc"_s,  u"debit_num"_s,    u"address_name"_s,
                               u"account_id"_s, u"message"_s,      u"accounting_text"_s,
                               u"invoice_id"_s, u"invoice_date"_s, u"tags"_s};
    for (const QString &text : texts) {
        const auto id = columnIDFromText(text);
        ASSERT_TRUE(id.has_value()) << text.toStdString();
        EXPECT_EQ(columnIDText(*id), text);
    }
    // Only the exact spelling counts: "date" is known, "Date" is not.
    EXPECT_EQ(columnIDFromText(u"Date"_s), std::nullopt);
    EXPECT_EQ(columnIDFromText(QString()), std::nullopt);
}
