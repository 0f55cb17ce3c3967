/*
 * Pins the text of group keys and of the identifiers built from a number and a moment, since any
 * changed character would make a different key. The identifiers must also come out the same under
 * any default locale and fit into 35 characters.
 */
#include <model/groupkey.h>

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;

TEST(GroupKey, ReadsByteForByte)
{
    GroupKeyFields fields;
    fields.currency = u"CHF"_s;
    fields.executionDate = QDateTime(QDate(2025, 1, 31), QTime(0, 0));
    fields.debitAccountNumber = u"CH9300762011623852957"_s;
    EXPECT_EQ(groupKey(fields), u"chf_2025-01-31_false_another_CH9300762011623852957_NORMAL_0"_s);

    fields.isSalary = true;
    fields.isForeignSEPA = true;
    fields.isHighPriority = true;
    fields.isISRMark = true;
    EXPECT_EQ(groupKey(fields), u"chf_2025-01-31_true_foreignSEPA_CH9300762011623852957_HIGH_1"_s);
}

// Separators stay even where a value is missing, so the position of each field is fixed.
TEST(GroupKey, MissingValuesLeaveEmptyFields)
{
    EXPECT_EQ(groupKey({}), u"__false_another__NORMAL_0"_s);
}

TEST(GroupKey, IdentifiersCarryHundredthsInPosixDigits)
{
    const QDateTime moment(QDate(2025, 1, 31), QTime(14, 25, 7, 350));
    EXPECT_EQ(groupIdentifier(2, moment), u"BLVL-2-25013114250735"_s);
    EXPECT_EQ(paymentIdentifier(1, moment, 3), u"CLVL-1-25013114250735-3"_s);
}

TEST(GroupKey, IdentifiersIgnoreTheUsersLocale)
{
    // A Thai or Arabic user still gets Gregorian years and ASCII digits in the file.
    const QDateTime moment(QDate(2025, 1, 31), QTime(14, 25, 7, 359));
    // 359 milliseconds give 35 here just as 350 do above: hundredths are cut, not rounded.
    for (const QLocale &locale : {QLocale(u"th_TH"_s), QLocale(u"ar_EG"_s)}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(groupIdentifier(12, moment), u"BLVL-12-25013114250735"_s);
    }
    // The default locale belongs to the whole process, so later cases would inherit the last one
    // tried.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
}

TEST(GroupKey, IdentifiersFitMax35Text)
{
    const QDateTime moment(QDate(2099, 12, 31), QTime(23, 59, 59, 999));
    // The longest payment identifier fits exactly: 4 letters, 7 digits, 14 for the time, 7 digits
    // and 3 hyphens make 35.
    EXPECT_LE(groupIdentifier(9999999, moment).size(), 35);
    EXPECT_LE(paymentIdentifier(9999999, moment, 9999999).size(), 35);
}
