/*
 * Runs the conversion of a clearing number and an account number into an IBAN against a local HTTP
 * server. The fixture installs bank master data as the global view context and then stores the
 * server's address in the user defaults; the destructors take both back. A test fills a sheet,
 * starts the conversion, turns the event loop until conversionEnded and compares the IBANs given
 * to the completion, the label texts and the requests the server recorded. The last test starts
 * from a red payment form, where the result must land in the payment as one undo step.
 */
#include "httpresponder.h"
#include "paymentformfixture.h"

#include <entry/ibanconversioncontroller.h>
#include <entry/ibanconversionhintviewcontroller.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/redpaymenttypeviewcontroller.h>
#include <model/masterdatamodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentviewmodel.h>
#include <ui/errortextfield.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::HTTPResponder;
using Code = IBANConversionController::ConvertError::Code;

// The hidden values hold "/", "+" and "=", which a form body has to carry unharmed: the encoding
// test expects "+" as %2B and "=" as %3D, while "/" stays. Label1 and lblStatusText are empty
// here; the answer page fills elements of the same ids.
const QByteArray conversionPage = R"(<html><body>
<form method="post" action="./default.aspx?lang=en" id="form1">
<input type="hidden" name="__VIEWSTATE" id="__VIEWSTATE" value="/wEPDwUK+MTk=" />
<input type="hidden" name="__VIEWSTATEGENERATOR" id="__VIEWSTATEGENERATOR" value="CA0B0334" />
<input type="hidden" name="__EVENTVALIDATION" id="__EVENTVALIDATION" value="/wEdAA+=" />
<input name="TextBox1" type="text" id="TextBox1" />
<input name="TextBox2" type="text" id="TextBox2" />
<input type="submit" name="Button1" value="Convert" id="Button1" />
<span id="Label1"></span><span id="lblStatusText"></span>
</form></body></html>)";

QString text(const QString &key)
{
    return LocalizedStrings::lookup(key);
}

// Joins the parts without escaping, so a test can put markup or bytes that are not UTF-8 into
// either element.
QByteArray answerPage(const QByteArray &iban, const QByteArray &status)
{
    return "<html><body><span id=\"Label1\">" + iban + "</span><span id=\"lblStatusText\">" +
           status + "</span></body></html>";
}

/// Bank master data in a file of its own, which the background look-ups open; while it lives
/// it is the master-data view context.
class BankMasterData {
public:
    // The context in force is read in the initialiser list, before the body replaces it, so that
    // the destructor can put it back.
    BankMasterData()
        : m_previous(masterDataViewContext())
    {
        auto store = platform::PersistentStore::open(m_folder.filePath(u"masterdata.sqlite"_s),
                                                     masterDataModel(),
                                                     platform::PersistentStore::Kind::Shared);
        EXPECT_TRUE(store.has_value());
        auto context = platform::ObjectContext::create(*store);
        EXPECT_TRUE(context.has_value());
        m_context = std::move(*context);
        // 4835 has a branch only: no head record, no bank.
        for (const auto &[number, branch] : {std::pair(762, 0), {9000, 0}, {4835, 1}}) {
            platform::ManagedObject *row = m_context->insertObject(u"BankRecord"_s);
            row->setValue(u"bcNo"_s, number);
            row->setValue(u"branchID"_s, branch);
            row->setValue(u"bank"_s, u"Bank %1"_s.arg(number));
        }
        // The look-ups open the file themselves, so they see these rows only once they are saved.
        EXPECT_TRUE(m_context->save().has_value());
        setMasterDataViewContext(m_context.get());
    }
    // Runs before the members are destroyed, so the global pointer has left m_context by the time
    // that context goes.
    ~BankMasterData() { setMasterDataViewContext(m_previous); }
    BankMasterData(const BankMasterData &) = delete;
    BankMasterData &operator=(const BankMasterData &) = delete;

private:
    // Declared before the context and therefore destroyed after it: the folder is removed when the
    // context no longer exists.
    QTemporaryDir m_folder;
    std::unique_ptr<platform::ObjectContext> m_context;
    platform::ObjectContext *m_previous = nullptr;
};

/// A conversion service on 127.0.0.1 that serves the page and answers its form with `answer`.
class ConversionService {
public:
    // The responder is a member with its own initialiser and exists when this body runs, so its
    // address can be stored. A sheet must be created after the service, since it reads the setting
    // as it opens.
    ConversionService()
    {
        platform::UserDefaults::standard().setValue(IBANConversionController::serverAddressKey(),
                                                    responder.address().toString());
    }
    ~ConversionService()
    {
        platform::UserDefaults::standard().remove(IBANConversionController::serverAddressKey());
    }
    ConversionService(const ConversionService &) = delete;
    ConversionService &operator=(const ConversionService &) = delete;

    QList<QByteArray> posted() const
    {
        QList<QByteArray> bodies;
        for (const auto &request : responder.requests()) {
            if (request.method == "POST")
                bodies.append(request.body);
        }
        return bodies;
    }

    // Read by the handler at the time of a POST, so a test may replace it between two conversions.
    // It is declared before the responder and so outlives it. The last value is the stall flag,
    // with which an answer does not end.
    HTTPResponder::Reply answer{200, answerPage("CH93 0076 2011 6238 5295 7", ""),
                                "text/html; charset=utf-8", false};
    // The path and the query must match exactly, for the GET of the form as well as for its POST;
    // another address gets a 404 and the conversion fails.
    HTTPResponder responder{[this](const HTTPResponder::Request &request) {
        if (request.target != "/iban/default.aspx?lang=en")
            return HTTPResponder::Reply{404, {}, "text/html", false};
        if (request.method == "POST")
            return answer;
        return HTTPResponder::Reply{200, conversionPage, "text/html; charset=utf-8", false};
    }};
};

class IBANConversion : public ::testing::Test {
protected:
    /// Converts what the fields hold and waits for the end; the IBANs handed back.
    QStringList convert(IBANConversionController &sheet)
    {
        QStringList ibans;
        // The completion refers to the local list and is good only until this helper returns. A
        // caller that goes on using the sheet, as by its use button, must set a completion of its
        // own first.
        sheet.setCompletion([&](const QString &iban) { ibans.append(iban); });
        QSignalSpy ended(&sheet, &IBANConversionController::conversionEnded);
        // Failed checks can end the conversion within this call. Waiting then would run to the
        // bound, because the spy's wait needs a signal that comes after it has started; hence the
        // question whether the sheet is still converting.
        sheet.convert();
        // A bound for a busy machine, not a measurement: the sheet's own time-out ends it.
        if (sheet.isConverting()) {
            EXPECT_TRUE(ended.wait(90'000));
        }
        return ibans;
    }

    BankMasterData masterData;
    ConversionService service;
};

// Does the helper's steps by hand, because the buttons are looked at between the start and the end
// of the conversion.
TEST_F(IBANConversion, SendsTheFormEncodedAndHandsBackTheIBANAsShown)
{
    IBANConversionController sheet;
    sheet.fill(u"762"_s, u"12-345&x=1 +"_s);
    QStringList ibans;
    sheet.setCompletion([&](const QString &iban) { ibans.append(iban); });
    QSignalSpy ended(&sheet, &IBANConversionController::conversionEnded);
    sheet.convert();
    // While it runs, a second conversion cannot start.
    EXPECT_TRUE(sheet.convertButton()->isHidden());
    EXPECT_FALSE(sheet.waitingIndicator()->isHidden());
    ASSERT_TRUE(ended.wait(10'000));

    EXPECT_EQ(ibans, QStringList{u"CH93 0076 2011 6238 5295 7"_s});
    EXPECT_FALSE(sheet.convertButton()->isHidden());
    EXPECT_TRUE(sheet.waitingIndicator()->isHidden());
    // The first request fetches the form with its hidden values, the second posts them back
    // together with the two typed numbers.
    ASSERT_EQ(service.responder.requests().size(), 2);
    EXPECT_EQ(service.responder.requests().first().method, "GET");
    // Typed "&", "=" and "+" cannot add fields or change the page's values.
    EXPECT_EQ(service.posted(),
              QList<QByteArray>{"TextBox1=762&TextBox2=12-345%26x%3D1%20%2B&Button1=Convert"
                                "&__VIEWSTATE=/wEPDwUK%2BMTk%3D&__VIEWSTATEGENERATOR=CA0B0334"
                                "&__EVENTVALIDATION=/wEdAA%2B%3D"});
}

// The rows also fix the order of the checks: "76a" without an account number is reported as an
// empty account, not as a malformed clearing number. 4835 is in the master data, but only as a
// branch, and counts as unknown like 123. The eleven digits are more than 32 bits hold and must
// still end as an unknown number. The cases share one service, so the single look at its requests
// after the loop covers them together.
TEST_F(IBANConversion, FieldsAndBankAreCheckedBeforeTheServiceIsAsked)
{
    const struct {
        QString iid;
        QString number;
        QString key;
    } cases[] = {
        {u""_s, u""_s, u"iban_conversion.error.empty_account"_s},
        {u"76a"_s, u""_s, u"iban_conversion.error.empty_account"_s},
        {u"76 2"_s, u"1"_s, u"iban_conversion.error.validation_iid"_s},
        {u""_s, u"1"_s, u"iban_conversion.error.validation_iid"_s},
        {u"4835"_s, u"1"_s, u"iban_conversion.error.invalid_iid"_s},
        {u"123"_s, u"1"_s, u"iban_conversion.error.invalid_iid"_s},
        {u"99999999999"_s, u"1"_s, u"iban_conversion.error.invalid_iid"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.iid + u'/' + c.number).toStdString());
        IBANConversionController sheet;
        sheet.fill(c.iid, c.number);
        EXPECT_TRUE(convert(sheet).isEmpty());
        EXPECT_EQ(sheet.messageLabel()->text(), text(c.key).toHtmlEscaped());
        EXPECT_FALSE(sheet.messageLabel()->isHidden());
        EXPECT_TRUE(sheet.descriptionLabel()->isHidden());
        // The fields keep their texts for another try.
        EXPECT_EQ(sheet.iidField()->text(), c.iid);
    }
    EXPECT_TRUE(service.responder.requests().isEmpty());
}

TEST_F(IBANConversion, AnAnswerWithoutIBANSaysWhatWentWrong)
{
    // The label takes rich text: the fixed part is escaped and the status follows in italics.
    // Markup inside the status must not survive, so "Account <b>unknown</b>" is shown as "Account
    // unknown".
    const QString serverError = text(u"iban_conversion.error.server_error"_s).toHtmlEscaped();
    const struct {
        const char *name;
        HTTPResponder::Reply answer;
        QString message;
    } cases[] = {
        {"status text",
         {200, answerPage("", "Account <b>unknown</b>"), "text/html", false},
         serverError + u"<i>Account unknown</i>"_s},
        {"empty status", {200, answerPage("", ""), "text/html", false}, serverError + u"<i></i>"_s},
        {"no body",
         {200, "", "text/html", false},
         text(u"iban_conversion.error.empty_server_result"_s)},
        {"not UTF-8",
         {200, answerPage("", "Konto \xE9"), "text/html", false},
         text(u"iban_conversion.error.invalid_encoding"_s)},
        {"slow", {200, "never", "text/html", true}, text(u"iban_conversion.error.timed_out"_s)},
        {"too deep",
         {200, QByteArray("<b>").repeated(300'000), "text/html", false},
         text(u"iban_conversion.error.too_complex"_s)},
    };
    // The answers arrive with status 200, so each failure has to be found in the body or in the
    // waiting. The byte E9 opens a three-byte UTF-8 sequence, and the "<" after it cannot continue
    // one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.answer = c.answer;
        IBANConversionController sheet;
        // Only the answer that never ends waits for a short time-out; the others must fail for
        // their own reason, however long a busy machine takes.
        if (c.answer.stall)
            sheet.setTimeout(std::chrono::milliseconds(500));
        sheet.fill(u"762"_s, u"1"_s);
        EXPECT_TRUE(convert(sheet).isEmpty());
        EXPECT_EQ(sheet.messageLabel()->text(), c.message);
    }

    // What the page shows as the IBAN passes the checks of a typed one before it is handed on.
    for (const QByteArray &shown :
         {QByteArray("CH93 0076 2011 6238 5295 8"), QByteArray("DE89370400440532013000"),
          QByteArray("CH93<br>0076 2011 6238 5295 7").repeated(2000)}) {
        // The first text differs from the good IBAN in its last digit and fails the check digits,
        // the second is an IBAN of another country, and the third repeats a good one 2000 times.
        // The trace is cut to 40 characters for that last case.
        SCOPED_TRACE(shown.left(40).toStdString());
        service.answer = {200, answerPage(shown, ""), "text/html", false};
        IBANConversionController sheet;
        sheet.fill(u"762"_s, u"1"_s);
        EXPECT_TRUE(convert(sheet).isEmpty());
        EXPECT_TRUE(sheet.messageLabel()->text().startsWith(
            text(u"iban_conversion.error.invalid_iban"_s).toHtmlEscaped() + u"<i>"_s))
            << sheet.messageLabel()->text().left(200).toStdString();
    }

    // Without a status element the script's own error is all there is to say.
    service.answer = {200, "<html><p>Maintenance</p></html>", "text/html", false};
    IBANConversionController sheet;
    sheet.fill(u"762"_s, u"1"_s);
    EXPECT_TRUE(convert(sheet).isEmpty());
    EXPECT_TRUE(sheet.messageLabel()->text().startsWith(u"TypeError"_s))
        << sheet.messageLabel()->text().toStdString();
}

// The service must not choose the payee: the IBAN it gives must be of the clearing number
// typed, however it was written, or the user hands it on knowingly.
TEST_F(IBANConversion, AnIBANOfAnotherClearingNumberIsHandedOnOnlyWhenTheUserSaysSo)
{
    // The five digits after the check digits of a Swiss IBAN are the clearing number: "CH93 0076
    // 2011" holds 00762, which equals the typed 762 with or without its leading zeros. "CH56 0483
    // 5012" holds 04835 and does not.
    IBANConversionController zeros;
    zeros.fill(u"00762"_s, u"1"_s);
    EXPECT_EQ(convert(zeros), QStringList{u"CH93 0076 2011 6238 5295 7"_s});
    EXPECT_TRUE(zeros.useButton()->isHidden());

    service.answer = {200, answerPage("CH56 0483 5012 3456 7800 9", ""), "text/html", false};
    IBANConversionController sheet;
    sheet.fill(u"762"_s, u"1"_s);
    EXPECT_TRUE(convert(sheet).isEmpty());
    EXPECT_EQ(sheet.messageLabel()->text(),
              LocalizedStrings::format(u"iban_conversion.error.other_clearing"_s,
                                       {u"CH56 0483 5012 3456 7800 9"_s, u"04835"_s, u"762"_s})
                  .toHtmlEscaped());
    ASSERT_FALSE(sheet.useButton()->isHidden());
    QStringList ibans;
    // Replaces the helper's completion, whose list no longer exists, before the click hands the
    // IBAN on.
    sheet.setCompletion([&](const QString &iban) { ibans.append(iban); });
    sheet.useButton()->click();
    EXPECT_EQ(ibans, QStringList{u"CH56 0483 5012 3456 7800 9"_s});
    EXPECT_TRUE(sheet.useButton()->isHidden());
}

TEST_F(IBANConversion, TheServiceMustBeConfiguredAndSecure)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    const QString key = IBANConversionController::serverAddressKey();
    const struct {
        std::optional<QString> setting;
        std::optional<Code> error;
        QString page;
    } cases[] = {
        {std::nullopt, Code::notConfigured, {}},
        {u""_s, Code::notConfigured, {}},
        {u"conversion"_s, Code::notConfigured, {}},
        {u"http://bank.example"_s, Code::insecureAddress, {}},
        {u"https://bank.example:8443/other?x=1"_s, std::nullopt,
         u"https://bank.example:8443/iban/default.aspx"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting.value_or(u"(none)"_s).toStdString());
        // The fixture has already stored its own address, so the case without a setting has to
        // remove the key. Whatever the last case leaves behind goes with the service's destructor.
        if (c.setting)
            defaults.setValue(key, *c.setting);
        else
            defaults.remove(key);
        // Host and port are taken from the setting, the path and the query are not:
        // ":8443/other?x=1" becomes ":8443/iban/default.aspx".
        const auto page = IBANConversionController::conversionPageAddress(defaults);
        ASSERT_EQ(page.has_value(), !c.error);
        if (c.error) {
            EXPECT_EQ(page.error().code, *c.error);
            // The sheet says so as it opens, and offers no conversion.
            IBANConversionController sheet;
            EXPECT_FALSE(sheet.messageLabel()->isHidden());
            EXPECT_FALSE(sheet.messageLabel()->text().isEmpty());
            EXPECT_FALSE(sheet.convertButton()->isEnabled());
        } else {
            EXPECT_EQ(page->toString(), c.page);
        }
    }
}

// Only the first placeholder is replaced; a second one stays as plain text. The description and
// the link text are both escaped, and an empty address leaves the link text without an anchor.
TEST_F(IBANConversion, TheDescriptionLinksTheServiceInPlaceOfItsPlaceholder)
{
    const QUrl link(u"https://bank.example/iban/default.aspx"_s);
    EXPECT_EQ(IBANConversionLocalizer::description(u"Use ${LINK} & more ${LINK}"_s,
                                                   u"<the service>"_s, link),
              u"Use <a href=\"https://bank.example/iban/default.aspx\">&lt;the service&gt;</a>"
              u" &amp; more ${LINK}"_s);
    EXPECT_EQ(IBANConversionLocalizer::description(u"No placeholder"_s, u"x"_s, link),
              u"No placeholder"_s);
    EXPECT_EQ(IBANConversionLocalizer::description(u"Use ${LINK}."_s, u"it"_s, QUrl()),
              u"Use it."_s);
}

TEST_F(IBANConversion, ASheetClosedDuringAConversionStillHandsBackTheIBAN)
{
    QWidget window;
    window.show();
    // The sheet deletes itself once it is closed and its conversion has ended. The guarded pointer
    // shows both moments: still set right after Escape, null when the IBAN has been handed back.
    QPointer<IBANConversionController> sheet = new IBANConversionController;
    sheet->beginSheet(&window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->fill(u"762"_s, u"30-1-2"_s);
    QStringList ibans;
    sheet->setCompletion([&](const QString &iban) { ibans.append(iban); });
    sheet->convert();
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }, 10'000));
    EXPECT_EQ(ibans, QStringList{u"CH93 0076 2011 6238 5295 7"_s});
}

class RedSlipIBANConversion : public test::PaymentFormTest {};

TEST_F(RedSlipIBANConversion, TheHintOpensTheSheetWhoseIBANGoesIntoThePaymentAsOneUndoStep)
{
    auto *model = new PaymentViewModel(PaymentViewModel::Value::forPayment(), *fixture.context);
    model->setType(PaymentViewType::red);
    open(model);
    auto *form = dynamic_cast<RedPaymentTypeViewController *>(details->controller());
    ASSERT_NE(form, nullptr);
    form->setIBAN(u"CH5604835012345678009"_s, true);
    BankMasterData masterData;
    ConversionService service;

    form->ibanInfoButton()->click();
    auto *hint = form->findChild<IBANConversionHintViewController *>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->titleLabel()->text(), text(u"debit_account.account_number.info"_s));
    EXPECT_TRUE(hint->additionalTextField()->isHidden());
    hint->button()->click();
    // The hint is a child of the form, but the sheet belongs to the window, so it is looked for
    // there.
    auto *sheet = details->window()->findChild<IBANConversionController *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    // The sheet going away is the sign that the conversion has ended and its IBAN has been
    // delivered; the fields are compared only then.
    QPointer<IBANConversionController> watched = sheet;
    sheet->fill(u"762"_s, u"12345"_s);
    sheet->convertButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched; }, 10'000));
    EXPECT_EQ(form->ibanNumberField()->text(), u"CH93 0076 2011 6238 5295 7"_s);
    EXPECT_EQ(model->secondNumber(), u"CH93 0076 2011 6238 5295 7"_s);
    // One undo must bring back the model and the field together. The model returns to the text it
    // was given, without blanks, while the field shows it in groups of four.
    ASSERT_TRUE(details->undoManager()->undo());
    EXPECT_EQ(model->secondNumber(), u"CH5604835012345678009"_s);
    EXPECT_EQ(form->ibanNumberField()->text(), u"CH56 0483 5012 3456 7800 9"_s);
}

} // namespace
} // namespace tarnwick
