#include "tabwalk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

QRect placeIn(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

} // namespace

QString describe(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className()).remove(u"tarnwick::"_s);
    if (!widget->objectName().isEmpty())
        text += u'#' + widget->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text += u" \""_s + button->text() + u'"';
    return text;
}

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

QString describeChain(const QList<QWidget *> &chain)
{
    QStringList walked;
    for (const QWidget *widget : chain)
        walked.append(describe(widget));
    return walked.join(u", "_s);
}

} // namespace tarnwick::test
