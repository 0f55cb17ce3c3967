#include <yorvel/codelineinterpreter.h>

#include <support/qstringprinter.h>

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;
using yorvel::CodeLine;
using yorvel::CodeLineInterpreter;

namespace {

const QString reference27 = u"210000000003139471430009017"_s;

std::optional<CodeLine> interpret(const QString &line)
{
    return CodeLineInterpreter(line).interpret();
}

CodeLine orangeLine(const QString &currency, const QString &reference,
                    std::optional<Decimal> amount = std::nullopt)
{
    CodeLine expected;
    expected.recipientAccountID = u"01-162-8"_s;
    expected.referenceNumber = reference;
    expected.currencyCode = currency;
    expected.amount = amount;
    return expected;
}

} // namespace

TEST(CodeLineInterpreter, ReadsOrangeSlipsWithAHead)
{
    const struct {
        QString line;
        CodeLine expected;
    } cases[] = {
        {u"0100000100505>"_s + reference27 + u"+ 010001628>"_s,
         orangeLine(u"CHF"_s, reference27, Decimal::fromParts(10050, -2))},
        {u"2100000100502>"_s + reference27 + u"+ 010001628>"_s,
         orangeLine(u"EUR"_s, reference27, Decimal::fromParts(10050, -2))},
        {u"2300000100508>"_s + reference27 + u"+010001628>"_s,
         orangeLine(u"EUR"_s, reference27, Decimal::fromParts(10050, -2))},
        {u"042>"_s + reference27 + u"+ 010001628>"_s, orangeLine(u"CHF"_s, reference27)},
        {u"319>"_s + reference27 + u"+ 010001628>"_s, orangeLine(u"EUR"_s, reference27)},
        {u"335>"_s + reference27 + u"+   010001628>"_s, orangeLine(u"EUR"_s, reference27)},
        {u"042>123456789012343+ 010001628>"_s, orangeLine(u"CHF"_s, u"0123456789012343"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const std::optional<CodeLine> codeLine = interpret(c.line);
        ASSERT_TRUE(codeLine.has_value());
        EXPECT_EQ(*codeLine, c.expected);
        if (codeLine->amount) {
            EXPECT_EQ(codeLine->amount->toString(), u"100.5"_s);
        }
    }
}

TEST(CodeLineInterpreter, RefusesAWrongCheckDigitAnywhereInAHeadLine)
{
    for (const QString &line : {
             u"0100000100504>"_s + reference27 + u"+ 010001628>"_s,
             u"0100000100505>"_s + u"210000000003139471430009016"_s + u"+ 010001628>"_s,
             u"0100000100505>"_s + reference27 + u"+ 010001627>"_s,
             u"043>"_s + reference27 + u"+ 010001628>"_s,
             u"042>"_s + reference27 + u"+ 010001629>"_s,
             u"042>"_s + reference27 + u"+ 0112345677>"_s,
         }) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(interpret(line).has_value());
    }
}

TEST(CodeLineInterpreter, ReadsOrangeSlipsWithoutAHead)
{
    CodeLine shortReference;
    shortReference.recipientAccountID = u"12347"_s;
    shortReference.referenceNumber = u"123456789012343"_s;
    shortReference.currencyCode = u"CHF"_s;
    EXPECT_EQ(interpret(u"123456789012343+ 12347>"_s), shortReference);

    CodeLine amountBlock = shortReference;
    amountBlock.referenceNumber = u"000000000012345"_s;
    amountBlock.checkSum = u"01"_s;
    amountBlock.amount = Decimal::fromParts(10050, -2);
    EXPECT_EQ(interpret(u"<010000000010050> 12345+ 12347>"_s), amountBlock);

    // The amount block must reach position 14.
    EXPECT_FALSE(interpret(u"<01000000001005> 12345+ 12347>"_s).has_value());
    EXPECT_FALSE(interpret(u"<010000000010050> 12345+ 12346>"_s).has_value());
}

TEST(CodeLineInterpreter, ReadsRedSlips)
{
    CodeLine postal;
    postal.isPostNational = true;
    postal.recipientAccountID = u"01-162-8"_s;
    postal.currencyCode = u"CHF"_s;
    EXPECT_EQ(interpret(u"010001628>"_s), postal);
    EXPECT_FALSE(interpret(u"010001627>"_s).has_value());

    CodeLine euro;
    euro.isPostNational = true;
    euro.currencyCode = u"EUR"_s;
    EXPECT_EQ(interpret(u"420>"_s), euro);

    CodeLine euroPostal = postal;
    euroPostal.currencyCode = u"EUR"_s;
    EXPECT_EQ(interpret(u"415>"_s + reference27 + u"+ 010001628>"_s), euroPostal);
    EXPECT_EQ(interpret(u"415>"_s + reference27 + u"+010001628>"_s), euroPostal);
}

TEST(CodeLineInterpreter, ReadsRedBankSlips)
{
    const QString block = u"123456789000001234567890127"_s;
    CodeLine bank;
    bank.isPostNational = true;
    bank.recipientAccountID = u""_s;
    bank.recipientClearingID = u"00762"_s;
    bank.beneficiaryAccountID = u"0000123456789012"_s;
    bank.referenceNumber = block;
    bank.currencyCode = u"CHF"_s;
    EXPECT_EQ(interpret(block + u"+ 070076247>"_s), bank);

    bank.recipientAccountID = u"01-162-8"_s;
    EXPECT_EQ(interpret(block + u"+070076247>010001628>"_s), bank);

    EXPECT_FALSE(interpret(block + u"+ 070076247>010001627>"_s).has_value());
    EXPECT_FALSE(interpret(block + u"+ 070076248>"_s).has_value());
    EXPECT_FALSE(interpret(u"123456789000001234567890128+ 070076247>"_s).has_value());
}

TEST(CodeLineInterpreter, AnswersNothingForLinesOfNoForm)
{
    for (const QString &line : {u""_s, u"hello"_s, u"415>"_s, u"415>1234"_s, u">"_s, u"+"_s, u"<"_s,
                                u"<>+>"_s, u"42>"_s}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(interpret(line).has_value());
    }
}

TEST(CodeLineInterpreter, EveryPrefixOfAValidLineGivesNothingOrARecord)
{
    const QString lines[] = {
        u"0100000100505>"_s + reference27 + u"+ 010001628>"_s,
        u"042>"_s + reference27 + u"+ 010001628>"_s,
        u"415>"_s + reference27 + u"+ 010001628>"_s,
        u"123456789000001234567890127+ 070076247>010001628>"_s,
        u"<010000000010050> 12345+ 12347>"_s,
        u"123456789012343+ 12347>"_s,
    };
    for (const QString &line : lines) {
        for (qsizetype length = 0; length < line.size(); ++length) {
            const QString prefix = line.left(length);
            SCOPED_TRACE(prefix.toStdString());
            const std::optional<CodeLine> codeLine = interpret(prefix);
            if (codeLine) {
                EXPECT_TRUE(codeLine->currencyCode.has_value());
            }
        }
        EXPECT_TRUE(interpret(line).has_value());
    }
}

TEST(CodeLineInterpreter, SurvivesLinesMadeOfItsOwnCharacters)
{
    // A fixed seed keeps any failure reproducible.
    QRandomGenerator random(20261214);
    const QString alphabet = u"0123456789<>+ "_s;
    for (int round = 0; round < 20000; ++round) {
        QString line;
        const int length = random.bounded(50);
        for (int index = 0; index < length; ++index)
            line.append(alphabet[random.bounded(int(alphabet.size()))]);
        const std::optional<CodeLine> codeLine = interpret(line);
        if (codeLine) {
            EXPECT_TRUE(codeLine->currencyCode.has_value()) << line.toStdString();
        }
    }
}

TEST(CodeLineInterpreter, StartsEveryInterpretationFromANewRecord)
{
    CodeLineInterpreter interpreter(u"420>"_s);
    ASSERT_TRUE(interpreter.interpret().has_value());
    ASSERT_TRUE(interpreter.interpret().has_value());
    EXPECT_EQ(interpreter.codeLineObject().currencyCode, u"EUR"_s);
    EXPECT_TRUE(CodeLineInterpreter::scanRecipient(u"  010001628> rest").has_value());
    EXPECT_FALSE(CodeLineInterpreter::scanRecipient(u"010001628 >").has_value());
}
