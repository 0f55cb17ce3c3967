#include <support/rules/accountsfixture.h>

#include <model/debitaccount.h>
#include <rules/debitaccountvalidator.h>
#include <rules/debitaccountviewmodel.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Error = DebitAccountValidator::Error;
using Errors = DebitAccountValidator::Errors;

/// Counts the IBAN checks it is asked for.
class CountingIBANValidator final : public DebitAccountIBANValidator {
public:
    void validate(const QString &text, CheckFormat checkFormat,
                  Completion completion) const override
    {
        ++checks;
        DebitAccountIBANValidator::validate(text, checkFormat, std::move(completion));
    }
    mutable std::atomic<int> checks = 0;
};

class DebitAccountValidatorTest : public ::testing::Test {
protected:
    DebitAccountValidatorTest()
        : m_ibanValidator(std::make_shared<CountingIBANValidator>())
        , m_validator(m_ibanValidator)
    {}

    std::unique_ptr<DebitAccountViewModel> completeModel() const
    {
        auto model = std::make_unique<DebitAccountViewModel>(
            DebitAccount::create(m_document.context()), &m_document.context());
        model->setName(u"Salaries"_s);
        model->setFileTemplate(u"Salaries ${YEAR}.xml"_s);
        model->setAddressName(u"Muster AG"_s);
        model->setPostalCode(u"8001"_s);
        model->setCity(u"Zürich"_s);
        model->setFileLocation(m_folder.path());
        model->setNumber(u"CH5204835012345671000"_s);
        return model;
    }

    test::AccountsMasterData m_masterData;
    test::DocumentStore m_document;
    QTemporaryDir m_folder;
    std::shared_ptr<CountingIBANValidator> m_ibanValidator;
    DebitAccountValidator m_validator;
};

TEST_F(DebitAccountValidatorTest, EmptyModelFailsEveryTextAndTheNumber)
{
    DebitAccountViewModel model(DebitAccount::create(m_document.context()), &m_document.context());
    model.setFileLocation(u""_s);
    EXPECT_EQ(m_validator.validate(model, DebitAccountValidator::all()),
              (Errors{Error::emptyName, Error::emptyTemplate, Error::emptyAddressName,
                      Error::emptyPostalCode, Error::emptyCity, Error::storageInvalid,
                      Error::invalidIBAN}));
    EXPECT_EQ(m_ibanValidator->checks, 0);
    EXPECT_EQ(m_validator.validate(model, {}), Errors{});
    EXPECT_EQ(DebitAccountValidator::all().size(), 9u);
}

TEST_F(DebitAccountValidatorTest, CompleteModelPasses)
{
    const auto model = completeModel();
    EXPECT_EQ(m_validator.validate(*model, DebitAccountValidator::all()), Errors{});
    EXPECT_EQ(m_ibanValidator->checks, 1);
    model->setFeeNumber(u"CH3709000000304442225"_s);
    EXPECT_EQ(m_validator.validate(*model, DebitAccountValidator::all()), Errors{});
}

TEST_F(DebitAccountValidatorTest, OnlyRequestedChecksRun)
{
    const auto model = completeModel();
    model->setName(u""_s);
    model->setNumber(u"garbage"_s);
    EXPECT_EQ(m_validator.validate(*model, {Error::emptyName}), Errors{Error::emptyName});
    EXPECT_EQ(m_ibanValidator->checks, 0);
    EXPECT_EQ(m_validator.validate(*model, {Error::emptyCity}), Errors{});
}

TEST_F(DebitAccountValidatorTest, BlanksAreTextAndAFileIsStorage)
{
    const auto model = completeModel();
    model->setName(u" "_s);
    model->setCity(u"  "_s);
    const QString file = m_folder.filePath(u"file.txt"_s);
    QFile(file).open(QIODevice::WriteOnly);
    model->setFileLocation(file);
    EXPECT_EQ(
        m_validator.validate(*model, {Error::emptyName, Error::emptyCity, Error::storageInvalid}),
        Errors{});
    model->setFileLocation(m_folder.filePath(u"missing"_s));
    EXPECT_EQ(m_validator.validate(*model, {Error::storageInvalid}), Errors{Error::storageInvalid});
}

// The holder's name orders every payment of the account in its files: blanks, or signs the
// files cannot carry, are no name there.
TEST_F(DebitAccountValidatorTest, TheHolderNeedsANameTheFilesCanWrite)
{
    const auto model = completeModel();
    for (const QString &name :
         {QString(), u"   "_s, u"😀"_s, u"\u00AD"_s, u"\u200B\u200D\uFEFF"_s}) {
        model->setAddressName(name);
        EXPECT_EQ(m_validator.validate(*model, DebitAccountValidator::all()),
                  Errors{Error::emptyAddressName})
            << name.toStdString();
    }
    model->setAddressName(u"Müller & Söhne"_s);
    EXPECT_EQ(m_validator.validate(*model, {Error::emptyAddressName}), Errors{});
}

TEST_F(DebitAccountValidatorTest, FormatMustBeISOOrDTA)
{
    const auto model = completeModel();
    for (const qint16 raw : {0, 1, 2, 3}) {
        model->setRawFormat(raw);
        const Errors expected = raw == 1 || raw == 2 ? Errors{} : Errors{Error::emptyFormat};
        EXPECT_EQ(m_validator.validate(*model, {Error::emptyFormat}), expected) << raw;
    }
}

TEST_F(DebitAccountValidatorTest, AccountAndFeeNumbersAreCheckedWithTheBank)
{
    const auto model = completeModel();
    const struct {
        QString number;
        QString fee;
        Errors failed;
    } cases[] = {
        {u"DE89370400440532013000"_s, u""_s, {Error::invalidIBAN}},
        {u"CH9300762011623852957"_s, u""_s, {Error::invalidIBAN}},
        {u"LI21 0881 0000 2324 013A A"_s, u""_s, {}},
        {u"CH5204835012345671000"_s, u"CH5204835012345671001"_s, {Error::invalidFeeIBAN}},
        {u"CH5204835012345671000"_s, u"CH9300762011623852957"_s, {Error::invalidFeeIBAN}},
        {u""_s, u"CH3709000000304442225"_s, {Error::invalidIBAN}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.number + u" / "_s + c.fee).toStdString());
        model->setNumber(c.number);
        model->setFeeNumber(c.fee);
        EXPECT_EQ(m_validator.validate(*model, {Error::invalidIBAN, Error::invalidFeeIBAN}),
                  c.failed);
    }
}

TEST_F(DebitAccountValidatorTest, NewAccountStoresInTheDocumentsFolderEvenInAFreshHome)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir(documents).removeRecursively();
    DebitAccountViewModel model(DebitAccount::create(m_document.context()), &m_document.context());
    EXPECT_EQ(model.fileLocation(), documents);
    EXPECT_EQ(m_validator.validate(model, {Error::storageInvalid}), Errors{});
}

TEST(DebitAccountValidator, FailingMasterDataFailsTheNumberWithoutHanging)
{
    test::AccountsMasterData incomplete(false);
    test::DocumentStore document;
    const DebitAccountValidator validator(std::make_shared<DebitAccountIBANValidator>());
    DebitAccountViewModel model(DebitAccount::create(document.context()), &document.context());
    model.setNumber(u"CH5204835012345671000"_s);
    EXPECT_EQ(validator.validate(model, {Error::invalidIBAN}), Errors{Error::invalidIBAN});
}

} // namespace
} // namespace tarnwick
