/*
 * Sends key clicks through a filter installed on the whole application and checks which become
 * actions: Ctrl+L and Ctrl+Shift+L do, while the other combinations tried are let through.
 */
#include <app/hiddenshortcuts.h>

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(HiddenShortcuts, OnlyTheExactModifiersFire)
{
    std::vector<HiddenShortcuts::Action> sent;
    HiddenShortcuts filter([&](HiddenShortcuts::Action action) { sent.push_back(action); });
    qApp->installEventFilter(&filter);
    QLineEdit field;
    int windowShortcut = 0;
    // A shortcut on the same keys as the filter's. Its count staying 0 shows that the filter takes
    // the press before the window's own shortcuts see it.
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &field);
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++windowShortcut; });
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    field.setFocus();

    QTest::keyClick(&field, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sent,
              (std::vector{HiddenShortcuts::Action::newPayment, HiddenShortcuts::Action::qrCode}));
    EXPECT_EQ(windowShortcut, 0);

    // Emptied so that the check below sees only the near misses: one modifier too many, the wrong
    // modifier, another letter and no modifier.
    sent.clear();
    QTest::keyClick(&field, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(&field, Qt::Key_L, Qt::MetaModifier);
    QTest::keyClick(&field, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_L);
    EXPECT_TRUE(sent.empty());
    // The plain key reaches the field.
    EXPECT_TRUE(field.text().endsWith(u'l'));
    qApp->removeEventFilter(&filter);
}

} // namespace
} // namespace tarnwick
