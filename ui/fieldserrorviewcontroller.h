#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;

#include <memory>

namespace tarnwick {

/// The sheet that tells the user, after a failed save, which fields need attention and why, so
/// that nobody has to find the reasons with the mouse; closed, it leaves the focus in the first
/// marked field, where its reason shows too. Its check box turns the sheet off for good.
class FieldsErrorViewController final : public QDialog {
    Q_OBJECT

public:
    explicit FieldsErrorViewController(QWidget *parent = nullptr);

    /// A control of a window that carries an error, with what the user reads beside it.
    struct MarkedField {
        QPointer<QWidget> control;
        QString name;
        QString reason;
    };
    /// The controls of \a window marked as errors, in the order Tab visits them.
    static QList<MarkedField> markedFields(const QWidget *window);
    /// Lists \a fields with their reasons.
    void setMarkedFields(const QList<MarkedField> &fields);

    /// The user default that turns the sheet off.
    static QString dontShowDefaultKey();
    /// A new sheet, or none when the user has turned it off.
    static std::unique_ptr<FieldsErrorViewController> makeWindow();
    /// Shows a new sheet over \a window, when there is one, it is shown and the user wants it.
    static void showSheet(QWidget *window);

private:
    QLabel *m_reasons = nullptr;
};

} // namespace tarnwick
