/*
 * Pins down how version texts are read, ordered and shortened, and when information about a
 * version is due. The cases build on each other: a missing third number is kept apart from 0 when
 * reading, sorts below it when comparing, and thereby decides some of the due cases.
 */
#include <masterdata/version.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(VersionText, ReadsTwoOrThreeNumbers)
{
    EXPECT_EQ(Version::fromString(u"2.1"_s), (Version{2, 1, std::nullopt}));
    EXPECT_EQ(Version::fromString(u"2.1.0"_s), (Version{2, 1, 0}));
    EXPECT_EQ(Version::fromString(u"10.4.12 beta"_s), (Version{10, 4, 12}));
    // At least two numbers are required, with nothing but blanks before the first.
    EXPECT_FALSE(Version::fromString(u"2"_s));
    EXPECT_FALSE(Version::fromString(u"2."_s));
    EXPECT_FALSE(Version::fromString(u"v2.1"_s));
    EXPECT_FALSE(Version::fromString(QString()));
    // What follows the numbers is not looked at; blanks may stand before each number.
    EXPECT_EQ(Version::fromString(u"2.1."_s), (Version{2, 1, std::nullopt}));
    EXPECT_EQ(Version::fromString(u"2.1.x"_s), (Version{2, 1, std::nullopt}));
    EXPECT_EQ(Version::fromString(u"2.1.3.4"_s), (Version{2, 1, 3}));
    EXPECT_EQ(Version::fromString(u" 2.1"_s), (Version{2, 1, std::nullopt}));
    EXPECT_EQ(Version::fromString(u"2. 1 .3"_s), (Version{2, 1, 3}));
    EXPECT_EQ(Version::fromString(u"20261214.1"_s), (Version{20261214, 1, std::nullopt}));
}

TEST(VersionText, OrdersByNumberWithAMissingBugfixBelowAny)
{
    // Dereferences without a check, so it may only be given texts that can be read.
    const auto v = [](const char *text) { return *Version::fromString(QString::fromUtf8(text)); };
    EXPECT_LT(v("2.1"), v("2.1.0"));
    EXPECT_NE(v("2.1"), v("2.1.0"));
    // As text, "1.10" would sort before "1.9"; the numbers 10 and 9 decide.
    EXPECT_LT(v("1.9"), v("1.10"));
    EXPECT_LT(v("2.0.5"), v("2.1"));
    EXPECT_LT(v("2.1.2"), v("2.1.10"));
    EXPECT_GT(v("2.10"), v("2.9"));
    EXPECT_GT(v("3.0"), v("2.99.99"));
    EXPECT_EQ(v("2.1.0"), v("2.1.0"));
    EXPECT_EQ(shortVersion(u"2.1.3"_s), u"2.1"_s);
    EXPECT_EQ(shortVersion(u"2.1"_s), u"2.1"_s);
}

// One row holds the four arguments of isVersionInfoDue in their order, then the expected answer.
struct DueCase {
    std::optional<QString> lastSeen;
    QString current;
    std::optional<QString> showInfo;
    bool hasInfo;
    bool due;
};

TEST(VersionInformation, IsDueOnceAfterAChangeUpToTheNamedVersion)
{
    // With "2.1" named, a last seen 2.0.5 lies below it and the information is due; 2.1.0 already
    // lies above it, so 2.1.1 brings nothing new. Unreadable texts do not suppress the
    // information.
    const std::vector<DueCase> cases = {
        {u"2.1.0"_s, u"2.1.0"_s, std::nullopt, true, false},
        // "2.1" and "2.1.0" differ, so the check goes on.
        {u"2.1"_s, u"2.1.0"_s, std::nullopt, true, true},
        {u"2.1"_s, u"2.1.0"_s, std::nullopt, false, false},
        {u"2.0.5"_s, u"2.1.0"_s, u"2.1"_s, true, true},
        {u"2.1.0"_s, u"2.1.1"_s, u"2.1"_s, true, false},
        {std::nullopt, u"2.1.0"_s, u"2.1"_s, true, true},
        {std::nullopt, u"2.1.0"_s, u"2.1"_s, false, false},
        {u"2.0"_s, u"2.1.0"_s, u"not a version"_s, true, true},
        {u"garbage"_s, u"2.1.0"_s, u"2.1"_s, true, true},
    };
    for (const DueCase &c : cases)
        EXPECT_EQ(isVersionInfoDue(c.lastSeen, c.current, c.showInfo, c.hasInfo), c.due)
            << c.lastSeen.value_or(u"-"_s).toStdString() << " " << c.current.toStdString();
}

} // namespace
} // namespace tarnwick
