#pragma once

#include "loadoldbaseviewcontroller.h"

#include <import/windows/convertwinaddress.h>

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarnwick {

namespace platform {
class ObjectContext;
class UndoManager;
} // namespace platform

struct AlertDescription;
class ErrorTextField;

/// The review of the Windows edition's addresses whose split into fields is doubtful: the lines
/// as the Windows edition kept them beside the fields of the new address, which the user
/// corrects and confirms one by one.
class LoadOldWindowsAddressesViewController final : public LoadOldBaseViewController {
    Q_OBJECT
public:
    /// Runs a question modally and answers whether the user chose its first button.
    using Question = std::function<bool(QWidget *window, const AlertDescription &alert)>;
    enum Column { stateColumn, addressColumn };

    explicit LoadOldWindowsAddressesViewController(QWidget *parent = nullptr);
    ~LoadOldWindowsAddressesViewController() override;

    void setQuestion(Question question) { m_question = std::move(question); }
    /// Where new addresses are made; the addresses' own context.
    void setContext(platform::ObjectContext *context) { m_context = context; }
    /// The doubtful addresses, each with its new address when it has one; the first is selected.
    void setAddresses(const QList<ConvertWinAddress> &addresses);
    const QList<ConvertWinAddress> &addresses() const { return m_addresses; }
    /// Runs once the user is done with the addresses.
    void setDidFinish(std::function<void()> didFinish) { m_didFinish = std::move(didFinish); }

    /// Goes on when every address is confirmed, else after asking.
    void continueWithAddresses();
    /// Confirms the selected address and moves to the next unconfirmed one.
    void confirmSelected();
    /// Gives the selected address another country, undoably.
    void setCountry(const QString &code, bool updatePopup);
    /// Asks before the user leaves the review.
    bool shouldGoBack() override;

    /// The countries offered, by code, sorted by their names in the current locale.
    static const QList<QPair<QString, QString>> &countries();
    static int maxLength(const QString &field);

    platform::UndoManager *undoManager() const { return m_undoManager; }
    QTableWidget *tableView() const { return m_tableView; }
    QLineEdit *selectedAddressName() const { return m_selectedLines[0]; }
    QLineEdit *selectedAddressStreet() const { return m_selectedLines[1]; }
    QLineEdit *selectedAddressCity() const { return m_selectedLines[2]; }
    QLineEdit *selectedAddressCountry() const { return m_selectedLines[3]; }
    ErrorTextField *newAddressName() const { return m_newAddressName; }
    ErrorTextField *newAddressStreet() const { return m_newAddressStreet; }
    ErrorTextField *newAddressHouse() const { return m_newAddressHouse; }
    ErrorTextField *newAddressZIP() const { return m_newAddressZIP; }
    ErrorTextField *newAddressCity() const { return m_newAddressCity; }
    QComboBox *newAddressCountry() const { return m_newAddressCountry; }
    QPushButton *continueButton() const { return m_continueButton; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QLabel *titleLabel() const { return m_title; }

private:
    QWidget *createSelectedLines();
    QWidget *createNewAddressFields();
    int selectedRow() const;
    ConvertWinAddress *selectedAddress();
    void selectionDidChange();
    void showFields(const ConvertWinAddress *address);
    void textDidChange(ErrorTextField *field);
    void checkLength(ErrorTextField *field);
    void markSelectedValid();
    void updateStates();
    bool allValid() const;
    void finish();
    bool ask(const QString &title, const QString &text);

    QList<ConvertWinAddress> m_addresses;
    platform::ObjectContext *m_context = nullptr;
    std::function<void()> m_didFinish = [] {};
    Question m_question;
    platform::UndoManager *m_undoManager;
    QLabel *m_title;
    QTableWidget *m_tableView;
    QLineEdit *m_selectedLines[4];
    ErrorTextField *m_newAddressName;
    ErrorTextField *m_newAddressStreet;
    ErrorTextField *m_newAddressHouse;
    ErrorTextField *m_newAddressZIP;
    ErrorTextField *m_newAddressCity;
    QComboBox *m_newAddressCountry;
    QPushButton *m_continueButton;
    QPushButton *m_confirmButton;
    bool m_showing = false;
};

} // namespace tarnwick
