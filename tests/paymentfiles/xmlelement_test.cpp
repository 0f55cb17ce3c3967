#include <paymentfiles/iso20022/xmlelement.h>

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

// The document writer takes a quicker way for the documents payment files are; its bytes must be
// those of Qt's stream writer, character for character, whatever the texts hold.
TEST(XMLElement, WritesTheBytesOfQtsStreamWriter)
{
    const QString awkward =
        u"Zoë & Söhne <GmbH> \"quoted\" 'single' ]]> €5 \U0001F600 \u0301 ÿ;:/?"_s;
    XMLElement root(u"Document"_s);
    root.setAttribute(u"xmlns"_s, u"http://example.com/a?b=c&d=\"e\""_s);
    root.setAttribute(u"xsi:schemaLocation"_s, u"a  b"_s);
    XMLElement &header = root.append(XMLElement(u"GrpHdr"_s));
    header.append(u"MsgId"_s, u"MSG1"_s);
    header.append(u"Nm"_s, awkward);
    header.append(XMLElement(u"Empty"_s));
    XMLElement &amount = header.append(u"InstdAmt"_s, u"10.00"_s);
    amount.setAttribute(u"Ccy"_s, u"CHF"_s);
    XMLElement &emptyWithAttribute = root.append(XMLElement(u"Empty"_s));
    emptyWithAttribute.setAttribute(u"a"_s, awkward);
    XMLElement *deep = &root;
    for (int level = 0; level < 6; ++level)
        deep = &deep->append(XMLElement(u"L%1"_s.arg(level)));
    deep->append(u"Leaf"_s, u"x"_s);
    EXPECT_EQ(root.documentData(), root.streamedDocumentData());
    EXPECT_EQ(XMLElement(u"Alone"_s).documentData().toStdString(),
              XMLElement(u"Alone"_s).streamedDocumentData().toStdString());

    // Random texts of every printable character class the files can meet.
    const QString alphabet = u"aZ09 <>&\"'é€\u0152;-/"_s;
    QRandomGenerator random(34);
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int length = int(random.bounded(12));
        for (int i = 0; i < length; ++i)
            text += alphabet.at(qsizetype(random.bounded(int(alphabet.size()))));
        XMLElement element(u"R"_s);
        element.setAttribute(u"v"_s, text);
        element.append(u"T"_s, text);
        ASSERT_EQ(element.documentData(), element.streamedDocumentData()) << text.toStdString();
    }

    // What only the stream writer lays out: control characters, text beside children.
    XMLElement mixed(u"M"_s, u"text"_s);
    mixed.append(u"C"_s, u"line\nbreak\ttab"_s);
    EXPECT_EQ(mixed.documentData(), mixed.streamedDocumentData());
}

// Streamed element by element, with the buffer handed on many times, a document has the bytes
// the whole tree gives; one that is not plain is refused rather than laid out otherwise.
TEST(XMLDocumentStream, WritesTheBytesOfTheWholeTree)
{
    XMLElement root(u"Document"_s);
    root.setAttribute(u"xmlns"_s, u"urn:a&b"_s);
    XMLElement block(u"PmtInf"_s);
    block.append(u"PmtInfId"_s, u"B1"_s);
    XMLElement transaction(u"CdtTrfTxInf"_s);
    transaction.append(XMLElement(u"PmtId"_s)).append(u"EndToEndId"_s, u"Zoë <&> €"_s);
    transaction.append(u"InstdAmt"_s, u"1.00"_s).setAttribute(u"Ccy"_s, u"CHF"_s);
    XMLElement emptyBlock(u"Empty"_s);
    emptyBlock.setAttribute(u"k"_s, u"v"_s);

    // Enough transactions that the stream hands its buffer on several times.
    constexpr int transactions = 20000;
    QByteArray streamed;
    QBuffer buffer(&streamed);
    buffer.open(QIODevice::WriteOnly);
    XMLDocumentStream stream(buffer);
    stream.open(root);
    stream.open(block);
    for (const XMLElement &child : block.children())
        stream.write(child);
    for (int i = 0; i < transactions; ++i)
        stream.write(transaction);
    stream.close();
    stream.open(emptyBlock);
    stream.close();
    stream.close();
    ASSERT_TRUE(stream.finish());

    XMLElement &whole = root.append(block);
    for (int i = 0; i < transactions; ++i)
        whole.append(transaction);
    root.append(emptyBlock);
    EXPECT_EQ(streamed, root.documentData());

    QByteArray refused;
    QBuffer other(&refused);
    other.open(QIODevice::WriteOnly);
    XMLDocumentStream notPlain(other);
    notPlain.open(XMLElement(u"Document"_s));
    notPlain.write(XMLElement(u"Nm"_s, u"line\nbreak"_s));
    notPlain.close();
    EXPECT_FALSE(notPlain.finish());
}

} // namespace
} // namespace tarnwick::test
