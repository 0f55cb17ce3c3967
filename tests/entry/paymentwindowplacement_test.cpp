#include "paymentformfixture.h"

#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentmetadataviewcontroller.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>

#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Run also on screens of 1440 × 900 and 1024 × 600 (see the CMake file).
class PaymentWindowPlacement : public test::PaymentFormTest {
protected:
    PaymentWindowPlacement() { forgetCorner(); }
    ~PaymentWindowPlacement() override { forgetCorner(); }

    static void forgetCorner()
    {
        platform::UserDefaults::standard().remove(PaymentDetailsWindowController::frameSaveName());
    }

    /// A new window for a payment of \a type, shown.
    std::unique_ptr<PaymentDetailsWindowController> openWindow(PaymentViewType type)
    {
        auto window = std::make_unique<PaymentDetailsWindowController>();
        auto *content =
            dynamic_cast<PaymentDetailsViewController *>(window->contentViewController());
        EXPECT_NE(content, nullptr);
        content->setShouldValidateWhenAppear(false);
        auto *model = new PaymentViewModel(PaymentViewModel::Value::forPayment(), *fixture.context);
        model->setType(type);
        model->setDebitAccount(debit);
        content->setPaymentViewModel(model);
        window->showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    static QRect available(const QWidget &window) { return window.screen()->availableGeometry(); }

    /// The whole frame on the screen and the Create button in sight, not scrolled away.
    static void expectWholeAndCreateVisible(const PaymentDetailsWindowController &window,
                                            const char *what)
    {
        EXPECT_TRUE(available(window).contains(window.frameGeometry()))
            << what << ": frame " << window.frameGeometry().y() << "+"
            << window.frameGeometry().height() << " on " << available(window).height();
        const auto *content =
            dynamic_cast<PaymentDetailsViewController *>(window.contentViewController());
        ASSERT_NE(content, nullptr);
        QPushButton *create = content->saveButton();
        EXPECT_TRUE(create->isVisible()) << what;
        EXPECT_EQ(create->visibleRegion(), QRegion(create->rect())) << what;
    }
};

TEST_F(PaymentWindowPlacement, EachTypeOpensOnTheScreenWithItsCreateButtonInSight)
{
    for (const auto &[type, what] : {std::pair{PaymentViewType::orange, "orange"},
                                     std::pair{PaymentViewType::national, "national"},
                                     std::pair{PaymentViewType::international, "international"},
                                     std::pair{PaymentViewType::qr, "qr"}}) {
        auto window = openWindow(type);
        expectWholeAndCreateVisible(*window, what);
        window->close();
    }
}

TEST_F(PaymentWindowPlacement, ATallerFormChosenInTheWindowKeepsItOnTheScreen)
{
    auto window = openWindow(PaymentViewType::qr);
    // Made smaller by the user than the forms to come.
    window->resize(window->width(), 300);
    QCoreApplication::processEvents();
    const int top = window->frameGeometry().top();
    auto *content = dynamic_cast<PaymentDetailsViewController *>(window->contentViewController());
    QComboBox *types = content->metadataViewController()->typeButton();
    for (const char *key : {"payment_details.metadata.types.international",
                            "payment_details.metadata.types.orange"}) {
        const int index = types->findText(LocalizedStrings::lookup(QString::fromLatin1(key)));
        ASSERT_GE(index, 0) << key;
        types->setCurrentIndex(index);
        Q_EMIT types->activated(index);
        QCoreApplication::processEvents();
        expectWholeAndCreateVisible(*window, key);
        // Where the screen has room for the whole form, nothing of it scrolls.
        auto *fields = content->findChild<QScrollArea *>();
        ASSERT_NE(fields, nullptr);
        const int room = available(*window).height() - 60;
        if (fields->widget()->sizeHint().height() + 150 < room) {
            EXPECT_FALSE(fields->verticalScrollBar()->isVisible()) << key;
        }
        // It grows downwards, as far as the screen lets it.
        EXPECT_LE(window->frameGeometry().top(), top) << key;
    }
}

TEST_F(PaymentWindowPlacement, AReopenedWindowKeepsItsCornerAndItsTitleBarOnTheScreen)
{
    const QRect room = available(*openWindow(PaymentViewType::qr));
    // Closed right at the top left: the title bar touches the screen's edges.
    auto window = openWindow(PaymentViewType::qr);
    window->move(room.topLeft());
    const QPoint corner = window->frameGeometry().topLeft();
    ASSERT_EQ(corner, room.topLeft());
    window->close();
    for (int reopening = 1; reopening <= 3; ++reopening) {
        window = openWindow(PaymentViewType::qr);
        // No creeping: the frame, title bar and all, is where it was closed.
        EXPECT_EQ(window->frameGeometry().topLeft(), corner) << reopening;
        EXPECT_TRUE(room.contains(window->frameGeometry())) << reopening;
        window->close();
    }

    // A corner kept from a larger screen, or with the title bar above it, comes back onto it.
    for (const QString &kept :
         {u"{%1, -40}"_s.arg(room.right() - 100), u"{-300, %1}"_s.arg(room.bottom() - 50)}) {
        platform::UserDefaults::standard().setValue(PaymentDetailsWindowController::frameSaveName(),
                                                    kept);
        window = openWindow(PaymentViewType::orange);
        expectWholeAndCreateVisible(*window, kept.toUtf8().constData());
        window->close();
    }
}

} // namespace
} // namespace tarnwick
