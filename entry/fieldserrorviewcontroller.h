#pragma once

#include <QDialog>

#include <memory>

namespace tarnwick {

/// The sheet that tells the user, after a failed save, that fields need attention; the hints on
/// the fields say which. Its check box turns the sheet off for good.
class FieldsErrorViewController final : public QDialog {
    Q_OBJECT

public:
    explicit FieldsErrorViewController(QWidget *parent = nullptr);

    /// The user default that turns the sheet off.
    static QString dontShowDefaultKey();
    /// A new sheet, or none when the user has turned it off.
    static std::unique_ptr<FieldsErrorViewController> makeWindow();
    /// Shows a new sheet over \a window, when there is one, it is shown and the user wants it.
    static void showSheet(QWidget *window);
};

} // namespace tarnwick
