/*
 * Leads one receiver through the states of a document: none open, no account, a first account not
 * complete, then complete. The callbacks hand it the current document, record each text to be
 * parsed and count the payments shown. As long as a condition is missing, the line must not even
 * reach the parser.
 */
#include <app/codelinereceiver.h>
#include <app/document.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(CodeLineReceiver, OpensAPaymentOnlyWhenTheFirstAccountByNameIsComplete)
{
    QTemporaryDir folder;
    Document document{DocumentServices{}};
    ASSERT_TRUE(document.configurePersistentStore(folder.filePath(u"a.tarnwick"_s)));
    Document *current = nullptr;
    QStringList parsed;
    int shown = 0;
    // The callbacks capture by reference, so changing current or an account between two calls is
    // seen by the same receiver.
    CodeLineReceiver receiver([&] { return current; },
                              [&](Document &, const CodeLineParser::Code &) { ++shown; },
                              [&](const QString &text) -> std::optional<CodeLineParser::Code> {
                                  parsed.append(text);
                                  if (text == u"unknown")
                                      return std::nullopt;
                                  return CodeLineParser::Code::national(u"CH9300762011623852957"_s);
                              });

    receiver.codelineReceived(u"line"_s); // no document
    current = &document;
    receiver.codelineReceived(u"line"_s); // no account
    auto *a = document.managedObjectContext()->insert<DebitAccount>(u"DebitAccount"_s);
    a->setName(u"A"_s);
    auto *b = document.managedObjectContext()->insert<DebitAccount>(u"DebitAccount"_s);
    b->setName(u"B"_s);
    b->setIsDone(true);
    receiver.codelineReceived(u"line"_s); // "A" comes first and is not complete
    EXPECT_TRUE(parsed.isEmpty());
    EXPECT_EQ(shown, 0);

    a->setIsDone(true);
    // This text is parsed but gives no code, so two texts are recorded and only one payment is
    // shown.
    receiver.codelineReceived(u"unknown"_s);
    receiver.codelineReceived(u"line"_s);
    EXPECT_EQ(parsed, (QStringList{u"unknown"_s, u"line"_s}));
    EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace tarnwick
