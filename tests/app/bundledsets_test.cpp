// A first start without a server: the sets that come with the program fill the store, and the
// windows then know real banks, postal codes and bank holidays.
#include <support/masterdata/fakes.h>

#include <accounts/debitaccountcontainerviewcontroller.h>
#include <accounts/debitaccountviewcontroller.h>
#include <app/initializationviewcontroller.h>
#include <entry/citiesautocompletion.h>
#include <mainwindow/choosedateviewcontroller.h>
#include <masterdata/externaldata.h>
#include <masterdata/externaldatahelper.h>
#include <masterdata/masterdataproviders.h>
#include <masterdata/sepabanks.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <platform/clock.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountviewmodel.h>
#include <rules/izvutils.h>
#include <rules/masterdatacontext.h>
#include <rules/masterdatalookups.h>
#include <support/testenvironment.h>
#include <ui/errortextfield.h>
#include <ui/listpopupview.h>

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// What the first start leaves behind; made once, as a new user's first start makes it once.
struct FirstStart {
    // Declared first because defaults and helper build their paths from it. Members go in reverse
    // order, so the folder is removed only after both of them.
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    // A downloader that reaches no server: the list of the server is never read.
    std::unique_ptr<ExternalDataHelper> helper = std::make_unique<ExternalDataHelper>(
        std::make_shared<test::FakeDownloader>(true), masterDataBaseAddress(),
        ExternalDataHelper::storeOpener(folder.filePath(u"store"_s)), &MasterDataProviders::make);
    // Empty until the screen's callback fills it; its having a value is what tells SetUpTestSuite
    // that the start has ended.
    std::optional<InitializationData> data;
};

// All tests of the suite read the same filled store, since filling it is slow enough to be given
// two minutes. A test that changed that store would change what the tests after it see.
class BundledSets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        start = new FirstStart;
        InitializationViewController screen(*start->helper, start->defaults);
        // The result comes through a callback that may run later from the event loop, so the wait
        // below keeps that loop turning. The screen is a local variable and has to live until
        // then.
        screen.run([](InitializationData data) { start->data = std::move(data); });
        ASSERT_TRUE(QTest::qWaitFor([] { return start->data.has_value(); }, 120000));
    }
    static void TearDownTestSuite()
    {
        // Cleared before start is deleted: the store's folder goes with it, and masterData() would
        // otherwise still hand out a context over files that are gone.
        setMasterDataViewContext(nullptr);
        // Work left in the pool may still use the helper, so it has to end before the delete.
        // Waiting in slices of 10 ms with events handled in between lets a job finish that itself
        // needs the main thread; one long blocking wait could hang on it.
        while (!QThreadPool::globalInstance()->waitForDone(10))
            QCoreApplication::processEvents();
        delete start;
        start = nullptr;
    }
    // A fatal failure here keeps the test body from running, so masterData() may dereference the
    // context without a check of its own.
    void SetUp() override { ASSERT_NE(masterDataViewContext(), nullptr); }

    static platform::ObjectContext &masterData() { return *masterDataViewContext(); }

    static FirstStart *start;
};

FirstStart *BundledSets::start = nullptr;

// Asks each set's own update rule about two server dates, the shipped one and the day after. That
// pins the boundary: an equal date brings no download, one day more does.
TEST_F(BundledSets, EverySetIsFilledAndANewerServerFileStillReplacesIt)
{
    // With a downloader that reaches nothing, the first start has no updates to report, though it
    // still ends with data.
    EXPECT_FALSE(start->data->updates);
    for (const ExternalData kind : allExternalData) {
        SCOPED_TRACE(listKey(kind).toStdString());
        const ExternalDataEntity &set = start->helper->entity(kind);
        const auto shipped = set.lastUpdateServerDate();
        // A set that was never filled would have no date, and the two checks below dereference it.
        ASSERT_TRUE(shipped);
        EXPECT_FALSE(set.needsUpdate({u"file"_s, *shipped}));
        EXPECT_TRUE(set.needsUpdate({u"file"_s, shipped->addDays(1)}));
    }
}

// Plain UTF-16 literals keep the table constant, with the accented letters written as escapes; the
// test turns them into QString where it needs them.
struct Account {
    const char16_t *iban;
    const char16_t *bank;
    const char16_t *town;
};

// Account numbers of the common kinds of Swiss banks and of Liechtenstein, with real clearing
// numbers and valid check digits.
const Account accounts[] = {
    {u"CH0600230000001821370", u"UBS Switzerland AG", u"Z\u00fcrich"},
    {u"CH1800235000001860965", u"UBS Switzerland AG", u"Bern 94"},
    {u"CH9704835000038288365", u"UBS Switzerland AG (formerly Credit Suisse)", u"Z\u00fcrich"},
    {u"CH0509000000071271000", u"PostFinance AG", u"Bern"},
    {u"CH6700700000005543300", u"Z\u00fcrcher Kantonalbank", u"Z\u00fcrich"},
    {u"CH8900790000006256010", u"Berner Kantonalbank AG", u"Bern"},
    {u"CH9200767000006073873", u"Banque Cantonale Vaudoise", u"Lausanne"},
    {u"CH2600788000006240172", u"Banque Cantonale de Gen\u00e8ve", u"Gen\u00e8ve 2"},
    {u"CH4600764000006050116", u"Banca dello Stato del Cantone Ticino", u"Bellinzona"},
    {u"CH0200778000006160982", u"Luzerner Kantonalbank AG", u"Luzern"},
    {u"CH7000774000006129306", u"Graub\u00fcndner Kantonalbank", u"Chur"},
    {u"CH4800781000006184739", u"St. Galler Kantonalbank AG", u"St. Gallen"},
    {u"CH9700761000006026359", u"Aargauische Kantonalbank", u"Aarau"},
    {u"CH4100770000006097630", u"Basler Kantonalbank", u"Basel"},
    {u"CH5800769000006089711", u"Basellandschaftliche Kantonalbank", u"Liestal"},
    {u"CH8580005000633559595", u"Raiffeisenbank St.Gallen", u"St. Gallen"},
    {u"CH3980002000633535838", u"Banque Raiffeisen R\u00e9gion Del\u00e9mont", u"Del\u00e9mont"},
    {u"CH2406300000049889700", u"Valiant Bank AG", u"Bern"},
    {u"CH9308390000066440410", u"Alternative Bank Schweiz AG", u"Olten"},
    {u"CH7608391000066448329", u"WIR Bank Genossenschaft", u"Basel"},
    {u"CH0308401000066527519", u"Migros Bank AG", u"Z\u00fcrich M\u00fclligen"},
    {u"CH1908440000066836360", u"Bank Cler AG", u"Basel"},
    {u"LI2308800000069687200", u"Liechtensteinische Landesbank Aktiengesellschaft", u"Vaduz"},
    {u"LI3508805000069726795", u"VP Bank AG", u"Vaduz"},
    {u"LI4708810000069766390", u"LGT Bank AG", u"Vaduz"},
};

/// Types \a text into \a field key by key, as a user would, then leaves the field.
void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    // The field still holds the number of the previous round; with all of it selected, the first
    // character typed replaces it.
    field->selectAll();
    for (const QChar character : text) {
        // QLineEdit inserts the text an event carries, so the key code does not matter, and
        // letters and digits need no table of keys.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
    // The focus stays in the field, so the signal that QLineEdit sends on Return or on losing the
    // focus is sent by hand.
    Q_EMIT field->editingFinished();
}

// Checks two ways to the same bank. The number is typed into the real account form and the bank
// label read; then the clearing number is cut out of the IBAN and looked up directly, which also
// gives the town.
TEST_F(BundledSets, TheAccountSetUpNamesTheBankOfRealAccounts)
{
    // The account lives in a document store in memory, apart from the master data the bank names
    // come from.
    auto store = platform::PersistentStore::openInMemory(documentModel());
    ASSERT_TRUE(store);
    auto document = platform::ObjectContext::create(*store);
    ASSERT_TRUE(document);
    DebitAccount *account = DebitAccount::create(**document);
    // Declared after the store and the context, so it is destroyed before them, and the editor
    // inside goes while the account it shows still exists.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *editor = new DebitAccountContainerViewController(&window);
    layout->addWidget(editor);
    editor->setModel(new DebitAccountViewModel(account, document->get()));
    window.show();

    // Found by object name at any depth below the account step. A renamed field gives null and
    // stops the test at the checks below.
    auto *number = editor->accountStep()->findChild<ErrorTextField *>(u"accountNumberField"_s);
    auto *bank = editor->accountStep()->findChild<QLabel *>(u"bankNameField"_s);
    ASSERT_NE(number, nullptr);
    ASSERT_NE(bank, nullptr);
    for (const Account &expected : accounts) {
        const QString iban = QString::fromUtf16(expected.iban);
        SCOPED_TRACE(iban.toStdString());
        type(number, iban);
        // A hint ends the wait as well: a refused number then fails at the next line at once
        // instead of running into the timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bank->text().isEmpty() || number->hint(); }));
        EXPECT_EQ(number->hint(), std::nullopt);
        EXPECT_EQ(bank->text(), QString::fromUtf16(expected.bank));

        // The bank's own look-up, which the red slip and the payment forms use, has its town.
        const auto record = fetchBankRecord(iban.mid(4, 5).toInt(), masterData());
        // Two levels: the outer value says that the look-up worked, the inner pointer that a bank
        // was found. The clearing number is the five digits after country code and check digits,
        // so CH0600230000001821370 gives 00230, looked up as 230.
        ASSERT_TRUE(record && *record);
        EXPECT_EQ((*record)->value(u"place"_s).toString(), QString::fromUtf16(expected.town));
    }
}

// Uses the look-up that also provides a postal account where the bank's own row has none: 235 must
// come back with 80-2-2. The second half turns to the plain look-up, for one number that is gone
// and one that was added.
TEST_F(BundledSets, ARedSlipOfABranchGetsThePostalAccountOfItsHeadOffice)
{
    const struct {
        int clearing;
        QString bank;
        QString postalAccount;
    } cases[] = {
        // The Bern office of UBS has no postal account of its own.
        {235, u"UBS Switzerland AG"_s, u"80-2-2"_s},
        {700, u"Z\u00fcrcher Kantonalbank"_s, u"80-151-4"_s},
        {8800, u"Liechtensteinische Landesbank Aktiengesellschaft"_s, u"90-3253-1"_s},
    };
    for (const auto &expected : cases) {
        const auto record = fetchBankRecordWithPostAccount(expected.clearing, masterData());
        ASSERT_TRUE(record && *record) << expected.clearing;
        EXPECT_EQ((*record)->value(u"bank"_s).toString(), expected.bank);
        EXPECT_EQ((*record)->value(u"postAccountNumber"_s).toString(), expected.postalAccount);
    }
    // A clearing number closed since the older bank master is gone; a new one is there.
    const auto closed = fetchBankRecord(8193, masterData());
    // The look-up itself has to succeed. A failed one would also give no bank, and would prove
    // nothing about the closed number.
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, nullptr);
    const auto added = fetchBankRecord(8868, masterData());
    ASSERT_TRUE(added && *added);
    EXPECT_EQ((*added)->value(u"swift"_s).toString(), u"DELECHG2XXX"_s);
}

// Goes from rows with a full address through one without a postal code to one with nothing at all,
// so that a gap in the sources stays a gap in the store.
TEST_F(BundledSets, ClearingNumbersNewerThanTheOldBankMasterTakeWhatASourceGivesOfTheirAddress)
{
    const struct {
        int clearing;
        QString address;
        QString zipCode;
        QString place;
    } cases[] = {
        // The institution's head office in the old file (same BIC).
        {80808, u"Raiffeisenplatz"_s, u"9001"_s, u"St. Gallen"_s},
        {303, u"Bahnhofstrasse 45"_s, u"8098"_s, u"Z\u00fcrich"_s},
        {30172, u"St\u00e4dtle 44"_s, u"9490"_s, u"Vaduz"_s},
        // The EPC register gives street and town, no postal code; Geneva has many.
        {8868, u"Blvd Helv\u00e9tique 31"_s, QString(), u"Gen\u00e8ve"_s},
        // No source names an address: nothing is made up.
        {83059, QString(), QString(), QString()},
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.clearing);
        const auto record = fetchBankRecord(expected.clearing, masterData());
        ASSERT_TRUE(record && *record);
        // A missing value reads as an empty string, and Qt treats a null and an empty QString as
        // equal, so QString() in the table stands for a field that is not filled.
        EXPECT_EQ((*record)->value(u"address"_s).toString(), expected.address);
        EXPECT_EQ((*record)->value(u"zipCode"_s).toString(), expected.zipCode);
        EXPECT_EQ((*record)->value(u"place"_s).toString(), expected.place);
    }
}

// Types each code into a served field and looks at the two possible outcomes: a single town is
// handed to the callback at once, several are offered in the list.
TEST_F(BundledSets, PostalCodesCompleteTheirTownsInEveryLanguageRegion)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    QStringList chosen;
    // The callback is the completion's only way to report a town here; the test records it instead
    // of filling in a form.
    auto *completion = new CitiesAutocompletion(
        &window, [&chosen](const QString &town, QLineEdit *) { chosen.append(town); });
    completion->serve(field);
    window.show();

    const struct {
        QString code;
        QStringList towns;
    } cases[] = {
        {u"8001"_s, {u"Z\u00fcrich"_s}},
        {u"1003"_s, {u"Lausanne"_s}},
        {u"1700"_s, {u"Fribourg"_s}},
        {u"6500"_s, {u"Bellinzona"_s}},
        {u"7550"_s, {u"Scuol"_s}},
        {u"9490"_s, {u"Vaduz"_s}},
        // Postal codes of PO boxes and businesses have no addresses, but a town.
        {u"3030"_s, {u"Bern"_s}},
        {u"8022"_s, {u"Z\u00fcrich"_s}},
        // Several localities share a code: the user chooses.
        {u"6900"_s, {u"Lugano"_s, u"Massagno"_s, u"Paradiso"_s}},
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.code.toStdString());
        // Both the record and the field start empty, so a town left from the code before cannot
        // pass for this one's.
        chosen.clear();
        field->clear();
        field->setFocus();
        QTest::keyClicks(field, expected.code);
        // After 8001 the callback must have had exactly Zürich, and the list is not looked at.
        // After 6900 the list must be open with its three towns in this order.
        if (expected.towns.size() == 1) {
            EXPECT_EQ(chosen, expected.towns);
            continue;
        }
        ASSERT_TRUE(completion->list()->isVisible());
        EXPECT_EQ(completion->list()->rows(), expected.towns);
        completion->hideList();
    }
}

// Puts one payment on each date and presses the sheet's button, then compares the alert with the
// name of the holiday. The movable feasts are spread over the years: Easter 2028 is on 16 April,
// so Ascension, 39 days later, is 25 May.
TEST_F(BundledSets, ABankHolidayInEachOfTheComingYearsIsWarnedOf)
{
    // Every date in the table lies after this moment, so the result does not depend on the day the
    // test is run.
    platform::Clock::pinNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    // Builds the expected text from the same strings the program uses: "good_friday" is looked up
    // as holiday.good_friday and set into the sentence of the warning.
    const auto holiday = [](const char *key) {
        return LocalizedStrings::mainWindowChangeDateBankHolidayDescription(
            LocalizedStrings::lookup(u"holiday."_s + QLatin1StringView(key)));
    };
    // An empty warning means that the day must be accepted. 24 December 2032 is a Friday and no
    // bank holiday, so the sheet has to end without an alert.
    const struct {
        QDate day;
        PaymentViewType type;
        QString warning;
    } cases[] = {
        {{2027, 3, 26}, PaymentViewType::national, holiday("good_friday")},
        {{2028, 5, 25}, PaymentViewType::national, holiday("ascension_day")},
        {{2029, 5, 21}, PaymentViewType::national, holiday("whit_monday")},
        {{2030, 4, 22}, PaymentViewType::international, holiday("easter_monday")},
        {{2031, 8, 1}, PaymentViewType::national, holiday("national_day")},
        {{2032, 12, 24}, PaymentViewType::national, QString()},
        {{2033, 12, 26}, PaymentViewType::international, holiday("st_stephens_day")},
        {{2034, 1, 2}, PaymentViewType::national, holiday("berchtolds_day")},
        // Berchtold's day closes the Swiss clearing only: euro payments go.
        {{2034, 1, 2}, PaymentViewType::international, QString()},
        {{2035, 5, 1}, PaymentViewType::international, holiday("labour_day")},
        {{2036, 12, 25}, PaymentViewType::national, holiday("christmas_day")},
        {{2040, 5, 10}, PaymentViewType::national, holiday("ascension_day")},
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.day.toString(Qt::ISODate).toStdString());
        ChooseDateViewController sheet;
        QStringList warnings;
        std::optional<ChooseDateViewController::Response> ended;
        // Answers each alert at once with its first button, so no dialog opens. The checks below
        // show that this answer keeps the sheet open: no response arrives after a warning.
        sheet.setAlertPresenter(
            [&warnings](const AlertDescription &alert, std::function<void(int)> answered) {
                warnings.append(alert.informativeText);
                answered(0);
            });
        sheet.setFinished(
            [&ended](ChooseDateViewController::Response response) { ended = response; });
        // One payment is enough, as its type decides which holidays count: 2 January 2034 is
        // warned of for a national payment and not for an international one.
        sheet.setPayments({{QString(), expected.type}});
        sheet.dateField()->setDate(expected.day);
        sheet.doneButton()->click();
        if (expected.warning.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty());
            EXPECT_EQ(ended, ChooseDateViewController::Response::continueResponse);
        } else {
            EXPECT_EQ(warnings, QStringList{expected.warning});
            EXPECT_EQ(ended, std::nullopt);
        }
    }
    // The pinned time holds for the whole process and would leak into later tests. Only non-fatal
    // checks stand above, so this line is reached even when a case fails.
    platform::Clock::pinNow(std::nullopt);
}

// Compares two sets of the master data with each other: each country that has an IBAN format must
// also be among the countries the payment conditions offer, for both kinds of account.
TEST_F(BundledSets, EveryCountryOfTheIBANRegistryCanBePaidFromEveryKindOfAccount)
{
    platform::FetchRequest formats;
    formats.entityName = u"IBANFormat"_s;
    const auto registry = masterData().fetch(formats);
    ASSERT_TRUE(registry.has_value());
    // Without a lower bound an empty or cut registry would let the loop below pass with nothing
    // compared.
    ASSERT_GE(registry->size(), 100);
    const IZVUtils conditions(&masterData());
    // Accounts in francs and in any other currency have rows of their own.
    for (const QString &account : {u"CHF"_s, u"EUR"_s}) {
        SCOPED_TRACE(account.toStdString());
        QSet<QString> reached;
        // Both sides are raised to upper case before comparing, so the case in which either set
        // writes its codes makes no difference.
        for (const QString &country : conditions.countries(account))
            reached.insert(country.toUpper());
        for (const platform::ManagedObject *format : *registry) {
            const QString country = format->value(u"countryCode"_s).toString().toUpper();
            // Switzerland has an IBAN format but is no destination among these conditions; the
            // check further down wants it absent.
            if (country != u"CH"_s) {
                EXPECT_TRUE(reached.contains(country)) << country.toStdString();
            }
        }
        // Countries without IBANs stay payable too.
        EXPECT_TRUE(reached.contains(u"US"_s));
        EXPECT_FALSE(reached.contains(u"CH"_s));

        // In the country's own currency, and in US dollars and euros, as a Swiss bank pays
        // them anywhere (USD to Brazil, Saudi Arabia or Qatar).
        EXPECT_EQ(conditions.currencies(account, u"PL"_s),
                  (QStringList{u"eur"_s, u"pln"_s, u"usd"_s}));
        // The dollar is the country's own currency here and is listed once, so two entries are
        // left where Poland has three.
        EXPECT_EQ(conditions.currencies(account, u"US"_s), (QStringList{u"eur"_s, u"usd"_s}));
        EXPECT_EQ(conditions.currencies(account, u"DE"_s), (QStringList{u"eur"_s, u"usd"_s}));
        for (const QString &country : {u"BR"_s, u"SA"_s, u"QA"_s})
            EXPECT_TRUE(conditions.currencies(account, country).contains(u"usd"_s))
                << country.toStdString();
        // No public source says which fee options a bank offers: not known, not refused.
        EXPECT_EQ(conditions.ourCostCondition(account, u"PL"_s, u"PLN"_s),
                  IZVUtils::Condition::unknown);
        // This question is answered with yes or no, so there is no third value for "not known":
        // the urgent option is simply not offered.
        EXPECT_FALSE(conditions.isUrgentAllowed(account, u"DE"_s, u"EUR"_s));
    }
}

// Needs no first start and so stands outside the fixture. One reader takes both the published
// register and the shipped file; each shipped BIC must then be in the register, while the register
// may hold more.
TEST(ShippedSEPABanks, AreParticipantsOfThePublishedRegisterWhoseFormatTheReaderTakes)
{
    const QString samples = test::testDataFolder();
    const QString path =
        samples + u"/masterdata-sources/sepa-iban/epc-sepastatus/sepa_credit_transfer.csv"_s;
    // The empty folder name is tested first, since the path built from it would point to the root
    // of the file system.
    if (samples.isEmpty() || !QFile::exists(path))
        GTEST_SKIP() << "the sample files are not here (TARNWICK_TESTDATA_DIR)";
    const auto published = SEPABanksFileSerializer().read(path);
    ASSERT_TRUE(published.has_value());
    // The exact count shows whether the reader drops or splits rows of the published format, which
    // the comparison of BICs below would not tell.
    EXPECT_EQ(published->size(), 3797u);
    QSet<QString> participants;
    for (const auto &bank : *published)
        participants.insert(bank.bic.toUpper());

    const auto shipped = SEPABanksFileSerializer().read(u":/CachedExternalData/sepa_banks.csv"_s);
    ASSERT_TRUE(shipped.has_value());
    // An empty shipped list would pass the loop below without a single comparison.
    ASSERT_FALSE(shipped->empty());
    for (const auto &bank : *shipped)
        EXPECT_TRUE(participants.contains(bank.bic.toUpper())) << bank.bic.toStdString();
}

} // namespace
} // namespace tarnwick
