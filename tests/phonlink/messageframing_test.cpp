#include <phonlink/connectionmanager.h>

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using phonlink::ConnectionManager;

TEST(ConnectionManagerFraming, CountsTheBodyInUTF8Bytes)
{
    const QString id = u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s;
    const struct {
        QString payload;
        QString header;
        QByteArray framed;
    } cases[] = {
        {id, u"bvd_bcc"_s, "0044bvd_bcc|" + id.toUtf8()},
        {id, u"bvd_bccconnect"_s, "0051bvd_bccconnect|" + id.toUtf8()},
        {id, u"bvd_pairrequestabort"_s, "0057bvd_pairrequestabort|" + id.toUtf8()},
        {id + u"|1234"_s, u"bvd_pairrequestanswer"_s,
         "0063bvd_pairrequestanswer|" + id.toUtf8() + "|1234"},
        {id + u"|12\u00fc4"_s, u"bvd_pairrequestanswer"_s,
         "0064bvd_pairrequestanswer|" + id.toUtf8() +
             "|12\xc3\xbc"
             "4"},
        {u"7"_s, u"bvd_codelineanswer"_s, "0020bvd_codelineanswer|7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.framed.toStdString());
        const auto framed = ConnectionManager::createMessage(c.payload, c.header);
        ASSERT_TRUE(framed.has_value());
        EXPECT_EQ(*framed, c.framed);
    }
}

TEST(ConnectionManagerFraming, FramesAtMostNineThousandNineHundredNinetyNineBytes)
{
    // "n|" and the payload: 9,999 bytes fit, one more cannot be said in four digits.
    const auto largest = ConnectionManager::createMessage(QString(9997, u'x'), u"n"_s);
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->size(), 4 + 9999);
    EXPECT_TRUE(largest->startsWith("9999n|x"));

    const auto tooLong = ConnectionManager::createMessage(QString(9998, u'x'), u"n"_s);
    ASSERT_FALSE(tooLong.has_value());
    EXPECT_EQ(tooLong.error(), ConnectionManager::Error::MessageTooLong);
}

TEST(ConnectionManagerFraming, LengthFieldIsExactlyFourASCIIDigits)
{
    const struct {
        QByteArray field;
        std::optional<int> length;
    } cases[] = {
        {"0000", 0},
        {"0007", 7},
        {"0044", 44},
        {"9999", 9999},
        {"-001", std::nullopt},
        {"+001", std::nullopt},
        {" 123", std::nullopt},
        {"12a4", std::nullopt},
        {"1e03", std::nullopt},
        {"0x1f", std::nullopt},
        {"007", std::nullopt},
        {"00007", std::nullopt},
        {"\xd9\xa1\xd9\xa2", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        EXPECT_EQ(ConnectionManager::getMessageLength(c.field), c.length);
    }
}

TEST(ConnectionManagerFraming, DecodesOnlyValidUTF8)
{
    EXPECT_EQ(ConnectionManager::decodeMessage("bvd_codeline|1|Z\xc3\xbcrich"),
              u"bvd_codeline|1|Z\u00fcrich"_s);
    EXPECT_EQ(ConnectionManager::decodeMessage("\xef\xbb\xbf"
                                               "bvd_bccr"),
              u"\ufeffbvd_bccr"_s);
    EXPECT_EQ(ConnectionManager::decodeMessage("bvd_bccr\xff"), std::nullopt);
    EXPECT_EQ(ConnectionManager::decodeMessage("bvd_bccr\xc3"), std::nullopt);
    EXPECT_EQ(ConnectionManager::decodeMessage("\xed\xa0\x80"), std::nullopt);
}
