/*
 * Checks the validation of a debit account's IBAN, which answers through a callback in one of two
 * ways. What the text alone can decide is refused inside the call on the caller's thread; the
 * look-up of the bank runs on a worker, and the answer arrives there. The helper validateAndWait
 * blocks until the answer is in and records where it came from. The last test calls the look-up
 * directly and also covers the PostFinance check of DebitAccount, which relies on the bank data.
 */
#include <support/rules/accountsfixture.h>

#include <rules/debitaccountibanvalidator.h>
#include <model/debitaccount.h>

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Code = DebitAccountIBANValidator::Error::Code;
using CheckFormat = DebitAccountIBANValidator::CheckFormat;

struct Answer {
    // The outer optional tells whether an answer came, and the Result inside holds either the bank
    // or the error. The tests therefore check two levels before reading further.
    std::optional<DebitAccountIBANValidator::Result> result;
    // Meaningful for refusals on the calling thread. A worker may answer before or after validate
    // returns, so the tests do not check this flag for look-ups.
    bool insideTheCall = false;
    bool onCallingThread = false;
    int calls = 0;
};

Answer validateAndWait(const DebitAccountIBANValidator &validator, const QString &text,
                       CheckFormat checkFormat = CheckFormat::Yes)
{
    Answer answer;
    // Shared: the worker may still be inside `release()` when the wait below ends.
    auto answered = std::make_shared<QSemaphore>();
    // Atomic because a worker can read it in the callback while this thread sets it below.
    std::atomic<bool> returned = false;
    QThread *caller = QThread::currentThread();
    validator.validate(text, checkFormat,
                       [&, answered](const DebitAccountIBANValidator::Result &result) {
                           answer.result = result;
                           answer.insideTheCall = !returned;
                           answer.onCallingThread = QThread::currentThread() == caller;
                           ++answer.calls;
                           // Has to come last: once released, the waiting thread may return, and
                           // the locals captured by reference are gone.
                           answered->release();
                       });
    returned = true;
    // Returns at once if the callback already ran inside the call, since the release has been
    // counted. The thread blocks without running an event loop, so an answer queued to this thread
    // would never arrive.
    answered->acquire();
    // A second answer would arrive by now at the latest on a worker of the same pool.
    return answer;
}

TEST(DebitAccountIBANValidator, FindsTheBankOnAWorker)
{
    test::AccountsMasterData masterData;
    const DebitAccountIBANValidator validator;
    // The bank number is in the fifth to ninth place, so CH52 04835 leads to bank 4835 and CH37
    // 09000 to PostFinance.
    const struct {
        QString text;
        QString bank;
        bool isPostFinance;
    } cases[] = {
        {u"CH5204835012345671000"_s, u"Credit Suisse (Schweiz) AG"_s, false},
        {u"LI21 0881 0000 2324 013A A"_s, u"LGT Bank AG"_s, false},
        {u"CH3709000000304442225"_s, u"PostFinance AG"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Answer answer = validateAndWait(validator, c.text);
        ASSERT_TRUE(answer.result);
        ASSERT_TRUE(*answer.result);
        EXPECT_EQ((*answer.result)->name, c.bank);
        EXPECT_EQ((*answer.result)->isPostFinance, c.isPostFinance);
        EXPECT_FALSE(answer.onCallingThread);
        EXPECT_EQ(answer.calls, 1);
    }
}

TEST(DebitAccountIBANValidator, RefusesBeforeTheLookUpInsideTheCall)
{
    test::AccountsMasterData masterData;
    const DebitAccountIBANValidator validator;
    // The German IBAN has the wrong country, the second text is too short, and the third differs
    // from a valid IBAN in its last digit.
    for (const QString &text :
         {u"DE89370400440532013000"_s, u"CH93 0076"_s, u"CH5204835012345671001"_s, u""_s}) {
        SCOPED_TRACE(text.toStdString());
        const Answer answer = validateAndWait(validator, text);
        ASSERT_TRUE(answer.result);
        ASSERT_FALSE(*answer.result);
        EXPECT_EQ(answer.result->error().code, Code::formatterError);
        const auto formatted = validator.formatter().objectValueOrError(text);
        ASSERT_FALSE(formatted);
        // The description is the formatter's own message, so a field and the validator explain the
        // same text in the same words.
        EXPECT_EQ(answer.result->error().description, formatted.error());
        EXPECT_FALSE(answer.result->error().description.isEmpty());
        EXPECT_TRUE(answer.insideTheCall);
        EXPECT_TRUE(answer.onCallingThread);
    }

    // Without the format check the text gets past the formatter, but a later check still refuses
    // it before any look-up. The code notSwiss thus also covers a Swiss number that is incomplete.
    const Answer short_ = validateAndWait(validator, u"CH93 0076"_s, CheckFormat::No);
    EXPECT_EQ(short_.result->error().code, Code::notSwiss);
    EXPECT_TRUE(short_.insideTheCall);
    const Answer letters = validateAndWait(validator, u"ab12cdefgh"_s, CheckFormat::No);
    EXPECT_EQ(letters.result->error().code, Code::notSwiss);
}

TEST(DebitAccountIBANValidator, RefusesAQRIBANEvenWhenTheBankMasterListsItsQRIID)
{
    test::AccountsMasterData masterData;
    // Puts the bank into the list, so a look-up could succeed and the refusal must come from the
    // number itself. Both modes have to refuse it, as the rule does not belong to the format
    // check.
    masterData.insertBank(31999, 0, u"Bank mit QR-IID"_s);
    masterData.save();
    const DebitAccountIBANValidator validator;
    for (const CheckFormat checkFormat : {CheckFormat::Yes, CheckFormat::No}) {
        const Answer answer =
            validateAndWait(validator, u"CH44 3199 9123 0008 8901 2"_s, checkFormat);
        ASSERT_TRUE(answer.result);
        ASSERT_FALSE(*answer.result);
        EXPECT_EQ(answer.result->error().code, Code::qrIBAN);
        EXPECT_TRUE(answer.insideTheCall);
    }
}

TEST(DebitAccountIBANValidator, UnknownBankOrUnreadableMasterDataIsInvalid)
{
    {
        test::AccountsMasterData masterData;
        const DebitAccountIBANValidator validator;
        // The IBAN is well formed, but its bank is not in this fixture. The error names 762, read
        // from 00762, so a message can tell which bank is unknown.
        const Answer unlisted = validateAndWait(validator, u"CH9300762011623852957"_s);
        ASSERT_FALSE(*unlisted.result);
        EXPECT_EQ(unlisted.result->error().code, Code::invalid);
        EXPECT_EQ(unlisted.result->error().clearingNumber, 762);
        EXPECT_FALSE(unlisted.onCallingThread);
    }
    {
        // With false the fixture gives a store in which the look-up itself fails. To the caller
        // this looks like an unknown bank, and there is still exactly one answer.
        test::AccountsMasterData incomplete(false);
        const DebitAccountIBANValidator validator;
        const Answer failed = validateAndWait(validator, u"CH5204835012345671000"_s);
        ASSERT_FALSE(*failed.result);
        EXPECT_EQ(failed.result->error().code, Code::invalid);
        EXPECT_EQ(failed.calls, 1);
        EXPECT_FALSE(failed.onCallingThread);
    }
    {
        // No master data open at all: still one answer.
        const DebitAccountIBANValidator validator;
        const Answer none = validateAndWait(validator, u"CH5204835012345671000"_s, CheckFormat::No);
        ASSERT_FALSE(*none.result);
        EXPECT_EQ(none.result->error().code, Code::invalid);
    }
}

TEST(DebitAccountIBANValidator, FindBankAndPostFinanceAccounts)
{
    test::AccountsMasterData masterData;
    // The two levels separate failures: an empty outer value means the data could not be read, an
    // empty inner one that the bank is not listed.
    const auto bank = findBank(4835, masterData.context());
    ASSERT_TRUE(bank);
    ASSERT_TRUE(*bank);
    EXPECT_EQ(**bank, (DebitAccountIBANValidator::Bank{u"Credit Suisse (Schweiz) AG"_s, false}));
    const auto unlisted = findBank(762, masterData.context());
    ASSERT_TRUE(unlisted);
    EXPECT_FALSE(*unlisted);

    test::DocumentStore document;
    // The account lives in a document store of its own, so the bank data has to be passed to
    // isPostFinanceAccount separately.
    DebitAccount *account = DebitAccount::create(document.context());
    // The check answers false for a missing number, an unlisted bank and a malformed text alike.
    // Blanks in the number make no difference.
    const struct {
        std::optional<QString> number;
        bool isPostFinance;
    } cases[] = {
        {std::nullopt, false},
        {u"CH3709000000304442225"_s, true},
        {u"CH37 0900 0000 3044 4222 5"_s, true},
        {u"CH5204835012345671000"_s, false},
        {u"CH9300762011623852957"_s, false},
        {u"DEab12cdefgh"_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.value_or(u"(none)"_s).toStdString());
        account->setNumber(c.number);
        EXPECT_EQ(account->isPostFinanceAccount(masterData.context()), c.isPostFinance);
    }

    test::AccountsMasterData incomplete(false);
    EXPECT_FALSE(findBank(9000, incomplete.context()));
    // The same number counted as PostFinance above, so the false below comes from the unreadable
    // bank data alone.
    account->setNumber(u"CH3709000000304442225"_s);
    EXPECT_FALSE(account->isPostFinanceAccount(incomplete.context()));
}

} // namespace
} // namespace tarnwick
