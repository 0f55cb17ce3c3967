#include <rules/paymentviewmodel.h>
#include <platform/undomanager.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Model = PaymentViewModel;

/// How often an event fires while `assign` runs twice.
template<class T>
int notificationsOf(const Model::Changes<T> &events, const std::function<void()> &assign)
{
    int count = 0;
    const auto subscription = events->add([&count](const ValueChange<T> &) { ++count; });
    assign();
    assign();
    subscription->cancel();
    return count;
}

TEST(PaymentViewModel, EveryObservablePropertyAnnouncesEachAssignment)
{
    Model model;
    auto *address = new AddressViewModel(nullptr);
    const platform::Decimal ten(10);
    const QDateTime date(QDate(2025, 2, 3), QTime(0, 0));
    const struct {
        const char *name;
        std::function<int()> count;
    } cases[] = {
        {"debitAccount",
         [&] {
             return notificationsOf(model.debitAccountChanged(),
                                    [&] { model.setDebitAccount(nullptr); });
         }},
        {"firstNumber",
         [&] {
             return notificationsOf(model.firstNumberChanged(),
                                    [&] { model.setFirstNumber(u"1"_s); });
         }},
        {"secondNumber",
         [&] {
             return notificationsOf(model.secondNumberChanged(),
                                    [&] { model.setSecondNumber(u"2"_s); });
         }},
        {"amount",
         [&] { return notificationsOf(model.amountChanged(), [&] { model.setAmount(ten); }); }},
        {"currencyCode",
         [&] {
             return notificationsOf(model.currencyCodeChanged(),
                                    [&] { model.setCurrencyCode(u"CHF"_s); });
         }},
        {"executionDate",
         [&] {
             return notificationsOf(model.executionDateChanged(),
                                    [&] { model.setExecutionDate(date); });
         }},
        {"creditorCountryCode",
         [&] {
             return notificationsOf(model.creditorCountryCodeChanged(),
                                    [&] { model.setCreditorCountryCode(u"DE"_s); });
         }},
        {"countryCode",
         [&] {
             return notificationsOf(model.countryCodeChanged(),
                                    [&] { model.setCountryCode(u"DE"_s); });
         }},
        {"accountingText",
         [&] {
             return notificationsOf(model.accountingTextChanged(),
                                    [&] { model.setAccountingText(u"t"_s); });
         }},
        {"accountingNumber",
         [&] {
             return notificationsOf(model.accountingNumberChanged(),
                                    [&] { model.setAccountingNumber(u"4"_s); });
         }},
        {"invoiceNumber",
         [&] {
             return notificationsOf(model.invoiceNumberChanged(),
                                    [&] { model.setInvoiceNumber(u"5"_s); });
         }},
        {"invoiceDate",
         [&] {
             return notificationsOf(model.invoiceDateChanged(),
                                    [&] { model.setInvoiceDate(QDate(2025, 1, 1)); });
         }},
        {"tags",
         [&] { return notificationsOf(model.tagsChanged(), [&] { model.setTags({u"A"_s}); }); }},
        {"firstAddress",
         [&] {
             return notificationsOf(model.firstAddressChanged(),
                                    [&] { model.setFirstAddress(address); });
         }},
        {"secondAddress",
         [&] {
             return notificationsOf(model.secondAddressChanged(),
                                    [&] { model.setSecondAddress(model.secondAddress()); });
         }},
        {"thirdHiddenAddress",
         [&] {
             return notificationsOf(model.thirdHiddenAddressChanged(), [&] {
                 model.setThirdHiddenAddress(model.thirdHiddenAddress());
             });
         }},
        {"referenceNumber",
         [&] {
             return notificationsOf(model.referenceNumberChanged(),
                                    [&] { model.setReferenceNumber(u"r"_s); });
         }},
        {"creditorAgentID",
         [&] {
             return notificationsOf(model.creditorAgentIDChanged(),
                                    [&] { model.setCreditorAgentID(u"762"_s); });
         }},
        {"isSalary",
         [&] {
             return notificationsOf(model.isSalaryChanged(), [&] { model.setIsSalary(true); });
         }},
        {"isUrgent",
         [&] {
             return notificationsOf(model.isUrgentChanged(), [&] { model.setIsUrgent(true); });
         }},
        {"message",
         [&] {
             return notificationsOf(model.messageChanged(), [&] { model.setMessage(u"m"_s); });
         }},
        {"fee", [&] { return notificationsOf(model.feeChanged(), [&] { model.setFee(3); }); }},
        {"isCreditorAgentIDIsBIC",
         [&] {
             return notificationsOf(model.isCreditorAgentIDIsBICChanged(),
                                    [&] { model.setIsCreditorAgentIDIsBIC(true); });
         }},
        {"rawType",
         [&] { return notificationsOf(model.rawTypeChanged(), [&] { model.setRawType(2); }); }},
        {"title",
         [&] { return notificationsOf(model.titleChanged(), [&] { model.setTitle(u"T"_s); }); }},
    };
    EXPECT_EQ(std::size(cases), 25u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.count(), 2);
    }
    EXPECT_EQ(model.firstAddress(), address);
    EXPECT_EQ(address->parent(), &model);

    // Every writer of the type tells the observers of the raw value.
    EXPECT_EQ(notificationsOf(model.rawTypeChanged(), [&] { model.setType(PaymentViewType::qr); }),
              2);
    EXPECT_EQ(model.rawType(), 5);
}

struct UndoCase {
    const char *name;
    std::function<void(Model &)> set;
    std::function<QString(const Model &)> read;
};

QString dateText(const QDateTime &date)
{
    return date.toString(Qt::ISODate);
}

const UndoCase undoCases[] = {
    {"firstNumber", [](Model &m) { m.setFirstNumber(u"CH93"_s); },
     [](const Model &m) { return m.firstNumber(); }},
    {"amount", [](Model &m) { m.setAmount(platform::Decimal(12)); },
     [](const Model &m) { return m.amount().toString(); }},
    {"executionDate",
     [](Model &m) { m.setExecutionDate(QDateTime(QDate(2030, 1, 1), QTime(0, 0))); },
     [](const Model &m) { return dateText(m.executionDate()); }},
    {"accountingNumber", [](Model &m) { m.setAccountingNumber(u"4000"_s); },
     [](const Model &m) { return m.accountingNumber(); }},
    {"invoiceNumber", [](Model &m) { m.setInvoiceNumber(u"42"_s); },
     [](const Model &m) { return m.invoiceNumber(); }},
    {"tags",
     [](Model &m) {
         m.setTags({u"A"_s, u"B"_s});
     },
     [](const Model &m) { return m.tags().join(u','); }},
    {"referenceNumber", [](Model &m) { m.setReferenceNumber(u"99"_s); },
     [](const Model &m) { return m.referenceNumber(); }},
    {"creditorAgentID", [](Model &m) { m.setCreditorAgentID(u"762"_s); },
     [](const Model &m) { return m.creditorAgentID(); }},
    {"isSalary", [](Model &m) { m.setIsSalary(true); },
     [](const Model &m) { return QString::number(m.isSalary()); }},
    {"isUrgent", [](Model &m) { m.setIsUrgent(true); },
     [](const Model &m) { return QString::number(m.isUrgent()); }},
    {"message", [](Model &m) { m.setMessage(u"Rent"_s); },
     [](const Model &m) { return m.message(); }},
    {"fee", [](Model &m) { m.setFee(3); }, [](const Model &m) { return QString::number(m.fee()); }},
    {"isCreditorAgentIDIsBIC", [](Model &m) { m.setIsCreditorAgentIDIsBIC(true); },
     [](const Model &m) { return QString::number(m.isCreditorAgentIDIsBIC()); }},
    {"title", [](Model &m) { m.setTitle(u"Rent"_s); }, [](const Model &m) { return m.title(); }},
};

TEST(PaymentViewModel, UndoableSettersRecordThePreviousValueEvenWhenEqual)
{
    for (const UndoCase &c : undoCases) {
        SCOPED_TRACE(c.name);
        platform::UndoManager undoManager;
        undoManager.setGroupsByEvent(false);
        Model model;
        model.setUndoManager(&undoManager);
        const QString initial = c.read(model);
        c.set(model);
        const QString changed = c.read(model);
        ASSERT_NE(changed, initial);
        c.set(model);
        ASSERT_TRUE(undoManager.undo());
        EXPECT_EQ(c.read(model), changed);
        ASSERT_TRUE(undoManager.undo());
        EXPECT_EQ(c.read(model), initial);
        EXPECT_FALSE(undoManager.canUndo());
        ASSERT_TRUE(undoManager.redo());
        EXPECT_EQ(c.read(model), changed);
    }
    EXPECT_EQ(std::size(undoCases), 14u);
}

TEST(PaymentViewModel, OtherSettersAndAModelWithoutManagerRecordNothing)
{
    platform::UndoManager undoManager;
    undoManager.setGroupsByEvent(false);
    Model model;
    for (const UndoCase &c : undoCases)
        c.set(model);
    model.firstAddress()->setName(u"before the manager"_s);
    model.setUndoManager(&undoManager);
    EXPECT_FALSE(undoManager.canUndo());

    model.setDebitAccount(nullptr);
    model.setSecondNumber(u"2"_s);
    model.setCurrencyCode(u"EUR"_s);
    model.setCreditorCountryCode(u"DE"_s);
    model.setCountryCode(u"DE"_s);
    model.setAccountingText(u"text"_s);
    model.setInvoiceDate(QDate(2025, 1, 1));
    model.setType(PaymentViewType::red);
    model.setFirstAddress(new AddressViewModel(nullptr));
    model.thirdHiddenAddress()->setName(u"never undone"_s);
    EXPECT_FALSE(undoManager.canUndo());

    // The window's manager reaches the first and second address, also one put in later.
    model.firstAddress()->setCity(u"Bern"_s);
    model.secondAddress()->setCity(u"Basel"_s);
    ASSERT_TRUE(undoManager.undo());
    ASSERT_TRUE(undoManager.undo());
    EXPECT_FALSE(undoManager.canUndo());
    EXPECT_EQ(model.firstAddress()->city(), QString());
    EXPECT_EQ(model.secondAddress()->city(), QString());
}

TEST(PaymentViewModel, TheReferenceNumberBecomesTheOCRReference)
{
    Model model;
    EXPECT_EQ(model.ocrReferenceNumber, std::nullopt);
    model.setReferenceNumber(u""_s);
    EXPECT_EQ(model.ocrReferenceNumber, std::optional<QString>(u""_s));
    model.setReferenceNumber(u"12"_s);
    EXPECT_EQ(model.ocrReferenceNumber, u"12"_s);
}

TEST(PaymentViewModel, FormIsEmptyWithoutTypeData)
{
    const struct {
        const char *name;
        std::function<void(Model &)> change;
        bool empty;
    } cases[] = {
        {"nothing", [](Model &) {}, true},
        {"negative amount, message, title, tags",
         [](Model &m) {
             m.setAmount(platform::Decimal(-5));
             m.setMessage(u"m"_s);
             m.setTitle(u"t"_s);
             m.setTags({u"A"_s});
         },
         true},
        {"amount", [](Model &m) { m.setAmount(platform::Decimal::fromParts(1, -2)); }, false},
        {"first number", [](Model &m) { m.setFirstNumber(u"1"_s); }, false},
        {"second number", [](Model &m) { m.setSecondNumber(u"1"_s); }, false},
        {"bank", [](Model &m) { m.setCreditorAgentID(u"1"_s); }, false},
        {"first address", [](Model &m) { m.firstAddress()->setBuildingNo(u"1"_s); }, false},
        {"second address", [](Model &m) { m.secondAddress()->setCity(u"Bern"_s); }, false},
        {"third address", [](Model &m) { m.thirdHiddenAddress()->setCity(u"Bern"_s); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        c.change(model);
        EXPECT_EQ(model.isFormEmpty(), c.empty);
    }
}

TEST(PaymentViewModel, ClearingTheFormIsOneStepAndKeepsTheRest)
{
    platform::UndoManager undoManager;
    Model model;
    model.setUndoManager(&undoManager);
    model.setCurrencyCode(u"EUR"_s);
    model.setAmount(platform::Decimal(10));
    model.setFirstNumber(u"1"_s);
    model.setSecondNumber(u"2"_s);
    model.firstAddress()->setName(u"Creditor"_s);
    model.secondAddress()->setName(u"Bank"_s);
    model.thirdHiddenAddress()->setName(u"Ultimate"_s);
    model.setCreditorAgentID(u"762"_s);
    model.setIsCreditorAgentIDIsBIC(true);
    model.setReferenceNumber(u"99"_s);
    model.setFee(3);
    model.setIsUrgent(true);
    model.setCountryCode(u"DE"_s);
    model.setCreditorCountryCode(u"DE"_s);
    model.setTitle(u"Title"_s);
    model.setMessage(u"Message"_s);
    model.setTags({u"A"_s});
    model.setAccountingText(u"Text"_s);
    model.setAccountingNumber(u"4000"_s);
    model.setInvoiceNumber(u"42"_s);
    model.setIsSalary(true);
    model.setType(PaymentViewType::international);
    const QDateTime date = model.executionDate();
    // Drains the event loop, which closes the step of this turn.
    QCoreApplication::processEvents();
    ASSERT_TRUE(undoManager.canUndo());

    QList<bool> alertsWhileClearing;
    model.currencyCodeChanged()->add(
        [&](const ValueChange<QString> &) { alertsWhileClearing.append(model.isAlertEnabled()); });
    model.clearFormData();
    EXPECT_EQ(alertsWhileClearing, QList<bool>({false}));
    EXPECT_TRUE(model.isAlertEnabled());
    EXPECT_TRUE(model.isFormEmpty());
    EXPECT_EQ(model.currencyCode(), QString());
    EXPECT_EQ(model.referenceNumber(), QString());
    EXPECT_EQ(model.fee(), 0);
    EXPECT_FALSE(model.isUrgent());
    EXPECT_FALSE(model.isCreditorAgentIDIsBIC());
    EXPECT_EQ(model.countryCode(), QString());
    EXPECT_EQ(model.creditorCountryCode(), QString());
    EXPECT_EQ(model.thirdHiddenAddress()->name(), u"Ultimate"_s);
    EXPECT_EQ(model.title(), u"Title"_s);
    EXPECT_EQ(model.message(), u"Message"_s);
    EXPECT_EQ(model.tags(), QStringList({u"A"_s}));
    EXPECT_EQ(model.accountingText(), u"Text"_s);
    EXPECT_EQ(model.accountingNumber(), u"4000"_s);
    EXPECT_EQ(model.invoiceNumber(), u"42"_s);
    EXPECT_TRUE(model.isSalary());
    EXPECT_EQ(model.executionDate(), date);
    EXPECT_EQ(model.type(), PaymentViewType::international);

    QCoreApplication::processEvents();
    ASSERT_TRUE(undoManager.undo());
    EXPECT_EQ(model.amount(), platform::Decimal(10));
    EXPECT_EQ(model.firstNumber(), u"1"_s);
    EXPECT_EQ(model.firstAddress()->name(), u"Creditor"_s);
    EXPECT_EQ(model.secondAddress()->name(), u"Bank"_s);
    EXPECT_EQ(model.creditorAgentID(), u"762"_s);
    EXPECT_EQ(model.fee(), 3);
    // Not undoable: the currency and the second number stay cleared.
    EXPECT_EQ(model.currencyCode(), QString());
    EXPECT_EQ(model.secondNumber(), QString());
}

} // namespace
} // namespace tarnwick
