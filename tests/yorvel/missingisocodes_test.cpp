// Runs in its own executable: the shared ISO table is read once per process, and these tests need
// it read from a file that is not there.
#include <yorvel/checkdigits.h>
#include <yorvel/qzisocodes.h>

#include <support/qstringprinter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void useMissingTable()
{
    yorvel::QZIsoCodes::setResourcePath(u":/no-such-table.txt"_s);
}

} // namespace

TEST(MissingIsoTable, FailsEveryCountryTest)
{
    useMissingTable();
    EXPECT_TRUE(yorvel::QZIsoCodes::sharedIsoCodes().countryCodes().isEmpty());
    EXPECT_FALSE(yorvel::checkCountryCode(u"CH"));
    EXPECT_EQ(yorvel::checkIBAN(u"CH93 0076 2011 6238 5295 7"), 2);
    EXPECT_EQ(yorvel::checkIBAN(u"CH93"), 1);
    EXPECT_EQ(yorvel::checkBIC(u"UBSWCHZH"), 2);
    EXPECT_EQ(yorvel::checkBIC(u"UBSWCHZH80A"), 2);
    EXPECT_EQ(yorvel::checkBIC(u"UBSWCHZH8"), 1);
    EXPECT_EQ(yorvel::countryCodeToCountryName(u"CH"_s), u""_s);
    EXPECT_EQ(yorvel::countryNameToCountryCode(u"Switzerland"_s), u""_s);
}

TEST(MissingIsoTable, LeavesTheSwissAndDigitChecksAlone)
{
    useMissingTable();
    EXPECT_EQ(yorvel::checkSwissIBAN(u"CH93 0076 2011 6238 5295 7"), 0);
    EXPECT_TRUE(yorvel::checkMod10(u"010001628"));
    EXPECT_TRUE(yorvel::checkMod97(u"00762011623852957CH93"));
}
