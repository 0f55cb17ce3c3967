#include "loadoldwindowsaddressesviewcontroller.h"

#include <model/address.h>
#include <model/addresstexts.h>
#include <model/namecollation.h>
#include <platform/undomanager.h>
#include <resources/imageasset.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/errortextfield.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <unicode/uloc.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool runQuestion(QWidget *window, const AlertDescription &alert)
{
    std::unique_ptr<QMessageBox> box = makeAlert(alert, window);
    return runModalAlert(*box) == 0;
}

std::optional<QString> fieldValue(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QLineEdit *storedLine(QWidget *parent)
{
    auto *line = new QLineEdit(parent);
    line->setReadOnly(true);
    return line;
}

} // namespace

LoadOldWindowsAddressesViewController::LoadOldWindowsAddressesViewController(QWidget *parent)
    : LoadOldBaseViewController(parent)
    , m_question(runQuestion)
    , m_undoManager(new platform::UndoManager(this))
    , m_title(new QLabel(LocalizedStrings::loadOldWindowsVersionAddressesDescription(), this))
    , m_tableView(new QTableWidget(0, 2, this))
    , m_selectedLines{storedLine(this), storedLine(this), storedLine(this), storedLine(this)}
    , m_newAddressName(new ErrorTextField(this))
    , m_newAddressStreet(new ErrorTextField(this))
    , m_newAddressHouse(new ErrorTextField(this))
    , m_newAddressZIP(new ErrorTextField(this))
    , m_newAddressCity(new ErrorTextField(this))
    , m_newAddressCountry(new QComboBox(this))
    , m_continueButton(new QPushButton(LocalizedStrings::generalButtonContinue(), this))
    , m_confirmButton(new QPushButton(LocalizedStrings::generalButtonConfirm(), this))
{
    m_undoManager->setGroupsByEvent(false);
    m_title->setWordWrap(true);
    // Tab leaves the list instead of walking its cells.
    m_tableView->setTabKeyNavigation(false);
    m_tableView->setHorizontalHeaderLabels(
        {QString(), LocalizedStrings::loadOldWindowsVersionAddressesUnstructuredAddress()});
    m_tableView->horizontalHeader()->setSectionResizeMode(stateColumn,
                                                          QHeaderView::ResizeToContents);
    m_tableView->horizontalHeader()->setSectionResizeMode(addressColumn, QHeaderView::Stretch);
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const auto &[code, name] : countries())
        m_newAddressCountry->addItem(name, code);

    auto *addresses = new QHBoxLayout;
    addresses->addWidget(createSelectedLines(), 1);
    addresses->addWidget(createNewAddressFields(), 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirmButton);
    buttons->addWidget(m_continueButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_tableView, 1);
    layout->addLayout(addresses);
    layout->addLayout(buttons);
    setMinimumSize(640, 480);
    // The buttons in the order they stand.
    QWidget::setTabOrder(m_confirmButton, m_continueButton);

    connect(m_tableView, &QTableWidget::itemSelectionChanged, this,
            [this] { selectionDidChange(); });
    connect(m_newAddressCountry, &QComboBox::activated, this, [this](int index) {
        setCountry(m_newAddressCountry->itemData(index).toString(), false);
    });
    connect(m_confirmButton, &QPushButton::clicked, this, [this] { confirmSelected(); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { continueWithAddresses(); });
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, [this] { m_undoManager->undo(); });
    auto *redo = new QShortcut(QKeySequence::Redo, this);
    connect(redo, &QShortcut::activated, this, [this] { m_undoManager->redo(); });
    setWindowTitle(LocalizedStrings::loadOldAddressesWindowTitle());
    showFields(nullptr);
}

LoadOldWindowsAddressesViewController::~LoadOldWindowsAddressesViewController() = default;

QWidget *LoadOldWindowsAddressesViewController::createSelectedLines()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new QLabel(LocalizedStrings::loadOldWindowsVersionAddressesUnstructuredAddress(), box));
    for (QLineEdit *line : m_selectedLines)
        layout->addWidget(line);
    layout->addStretch();
    return box;
}

QWidget *LoadOldWindowsAddressesViewController::createNewAddressFields()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new QLabel(LocalizedStrings::loadOldWindowsVersionAddressesStructuredAddress(), box));
    layout->addWidget(m_newAddressName);
    auto *street = new QHBoxLayout;
    street->addWidget(m_newAddressStreet, 4);
    street->addWidget(m_newAddressHouse, 1);
    layout->addLayout(street);
    auto *town = new QHBoxLayout;
    town->addWidget(m_newAddressZIP, 1);
    town->addWidget(m_newAddressCity, 3);
    layout->addLayout(town);
    layout->addWidget(m_newAddressCountry);
    layout->addStretch();
    for (ErrorTextField *field : {m_newAddressName, m_newAddressStreet, m_newAddressHouse,
                                  m_newAddressZIP, m_newAddressCity}) {
        connect(field, &QLineEdit::textChanged, this, [this, field] { textDidChange(field); });
    }
    return box;
}

const QList<QPair<QString, QString>> &LoadOldWindowsAddressesViewController::countries()
{
    static const QList<QPair<QString, QString>> list = [] {
        QList<QPair<QString, QString>> made;
        for (const char *const *code = uloc_getISOCountries(); code && *code; ++code) {
            const QString region = QString::fromLatin1(*code);
            made.append({region, countryDisplayName(region, {}).value_or(QString())});
        }
        // The program's language, not the system's, orders the names it shows.
        std::stable_sort(made.begin(), made.end(),
                         [order = NameOrder()](const auto &left, const auto &right) {
                             return order(left.second, right.second);
                         });
        return made;
    }();
    return list;
}

int LoadOldWindowsAddressesViewController::maxLength(const QString &field)
{
    if (field == u"name")
        return 70;
    if (field == u"street")
        return 35;
    if (field == u"city")
        return 30;
    if (field == u"postalCode")
        return 10;
    if (field == u"buildingNo")
        return 16;
    return -1;
}

void LoadOldWindowsAddressesViewController::setAddresses(const QList<ConvertWinAddress> &addresses)
{
    m_addresses = addresses;
    {
        const QSignalBlocker blocker(m_tableView);
        m_tableView->clearSelection();
        m_tableView->setRowCount(int(addresses.size()));
        for (int row = 0; row < addresses.size(); ++row) {
            auto *state = new QTableWidgetItem;
            state->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_tableView->setItem(row, stateColumn, state);
            auto *text = new QTableWidgetItem(addresses.at(row).stringValue());
            text->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_tableView->setItem(row, addressColumn, text);
        }
    }
    updateStates();
    if (!addresses.isEmpty())
        m_tableView->selectRow(0);
    else
        selectionDidChange();
}

int LoadOldWindowsAddressesViewController::selectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_tableView->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

ConvertWinAddress *LoadOldWindowsAddressesViewController::selectedAddress()
{
    const int row = selectedRow();
    return row >= 0 && row < m_addresses.size() ? &m_addresses[row] : nullptr;
}

void LoadOldWindowsAddressesViewController::selectionDidChange()
{
    // Undo covers the country changes of the address on screen only.
    m_undoManager->removeAllActions();
    ConvertWinAddress *address = selectedAddress();
    if (address && !address->newAddress && m_context)
        address->createAddress(*m_context);
    showFields(address);
}

void LoadOldWindowsAddressesViewController::showFields(const ConvertWinAddress *address)
{
    m_showing = true;
    const Address *fields = address ? address->newAddress : nullptr;
    const QString lines[] = {
        address ? address->addr1 : QString(), address ? address->addr2 : QString(),
        address ? address->addr3 : QString(), address ? address->addr4 : QString()};
    for (int line = 0; line < 4; ++line)
        m_selectedLines[line]->setText(lines[line]);
    m_newAddressName->setText(fields ? fields->name().value_or(QString()) : QString());
    m_newAddressStreet->setText(fields ? fields->street().value_or(QString()) : QString());
    m_newAddressHouse->setText(fields ? fields->buildingNo().value_or(QString()) : QString());
    m_newAddressZIP->setText(fields ? fields->postalCode().value_or(QString()) : QString());
    m_newAddressCity->setText(fields ? fields->city().value_or(QString()) : QString());
    for (ErrorTextField *field : {m_newAddressName, m_newAddressStreet, m_newAddressHouse,
                                  m_newAddressZIP, m_newAddressCity})
        checkLength(field);
    if (fields) {
        const QString code = fields->countryCode().value_or(QString()).toLower();
        for (int index = 0; index < m_newAddressCountry->count(); ++index) {
            if (m_newAddressCountry->itemData(index).toString().toLower() == code) {
                m_newAddressCountry->setCurrentIndex(index);
                break;
            }
        }
    }
    const bool enabled = fields != nullptr;
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_newAddressName, m_newAddressStreet, m_newAddressHouse,
                                          m_newAddressZIP, m_newAddressCity, m_newAddressCountry})
        control->setEnabled(enabled);
    m_showing = false;
}

void LoadOldWindowsAddressesViewController::textDidChange(ErrorTextField *field)
{
    if (m_showing)
        return;
    ConvertWinAddress *address = selectedAddress();
    if (!address || !address->newAddress)
        return;
    Address *fields = address->newAddress;
    const std::optional<QString> value = fieldValue(field->text());
    if (field == m_newAddressName)
        fields->setName(value);
    else if (field == m_newAddressStreet)
        fields->setStreet(value);
    else if (field == m_newAddressHouse)
        fields->setBuildingNo(value);
    else if (field == m_newAddressZIP)
        fields->setPostalCode(value);
    else if (field == m_newAddressCity)
        fields->setCity(value);
    // What the user types needs confirming again.
    address->isValid = false;
    updateStates();
    checkLength(field);
}

void LoadOldWindowsAddressesViewController::checkLength(ErrorTextField *field)
{
    QString key;
    if (field == m_newAddressName)
        key = u"name"_s;
    else if (field == m_newAddressStreet)
        key = u"street"_s;
    else if (field == m_newAddressHouse)
        key = u"buildingNo"_s;
    else if (field == m_newAddressZIP)
        key = u"postalCode"_s;
    else if (field == m_newAddressCity)
        key = u"city"_s;
    const int limit = maxLength(key);
    if (limit < 1)
        return;
    // The text stays as typed: the warning only says that it is too long for a payment.
    if (field->text().size() <= limit)
        field->setHint(std::nullopt);
    else
        field->setHint(
            Hint{Hint::State::warning, LocalizedStrings::paymentsDetailsAddressWarning()});
}

void LoadOldWindowsAddressesViewController::setCountry(const QString &code, bool updatePopup)
{
    ConvertWinAddress *address = selectedAddress();
    if (!address || !address->newAddress)
        return;
    Address *fields = address->newAddress;
    const std::optional<QString> previous = fields->countryCode();
    fields->setCountryCode(code.toUpper());
    if (updatePopup) {
        for (int index = 0; index < m_newAddressCountry->count(); ++index) {
            if (m_newAddressCountry->itemData(index).toString().compare(code,
                                                                        Qt::CaseInsensitive) == 0) {
                m_newAddressCountry->setCurrentIndex(index);
                break;
            }
        }
    }
    const QString restored = previous && !previous->isEmpty() ? previous->toLower() : u"ch"_s;
    m_undoManager->beginUndoGrouping();
    m_undoManager->registerUndo(this, [this, restored] { setCountry(restored, true); });
    m_undoManager->endUndoGrouping();
}

void LoadOldWindowsAddressesViewController::markSelectedValid()
{
    if (ConvertWinAddress *address = selectedAddress())
        address->isValid = true;
    updateStates();
}

void LoadOldWindowsAddressesViewController::updateStates()
{
    for (int row = 0; row < m_addresses.size(); ++row) {
        if (QTableWidgetItem *state = m_tableView->item(row, stateColumn))
            state->setIcon(m_addresses.at(row).isValid ? QIcon(ImageAsset{u"ok"_s}.image())
                                                       : QIcon());
    }
}

void LoadOldWindowsAddressesViewController::finish()
{
    if (m_didFinish)
        m_didFinish();
}

bool LoadOldWindowsAddressesViewController::allValid() const
{
    return std::all_of(m_addresses.cbegin(), m_addresses.cend(),
                       [](const ConvertWinAddress &address) { return address.isValid; });
}

void LoadOldWindowsAddressesViewController::confirmSelected()
{
    markSelectedValid();
    if (allValid()) {
        finish();
        return;
    }
    for (int row = 0; row < m_addresses.size(); ++row) {
        if (!m_addresses.at(row).isValid) {
            m_tableView->selectRow(row);
            return;
        }
    }
}

bool LoadOldWindowsAddressesViewController::ask(const QString &title, const QString &text)
{
    const AlertDescription alert{
        title,
        text,
        AlertDescription::Style::warning,
        {LocalizedStrings::generalButtonOk(), LocalizedStrings::generalButtonCancel()}};
    return m_question && m_question(isWindow() ? nullptr : window(), alert);
}

void LoadOldWindowsAddressesViewController::continueWithAddresses()
{
    if (allValid() || ask(LocalizedStrings::loadOldWindowsVersionAddressesContinueAlertTitle(),
                          LocalizedStrings::loadOldWindowsVersionAddressesContinueAlertText()))
        finish();
}

bool LoadOldWindowsAddressesViewController::shouldGoBack()
{
    return ask(LocalizedStrings::loadOldWindowsVersionAddressesBackAlertTitle(),
               LocalizedStrings::loadOldWindowsVersionAddressesBackAlertMessage());
}

} // namespace tarnwick
