/*
 * Checks how imported message text is broken into lines and which line width a payment gets.
 * wrapMessage is run over a table of texts, widths and expected lines. applyImportedMessage is run
 * on payments made in an in-memory store, where the form and the account's file format select the
 * width, and the message read back holds the lines joined by line feeds.
 */
#include <import/messagelines.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <gtest/gtest.h>

#include <climits>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

QString repeated(QStringView text, int times)
{
    QString result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

TEST(WrapMessage, BreaksTextIntoLinesOfTheWidthAndLosesNothing)
{
    const QString word40(40, u'w');
    // A letter and a combining accent: two QChars but one visible character. Width counts the
    // latter, so at width 3 a line takes six QChars of this text.
    const QString accented = u"e\u0301"_s;
    // Runs of blanks shrink to one, empty lines vanish, and a word moves to the next line when it
    // no longer fits. A word longer than the width is cut: 40 letters at 28 give 28 and 12, and
    // the rest shares its line with the next word, 12 + 1 + 4 = 17. After "abc" the long word
    // starts on a new line instead of filling up the old one. Width 0 and INT_MAX both mean no
    // wrapping, though line breaks in the text still split it under INT_MAX.
    const struct {
        const char *name;
        QString text;
        int width;
        QStringList lines;
    } cases[] = {
        {"blank runs", u"  Hello    world  "_s, 28, {u"Hello world"_s}},
        {"blanks only", u"    "_s, 28, {}},
        {"empty", u""_s, 28, {}},
        {"at width 5", u"abc def"_s, 5, {u"abc"_s, u"def"_s}},
        {"exactly the width", u"ab cd"_s, 5, {u"ab cd"_s}},
        {"long word goes on",
         word40 + u" next"_s,
         28,
         {QString(28, u'w'), QString(12, u'w') + u" next"_s}},
        {"long word after text",
         u"abc "_s + word40,
         28,
         {u"abc"_s, QString(28, u'w'), QString(12, u'w')}},
        {"line feed", u"first\nsecond"_s, 28, {u"first"_s, u"second"_s}},
        {"carriage return and line feed", u"first\r\nsecond"_s, 28, {u"first"_s, u"second"_s}},
        {"empty line between", u"first\n\nsecond"_s, 28, {u"first"_s, u"second"_s}},
        {"five lines all kept", u"a\nb\nc\nd\ne"_s, 28, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {"words over many lines", u"aa bb cc dd"_s, 2, {u"aa"_s, u"bb"_s, u"cc"_s, u"dd"_s}},
        {"other line breaks", u"a\u2028b\u000Bc\u0085d"_s, 28, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {"tab is no separator", u"a\tb"_s, 28, {u"a\tb"_s}},
        {"no limit", repeated(u"word ", 100), INT_MAX, {repeated(u"word ", 100).trimmed()}},
        {"no width", u"one two"_s, 0, {u"one two"_s}},
        {"no limit with a break", u"one\ntwo"_s, INT_MAX, {u"one"_s, u"two"_s}},
        {"grapheme clusters",
         repeated(accented, 5) + u" x"_s,
         3,
         {repeated(accented, 3), repeated(accented, 2), u"x"_s}},
        {"flags count one",
         u"\U0001F1E8\U0001F1ED\U0001F1E8\U0001F1ED ab"_s,
         5,
         {u"\U0001F1E8\U0001F1ED\U0001F1E8\U0001F1ED ab"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapMessage(c.text, c.width), c.lines);
    }
}

class ApplyImportedMessage : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto store = platform::PersistentStore::openInMemory(documentModel());
        ASSERT_TRUE(store.has_value());
        auto context = platform::ObjectContext::create(*store);
        ASSERT_TRUE(context.has_value());
        m_context = std::move(*context);
    }

    // Without a format the payment gets no debit account at all, which is a different case from an
    // account whose format is 0.
    Payment *payment(qint32 viewType, std::optional<qint32> accountFormat)
    {
        Payment *made = Payment::insertNew(*m_context);
        made->setRawViewType(viewType);
        if (accountFormat) {
            auto *account = m_context->insert<DebitAccount>(u"DebitAccount"_s);
            account->setRawFormat(*accountFormat);
            made->setDebitAccount(account);
        }
        return made;
    }

    std::unique_ptr<platform::ObjectContext> m_context;
};

TEST_F(ApplyImportedMessage, ChoosesTheWidthByFormAndFileFormatAndKeepsEveryLine)
{
    // The first line shows the width; all five lines stay, however many the form has.
    const QString text = QString(40, u'x') + u"\n2\n3\n4\n5"_s;
    auto lines = [](int width) {
        QStringList expected{QString(width, u'x')};
        if (width < 40)
            expected.append(QString(40 - width, u'x'));
        for (int i = 2; i <= 5; ++i)
            expected.append(QString::number(i));
        return expected.join(u'\n');
    };
    constexpr std::optional<qint32> none;
    // The file format makes a difference for two forms only: red has 34 with format 1 and
    // otherwise 28, even without an account, and international has 34 or 30. National stays at 34
    // with both formats. The remaining view types, including the unknown 6 and -1, are expected to
    // use 40.
    const struct {
        const char *name;
        qint32 viewType;
        std::optional<qint32> format;
        QString message;
    } cases[] = {
        {"red, ISO 20022", 1, 1, lines(34)},
        {"red, DTA", 1, 2, lines(28)},
        {"red, no account", 1, none, lines(28)},
        {"red, unknown format", 1, 0, lines(28)},
        {"national, ISO 20022", 2, 1, lines(34)},
        {"national, DTA", 2, 2, lines(34)},
        {"international, ISO 20022", 3, 1, lines(34)},
        {"international, DTA", 3, 2, lines(30)},
        {"orange", 0, 1, lines(40)},
        {"international cash", 4, 2, lines(40)},
        {"QR", 5, 1, lines(40)},
        {"unknown form", 6, 1, lines(40)},
        {"no form", -1, 2, lines(40)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Payment *made = payment(c.viewType, c.format);
        applyImportedMessage(text, *made);
        EXPECT_EQ(made->message(), c.message);
    }
}

TEST_F(ApplyImportedMessage, StoresAnEmptyTextForNoLines)
{
    Payment *made = payment(1, 1);
    applyImportedMessage(u"   "_s, *made);
    // Blanks alone yield no lines, yet the message must be set to an empty text and not left as
    // nullopt.
    EXPECT_EQ(made->message(), std::optional<QString>(u""_s));
}

} // namespace
} // namespace tarnwick::test
