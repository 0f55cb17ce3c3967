/*
 * Checks that billing texts starting with //S1 are read into pairs of tag and value. fromText
 * yields the pairs or nothing, value() looks up the text of one tag, and invoiceDate() turns the
 * date tag into a date. The same texts also pass through QRBill::readBillingInformation, which
 * must agree with these lookups on number, reference and date.
 */
#include <rules/qrbill.h>
#include <rules/swicobillinginformation.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using SwicoTag = SwicoBillingInformation::Tag;

TEST(SwicoBillingInformation, ReadsTheValuesOfInvoicesInTheS1Syntax)
{
    // An absent text value is expected as an empty string, an absent or impossible date as
    // nullopt. Dates are written as year, month and day with two digits each, so 190512 is 12 May
    // 2019, while 211332 fails with month 13.
    const struct {
        QString text;
        QString invoiceNumber;
        std::optional<QDate> invoiceDate;
        QString customerReference;
    } cases[] = {
        {u"//S1/10/10201409/11/190512/20/1400.000-53/30/106017086/31/180508/32/7.7/40/2:10;0:30"_s,
         u"10201409"_s, QDate(2019, 5, 12), u"1400.000-53"_s},
        {u"//S1/10/10104/11/180228/30/395856455/31/180226180227/32/3.7:400.19;7.7:553.39;0:14/40/0:30"_s,
         u"10104"_s, QDate(2018, 2, 28), u""_s},
        {u"//S1/10/4031202511/11/180107/20/61257233.4/30/105493567/32/8:49.82/33/2.5:14.85/40/0:30"_s,
         u"4031202511"_s, QDate(2018, 1, 7), u"61257233.4"_s},
        // Escaped slashes and backslashes belong to the value.
        {u"//S1/10/X.66711\\/8824/11/200712/20/MW-2020-04/30/107978798/32/2.5:117.22/40/3:5;30:0"_s,
         u"X.66711/8824"_s, QDate(2020, 7, 12), u"MW-2020-04"_s},
        {u"//S1/10/2020\\\\17/20/A\\/B\\\\C"_s, u"2020\\17"_s, std::nullopt, u"A/B\\C"_s},
        // The last value runs to the end of the text.
        {u"//S1/10/10201409"_s, u"10201409"_s, std::nullopt, u""_s},
        {u"//S1/11/201231/20/Projekt 7"_s, u""_s, QDate(2020, 12, 31), u"Projekt 7"_s},
        // Values that look like tags are values.
        {u"//S1/10/20/11/210105/20/11"_s, u"20"_s, QDate(2021, 1, 5), u"11"_s},
        {u"//S1/20/10/40/0:30"_s, u""_s, std::nullopt, u"10"_s},
        // A tag without value, and a date that is none.
        {u"//S1/10/77/11"_s, u"77"_s, std::nullopt, u""_s},
        {u"//S1/10/1/11/211332"_s, u"1"_s, std::nullopt, u""_s},
        {u"//S1"_s, u""_s, std::nullopt, u""_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto information = SwicoBillingInformation::fromText(c.text);
        // Must hold before the pointer-like accesses below, which need a value.
        ASSERT_TRUE(information);
        EXPECT_EQ(information->value(SwicoTag::invoiceNumber), c.invoiceNumber);
        EXPECT_EQ(information->invoiceDate(), c.invoiceDate);
        EXPECT_EQ(information->value(SwicoTag::customerReference), c.customerReference);
        // What a payment takes from the bill.
        EXPECT_EQ(
            QRBill::readBillingInformation(c.text),
            (QRBill::BillingInformation{c.invoiceNumber, c.customerReference, c.invoiceDate}));
    }
}

TEST(SwicoBillingInformation, KeepsEveryPairInOrderAndNeedsTheExactPrefix)
{
    const auto information = SwicoBillingInformation::fromText(
        u"//S1/10/10104/11/180228/30/395856455/31/180226180227/32/3.7:400.19;7.7:553.39;0:14/40/0:30"_s);
    ASSERT_TRUE(information);
    // The list is compared in order and with the raw texts: colons, semicolons and the double date
    // of tag 31 are left unsplit in the value.
    const QList<std::pair<QString, QString>> expected{{u"10"_s, u"10104"_s},
                                                      {u"11"_s, u"180228"_s},
                                                      {u"30"_s, u"395856455"_s},
                                                      {u"31"_s, u"180226180227"_s},
                                                      {u"32"_s, u"3.7:400.19;7.7:553.39;0:14"_s},
                                                      {u"40"_s, u"0:30"_s}};
    EXPECT_EQ(information->fields, expected);
    EXPECT_EQ(information->value(SwicoTag::vatDetails), u"3.7:400.19;7.7:553.39;0:14"_s);

    // The prefix is compared with its case and needs both slashes. A bare "//S1" is different: the
    // test above expects it to give an object without values.
    for (const QString &text : {u"//s1/10/10104"_s, u"/S1/10/10104"_s, u"S1/10/10104"_s, QString()})
        EXPECT_EQ(SwicoBillingInformation::fromText(text), std::nullopt) << text.toStdString();
}

} // namespace
} // namespace tarnwick
