#include "shownwindow.h"

#include <ui/dateeditformat.h>
#include <ui/datefieldtyping.h>
#include <ui/errordatepicker.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// How the user reaches the field before typing.
enum class Reach { tab, clickOnFirstPart };

struct Typing {
    const char *locale;
    Reach reach;
    QString keys;
    QDate expected;
};

class DateFieldTypingTest : public ::testing::TestWithParam<Typing> {
protected:
    ~DateFieldTypingTest() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

/// Types \a keys into \a field as a user who came to it by \a reach, then leaves with Tab.
void typeInto(QDateEdit *field, Reach reach, const QString &keys)
{
    test::ShownWindow window;
    auto *before = window.add(new QLineEdit);
    window.add(field);
    window.add(new QLineEdit);
    ASSERT_TRUE(window.activate());
    field->setDate(QDate(2026, 3, 5));
    before->setFocus();
    switch (reach) {
    case Reach::tab:
        QTest::keyClick(before, Qt::Key_Tab);
        break;
    case Reach::clickOnFirstPart: {
        QLineEdit *editor = field->findChild<QLineEdit *>();
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, editor->height() / 2));
        break;
    }
    }
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, keys);
    QTest::keyClick(field, Qt::Key_Tab);
    field->setParent(nullptr);
}

TEST_P(DateFieldTypingTest, TakesTheDateDigitByDigitInEveryDateField)
{
    const Typing &typing = GetParam();
    QLocale::setDefault(QLocale(QString::fromLatin1(typing.locale)));
    // The program's own field and a plain Qt field given the same help take the same keys.
    const std::function<QDateEdit *()> makers[] = {[] { return new ErrorDatePicker; },
                                                   [] {
                                                       auto *plain = new QDateEdit;
                                                       plain->setDisplayFormat(
                                                           mediumDateEditFormat());
                                                       DateFieldTyping::attach(plain);
                                                       return plain;
                                                   }};
    for (const auto &make : makers) {
        std::unique_ptr<QDateEdit> field(make());
        typeInto(field.get(), typing.reach, typing.keys);
        EXPECT_EQ(field->date().toString(Qt::ISODate), typing.expected.toString(Qt::ISODate))
            << typing.locale << " " << typing.keys.toStdString() << " in "
            << field->metaObject()->className();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, DateFieldTypingTest,
    ::testing::Values(
        Typing{"de_CH", Reach::tab, u"24.12.2026"_s, QDate(2026, 12, 24)},
        Typing{"de_CH", Reach::tab, u"24122026"_s, QDate(2026, 12, 24)},
        Typing{"de_CH", Reach::clickOnFirstPart, u"24.12.2026"_s, QDate(2026, 12, 24)},
        // Parts ended early by a separator, and a two-digit year.
        Typing{"de_CH", Reach::clickOnFirstPart, u"7.4.27"_s, QDate(2027, 4, 7)},
        // A day the month typed next has not keeps to its last day; a leap year brings it back.
        Typing{"de_CH", Reach::tab, u"31.04.2026"_s, QDate(2026, 4, 30)},
        Typing{"de_CH", Reach::tab, u"29.02.2028"_s, QDate(2028, 2, 29)},
        // The month shown by its name takes its number.
        Typing{"en_US", Reach::tab, u"12/24/2026"_s, QDate(2026, 12, 24)},
        Typing{"en_US", Reach::clickOnFirstPart, u"4 7 2027"_s, QDate(2027, 4, 7)},
        Typing{"en_US", Reach::tab, u"Dec 24, 2026"_s, QDate(2026, 12, 24)}));

} // namespace
} // namespace tarnwick
