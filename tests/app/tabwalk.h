#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace tarnwick::test {

/// A control as a failure names it: its class, object name and button text.
QString describe(const QWidget *widget);

/// The widgets that Tab visits from where the focus is, once round; \a trap names the control
/// that Tab cannot leave. A date or time field goes through its parts first.
QList<QWidget *> tabChain(QWidget &window, QString &trap);

/// The steps of \a chain that go against reading order: up or to the left, except to the top
/// of a column to the right of everything visited so far at that height.
QStringList stepsAgainstReadingOrder(QList<QWidget *> chain, const QWidget &window);

/// The chain as a failure names it.
QString describeChain(const QList<QWidget *> &chain);

} // namespace tarnwick::test
