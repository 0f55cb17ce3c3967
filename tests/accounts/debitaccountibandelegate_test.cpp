/*
 * Drives the IBAN delegate through a fake text field and a fake step that record what it calls,
 * while bank look-ups go through the real validator. A look-up answers later, so a test sets a
 * text, triggers a check, waits for the validator's answer count and only then reads the recorded
 * calls. That count runs on for the whole test, so a second wait has to ask for the total, not for
 * one more.
 */
#include <support/rules/accountsfixture.h>

#include <accounts/debitaccountibandelegate.h>
#include <rules/textformatter.h>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Stores text exactly as given, so any grouping or upper case a test reads back was put there by
// the delegate.
class FakeField final : public DebitAccountIBANField {
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }
    void clearHint() override { ++hintsCleared; }
    void setFormatter(const TextFormatter *value) override { formatter = value; }

    QString m_text;
    int hintsCleared = 0;
    const TextFormatter *formatter = nullptr;
};

class FakeStep final : public QObject, public DebitAccountIBANDelegateCallbacks {
public:
    void clearBankName() override { ++banksCleared; }
    bool shouldLookUpBank() override
    {
        ++lookUpsAsked;
        return lookUp;
    }
    void showBankName(const QString &name, bool isPostFinance) override
    {
        banks.append({name, isPostFinance});
    }
    void showInvalidNumber(const DebitAccountIBANValidator::Error &error) override
    {
        errors.append(error);
    }

    bool lookUp = true;
    int banksCleared = 0;
    int lookUpsAsked = 0;
    QList<std::pair<QString, bool>> banks;
    QList<DebitAccountIBANValidator::Error> errors;
};

/// Counts the answers it passed on, so a test knows when a dropped result had its chance.
class CountingIBANValidator final : public DebitAccountIBANValidator {
public:
    void validate(const QString &text, CheckFormat checkFormat,
                  Completion completion) const override
    {
        DebitAccountIBANValidator::validate(
            text, checkFormat, [this, completion = std::move(completion)](const Result &result) {
                completion(result);
                // Counted after the completion has returned, so whoever sees the new count knows
                // that anything the completion queued is already posted.
                ++answers;
            });
    }
    // Mutable because validate() is const, and atomic so that the waiting test can poll it while
    // an answer arrives on another thread.
    mutable std::atomic<int> answers = 0;
};

class DebitAccountIBANDelegateTest : public ::testing::Test {
protected:
    DebitAccountIBANDelegateTest()
        : m_validator(std::make_shared<CountingIBANValidator>())
        , m_delegate(m_validator)
    {
        m_delegate.setField(&m_field);
        m_delegate.setCallbacksHandler(&m_step);
    }

    /// Waits until \a count answers were given and their results handed to the main thread.
    void waitForAnswers(int count)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_validator->answers >= count; }));
        // The wait returns at once if the count is already reached, so events are processed here
        // to deliver a result that is still queued.
        QCoreApplication::processEvents();
    }

    // Declared first, so it is constructed before the validator and destroyed after it.
    test::AccountsMasterData m_masterData;
    std::shared_ptr<CountingIBANValidator> m_validator;
    DebitAccountIBANDelegate m_delegate;
    FakeField m_field;
    FakeStep m_step;
};

TEST_F(DebitAccountIBANDelegateTest, InstallsTheFormatterAndClearsOnBeginEditing)
{
    EXPECT_EQ(m_field.formatter, &m_validator->formatter());
    m_delegate.textDidBeginEditing();
    EXPECT_EQ(m_step.banksCleared, 1);
    EXPECT_EQ(m_field.hintsCleared, 1);
    EXPECT_TRUE(m_delegate.didFailToFormat());
}

TEST_F(DebitAccountIBANDelegateTest, EmptyOptionalFieldOnlyLosesItsHint)
{
    m_delegate.couldBeEmpty = true;
    m_delegate.textDidEndEditing();
    EXPECT_EQ(m_field.hintsCleared, 1);
    EXPECT_EQ(m_step.lookUpsAsked, 0);

    // The same empty text now gets past the early exit: the step is asked, and the validator
    // answers with a formatter error.
    m_delegate.couldBeEmpty = false;
    m_delegate.textDidEndEditing();
    EXPECT_EQ(m_step.lookUpsAsked, 1);
    waitForAnswers(1);
    ASSERT_EQ(m_step.errors.size(), 1);
    EXPECT_EQ(m_step.errors.first().code, DebitAccountIBANValidator::Error::Code::formatterError);
}

TEST_F(DebitAccountIBANDelegateTest, DisplayGroupsAndChecks)
{
    // The 21 characters become five groups of four and a single last digit, in upper case.
    m_delegate.display(u"ch3709000000304442225"_s);
    EXPECT_EQ(m_field.text(), u"CH37 0900 0000 3044 4222 5"_s);
    EXPECT_EQ(m_field.hintsCleared, 1);
    EXPECT_TRUE(m_step.banks.isEmpty()); // the answer arrives later
    waitForAnswers(1);
    ASSERT_EQ(m_step.banks.size(), 1);
    EXPECT_EQ(m_step.banks.first(), std::pair(u"PostFinance AG"_s, true));

    // The error for this incomplete number is there without waiting, and the count stays at 1, so
    // it did not come through a validator answer.
    m_delegate.display(u"CH93 0076"_s);
    EXPECT_EQ(m_field.text(), u"CH93 0076"_s);
    ASSERT_EQ(m_step.errors.size(), 1);
    EXPECT_EQ(m_step.errors.first().code, DebitAccountIBANValidator::Error::Code::formatterError);
    EXPECT_FALSE(m_step.errors.first().description.isEmpty());
    EXPECT_EQ(m_validator->answers, 1);

    m_delegate.display(u""_s);
    EXPECT_EQ(m_field.text(), u""_s);
    EXPECT_EQ(m_validator->answers, 1);
}

TEST_F(DebitAccountIBANDelegateTest, ResultForAChangedTextIsDropped)
{
    m_field.setText(u"CH52 0483 5012 3456 7100 0"_s);
    m_delegate.checkFieldText();
    // Losing the last digit while the answer is pending is enough to make the result stale.
    m_field.setText(u"CH52 0483 5012 3456 7100"_s);
    // Without this wait the empty lists would prove nothing, as no result could have arrived yet.
    waitForAnswers(1);
    EXPECT_TRUE(m_step.banks.isEmpty());
    EXPECT_TRUE(m_step.errors.isEmpty());

    // With the checked text left in place the same number does report its bank, which shows that
    // the changed text caused the earlier drop.
    m_field.setText(u"CH52 0483 5012 3456 7100 0"_s);
    m_delegate.checkFieldText();
    waitForAnswers(2);
    ASSERT_EQ(m_step.banks.size(), 1);
    EXPECT_EQ(m_step.banks.first(), std::pair(u"Credit Suisse (Schweiz) AG"_s, false));
}

TEST_F(DebitAccountIBANDelegateTest, NoLookUpWhenTheStepDoesNotWantOne)
{
    m_step.lookUp = false;
    m_field.setText(u"CH52 0483 5012 3456 7100 0"_s);
    m_delegate.textDidEndEditing();
    EXPECT_EQ(m_step.lookUpsAsked, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_validator->answers, 0);
}

TEST_F(DebitAccountIBANDelegateTest, ResultForAGoneDelegateIsDropped)
{
    // A separate delegate, so that it can be destroyed mid-test; it shares the fixture's
    // validator, which lives on to give and count the answer.
    auto delegate = std::make_unique<DebitAccountIBANDelegate>(m_validator);
    delegate->setField(&m_field);
    delegate->setCallbacksHandler(&m_step);
    m_field.setText(u"CH52 0483 5012 3456 7100 0"_s);
    delegate->checkFieldText();
    // Destroyed before the event loop runs again, so the result has no delegate left to reach and
    // the step must stay untouched.
    delegate.reset();
    waitForAnswers(1);
    EXPECT_TRUE(m_step.banks.isEmpty());
}

} // namespace
} // namespace tarnwick
