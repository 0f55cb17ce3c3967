#include "feed.h"

#include <statements/xmlpartdeserializer.h>
#include <statements/xmlstringcache.h>
#include <statements/xmltextbuffer.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::readWith;

TEST(XMLTextBuffer, WidensAndTellsWhiteSpaceAsQtDoesAtEveryLengthAndPlace)
{
    // The fast paths work in words of sixteen, eight and four bytes; a character they cannot
    // take, at every place of every length around those sizes, must fall back correctly.
    const QByteArray others[] = {"\xc3\xa4", "\xe2\x82\xac", "\t", "\n", "x"};
    for (qsizetype length = 0; length <= 40; ++length) {
        for (const QByteArray &other : others) {
            for (qsizetype at = -1; at < length; ++at) {
                QByteArray text(length, ' ');
                if (at >= 0)
                    text.replace(at, 1, other);
                SCOPED_TRACE(text.toStdString());
                const bool whitespace = QString::fromUtf8(text).trimmed().isEmpty();
                EXPECT_EQ(XMLTextBuffer::isWhitespace(text.constData(), text.size()), whitespace);

                QByteArray letters = text;
                letters.replace(' ', 'a');
                XMLTextBuffer buffer;
                buffer.appendUTF8("pre", 3);
                buffer.appendUTF8(letters.constData(), letters.size());
                EXPECT_EQ(buffer.view(), u"pre"_s + QString::fromUtf8(letters));

                XMLTextBuffer names;
                names.appendUTF8String(letters.constData());
                EXPECT_EQ(names.view(), QString::fromUtf8(letters));
            }
        }
    }
}

TEST(XMLStreamParser, WidensLongAndNonASCIINames)
{
    const QByteArray longName = QByteArray(70, 'L');
    const struct {
        QByteArray name;
        const char *text;
    } cases[] = {
        {"Straße", "x"},
        {longName, "y"},
        {"Über" + longName, "z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        XMLStringDeserializer reader(QString::fromUtf8(c.name));
        const QByteArray xml = "<r><" + c.name + ">" + c.text + "</" + c.name + "></r>";
        EXPECT_EQ(readWith(reader, xml.constData()), QString::fromUtf8(c.text));
    }
}

TEST(XMLAttributes, FindsAValueByItsExactName)
{
    const char *const pairs[] = {"Cc", "1", "Ccyy", "2", "Ccy", "3", "\xc3\x84rt", "4", nullptr};
    const XMLAttributes attributes(pairs);
    const struct {
        QString name;
        std::optional<QString> value;
    } cases[] = {
        {u"Ccy"_s, u"3"_s},       {u"Cc"_s, u"1"_s},         {u"Ccyy"_s, u"2"_s},
        {u"Ärt"_s, u"4"_s},       {u"C"_s, std::nullopt},    {u"Ccyyy"_s, std::nullopt},
        {u"ccy"_s, std::nullopt}, {u"Ärtx"_s, std::nullopt}, {u"Ar"_s, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(attributes.value(c.name), c.value) << c.name.toStdString();
}

TEST(XMLStringCache, GivesEqualStringsAndSharesRepeatedOnes)
{
    XMLStringCache cache;
    const QString first = cache.make(u"CHF");
    const QString again = cache.make(QString(u"CHF"_s));
    EXPECT_EQ(again, u"CHF"_s);
    EXPECT_EQ(again.constData(), first.constData());

    // Far more different texts than the cache has room for: each still comes back as itself,
    // whatever it replaced.
    std::vector<QString> made;
    for (int index = 0; index < 2000; ++index)
        made.push_back(cache.make(QString::number(index % 700)));
    for (int index = 0; index < 2000; ++index)
        EXPECT_EQ(made[size_t(index)], QString::number(index % 700));
    EXPECT_EQ(first, u"CHF"_s);

    // Texts alike but for their middle, of every length the cache keeps, each come back as
    // themselves when they follow one another.
    for (qsizetype length = 3; length <= XMLStringCache::maximumLength; ++length) {
        for (const char16_t middle : {u'a', u'b', u'a', u'\u00e4'}) {
            QString text(length, u'x');
            text[length / 2] = middle;
            EXPECT_EQ(cache.make(text), text);
        }
    }

    // Empty texts keep the difference between none and empty; long ones are made as they are.
    EXPECT_TRUE(cache.make(QStringView()).isNull());
    const QString empty = cache.make(QStringView(u"", 0));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    const QString longText = u"x"_s.repeated(XMLStringCache::maximumLength + 1);
    EXPECT_EQ(cache.make(longText), longText);
}

} // namespace
} // namespace tarnwick
