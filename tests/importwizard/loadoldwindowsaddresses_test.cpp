#include <support/rules/zrbfixture.h>

#include <importwizard/loadoldwindowsaddressesviewcontroller.h>
#include <importwizard/loadoldwindowschooseclientviewcontroller.h>
#include <model/address.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/errortextfield.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

ConvertWinAddress doubtful(const QString &name, const QString &country, const QString &lines)
{
    ConvertWinAddress address;
    address.name = name;
    address.street = u"Bahnhofstrasse"_s;
    address.buildingNo = u"1"_s;
    address.postalCode = u"8000"_s;
    address.city = u"Zürich"_s;
    address.countryCode = country;
    const QStringList split = lines.split(u'|');
    address.addr1 = split.value(0);
    address.addr2 = split.value(1);
    address.addr3 = split.value(2);
    address.addr4 = split.value(3);
    return address;
}

// The review over two doubtful addresses of an in-memory document store.
struct AddressReview {
    AddressReview()
    {
        QList<ConvertWinAddress> addresses = {
            doubtful(u"Muster AG"_s, u"CH"_s, u"Muster AG|Bahnhofstrasse 1|8000 Zürich|"_s),
            doubtful(u"Beispiel GmbH"_s, QString(), u"Beispiel GmbH|Hauptstrasse|Berlin|DE"_s)};
        for (ConvertWinAddress &address : addresses)
            address.createAddress(*document.context);
        screen.setContext(document.context.get());
        screen.setQuestion([this](QWidget *, const AlertDescription &alert) {
            asked.append(alert.messageText);
            return answer;
        });
        screen.setDidFinish([this] { ++finished; });
        screen.setAddresses(addresses);
        screen.show();
    }

    void select(int row)
    {
        QTableWidget *table = screen.tableView();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 1)).center());
    }

    void chooseCountry(const QString &code)
    {
        QComboBox *popup = screen.newAddressCountry();
        const int index = popup->findData(code);
        ASSERT_GE(index, 0);
        popup->setCurrentIndex(index);
        Q_EMIT popup->activated(index);
    }

    Address *address(int row) const { return screen.addresses().at(row).newAddress; }

    ZRBDocument document;
    LoadOldWindowsAddressesViewController screen;
    QStringList asked;
    bool answer = false;
    int finished = 0;
};

TEST(LoadOldWindowsAddressesViewController, ShowsTheStoredLinesBesideTheNewFields)
{
    AddressReview review;
    LoadOldWindowsAddressesViewController &screen = review.screen;
    EXPECT_EQ(screen.windowTitle(), LocalizedStrings::loadOldAddressesWindowTitle());
    EXPECT_EQ(screen.titleLabel()->text(),
              LocalizedStrings::loadOldWindowsVersionAddressesDescription());
    EXPECT_EQ(screen.tableView()->horizontalHeaderItem(1)->text(),
              LocalizedStrings::loadOldWindowsVersionAddressesUnstructuredAddress());
    EXPECT_EQ(screen.tableView()->item(0, 1)->text(),
              u"Muster AG, Bahnhofstrasse 1, 8000 Zürich"_s);
    EXPECT_EQ(screen.selectedAddressStreet()->text(), u"Bahnhofstrasse 1"_s);
    EXPECT_EQ(screen.newAddressName()->text(), u"Muster AG"_s);
    EXPECT_EQ(screen.newAddressZIP()->text(), u"8000"_s);
    EXPECT_EQ(screen.newAddressCountry()->currentData().toString(), u"CH"_s);

    review.select(1);
    EXPECT_EQ(screen.selectedAddressCountry()->text(), u"DE"_s);
    EXPECT_EQ(screen.newAddressName()->text(), u"Beispiel GmbH"_s);
    EXPECT_TRUE(screen.newAddressName()->isEnabled());
}

TEST(LoadOldWindowsAddressesViewController, ConfirmingMovesOnAndTheLastConfirmationFinishes)
{
    AddressReview review;
    QTest::mouseClick(review.screen.confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(review.screen.addresses().at(0).isValid);
    EXPECT_EQ(review.screen.newAddressName()->text(), u"Beispiel GmbH"_s);
    EXPECT_EQ(review.finished, 0);
    QTest::mouseClick(review.screen.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(review.finished, 1);
    EXPECT_TRUE(review.asked.isEmpty());
}

TEST(LoadOldWindowsAddressesViewController, ContinuingOrGoingBackWithUnconfirmedAddressesAsks)
{
    AddressReview review;
    QTest::mouseClick(review.screen.continueButton(), Qt::LeftButton);
    EXPECT_EQ(review.asked,
              QStringList{LocalizedStrings::loadOldWindowsVersionAddressesContinueAlertTitle()});
    EXPECT_EQ(review.finished, 0);
    EXPECT_FALSE(review.screen.shouldGoBack());
    EXPECT_EQ(review.asked.last(),
              LocalizedStrings::loadOldWindowsVersionAddressesBackAlertTitle());

    review.answer = true;
    EXPECT_TRUE(review.screen.shouldGoBack());
    QTest::mouseClick(review.screen.continueButton(), Qt::LeftButton);
    EXPECT_EQ(review.finished, 1);
}

TEST(LoadOldWindowsAddressesViewController, TypingIsStoredWarnsWhenTooLongAndNeedsConfirming)
{
    AddressReview review;
    QTest::mouseClick(review.screen.confirmButton(), Qt::LeftButton);
    review.select(0);
    ASSERT_TRUE(review.screen.addresses().at(0).isValid);

    const QString longName(71, u'A');
    review.screen.newAddressName()->selectAll();
    QTest::keyClicks(review.screen.newAddressName(), longName);
    EXPECT_EQ(review.address(0)->name(), longName);
    EXPECT_FALSE(review.screen.addresses().at(0).isValid);
    ASSERT_TRUE(review.screen.newAddressName()->hint());
    EXPECT_EQ(review.screen.newAddressName()->hint()->state, Hint::State::warning);
    EXPECT_EQ(review.screen.newAddressName()->hint()->text,
              LocalizedStrings::paymentsDetailsAddressWarning());
    QTest::keyClick(review.screen.newAddressName(), Qt::Key_Backspace);
    EXPECT_FALSE(review.screen.newAddressName()->hint());
}

TEST(LoadOldWindowsAddressesViewController, UndoRestoresTheEarlierCountryOrSwitzerland)
{
    AddressReview review;
    review.chooseCountry(u"DE"_s);
    EXPECT_EQ(review.address(0)->countryCode(), u"DE"_s);
    ASSERT_TRUE(review.screen.undoManager()->undo());
    EXPECT_EQ(review.address(0)->countryCode(), u"CH"_s);
    EXPECT_EQ(review.screen.newAddressCountry()->currentData().toString(), u"CH"_s);

    review.select(1);
    EXPECT_FALSE(review.screen.undoManager()->canUndo());
    review.chooseCountry(u"AT"_s);
    ASSERT_TRUE(review.screen.undoManager()->undo());
    EXPECT_EQ(review.address(1)->countryCode(), u"CH"_s);
}

TEST(LoadOldWindowsChooseClientViewController, ListsTheClientsAndHandsOverTheChosenOne)
{
    LoadOldWindowsChooseClientViewController screen;
    QList<qint64> chosen;
    screen.setItems({{7, u"Muster"_s}, {9, u"Muster"_s}, {11, QString()}});
    screen.setDidChoosen([&chosen](qint64 id) { chosen.append(id); });
    screen.show();
    EXPECT_EQ(screen.windowTitle(), LocalizedStrings::loadOldClientSelectionWindowTitle());
    EXPECT_EQ(screen.tableView()->horizontalHeaderItem(0)->text(),
              LocalizedStrings::loadOldClientSelectionHeader());
    EXPECT_EQ(screen.tableView()->rowCount(), 3);
    EXPECT_EQ(screen.tableView()->item(2, 0)->text(), QString());
    ASSERT_TRUE(screen.continueButton()->isEnabled());
    QTest::mouseClick(screen.continueButton(), Qt::LeftButton);
    QTest::mouseClick(
        screen.tableView()->viewport(), Qt::LeftButton, {},
        screen.tableView()->visualRect(screen.tableView()->model()->index(1, 0)).center());
    QTest::mouseClick(screen.continueButton(), Qt::LeftButton);
    EXPECT_EQ(chosen, (QList<qint64>{7, 9}));

    screen.setItems({});
    EXPECT_FALSE(screen.continueButton()->isEnabled());
}

} // namespace
} // namespace tarnwick::test
