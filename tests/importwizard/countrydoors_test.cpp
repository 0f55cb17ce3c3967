#include <support/rules/paymentrulesfixture.h>

#include <entry/internationalpaymentviewcontroller.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentformscenes.h>
#include <entry/paymenttypeviewcontroller.h>
#include <entry/regionname.h>
#include <import/csv/csvpaymentdeserializer.h>
#include <mainwindow/paymentcolumns.h>
#include <mainwindow/paymentorderstep.h>
#include <mainwindow/print/printabletexts.h>
#include <mainwindow/savedfilesbar.h>
#include <organise/paymenttemplatesettingswindowcontroller.h>
#include <masterdata/postalcodes.h>
#include <model/address.h>
#include <model/addresstexts.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <paymentfiles/instructionfilewriter.h>
#include <paymentfiles/paymentorderwriting.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/managedobject.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>
#include <rules/qrbill.h>
#include <ui/errorpopupbutton.h>
#include <ui/errortextfield.h>
#include <ui/fieldserrorviewcontroller.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::PaymentRulesFixture;

// One creditor's address as the user writes it, the country the user gave with it (in a CSV
// line's column, a QR bill, a template, the popup of the form abroad; empty for none), and the
// country each kind of door must find: a door without a country field by the postal code, one
// with a country field only where the postal directory lists the town under its postal code.
// None means the payment needs its country.
struct Place {
    const char *what;
    QString postalCode;
    QString town;
    QString given = {};
    std::optional<QString> withoutField = {};
    std::optional<QString> withField = {};
};

const Place places[] = {
    // Swiss places as Swiss users write them: in another national language, with "Sankt" or
    // "bei" written out, without their canton, with a delivery district. The directory lists
    // each by one of its names.
    {"1200 Genf", u"1200"_s, u"Genf"_s, {}, u"CH"_s, u"CH"_s},
    {"2000 Neuenburg", u"2000"_s, u"Neuenburg"_s, {}, u"CH"_s, u"CH"_s},
    {"3011 Berne", u"3011"_s, u"Berne"_s, {}, u"CH"_s, u"CH"_s},
    {"4000 Bâle", u"4000"_s, u"Bâle"_s, {}, u"CH"_s, u"CH"_s},
    {"9000 Sankt Gallen", u"9000"_s, u"Sankt Gallen"_s, {}, u"CH"_s, u"CH"_s},
    {"1700 Freiburg", u"1700"_s, u"Freiburg"_s, {}, u"CH"_s, u"CH"_s},
    {"1950 Sitten", u"1950"_s, u"Sitten"_s, {}, u"CH"_s, u"CH"_s},
    {"3074 Muri bei Bern", u"3074"_s, u"Muri bei Bern"_s, {}, u"CH"_s, u"CH"_s},
    {"8107 Buchs, listed as Buchs ZH", u"8107"_s, u"Buchs"_s, {}, u"CH"_s, u"CH"_s},
    // As the directory lists them.
    {"9000 St.Gallen", u"9000"_s, u"St.Gallen"_s, {}, u"CH"_s, u"CH"_s},
    {"3000 Bern 14", u"3000"_s, u"Bern 14"_s, {}, u"CH"_s, u"CH"_s},
    {"8001 Zürich", u"8001"_s, u"Zürich"_s, {}, u"CH"_s, u"CH"_s},
    {"9490 Vaduz", u"9490"_s, u"Vaduz"_s, {}, u"LI"_s, u"LI"_s},
    // A country's code before the postal code.
    {"FL-9494 Schaan", u"FL-9494"_s, u"Schaan"_s, {}, u"LI"_s, std::nullopt},
    {"DE-50667 Köln", u"DE-50667"_s, u"Köln"_s, {}, u"DE"_s, std::nullopt},
    // Neither.
    {"50667 Köln", u"50667"_s, u"Köln"_s, {}, std::nullopt, std::nullopt},
    {"1010 Wien, whose 1010 is Lausanne's", u"1010"_s, u"Wien"_s, {}, u"CH"_s, std::nullopt},
    {"Zürich without postal code", {}, u"Zürich"_s, {}, std::nullopt, std::nullopt},
    // A country given wins at every door.
    {"1010 Wien AT", u"1010"_s, u"Wien"_s, u"AT"_s, u"AT"_s, u"AT"_s},
    {"6900 Bregenz AT", u"6900"_s, u"Bregenz"_s, u"AT"_s, u"AT"_s, u"AT"_s},
    {"1200 Genf CH", u"1200"_s, u"Genf"_s, u"CH"_s, u"CH"_s, u"CH"_s},
    {"50667 Köln DE", u"50667"_s, u"Köln"_s, u"DE"_s, u"DE"_s, u"DE"_s},
};

// What a door made of the payment: whether it stored it ready for an order, with which country,
// and what the user saw of the country where it was not stored.
struct Outcome {
    bool ready = false;
    std::optional<QString> country = {};
    /// The name of the country the form abroad's popup shows; empty for none chosen.
    QString shown = {};
    /// The mark the form put where the country is given.
    QString mark = {};
    /// The payment stored.
    Payment *payment = nullptr;
};

const QString germanIBAN = u"DE89370400440532013000"_s;
const QString swissIBAN = u"CH9300762011623852957"_s;

std::optional<QString> countryOf(const Address *address)
{
    const std::optional<QString> country = address ? address->countryCode() : std::nullopt;
    if (!country || country->trimmed().isEmpty())
        return std::nullopt;
    return country;
}

QString shownName(const std::optional<QString> &country)
{
    return country ? regionName(*country) : QString();
}

QString hintText(const ErrorDisplayable *control)
{
    const std::optional<Hint> hint = control->hint();
    return hint && hint->state == Hint::State::error ? hint->text : QString();
}

// Types \a text key by key, the letters beyond ASCII ("Bâle") as a keyboard layout sends them.
void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar character : text) {
        if (character.unicode() < 0x80)
            QTest::keyClick(field, char(character.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
    }
}

class CountryDoors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerPaymentFormScenes(); }

    CountryDoors()
    {
        account = fixture.account();
        account->setRawFormat(qint32(DebitAccountFormat::iso));
        account->setIsDone(true);
        account->setIsActive(true);
        Address *holder = account->address();
        holder->setStreet(u"Bahnhofstrasse"_s);
        holder->setBuildingNo(u"1"_s);
        holder->setPostalCode(u"8001"_s);
        holder->setCity(u"Zürich"_s);
        holder->setCountryCode(u"CH"_s);
        account->setStorageLocation(folder.path());
        account->setFileTemplate(u"Auftrag"_s);
        EXPECT_TRUE(fixture.document().save().has_value());
        useShippedPostalDirectory();
    }

    /// The postal directory the program ships in place of the fixture's few places: which
    /// country a four-digit code names, and which towns it lists and completes, is the real
    /// one's.
    void useShippedPostalDirectory()
    {
        platform::ObjectContext &masterData = fixture.masterData();
        platform::FetchRequest request;
        request.entityName = u"PostalCode"_s;
        const auto sample = masterData.fetch(request);
        ASSERT_TRUE(sample.has_value());
        for (platform::ManagedObject *row : *sample)
            masterData.deleteObject(row);
        const auto shipped = PostalCodesFileSerializer().read(
            qEnvironmentVariable("TARNWICK_SOURCE_DIR") +
            u"/resources/CachedExternalData/plz_verzeichnis.txt"_s);
        ASSERT_TRUE(shipped.has_value());
        ASSERT_GT(shipped->size(), 4000u);
        for (const PostalCodesFileSerializer::Model &place : *shipped) {
            platform::ManagedObject *row = masterData.insertObject(u"PostalCode"_s);
            row->setValue(u"code"_s, place.code);
            row->setValue(u"townShortName"_s, place.shortName);
            row->setValue(u"townLongName"_s, place.longName);
            row->setValue(u"countryCode"_s, place.countryCode.value_or(QString()));
            if (place.municipality)
                row->setValue(u"municipality"_s, *place.municipality);
            // The town completion offers the towns of the user's language, else the main ones.
            row->setValue(u"rawLanguage"_s, place.language);
            row->setValue(u"isMain"_s, place.isMain);
        }
        ASSERT_TRUE(masterData.save().has_value());
    }

    /// The payment's fields other than its creditor's address, as a user sets them.
    void prepare(PaymentViewModel &model, PaymentViewType viewType)
    {
        model.setType(viewType);
        model.setDebitAccount(account);
        model.setAmount(platform::Decimal(250));
        model.setCurrencyCode(u"CHF"_s);
        model.setExecutionDate(PaymentRulesFixture::june(12));
        switch (viewType) {
        case PaymentViewType::orange:
            model.setFirstNumber(u"01-162-8"_s);
            model.setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
            break;
        case PaymentViewType::red:
            model.setFirstNumber(u"01-162-8"_s);
            break;
        case PaymentViewType::national:
        case PaymentViewType::qr:
            model.setFirstNumber(swissIBAN);
            break;
        case PaymentViewType::international:
            model.setCurrencyCode(u"EUR"_s);
            model.setFirstNumber(germanIBAN);
            model.setIsCreditorAgentIDIsBIC(true);
            model.setCreditorAgentID(u"COBADEFFXXX"_s);
            break;
        case PaymentViewType::internationalCash:
            break;
        }
    }

    /// Shows \a model in a payment window, lets \a enter type into its form, and saves.
    Outcome save(Payment *payment, PaymentViewModel *model,
                 const std::function<void(PaymentTypeViewController &)> &enter = {})
    {
        auto details = std::make_unique<PaymentDetailsViewController>();
        details->setShouldValidateWhenAppear(false);
        details->undoManager()->setGroupsByEvent(false);
        details->setPaymentViewModel(model);
        details->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(details.get()));
        PaymentTypeViewController *form = details->controller();
        if (enter)
            enter(*form);
        Outcome outcome;
        auto *abroad = dynamic_cast<InternationalPaymentViewController *>(form);
        if (abroad)
            outcome.shown = abroad->creditorCountryPopup()->currentText();
        details->saveButton()->click();
        // A red slip's final beneficiary's bank is looked up on a worker first.
        const auto decided = [&] {
            return !details->isVisible() ||
                   !FieldsErrorViewController::markedFields(details.get()).isEmpty();
        };
        EXPECT_TRUE(QTest::qWaitFor(decided, 60000));
        if (details->isVisible()) {
            // Refused: the country is asked for where it is given.
            outcome.mark = abroad ? hintText(abroad->creditorCountryPopup())
                                  : hintText(creditorPostalCodeField(*form, *model));
            return outcome;
        }
        outcome.ready = payment->isDone();
        outcome.country = countryOf(payment->creditorAddress());
        outcome.payment = payment;
        return outcome;
    }

    static ErrorTextField *creditorPostalCodeField(PaymentTypeViewController &form,
                                                   const PaymentViewModel &model)
    {
        const bool creditorSecond =
            model.type() == PaymentViewType::red && model.secondAddress()->hasContent();
        return creditorSecond ? form.secondAddressPostalCodeField()
                              : form.firstAddressPostalCodeField();
    }

    /// A new payment of \a viewType typed into its form as the user writes \a place.
    Outcome typed(PaymentViewType viewType, const Place &place)
    {
        Payment *payment = Payment::insertNew(fixture.document());
        auto *model =
            new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), fixture.document());
        prepare(*model, viewType);
        return save(payment, model, [&](PaymentTypeViewController &form) {
            type(form.firstAddressNameField(), u"Muster AG"_s);
            type(form.firstAddressStreetField(), u"Seestrasse 4"_s);
            type(form.firstAddressPostalCodeField(), place.postalCode);
            type(form.firstAddressCityField(), place.town);
            // Leaving the town's field hands it to the model, as the user's next click does.
            form.firstAddressNameField()->setFocus();
            auto *abroad = dynamic_cast<InternationalPaymentViewController *>(&form);
            if (abroad && !place.given.isEmpty()) {
                QComboBox *popup = abroad->creditorCountryPopup();
                const int index = popup->findText(regionName(place.given));
                ASSERT_GE(index, 0);
                popup->setCurrentIndex(index);
                Q_EMIT popup->activated(index);
            }
        });
    }

    /// A CSV line of \a code paying \a place, its country column the one given; \a bank, where
    /// given, names the creditor's bank by its address.
    Payment *line(const QString &code, const Place &place, const Place *bank = nullptr)
    {
        QStringList fields(28);
        fields[0] = code;
        fields[1] = swissIBAN;
        fields[2] = u"250.00"_s;
        fields[3] = u"CHF"_s;
        fields[4] = u"12.06.2025"_s;
        fields[5] = swissIBAN;
        fields[15] = u"Muster AG"_s;
        fields[16] = u"Seestrasse 4"_s;
        fields[17] = place.postalCode;
        fields[18] = place.town;
        fields[19] = place.given;
        if (code == u"1") {
            fields[5] = u"01-162-8"_s;
            fields[25] = u"210000000003139471430009017"_s;
        } else if (code == u"2.1") {
            fields[5] = u"01-162-8"_s;
        } else if (code == u"2.2") {
            fields[6] = u"01-162-8"_s;
            fields[20] = u"Test Bank AG"_s;
            fields[22] = u"8001"_s;
            fields[23] = u"Zürich"_s;
        } else if (code == u"4") {
            fields[3] = u"USD"_s;
        } else if (code == u"6") {
            fields[3] = u"EUR"_s;
            fields[5] = germanIBAN;
            fields[7] = u"COBADEFFXXX"_s;
            fields[8] = u"yes"_s;
        }
        if (bank) {
            fields[20] = u"Bank am Ort"_s;
            fields[21] = u"Bankstrasse 1"_s;
            fields[22] = bank->postalCode;
            fields[23] = bank->town;
            fields[24] = bank->given;
        }
        CSVPaymentDeserializer deserializer(fixture.document(), fixture.masterDataStore());
        const auto payment = deserializer.deserialize(fields);
        EXPECT_TRUE(payment.has_value());
        return payment ? *payment : nullptr;
    }

    static Outcome imported(const Payment &payment)
    {
        return {.ready = payment.isDone(), .country = countryOf(payment.creditorAddress())};
    }

    /// The import's editor of \a payment, saved unchanged or after \a enter typed into it.
    Outcome edited(Payment *payment,
                   const std::function<void(PaymentTypeViewController &)> &enter = {})
    {
        return save(
            payment,
            new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), fixture.document()),
            enter);
    }

    /// A QR bill naming \a place with its country, read into a new payment and saved, after
    /// \a enter typed into its form.
    Outcome bill(const Place &place,
                 const std::function<void(PaymentTypeViewController &)> &enter = {})
    {
        const auto read = QRBill::fromLines(billLines(place));
        EXPECT_TRUE(read.has_value());
        if (!read)
            return {};
        Payment *payment = Payment::insertNew(fixture.document());
        return save(payment, billModel(*read, payment), enter);
    }

    /// The lines of a QR bill naming \a place with its country.
    static QStringList billLines(const Place &place)
    {
        return {u"SPC"_s,
                u"0200"_s,
                u"1"_s,
                swissIBAN,
                u"S"_s,
                u"Muster AG"_s,
                u"Seestrasse"_s,
                u"4"_s,
                place.postalCode,
                place.town,
                place.given,
                {},
                {},
                {},
                {},
                {},
                {},
                {},
                u"250.00"_s,
                u"CHF"_s,
                {},
                {},
                {},
                {},
                {},
                {},
                {},
                u"NON"_s,
                {},
                {},
                u"EPD"_s};
    }

    /// A new payment's model with \a read applied, as the QR reader hands it to the window.
    PaymentViewModel *billModel(const QRBill &read, Payment *payment)
    {
        auto *model =
            new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), fixture.document());
        model->setDebitAccount(account);
        model->setExecutionDate(PaymentRulesFixture::june(12));
        read.apply(*model);
        return model;
    }

    /// A national payment made from a template that stores \a place with the country given
    /// (by the build before, or an import), as the template search applies it.
    Outcome fromTemplate(const Place &place)
    {
        return fromStoredTemplate(*storedTemplate(PaymentViewType::national, place));
    }

    /// A payment made from \a stored as the template search applies it, saved in its window.
    Outcome fromStoredTemplate(const PaymentTemplate &stored)
    {
        Payment *payment = Payment::insertNew(fixture.document());
        auto *model =
            new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), fixture.document());
        model->setDebitAccount(account);
        model->setExecutionDate(PaymentRulesFixture::june(12));
        model->fill(stored, PaymentViewModel::TemplateFilling::all);
        model->setAmount(platform::Decimal(250));
        return save(payment, model);
    }

    /// The order step on \a payment: the country its file writes for the creditor, none when
    /// the step refuses the payment or writes none.
    std::optional<QString> ordered(Payment *payment)
    {
        if (!PaymentValidator::isDone(*payment))
            return std::nullopt;
        const QString path = folder.filePath(u"order-%1.xml"_s.arg(++orders));
        PaymentOrderWriting caller;
        caller.path = [&](const DebitAccount &) { return std::optional(path); };
        caller.refused = [](const InstructionFileWriter::Error &) {};
        const InstructionFileWriter writer(ExternalDataIBANFormatsProvider::shared());
        if (writePaymentOrders({payment}, fixture.document(), false, writer, caller).isEmpty())
            return std::nullopt;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QString xml = QString::fromUtf8(file.readAll());
        const qsizetype creditor = xml.indexOf(u"<Cdtr>"_s);
        const qsizetype end = xml.indexOf(u"</Cdtr>"_s, creditor);
        const qsizetype country = xml.indexOf(u"<Ctry>"_s, creditor);
        if (creditor < 0 || country < 0 || country > end)
            return QString();
        return xml.mid(country + 6, 2);
    }

    /// A payment of \a viewType to \a place as an earlier build stored it: complete, counted
    /// as done, and its creditor without a country.
    Payment *storedWithoutCountry(PaymentViewType viewType, const Place &place)
    {
        Payment *payment = Payment::insertNew(fixture.document());
        PaymentViewModel model(PaymentViewModel::Value::forPayment(payment), fixture.document());
        prepare(model, viewType);
        test::fillAddress(model.firstAddress(), u"Muster AG"_s, place.postalCode, place.town,
                          u"Seestrasse 4"_s);
        model.save();
        payment->creditorAddress()->setCountryCode(std::nullopt);
        payment->setIsDone(true);
        EXPECT_TRUE(fixture.document().save().has_value());
        return payment;
    }

    /// The mark the payment's window shows where the creditor's country is given once it is
    /// opened from the list, which checks it as it appears; empty where it finds nothing to mark.
    QString openedMark(Payment *payment)
    {
        auto details = std::make_unique<PaymentDetailsViewController>();
        details->setShouldValidateWhenAppear(true);
        auto *model =
            new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), fixture.document());
        details->setPaymentViewModel(model);
        details->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(details.get()));
        PaymentTypeViewController *form = details->controller();
        auto *abroad = dynamic_cast<InternationalPaymentViewController *>(form);
        const auto mark = [&] {
            return abroad ? hintText(abroad->creditorCountryPopup())
                          : hintText(creditorPostalCodeField(*form, *model));
        };
        // The window checks the payment once it is shown, in a call it queues.
        QCoreApplication::processEvents();
        const QString shown = mark();
        if (shown.isEmpty()) {
            EXPECT_TRUE(details->validateFields()) << "refused without a mark";
        }
        return shown;
    }

    /// What the order step made of \a payment alone: the creditor's country its file names
    /// (empty for none), or none and the alert's text where it refused the payment.
    struct Ordered {
        std::optional<QString> country;
        QString refusal;
        /// The creditor's element as written, without the blanks between its tags.
        QString creditor = {};
    };
    Ordered orderStep(Payment *payment)
    {
        QWidget window;
        SavedFilesBar bar(&window);
        Ordered ordered;
        PaymentOrderStep step(&window, &bar, [&](const AlertDescription &alert, auto &&...) {
            ordered.refusal += alert.informativeText;
        });
        QTemporaryDir settings;
        platform::UserDefaults defaults(settings.filePath(u"userdefaults"_s));
        step.setUserDefaults(&defaults);
        step.setContext(&fixture.document());
        step.makeInstruction({payment});
        const PaymentsGroup *group = payment->paymentGroup();
        const PaymentInstruction *order = group ? group->instruction() : nullptr;
        if (!order)
            return ordered;
        QFile file(order->path().value_or(QString()));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no order file";
            return ordered;
        }
        const QString xml = QString::fromUtf8(file.readAll());
        const qsizetype creditor = xml.indexOf(u"<Cdtr>"_s);
        const qsizetype end = xml.indexOf(u"</Cdtr>"_s, creditor);
        const qsizetype country = xml.indexOf(u"<Ctry>"_s, creditor);
        ordered.country =
            creditor < 0 || country < 0 || country > end ? QString() : xml.mid(country + 6, 2);
        if (creditor >= 0 && end > creditor)
            ordered.creditor =
                xml.mid(creditor, end - creditor).replace(QRegularExpression(u">\\s+<"_s), u"><"_s);
        return ordered;
    }

    /// The mark of a postal code \a code that contradicts the country \a given: the given
    /// country to write before it, and where \a moved names one, that country as the other way.
    static QString contradictionMark(const QString &given, const QString &code,
                                     const QString &moved)
    {
        const QString kept = given + u'-' + code;
        if (moved.isEmpty())
            return LocalizedStrings::formatTwoValues(
                u"create_payments.error.given_country_before_postal_code"_s, regionName(given),
                kept);
        return LocalizedStrings::format(
            moved == u"LI" ? u"create_payments.error.given_country_or_liechtenstein"_s
                           : u"create_payments.error.given_country_or_switzerland"_s,
            {regionName(given), kept, moved + u'-' + code});
    }

    /// A template of \a viewType paying \a place, stored with the country given (none for
    /// none), as a QR bill's payment saved as a template leaves it.
    PaymentTemplate *storedTemplate(PaymentViewType viewType, const Place &place)
    {
        PaymentTemplate *stored = PaymentTemplate::insertNew(fixture.document());
        stored->setRawViewType(qint32(viewType));
        stored->setCreditorAccountID(swissIBAN);
        stored->setCurrency(u"CHF"_s);
        stored->setDebitAccount(account);
        Address *creditor = Address::insertNew(fixture.document());
        creditor->setName(u"Muster AG"_s);
        creditor->setStreet(u"Seestrasse"_s);
        creditor->setBuildingNo(u"4"_s);
        creditor->setPostalCode(place.postalCode);
        creditor->setCity(place.town);
        creditor->setCountryCode(place.given.isEmpty() ? std::nullopt
                                                       : std::optional<QString>(place.given));
        stored->setCreditorAddress(creditor);
        EXPECT_TRUE(fixture.document().save().has_value());
        return stored;
    }

    /// Opens \a stored in the templates window, lets \a enter type into its form, and saves: the
    /// mark the save put on the creditor's postal code, empty where the sheet saved and closed.
    QString savedInTemplatesWindow(PaymentTemplate *stored,
                                   const std::function<void(PaymentTypeViewController &)> &enter)
    {
        PaymentTemplateSettingsWindowController templates;
        templates.listController()->setManagedObjectContext(&fixture.document());
        templates.showDetails(stored);
        const QPointer<DocumentWindowController> sheet = templates.detailsController();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->isVisible(); }));
        const QPointer<PaymentDetailsViewController> details =
            sheet ? dynamic_cast<PaymentDetailsViewController *>(sheet->contentViewController())
                  : nullptr;
        if (!details) {
            ADD_FAILURE() << "no sheet";
            return {};
        }
        PaymentTypeViewController *form = details->controller();
        enter(*form);
        ErrorTextField *field = creditorPostalCodeField(*form, *details->paymentViewModel());
        const auto closed = [&] { return !sheet || !sheet->isVisible(); };
        EXPECT_TRUE(QTest::qWaitFor([&] { return details->isSubmitPossible(); }));
        details->saveButton()->click();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return closed() ||
                       !FieldsErrorViewController::markedFields(details.data()).isEmpty();
            },
            60000));
        return closed() ? QString() : hintText(field);
    }

    /// What typing one postal code into an open window's creditor made: the town the form
    /// shows once the code is typed, and the mark its save put there, empty where the window
    /// saved and closed.
    struct Step {
        QString town;
        QString mark;
    };
    /// Types each of \a codes in turn into the creditor's postal code of the window showing
    /// \a details, and saves after each, until the window saves and closes; \a town, where
    /// given, into the town after the first code, as a user corrects both.
    std::vector<Step> correctInTurn(PaymentDetailsViewController *shown, QWidget *shownWindow,
                                    const QStringList &codes, const QString &town = {})
    {
        std::vector<Step> steps;
        const QPointer<PaymentDetailsViewController> details(shown);
        const QPointer<QWidget> window(shownWindow);
        const auto closed = [&] { return !window || !window->isVisible(); };
        for (const QString &code : codes) {
            PaymentTypeViewController *form = details->controller();
            ErrorTextField *field = creditorPostalCodeField(*form, *details->paymentViewModel());
            type(field, code);
            form->firstAddressNameField()->setFocus();
            const bool second = field == form->secondAddressPostalCodeField();
            QLineEdit *townField =
                second ? form->secondAddressCityField() : form->firstAddressCityField();
            Step step{townField->text(), {}};
            if (!town.isEmpty() && steps.empty()) {
                type(townField, town);
                form->firstAddressNameField()->setFocus();
            }
            // A sheet takes its Save once the key that opened it can no longer reach it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return details->isSubmitPossible(); }));
            details->saveButton()->click();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return closed() ||
                           !FieldsErrorViewController::markedFields(details.data()).isEmpty();
                },
                60000));
            if (!closed())
                step.mark = hintText(field);
            steps.push_back(step);
            if (closed())
                break;
        }
        return steps;
    }

    PaymentRulesFixture fixture;
    DebitAccount *account = nullptr;
    QTemporaryDir folder;
    int orders = 0;
};

// The same addresses through every door: each door without a country field takes the country
// from the postal code, each door with one only from the postal directory's towns, a country
// given always wins, and none fills in a country nobody gave. What a door stored, the order step
// writes. Where the country is missing, the form says how to give it.
TEST_F(CountryDoors, EveryDoorOfAKindFindsTheSameCountry)
{
    // A missing postal code is asked for first, where the form needs one.
    const auto expectedMark = [](PaymentViewType viewType, const Place &place) {
        return LocalizedStrings::lookup(
            place.postalCode.isEmpty() && viewType != PaymentViewType::orange
                ? u"create_payments.error.postal_code"_s
                : u"create_payments.error.country_before_postal_code"_s);
    };
    const QString chooseCountry =
        LocalizedStrings::lookup(u"create_payments.error.choose_country"_s);
    for (const Place &place : places) {
        SCOPED_TRACE(place.what);
        const auto expect = [&](const Outcome &outcome, const std::optional<QString> &country,
                                const char *door) {
            SCOPED_TRACE(door);
            EXPECT_EQ(outcome.ready, country.has_value());
            if (country) {
                EXPECT_EQ(outcome.country, country);
            }
        };

        // Without a country field: the domestic forms and the QR-bill form typed by hand, where
        // the user can give none, and a refusal says how to give it.
        for (const auto &[viewType, door] :
             {std::pair(PaymentViewType::orange, "orange slip form"),
              std::pair(PaymentViewType::red, "red slip form"),
              std::pair(PaymentViewType::national, "national form"),
              std::pair(PaymentViewType::qr, "QR-bill form typed")}) {
            if (!place.given.isEmpty())
                continue;
            const Outcome outcome = typed(viewType, place);
            expect(outcome, place.withoutField, door);
            if (!place.withoutField) {
                EXPECT_EQ(outcome.mark, expectedMark(viewType, place)) << door;
            }
            // What the form stored, the order step writes.
            if (outcome.payment) {
                EXPECT_EQ(ordered(outcome.payment), place.withoutField) << door << ", order step";
            }
        }
        // The CSV import's domestic lines, their editor and the order step.
        for (const QString &code : {u"1"_s, u"2.1"_s, u"2.2"_s, u"3"_s, u"4"_s}) {
            Payment *imported = line(code, place);
            ASSERT_NE(imported, nullptr);
            const std::string door = "CSV type " + code.toStdString();
            expect(CountryDoors::imported(*imported), place.withoutField, door.c_str());
            EXPECT_EQ(ordered(imported), place.withoutField) << door << ", order step";
            const Outcome editor = edited(line(code, place));
            expect(editor, place.withoutField, (door + ", editor").c_str());
            if (!place.withoutField) {
                EXPECT_EQ(editor.mark, expectedMark(code == u"1" ? PaymentViewType::orange
                                                                 : PaymentViewType::national,
                                                    place))
                    << door << ", editor";
            }
        }
        // A QR bill names its creditor's country; a template keeps the one it was stored with.
        if (!place.given.isEmpty()) {
            const Outcome read = bill(place);
            expect(read, place.withoutField, "QR bill");
            if (read.payment) {
                EXPECT_EQ(ordered(read.payment), place.withoutField) << "QR bill, order step";
            }
        }
        const Outcome applied = fromTemplate(place);
        expect(applied, place.withoutField, "template");
        if (applied.payment) {
            EXPECT_EQ(ordered(applied.payment), place.withoutField) << "template, order step";
        }

        // With a country field: the form abroad, the CSV import's lines abroad and their
        // editor, which is the form abroad. A country nobody gave shows as not chosen.
        const Outcome abroad = typed(PaymentViewType::international, place);
        expect(abroad, place.withField, "form abroad");
        if (abroad.payment) {
            EXPECT_EQ(ordered(abroad.payment), place.withField) << "form abroad, order step";
        }
        EXPECT_EQ(abroad.shown, shownName(place.withField)) << "form abroad";
        if (!place.withField) {
            EXPECT_EQ(abroad.mark, chooseCountry) << "form abroad";
        }
        Payment *importedAbroad = line(u"6"_s, place);
        ASSERT_NE(importedAbroad, nullptr);
        expect(imported(*importedAbroad), place.withField, "CSV type 6");
        EXPECT_EQ(ordered(importedAbroad), place.withField) << "CSV type 6, order step";
        const Outcome editorAbroad = edited(line(u"6"_s, place));
        expect(editorAbroad, place.withField, "CSV type 6, editor");
        EXPECT_EQ(editorAbroad.shown, shownName(place.withField)) << "CSV type 6, editor";
    }
}

// A country the user or a file gave stays where the user corrects the address on a form that
// does not show it, and is asked for where a new postal code contradicts it. A payment an
// earlier build stored without its creditor's country is judged alike by the list, its window
// and the order step, by the rule of its form; the order writes the country the form finds.
// A bank at home named by its address takes its country as the domestic forms give it.
TEST_F(CountryDoors, AGivenCountryStaysAndAStoredPaymentIsJudgedByItsFormEverywhere)
{
    using Field = ErrorTextField *(PaymentTypeViewController::*)() const;
    enum class Door { csvHomeLine, csvOrangeSlip, qrBill };
    const struct {
        const char *what;
        Door door;
        Place place;
        Field field;
        QString typed;
        /// Stored and ordered; none where the postal code is marked asking for the country.
        std::optional<QString> country;
    } corrections[] = {
        {"town corrected on a CSV line's editor",
         Door::csvHomeLine,
         {"", u"1010"_s, u"Wien"_s, u"AT"_s},
         &PaymentTypeViewController::firstAddressCityField,
         u"Wien 1"_s,
         u"AT"_s},
        {"street corrected on a CSV line's editor",
         Door::csvHomeLine,
         {"", u"1010"_s, u"Wien"_s, u"AT"_s},
         &PaymentTypeViewController::firstAddressStreetField,
         u"Ringstrasse 1"_s,
         u"AT"_s},
        {"town corrected on a QR bill",
         Door::qrBill,
         {"", u"6900"_s, u"Bregenz"_s, u"AT"_s},
         &PaymentTypeViewController::firstAddressCityField,
         u"Bregenz am Bodensee"_s,
         u"AT"_s},
        {"street corrected on a QR bill",
         Door::qrBill,
         {"", u"1010"_s, u"Wien"_s, u"AT"_s},
         &PaymentTypeViewController::firstAddressStreetField,
         u"Ring"_s,
         u"AT"_s},
        {"Vienna's 1020 is Swiss by the postal code, on a CSV line's editor",
         Door::csvHomeLine,
         {"", u"1010"_s, u"Wien"_s, u"AT"_s},
         &PaymentTypeViewController::firstAddressPostalCodeField,
         u"1020"_s,
         std::nullopt},
        {"Vienna's 1020 on a QR bill",
         Door::qrBill,
         {"", u"1010"_s, u"Wien"_s, u"AT"_s},
         &PaymentTypeViewController::firstAddressPostalCodeField,
         u"1020"_s,
         std::nullopt},
        {"a German code changed on an orange slip's line",
         Door::csvOrangeSlip,
         {"", u"50667"_s, u"Köln"_s, u"DE"_s},
         &PaymentTypeViewController::firstAddressPostalCodeField,
         u"50668"_s,
         std::nullopt},
        {"the country written before the new code",
         Door::csvHomeLine,
         {"", u"1010"_s, u"Wien"_s, u"AT"_s},
         &PaymentTypeViewController::firstAddressPostalCodeField,
         u"AT-1020"_s,
         u"AT"_s},
        {"another country written before the new code",
         Door::csvHomeLine,
         {"", u"1010"_s, u"Wien"_s, u"AT"_s},
         &PaymentTypeViewController::firstAddressPostalCodeField,
         u"DE-50667"_s,
         u"DE"_s},
        {"a code of the same country",
         Door::qrBill,
         {"", u"9490"_s, u"Vaduz"_s, u"LI"_s},
         &PaymentTypeViewController::firstAddressPostalCodeField,
         u"9494"_s,
         u"LI"_s},
        // A country that said no more than its postal code follows the code, as before.
        {"Zürich's country found by its code, moved to Vaduz's code",
         Door::csvHomeLine,
         {"", u"8001"_s, u"Zürich"_s, {}},
         &PaymentTypeViewController::firstAddressPostalCodeField,
         u"9490"_s,
         u"LI"_s},
        {"Geneva given as Swiss, moved to Vaduz's code",
         Door::csvHomeLine,
         {"", u"1200"_s, u"Genf"_s, u"CH"_s},
         &PaymentTypeViewController::firstAddressPostalCodeField,
         u"9490"_s,
         u"LI"_s},
    };
    for (const auto &c : corrections) {
        SCOPED_TRACE(c.what);
        const auto enter = [&](PaymentTypeViewController &form) {
            type((form.*c.field)(), c.typed);
            form.firstAddressNameField()->setFocus();
        };
        Outcome outcome;
        switch (c.door) {
        case Door::csvHomeLine:
            outcome = edited(line(u"3"_s, c.place), enter);
            break;
        case Door::csvOrangeSlip:
            outcome = edited(line(u"1"_s, c.place), enter);
            break;
        case Door::qrBill:
            outcome = bill(c.place, enter);
            break;
        }
        EXPECT_EQ(outcome.ready, c.country.has_value());
        if (!c.country) {
            // The mark names the country the address came with, and how to keep it; a Swiss
            // code (every four-digit one here), that the creditor may have moved there.
            EXPECT_EQ(outcome.mark, contradictionMark(c.place.given, c.typed,
                                                      c.typed.size() == 4 ? u"CH"_s : QString()));
            continue;
        }
        EXPECT_EQ(outcome.country, c.country);
        ASSERT_NE(outcome.payment, nullptr);
        // The printed list names a country other than Switzerland, whatever the kind of payment.
        const QString printed = printableCreditorDetails(*outcome.payment);
        EXPECT_EQ(printed.contains(*countryDisplayName(c.country->toLower())), *c.country != u"CH")
            << printed.toStdString();
        EXPECT_EQ(orderStep(outcome.payment).country, c.country) << "order step";
    }

    // Stored by an earlier build without the creditor's country. None: the payment needs it;
    // empty: it goes without, as the builds before sent it.
    const struct {
        const char *what;
        PaymentViewType viewType;
        Place place;
        std::optional<QString> country;
    } stored[] = {
        {"FL-9490 Vaduz, national",
         PaymentViewType::national,
         {"", u"FL-9490"_s, u"Vaduz"_s},
         u"LI"_s},
        {"1200 Genf, national", PaymentViewType::national, {"", u"1200"_s, u"Genf"_s}, u"CH"_s},
        {"9490 Vaduz, orange slip", PaymentViewType::orange, {"", u"9490"_s, u"Vaduz"_s}, u"LI"_s},
        {"FL-9494 Schaan, red slip",
         PaymentViewType::red,
         {"", u"FL-9494"_s, u"Schaan"_s},
         u"LI"_s},
        {"8001 Zürich, abroad",
         PaymentViewType::international,
         {"", u"8001"_s, u"Zürich"_s},
         u"CH"_s},
        {"9490 Vaduz, abroad",
         PaymentViewType::international,
         {"", u"9490"_s, u"Vaduz"_s},
         u"LI"_s},
        {"DE-50667 Köln, QR bill", PaymentViewType::qr, {"", u"DE-50667"_s, u"Köln"_s}, u"DE"_s},
        {"50667 Köln, QR bill", PaymentViewType::qr, {"", u"50667"_s, u"Köln"_s}, QString()},
        // A bill's creditor takes a country only where its postal code and town are listed
        // together, never one the four digits alone name.
        {"1010 Wien, QR bill", PaymentViewType::qr, {"", u"1010"_s, u"Wien"_s}, QString()},
        {"6900 Bregenz, QR bill", PaymentViewType::qr, {"", u"6900"_s, u"Bregenz"_s}, QString()},
        {"8001 Zürich, QR bill", PaymentViewType::qr, {"", u"8001"_s, u"Zürich"_s}, u"CH"_s},
        {"9490 Vaduz, QR bill", PaymentViewType::qr, {"", u"9490"_s, u"Vaduz"_s}, u"LI"_s},
        // By any name the town goes by: without its canton, a locality's town, in another
        // language, with its quarter.
        {"8700 Küsnacht, QR bill", PaymentViewType::qr, {"", u"8700"_s, u"Küsnacht"_s}, u"CH"_s},
        {"7270 Davos, QR bill", PaymentViewType::qr, {"", u"7270"_s, u"Davos"_s}, u"CH"_s},
        {"3000 Berne, QR bill", PaymentViewType::qr, {"", u"3000"_s, u"Berne"_s}, u"CH"_s},
        {"1200 Genf, QR bill", PaymentViewType::qr, {"", u"1200"_s, u"Genf"_s}, u"CH"_s},
        {"8044 Zürich-Fluntern, QR bill",
         PaymentViewType::qr,
         {"", u"8044"_s, u"Zürich-Fluntern"_s},
         u"CH"_s},
        {"8001 Basel, QR bill", PaymentViewType::qr, {"", u"8001"_s, u"Basel"_s}, QString()},
        {"50667 Köln, national",
         PaymentViewType::national,
         {"", u"50667"_s, u"Köln"_s},
         std::nullopt},
        {"50667 Köln, abroad",
         PaymentViewType::international,
         {"", u"50667"_s, u"Köln"_s},
         std::nullopt},
        {"FL-9494 Schaan, abroad",
         PaymentViewType::international,
         {"", u"FL-9494"_s, u"Schaan"_s},
         std::nullopt},
    };
    for (const auto &c : stored) {
        SCOPED_TRACE(c.what);
        Payment *payment = storedWithoutCountry(c.viewType, c.place);
        const bool abroad = c.viewType == PaymentViewType::international;
        EXPECT_EQ(statusImageName(*payment), c.country ? u"NewPayment"_s : u"Invalid"_s)
            << "the list";
        const QString mark = openedMark(payment);
        const Ordered ordered = orderStep(payment);
        if (c.country) {
            EXPECT_EQ(mark, QString()) << "opened";
            EXPECT_EQ(ordered.country, c.country) << ordered.refusal.toStdString();
            continue;
        }
        EXPECT_EQ(mark, LocalizedStrings::lookup(
                            abroad ? u"create_payments.error.choose_country"_s
                                   : u"create_payments.error.country_before_postal_code"_s))
            << "opened";
        EXPECT_EQ(ordered.country, std::nullopt);
        EXPECT_TRUE(ordered.refusal.contains(LocalizedStrings::lookup(
            abroad ? u"payments.export.reason.creditor_country_choose"_s
                   : u"payments.export.reason.creditor_country_before_postal_code"_s)))
            << ordered.refusal.toStdString();
    }

    // A bank named by its address on a CSV line at home, without a country: the postal code's,
    // kept by the editor.
    const struct {
        const char *what;
        QString code;
        Place bank;
        QString country;
    } banks[] = {
        {"Vaduz, national", u"3"_s, {"", u"9490"_s, u"Vaduz"_s}, u"LI"_s},
        {"Vaduz, through a bank", u"2.2"_s, {"", u"9490"_s, u"Vaduz"_s}, u"LI"_s},
        {"Vaduz, foreign currency", u"4"_s, {"", u"9490"_s, u"Vaduz"_s}, u"LI"_s},
        {"Zürich, national", u"3"_s, {"", u"8001"_s, u"Zürich"_s}, u"CH"_s},
        {"given", u"3"_s, {"", u"9490"_s, u"Vaduz"_s, u"CH"_s}, u"CH"_s},
    };
    const Place creditor{"", u"8001"_s, u"Zürich"_s};
    for (const auto &c : banks) {
        SCOPED_TRACE(c.what);
        Payment *imported = line(c.code, creditor, &c.bank);
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(countryOf(imported->creditorAgentAddress()), c.country);
        const Outcome editor = edited(line(c.code, creditor, &c.bank));
        ASSERT_NE(editor.payment, nullptr);
        EXPECT_EQ(countryOf(editor.payment->creditorAgentAddress()), c.country) << "editor";
    }
}

// A new postal code for an address whose country was given never brings a town of this
// directory while the code contradicts that country: the town stays, and the mark names both
// ways, the given country before the code or the code's own where the creditor has moved.
// Either way followed is what the order file says. The templates window asks as the payment
// window does, and what it stored makes payments as any form does.
TEST_F(CountryDoors, ACorrectedPostalCodeKeepsItsTownAndItsCountryAsked)
{
    enum class Door { qrBill, csvHomeLine, qrTemplate, nationalTemplate };
    enum class Mark { none, given, orSwitzerland, orLiechtenstein };
    const struct {
        const char *what;
        Door door;
        Place place;
        /// Typed into the creditor's postal code in turn, each followed by a save.
        QStringList codes;
        /// Typed into the town after the first code; empty for none.
        QString town;
        /// The town the form shows after each code, and the mark its save puts there.
        QStringList towns;
        std::vector<Mark> marks;
        QString country;
        /// The creditor's address as the order file writes it.
        QString written;
    } corrections[] = {
        {"Vienna's 1020 on a QR bill, then its country before it",
         Door::qrBill,
         {"", u"1010"_s, u"Wien"_s, u"AT"_s},
         {u"1020"_s, u"AT-1020"_s},
         {},
         {u"Wien"_s, u"Wien"_s},
         {Mark::orSwitzerland, Mark::none},
         u"AT"_s,
         u"<PstCd>1020</PstCd><TwnNm>Wien</TwnNm><Ctry>AT</Ctry>"_s},
        {"Bregenz given 6850 on a QR bill",
         Door::qrBill,
         {"", u"6900"_s, u"Bregenz"_s, u"AT"_s},
         {u"6850"_s, u"AT-6850"_s},
         {},
         {u"Bregenz"_s, u"Bregenz"_s},
         {Mark::orSwitzerland, Mark::none},
         u"AT"_s,
         u"<PstCd>6850</PstCd><TwnNm>Bregenz</TwnNm><Ctry>AT</Ctry>"_s},
        {"Wien 1 on a CSV line's editor",
         Door::csvHomeLine,
         {"", u"1010"_s, u"Wien 1"_s, u"AT"_s},
         {u"1020"_s, u"AT-1020"_s},
         {},
         {u"Wien 1"_s, u"Wien 1"_s},
         {Mark::orSwitzerland, Mark::none},
         u"AT"_s,
         u"<PstCd>1020</PstCd><TwnNm>Wien 1</TwnNm><Ctry>AT</Ctry>"_s},
        {"a French creditor moved to Geneva, on a CSV line's editor",
         Door::csvHomeLine,
         {"", u"75001"_s, u"Paris"_s, u"FR"_s},
         {u"1200"_s, u"CH-1200"_s},
         u"Genève"_s,
         {u"Paris"_s, u"Genève"_s},
         {Mark::orSwitzerland, Mark::none},
         u"CH"_s,
         u"<PstCd>1200</PstCd><TwnNm>Genève</TwnNm><Ctry>CH</Ctry>"_s},
        {"an Austrian address moved to Vaduz's code, on a QR bill",
         Door::qrBill,
         {"", u"6900"_s, u"Bregenz"_s, u"AT"_s},
         {u"9490"_s, u"LI-9490"_s},
         u"Vaduz"_s,
         {u"Bregenz"_s, u"Vaduz"_s},
         {Mark::orLiechtenstein, Mark::none},
         u"LI"_s,
         u"<PstCd>9490</PstCd><TwnNm>Vaduz</TwnNm><Ctry>LI</Ctry>"_s},
        {"a German code changed names no second way",
         Door::csvHomeLine,
         {"", u"50667"_s, u"Köln"_s, u"DE"_s},
         {u"50668"_s, u"DE-50668"_s},
         {},
         {u"Köln"_s, u"Köln"_s},
         {Mark::given, Mark::none},
         u"DE"_s,
         u"<PstCd>50668</PstCd><TwnNm>Köln</TwnNm><Ctry>DE</Ctry>"_s},
        // Where the country is settled, the completion fills in the town as before.
        {"a Swiss address given a Swiss code",
         Door::csvHomeLine,
         {"", u"8001"_s, u"Zürich"_s, u"CH"_s},
         {u"1020"_s},
         {},
         {u"Renens VD"_s},
         {Mark::none},
         u"CH"_s,
         u"<PstCd>1020</PstCd><TwnNm>Renens VD</TwnNm><Ctry>CH</Ctry>"_s},
        {"an Austrian QR bill's template in the templates window",
         Door::qrTemplate,
         {"", u"1010"_s, u"Wien"_s, u"AT"_s},
         {u"1020"_s, u"AT-1020"_s},
         {},
         {u"Wien"_s, u"Wien"_s},
         {Mark::orSwitzerland, Mark::none},
         u"AT"_s,
         u"<PstCd>1020</PstCd><TwnNm>Wien</TwnNm><Ctry>AT</Ctry>"_s},
        {"a national template moved to Switzerland in the templates window",
         Door::nationalTemplate,
         {"", u"6900"_s, u"Bregenz"_s, u"AT"_s},
         {u"6850"_s, u"CH-6850"_s},
         u"Mendrisio"_s,
         {u"Bregenz"_s, u"Mendrisio"_s},
         {Mark::orSwitzerland, Mark::none},
         u"CH"_s,
         u"<PstCd>6850</PstCd><TwnNm>Mendrisio</TwnNm><Ctry>CH</Ctry>"_s},
        // A country the user wrote before the code stays given: a later code without it that
        // the directory lists for Switzerland is asked, at every door.
        {"Vienna's AT-1020 on a QR bill, corrected to 1030",
         Door::qrBill,
         {"", u"AT-1020"_s, u"Wien"_s, u"AT"_s},
         {u"1030"_s, u"AT-1030"_s},
         {},
         {u"Wien"_s, u"Wien"_s},
         {Mark::orSwitzerland, Mark::none},
         u"AT"_s,
         u"<PstCd>1030</PstCd><TwnNm>Wien</TwnNm><Ctry>AT</Ctry>"_s},
        {"Vienna's AT-1020 in the payment window, corrected to 1030",
         Door::csvHomeLine,
         {"", u"AT-1020"_s, u"Wien"_s, u"AT"_s},
         {u"1030"_s, u"AT-1030"_s},
         {},
         {u"Wien"_s, u"Wien"_s},
         {Mark::orSwitzerland, Mark::none},
         u"AT"_s,
         u"<PstCd>1030</PstCd><TwnNm>Wien</TwnNm><Ctry>AT</Ctry>"_s},
        {"Vienna's AT-1020 in a QR template, corrected to 1030",
         Door::qrTemplate,
         {"", u"AT-1020"_s, u"Wien"_s, u"AT"_s},
         {u"1030"_s, u"AT-1030"_s},
         {},
         {u"Wien"_s, u"Wien"_s},
         {Mark::orSwitzerland, Mark::none},
         u"AT"_s,
         u"<PstCd>1030</PstCd><TwnNm>Wien</TwnNm><Ctry>AT</Ctry>"_s},
        {"Vienna's AT-1020 in a national template, corrected to 1030",
         Door::nationalTemplate,
         {"", u"AT-1020"_s, u"Wien"_s, u"AT"_s},
         {u"1030"_s, u"AT-1030"_s},
         {},
         {u"Wien"_s, u"Wien"_s},
         {Mark::orSwitzerland, Mark::none},
         u"AT"_s,
         u"<PstCd>1030</PstCd><TwnNm>Wien</TwnNm><Ctry>AT</Ctry>"_s},
        // A prefix that names no country gives way to the given country's code; a code the
        // directory does not list names no second way.
        {"Austria's old A- before Dornbirn's code on a QR bill",
         Door::qrBill,
         {"", u"6900"_s, u"Bregenz"_s, u"AT"_s},
         {u"A-6850"_s, u"AT-6850"_s},
         {},
         {u"Bregenz"_s, u"Bregenz"_s},
         {Mark::given, Mark::none},
         u"AT"_s,
         u"<PstCd>6850</PstCd><TwnNm>Bregenz</TwnNm><Ctry>AT</Ctry>"_s},
        {"Germany's old D- in a national template",
         Door::nationalTemplate,
         {"", u"78462"_s, u"Konstanz"_s, u"DE"_s},
         {u"D-78467"_s, u"DE-78467"_s},
         {},
         {u"Konstanz"_s, u"Konstanz"_s},
         {Mark::given, Mark::none},
         u"DE"_s,
         u"<PstCd>78467</PstCd><TwnNm>Konstanz</TwnNm><Ctry>DE</Ctry>"_s},
        // The given country's own code or car sign before the digits, however written.
        {"Austria's A before Dornbirn's code with a blank, on a QR bill",
         Door::qrBill,
         {"", u"6900"_s, u"Bregenz"_s, u"AT"_s},
         {u"A 6850"_s, u"AT-6850"_s},
         {},
         {u"Bregenz"_s, u"Bregenz"_s},
         {Mark::given, Mark::none},
         u"AT"_s,
         u"<PstCd>6850</PstCd><TwnNm>Bregenz</TwnNm><Ctry>AT</Ctry>"_s},
        {"Austria's A joined to the code, in the payment window",
         Door::csvHomeLine,
         {"", u"6900"_s, u"Bregenz"_s, u"AT"_s},
         {u"a6850"_s, u"AT-6850"_s},
         {},
         {u"Bregenz"_s, u"Bregenz"_s},
         {Mark::given, Mark::none},
         u"AT"_s,
         u"<PstCd>6850</PstCd><TwnNm>Bregenz</TwnNm><Ctry>AT</Ctry>"_s},
        {"AT with a blank in a QR template",
         Door::qrTemplate,
         {"", u"1010"_s, u"Wien"_s, u"AT"_s},
         {u"AT 1020"_s, u"AT-1020"_s},
         {},
         {u"Wien"_s, u"Wien"_s},
         {Mark::given, Mark::none},
         u"AT"_s,
         u"<PstCd>1020</PstCd><TwnNm>Wien</TwnNm><Ctry>AT</Ctry>"_s},
        {"Liechtenstein's FL before Vaduz's code, on a QR bill from Bregenz",
         Door::qrBill,
         {"", u"6900"_s, u"Bregenz"_s, u"AT"_s},
         {u"FL 9490"_s, u"LI-9490"_s},
         u"Vaduz"_s,
         {u"Bregenz"_s, u"Vaduz"_s},
         {Mark::orLiechtenstein, Mark::none},
         u"LI"_s,
         u"<PstCd>9490</PstCd><TwnNm>Vaduz</TwnNm><Ctry>LI</Ctry>"_s},
        {"Germany's D with a blank in a national template",
         Door::nationalTemplate,
         {"", u"78462"_s, u"Konstanz"_s, u"DE"_s},
         {u"D 78467"_s, u"DE-78467"_s},
         {},
         {u"Konstanz"_s, u"Konstanz"_s},
         {Mark::given, Mark::none},
         u"DE"_s,
         u"<PstCd>78467</PstCd><TwnNm>Konstanz</TwnNm><Ctry>DE</Ctry>"_s},
        {"an Oslo code the directory does not list, in the payment window",
         Door::csvHomeLine,
         {"", u"0150"_s, u"Oslo"_s, u"NO"_s},
         {u"0151"_s, u"NO-0151"_s},
         {},
         {u"Oslo"_s, u"Oslo"_s},
         {Mark::given, Mark::none},
         u"NO"_s,
         u"<PstCd>0151</PstCd><TwnNm>Oslo</TwnNm><Ctry>NO</Ctry>"_s},
    };
    // The mark's example writes the given country before the code's own part, in place of a
    // prefix that names no country or names the given one.
    const auto expectedMark = [](Mark mark, const QString &given, const QString &typed) {
        const QString code =
            QString(typed).remove(QRegularExpression(u"^[A-Za-z]{1,3}[ -]?(?=\\d)"_s));
        switch (mark) {
        case Mark::none:
            return QString();
        case Mark::given:
            return contradictionMark(given, code, {});
        case Mark::orSwitzerland:
            return contradictionMark(given, code, u"CH"_s);
        case Mark::orLiechtenstein:
            return contradictionMark(given, code, u"LI"_s);
        }
        return QString();
    };
    for (const auto &c : corrections) {
        SCOPED_TRACE(c.what);
        Payment *payment = nullptr;
        PaymentTemplate *stored = nullptr;
        std::unique_ptr<PaymentDetailsViewController> window;
        PaymentTemplateSettingsWindowController templates;
        PaymentDetailsViewController *details = nullptr;
        QWidget *shown = nullptr;
        switch (c.door) {
        case Door::qrBill:
        case Door::csvHomeLine: {
            PaymentViewModel *model = nullptr;
            if (c.door == Door::qrBill) {
                const auto read = QRBill::fromLines(billLines(c.place));
                ASSERT_TRUE(read.has_value());
                payment = Payment::insertNew(fixture.document());
                model = billModel(*read, payment);
            } else {
                payment = line(u"3"_s, c.place);
                ASSERT_NE(payment, nullptr);
                model = new PaymentViewModel(PaymentViewModel::Value::forPayment(payment),
                                             fixture.document());
            }
            window = std::make_unique<PaymentDetailsViewController>();
            window->setShouldValidateWhenAppear(false);
            window->undoManager()->setGroupsByEvent(false);
            window->setPaymentViewModel(model);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            details = window.get();
            shown = window.get();
            break;
        }
        case Door::qrTemplate:
        case Door::nationalTemplate: {
            stored = storedTemplate(c.door == Door::qrTemplate ? PaymentViewType::qr
                                                               : PaymentViewType::national,
                                    c.place);
            templates.listController()->setManagedObjectContext(&fixture.document());
            templates.showDetails(stored);
            QPointer<DocumentWindowController> sheet = templates.detailsController();
            ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->isVisible(); }));
            details = dynamic_cast<PaymentDetailsViewController *>(sheet->contentViewController());
            ASSERT_NE(details, nullptr);
            shown = sheet;
            break;
        }
        }
        const std::vector<Step> steps = correctInTurn(details, shown, c.codes, c.town);
        ASSERT_EQ(steps.size(), c.codes.size()) << "saved after another number of codes";
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(c.codes.at(qsizetype(i)).toStdString());
            EXPECT_EQ(steps.at(i).town, c.towns.at(qsizetype(i)));
            EXPECT_EQ(steps.at(i).mark,
                      expectedMark(c.marks.at(i), c.place.given, c.codes.at(qsizetype(i))));
        }
        if (stored) {
            // What the templates window stored, a payment made from it takes.
            EXPECT_EQ(countryOf(stored->creditorAddress()), c.country) << "template";
            const Outcome made = fromStoredTemplate(*stored);
            payment = made.payment;
            ASSERT_NE(payment, nullptr) << made.mark.toStdString();
        }
        EXPECT_EQ(countryOf(payment->creditorAddress()), c.country);
        const Ordered ordered = orderStep(payment);
        EXPECT_TRUE(ordered.creditor.contains(c.written)) << ordered.creditor.toStdString();
    }

    // A template stored without a country, by an earlier build or an import, makes payments
    // as the form of its kind takes the address: a bill's creditor with the country its postal
    // code and town show together, else none as such payments went; the national form's the
    // postal code's, asked where that shows none.
    const struct {
        const char *what;
        PaymentViewType viewType;
        Place place;
        /// Stored and ordered; empty for none; none where the payment is asked for its country.
        std::optional<QString> country;
    } fromTemplates[] = {
        {"1020 Wien, QR bill", PaymentViewType::qr, {"", u"1020"_s, u"Wien"_s}, QString()},
        {"1020 Renens VD, QR bill", PaymentViewType::qr, {"", u"1020"_s, u"Renens VD"_s}, u"CH"_s},
        {"1020 Wien, national", PaymentViewType::national, {"", u"1020"_s, u"Wien"_s}, u"CH"_s},
        {"50667 Köln, national",
         PaymentViewType::national,
         {"", u"50667"_s, u"Köln"_s},
         std::nullopt},
    };
    for (const auto &c : fromTemplates) {
        SCOPED_TRACE(c.what);
        const Outcome made = fromStoredTemplate(*storedTemplate(c.viewType, c.place));
        EXPECT_EQ(made.ready, c.country.has_value());
        if (!c.country) {
            EXPECT_EQ(made.mark, LocalizedStrings::lookup(
                                     u"create_payments.error.country_before_postal_code"_s));
            continue;
        }
        EXPECT_EQ(made.country, c.country->isEmpty() ? std::nullopt : c.country);
        EXPECT_EQ(orderStep(made.payment).country, c.country);
    }
}

// A QR payment or template an earlier build stored without its creditor's country takes, once
// its town or postal code is typed anew at any door, only the country the postal directory lists
// the two under together, as the order step finds it for the one stored. A town abroad under a
// code that Swiss towns share goes on without one, unasked: never Swiss by the four digits
// alone. A Swiss town typed under its own code goes as Swiss, a country written before the code
// as that country, and a street typed anew changes nothing.
TEST_F(CountryDoors, AStoredBillsCreditorTypedAnewTakesOnlyItsListedTownsCountry)
{
    enum class Door { paymentWindow, templatesWindow };
    using Field = ErrorTextField *(PaymentTypeViewController::*)() const;
    const Field town = &PaymentTypeViewController::firstAddressCityField;
    const Field code = &PaymentTypeViewController::firstAddressPostalCodeField;
    const Field street = &PaymentTypeViewController::firstAddressStreetField;
    const struct {
        const char *what;
        Door door;
        Place place;
        Field field;
        QString typed;
        /// Stored and ordered; none for none.
        std::optional<QString> country;
        /// The creditor's postal code to the end of its address, as the order file writes it.
        QString written;
    } cases[] = {
        {"Klagenfurt am Wörthersee",
         Door::paymentWindow,
         {"", u"9020"_s, u"Klagenfurt"_s},
         town,
         u"Klagenfurt am Wörthersee"_s,
         std::nullopt,
         u"<PstCd>9020</PstCd><TwnNm>Klagenfurt am Wörthersee</TwnNm></PstlAdr>"_s},
        {"Wien 1",
         Door::paymentWindow,
         {"", u"1010"_s, u"Wien"_s},
         town,
         u"Wien 1"_s,
         std::nullopt,
         u"<PstCd>1010</PstCd><TwnNm>Wien 1</TwnNm></PstlAdr>"_s},
        {"Bregenz am Bodensee",
         Door::paymentWindow,
         {"", u"6900"_s, u"Bregenz"_s},
         town,
         u"Bregenz am Bodensee"_s,
         std::nullopt,
         u"<PstCd>6900</PstCd><TwnNm>Bregenz am Bodensee</TwnNm></PstlAdr>"_s},
        {"Linz retyped",
         Door::paymentWindow,
         {"", u"4020"_s, u"Linz"_s},
         town,
         u"Linz an der Donau"_s,
         std::nullopt,
         u"<PstCd>4020</PstCd><TwnNm>Linz an der Donau</TwnNm></PstlAdr>"_s},
        {"Aarhus retyped",
         Door::paymentWindow,
         {"", u"8000"_s, u"Aarhus"_s},
         town,
         u"Aarhus C"_s,
         std::nullopt,
         u"<PstCd>8000</PstCd><TwnNm>Aarhus C</TwnNm></PstlAdr>"_s},
        {"Klagenfurt given a code the directory does not list",
         Door::paymentWindow,
         {"", u"9020"_s, u"Klagenfurt"_s},
         code,
         u"9061"_s,
         std::nullopt,
         u"<PstCd>9061</PstCd><TwnNm>Klagenfurt</TwnNm></PstlAdr>"_s},
        {"Vienna's street",
         Door::paymentWindow,
         {"", u"1010"_s, u"Wien"_s},
         street,
         u"Ring 1"_s,
         std::nullopt,
         u"<PstCd>1010</PstCd><TwnNm>Wien</TwnNm></PstlAdr>"_s},
        {"Zürich's street",
         Door::paymentWindow,
         {"", u"8001"_s, u"Zürich"_s},
         street,
         u"Limmatquai 1"_s,
         u"CH"_s,
         u"<PstCd>8001</PstCd><TwnNm>Zürich</TwnNm><Ctry>CH</Ctry></PstlAdr>"_s},
        {"Vienna's country written before its code",
         Door::paymentWindow,
         {"", u"1010"_s, u"Wien"_s},
         code,
         u"AT-1010"_s,
         u"AT"_s,
         u"<PstCd>1010</PstCd><TwnNm>Wien</TwnNm><Ctry>AT</Ctry></PstlAdr>"_s},
        {"a Swiss town typed under its own code",
         Door::paymentWindow,
         {"", u"8001"_s, u"Basel"_s},
         town,
         u"Zürich"_s,
         u"CH"_s,
         u"<PstCd>8001</PstCd><TwnNm>Zürich</TwnNm><Ctry>CH</Ctry></PstlAdr>"_s},
        {"a town of Liechtenstein typed under its own code",
         Door::paymentWindow,
         {"", u"9494"_s, u"Schan"_s},
         town,
         u"Schaan"_s,
         u"LI"_s,
         u"<PstCd>9494</PstCd><TwnNm>Schaan</TwnNm><Ctry>LI</Ctry></PstlAdr>"_s},
        {"Wien 1 in a QR template",
         Door::templatesWindow,
         {"", u"1010"_s, u"Wien"_s},
         town,
         u"Wien 1"_s,
         std::nullopt,
         u"<PstCd>1010</PstCd><TwnNm>Wien 1</TwnNm></PstlAdr>"_s},
        {"Klagenfurt's code in a QR template",
         Door::templatesWindow,
         {"", u"9020"_s, u"Klagenfurt"_s},
         code,
         u"9061"_s,
         std::nullopt,
         u"<PstCd>9061</PstCd><TwnNm>Klagenfurt</TwnNm></PstlAdr>"_s},
        {"a Swiss town in a QR template",
         Door::templatesWindow,
         {"", u"8001"_s, u"Basel"_s},
         town,
         u"Zürich"_s,
         u"CH"_s,
         u"<PstCd>8001</PstCd><TwnNm>Zürich</TwnNm><Ctry>CH</Ctry></PstlAdr>"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto enter = [&](PaymentTypeViewController &form) {
            type((form.*c.field)(), c.typed);
            form.firstAddressNameField()->setFocus();
        };
        Payment *payment = nullptr;
        if (c.door == Door::paymentWindow) {
            const Outcome outcome =
                edited(storedWithoutCountry(PaymentViewType::qr, c.place), enter);
            EXPECT_EQ(outcome.mark, QString());
            EXPECT_TRUE(outcome.ready);
            payment = outcome.payment;
        } else {
            PaymentTemplate *stored = storedTemplate(PaymentViewType::qr, c.place);
            EXPECT_EQ(savedInTemplatesWindow(stored, enter), QString());
            EXPECT_EQ(countryOf(stored->creditorAddress()), c.country) << "template";
            const Outcome made = fromStoredTemplate(*stored);
            EXPECT_EQ(made.mark, QString());
            payment = made.payment;
        }
        ASSERT_NE(payment, nullptr);
        EXPECT_EQ(countryOf(payment->creditorAddress()), c.country);
        EXPECT_EQ(statusImageName(*payment), u"NewPayment"_s) << "the list";
        const Ordered ordered = orderStep(payment);
        EXPECT_TRUE(ordered.creditor.contains(c.written)) << ordered.creditor.toStdString();
    }
    // A postal code that names no country is asked for, as where it is typed into a new form.
    const Outcome asked =
        edited(storedWithoutCountry(PaymentViewType::qr, {"", u"50667"_s, u"Köln"_s}),
               [](PaymentTypeViewController &form) {
                   type(form.firstAddressPostalCodeField(), u"50668"_s);
                   form.firstAddressNameField()->setFocus();
               });
    EXPECT_EQ(asked.mark,
              LocalizedStrings::lookup(u"create_payments.error.country_before_postal_code"_s));
}

} // namespace
} // namespace tarnwick
