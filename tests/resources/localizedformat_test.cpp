#include <resources/localizedformat.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(LocalizedFormat, FormatsDirectivesInOrderAndByPosition)
{
    const QLocale swissGerman(QLocale::German, QLocale::Switzerland);
    const struct {
        const char *format;
        QList<FormatArgument> arguments;
        const char *expected;
    } cases[] = {
        {"plain", {}, "plain"},
        {"100%%", {}, "100%"},
        {"%@ and %@", {u"a"_s, u"b"_s}, "a and b"},
        {"%2$@ before %1$@", {u"a"_s, u"b"_s}, "b before a"},
        {"%ld of %ld", {qint64{27}, qint64{28}}, "27 of 28"},
        {"%2$ld of %1$ld", {qint64{27}, qint64{28}}, "28 of 27"},
        {"%d, %i", {qint64{-5}, qint64{6}}, "-5, 6"},
        {"%ld", {qint64{1234567}}, "1234567"},
        {"%@ at %ld (%@)", {u"x"_s, qint64{3}, u"digits"_s}, "x at 3 (digits)"},
        {"%@ %@ %@", {u"only"_s}, "only  "},
        {"%3$@|%@", {u"a"_s}, "|a"},
        {"%s %5d %", {}, "%s %5d %"},
        {"%ld%%", {qint64{40}}, "40%"},
        {"unused", {u"a"_s}, "unused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatLocalized(QString::fromUtf8(c.format), c.arguments, swissGerman),
                  QString::fromUtf8(c.expected));
    }
}

} // namespace
} // namespace tarnwick
