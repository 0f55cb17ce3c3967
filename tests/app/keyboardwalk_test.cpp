#include "everywindow.h"

#include <mainwindow/mainpagewindowcontroller.h>
#include <ui/documentwindow.h>
#include <ui/mnemonics.h>
#include <ui/screenfit.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QString describe(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className()).remove(u"tarnwick::"_s);
    if (!widget->objectName().isEmpty())
        text += u'#' + widget->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text += u" \""_s + button->text() + u'"';
    return text;
}

QRect placeIn(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

/// The widgets that Tab visits from where the focus is, once round; \a trap names the control
/// that Tab cannot leave. A date or time field goes through its parts first.
QList<QWidget *> tabChain(QWidget &window, QString &trap)
{
    QList<QWidget *> chain;
    QWidget *focused = QApplication::focusWidget();
    while (focused && focused->window() == &window && !chain.contains(focused) &&
           chain.size() < 200) {
        chain.append(focused);
        QWidget *next = focused;
        for (int press = 0; press < 6 && next == focused; ++press) {
            QTest::keyClick(focused, Qt::Key_Tab);
            next = QApplication::focusWidget();
        }
        if (next == focused && chain.size() > 1) {
            trap = describe(focused);
            break;
        }
        focused = next;
    }
    return chain;
}

/// The steps of \a chain that go against reading order: up or to the left, except to the top
/// of a column to the right of everything visited so far at that height.
QStringList stepsAgainstReadingOrder(QList<QWidget *> chain, const QWidget &window)
{
    if (chain.size() < 2)
        return {};
    // The round starts at the control a reader meets first: the leftmost of the top row.
    int top = INT_MAX;
    for (const QWidget *widget : chain)
        top = std::min(top, placeIn(widget, &window).top());
    const auto first = std::ranges::min_element(chain, [&window, top](QWidget *a, QWidget *b) {
        const QRect ra = placeIn(a, &window);
        const QRect rb = placeIn(b, &window);
        const auto key = [top](const QRect &r) { return std::pair(r.top() > top + 8, r.left()); };
        return key(ra) < key(rb);
    });
    std::ranges::rotate(chain, first);
    QStringList wrong;
    QList<QRect> visited{placeIn(chain.first(), &window)};
    for (qsizetype i = 1; i < chain.size(); ++i) {
        const QRect a = visited.last();
        const QRect b = placeIn(chain.at(i), &window);
        const int tolerance = std::min(a.height(), b.height()) / 2;
        const bool below = b.top() >= a.top() + tolerance;
        const bool sameRow = std::abs(b.center().y() - a.center().y()) < tolerance;
        const bool rightward = sameRow && b.left() > a.left();
        // A column to the right of one already walked: the controls of its height all lie left.
        const auto beside = [&b](const QRect &seen) {
            return seen.bottom() >= b.top() && seen.top() <= b.bottom();
        };
        const bool newColumn = std::ranges::any_of(visited, beside) &&
                               std::ranges::all_of(visited, [&](const QRect &seen) {
                                   return !beside(seen) || seen.right() <= b.left() + 2;
                               });
        if (!below && !rightward && !newColumn)
            wrong.append(describe(chain.at(i - 1)) + u" → "_s + describe(chain.at(i)));
        visited.append(b);
    }
    return wrong;
}

/// The CSV import's steps, whose window is laid out and walked in its own tests.
bool isCsvImportWindow(const QString &name)
{
    return name.startsWith(u"Import/"_s);
}

class KeyboardWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerEveryScene(); }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void showActive(QWidget &window)
    {
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
};

TEST_F(KeyboardWalk, TabFollowsEveryFormFromTopToBottomAndLeftToRight)
{
    for (const auto &[name, make] : test::everyWindow()) {
        SCOPED_TRACE(name.toStdString());
        if (isCsvImportWindow(name))
            continue;
        const std::unique_ptr<QWidget> window = make();
        if (!window)
            continue;
        showActive(*window);
        QString trap;
        const QList<QWidget *> chain = tabChain(*window, trap);
        // A scanner types tabs between the lines of a bill into the one field of its window.
        if (name != u"MainPageHelpers/qr_input") {
            EXPECT_TRUE(trap.isEmpty()) << "Tab stays in " << trap.toStdString();
        }
        const QStringList wrong = stepsAgainstReadingOrder(chain, *window);
        QStringList walked;
        for (const QWidget *widget : chain)
            walked.append(describe(widget));
        EXPECT_TRUE(wrong.isEmpty())
            << wrong.join(u"\n"_s).toStdString() << "\nin " << walked.join(u", "_s).toStdString();
        window->close();
    }
}

// Run also on a screen of 1024 × 600 (see the CMake file).
TEST_F(KeyboardWalk, EveryWindowOpensWhollyOnTheScreenAndNeverOnTopOfAnotherOfItsKind)
{
    WindowPlacer placer;
    qApp->installEventFilter(&placer);
    for (const auto &[name, make] : test::everyWindow()) {
        SCOPED_TRACE(name.toStdString());
        if (isCsvImportWindow(name))
            continue;
        const std::unique_ptr<QWidget> first = make();
        if (!first || !first->isWindow())
            continue;
        const std::unique_ptr<QWidget> second = make();
        showActive(*first);
        showActive(*second);
        const QRect room = first->screen()->availableGeometry();
        for (const QWidget *window : {first.get(), second.get()}) {
            const QRect frame = window->frameGeometry();
            EXPECT_TRUE(room.contains(frame))
                << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                << frame.height() << " on " << room.width() << "x" << room.height();
        }
        EXPECT_NE(first->geometry().topLeft(), second->geometry().topLeft());
        second->close();
        first->close();
    }
    qApp->removeEventFilter(&placer);
}

} // namespace
} // namespace tarnwick
