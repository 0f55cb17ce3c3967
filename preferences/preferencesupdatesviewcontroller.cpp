/*
 * Builds a pane with a button that checks for program updates and, below it, one row per entry of
 * allExternalData. A row's ExternalDataHandler stands between an ExternalDataEntity and the
 * widgets: it subscribes to the entity's status, brings changes to the main thread and rewrites
 * the text and the button from the status as it is by then. A click goes the other way, through
 * the handler into the entity's update(). The check box takes no part in this and mirrors a key in
 * UserDefaults. Rows are found again by position, so they must be added in the order of
 * allExternalData.
 */
#include "preferencesupdatesviewcontroller.h"

#include <masterdata/externaldataentity.h>
#include <model/dateformatters.h>
#include <model/observable/eventsubscription.h>
#include <model/observable/valuechange.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/sectiontitle.h>
#include <updates/updatesbaseviewcontroller.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The height is fixed, so a row keeps its size whatever its status text says.
constexpr int rowHeight = 45;
QString holdingsSeparator()
{
    return u" · "_s;
}

// The handler keeps its own copy. The holdings text stays a key because its count is read anew
// whenever holdings() builds the text.
struct SetTexts {
    QString title;
    QString neverUpdated;
    /// Names what the set holds, with the count as its argument.
    QString holdingsKey;
};

SetTexts textsOf(ExternalData set)
{
    // There is no default case, so a compiler that checks switches over enumerations can report a
    // set that has no texts.
    switch (set) {
    case ExternalData::bankMasterData:
        return {LocalizedStrings::preferencesUpdatesBankDataDirectory(),
                LocalizedStrings::preferencesUpdatesBankDataDirectoryEmptyDetails(),
                u"preferences.updates.holdings.bank_master_data"_s};
    case ExternalData::postalCodes:
        return {LocalizedStrings::preferencesUpdatesBankDataPostalCodes(),
                LocalizedStrings::preferencesUpdatesBankDataPostalCodesEmptyDetails(),
                u"preferences.updates.holdings.postal_codes"_s};
    case ExternalData::payments:
        return {LocalizedStrings::preferencesUpdatesBankDataInternationalPayments(),
                LocalizedStrings::preferencesUpdatesBankDataInternationalPaymentsEmptyDetails(),
                u"preferences.updates.holdings.international_payments"_s};
    case ExternalData::sepaBanks:
        return {LocalizedStrings::preferencesUpdatesBankDataSepaBanks(),
                LocalizedStrings::preferencesUpdatesBankDataSepaBanksEmptyDetails(),
                u"preferences.updates.holdings.sepa_banks"_s};
    case ExternalData::sepaCountries:
        return {LocalizedStrings::preferencesUpdatesBankDataSepaCountries(),
                LocalizedStrings::preferencesUpdatesBankDataSepaCountriesEmptyDetails(),
                u"preferences.updates.holdings.sepa_countries"_s};
    case ExternalData::ibanFormats:
        return {LocalizedStrings::preferencesUpdatesBankDataIbanFormats(),
                LocalizedStrings::preferencesUpdatesBankDataIbanFormatsEmptyDetails(),
                u"preferences.updates.holdings.iban_formats"_s};
    case ExternalData::holidays:
        return {LocalizedStrings::preferencesUpdatesBankDataHolidays(),
                LocalizedStrings::preferencesUpdatesBankDataHolidaysEmptyDetails(),
                u"preferences.updates.holdings.holidays"_s};
    case ExternalData::configuration:
        return {LocalizedStrings::preferencesUpdatesBankDataConfiguration(),
                LocalizedStrings::preferencesUpdatesBankDataConfigurationEmptyDetails(),
                u"preferences.updates.holdings.configuration"_s};
    }
    // Reached by a value that matches none of the cases; the row would then have empty texts.
    return {};
}

/// Drives one row: shows its set's status as it changes and downloads the set on request.
class ExternalDataHandler final : public QObject {
public:
    using StatusChange = ValueChange<ExternalDataStatus>;

    // The label and the button belong to the row's view and are merely watched here, while the
    // parent owns the handler. Nothing is shown until setEntity() is called.
    ExternalDataHandler(QLabel *label, QPushButton *button, SetTexts texts,
                        std::function<void(const AlertDescription &)> presentAlert, QObject *parent)
        : QObject(parent)
        , m_label(label)
        , m_button(button)
        , m_texts(std::move(texts))
        , m_presentAlert(std::move(presentAlert))
    {
        connect(button, &QPushButton::clicked, this, &ExternalDataHandler::startDownload);
    }

    // The status reference is shared and may live longer than this row, so the subscription has to
    // be taken back here.
    ~ExternalDataHandler() override
    {
        if (m_status && m_statusDescription)
            m_status->afterChange()->remove(m_statusDescription);
    }

    /// The set shown (not owned); its status changes reach the row from now on.
    void setEntity(ExternalDataEntity *entity)
    {
        // The former set's subscription goes first, while m_status still refers to that set;
        // otherwise its changes would go on refreshing this row.
        if (m_status && m_statusDescription)
            m_status->afterChange()->remove(m_statusDescription);
        m_statusDescription.reset();
        m_status.reset();
        m_entity = entity;
        if (!m_entity) {
            updateStatus();
            return;
        }
        // Kept as a member because the subscription must later be removed from this same
        // reference.
        m_status = m_entity->status();
        const QPointer<ExternalDataHandler> self(this);
        // Status changes may come from any thread; the row changes on the main thread only.
        m_statusDescription = m_status->afterChange()->add(this, [self](const StatusChange &) {
            // The application object lives in the main thread: a change from another thread is
            // queued there, one from the main thread is handled at once. As the call is not tied
            // to the handler, it can run after the handler is gone, hence the check of the guarded
            // pointer.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
                if (self)
                    self->updateStatus();
            });
        });
        // Shows the status as it stands now, without waiting for a first change.
        updateStatus();
    }

    // Reads the current status instead of the change that was reported, so a call that was queued
    // for a while still shows the newest state. The button is enabled in the two resting phases,
    // wasNotUpdated and finished, and disabled while work is under way or no entity is set. It
    // touches widgets and so must run on the main thread.
    void updateStatus()
    {
        if (!m_entity) {
            show(m_texts.neverUpdated, false);
            return;
        }
        const ExternalDataStatus status = m_status->value();
        switch (status.phase) {
        case ExternalDataStatus::Phase::downloading:
            // Without a known size (or with none at all) the bytes so far are all there is.
            if (status.expectedBytes <= 0) {
                // SI units count in thousands: 1,500,000 bytes read as 1.5 MB in an English
                // locale.
                show(LocalizedStrings::preferencesUpdatesDownloadingBytes(
                         QLocale().formattedDataSize(status.writtenBytes, 1,
                                                     QLocale::DataSizeSIFormat)),
                     false);
            } else {
                // The division is done in floating point, since whole numbers would give 0 until
                // the end. The result is cut, not rounded: 999 of 1000 bytes is 99.9 and shows as
                // 99, so 100 does not appear before all expected bytes are written.
                const double percent =
                    double(status.writtenBytes) / double(status.expectedBytes) * 100.0;
                show(LocalizedStrings::preferencesUpdatesDownloading(qint64(std::trunc(percent))),
                     false);
            }
            return;
        case ExternalDataStatus::Phase::unzipping:
            // A fraction that is not finite counts as 0, because converting it to an integer would
            // be undefined. 0.876 shows as 87.
            show(LocalizedStrings::preferencesUpdatesUnzipping(qint64(
                     std::trunc(std::isfinite(status.fraction) ? status.fraction * 100.0 : 0.0))),
                 false);
            return;
        case ExternalDataStatus::Phase::parsing:
            show(LocalizedStrings::preferencesUpdatesSerializing(), false);
            return;
        case ExternalDataStatus::Phase::wasNotUpdated: {
            // Rows that no update brought came with the program.
            const QString held = holdings();
            show(held.isEmpty()
                     ? m_texts.neverUpdated
                     : held + holdingsSeparator() +
                           LocalizedStrings::lookup(u"preferences.updates.from_program"_s),
                 true);
            return;
        }
        case ExternalDataStatus::Phase::finished:
            if (const std::optional<QDateTime> date = m_entity->lastUpdate()) {
                const QString held = holdings();
                // The time of the update comes first and the holdings follow; without records the
                // separator is left out too.
                show(LocalizedStrings::preferencesUpdatesLastUpdated(
                         shortDateTimeFormatter().string(*date)) +
                         (held.isEmpty() ? QString() : holdingsSeparator() + held),
                     true);
            }
            return;
        }
    }

    /// What the store holds of the set: how many records, of which day; empty without records.
    QString holdings() const
    {
        // An unknown count and a count of zero are treated alike: there is nothing to name.
        const std::optional<qint64> count = m_entity->storedCount();
        if (!count || *count <= 0)
            return {};
        // The count is formatted before it goes into the text, so 12500 becomes 12,500 in an
        // English locale.
        QString text =
            LocalizedStrings::formatValue(m_texts.holdingsKey, QLocale().toString(*count));
        // This is a different date from lastUpdate(), which the finished phase shows; when it is
        // missing, the count stands alone.
        if (const std::optional<QDateTime> day = m_entity->lastUpdateServerDate()) {
            text += holdingsSeparator() +
                    LocalizedStrings::formatValue(u"preferences.updates.data_as_of"_s,
                                                  mediumDateFormatter().string(*day));
        }
        return text;
    }

    /// Downloads the set now, whatever its switch says; the button stays disabled until the
    /// download has ended, so that a second one cannot start meanwhile.
    void startDownload()
    {
        if (!m_entity)
            return;
        // Disabled before update() is called: if the end were reported at once, disabling
        // afterwards would leave the button off.
        if (m_button)
            m_button->setEnabled(false);
        const QPointer<ExternalDataHandler> self(this);
        // A copy of its own lets the alert appear even when the row is gone by the time the
        // download fails.
        const auto present = m_presentAlert;
        m_entity->update(
            nullptr, std::nullopt, [self, present](std::optional<platform::Error> error) {
                // The end of the download is brought to the main thread in the same way as a
                // status change, because it touches widgets.
                QMetaObject::invokeMethod(QCoreApplication::instance(), [self, present, error] {
                    if (error && present)
                        present(UpdatesBaseViewController::alertDescription(*error));
                    // Checked after the alert, since the handler may have gone while the alert was
                    // up.
                    if (self && self->m_button)
                        self->m_button->setEnabled(true);
                });
            });
    }

private:
    void show(const QString &text, bool buttonEnabled)
    {
        if (m_label)
            m_label->setText(text);
        if (m_button)
            m_button->setEnabled(buttonEnabled);
    }

    // Not owned: it has to outlive the handler or be replaced through setEntity(). When it is
    // null, m_status and m_statusDescription are null too.
    ExternalDataEntity *m_entity = nullptr;
    std::shared_ptr<ExternalDataEntity::StatusReference> m_status;
    std::shared_ptr<EventSubscription<StatusChange>> m_statusDescription;
    // The row's view and the handler are both children of the pane, so the widgets can be
    // destroyed before the handler; guarded pointers turn null then, and show() skips them.
    QPointer<QLabel> m_label;
    QPointer<QPushButton> m_button;
    SetTexts m_texts;
    // May be empty; a failed download then ends without an alert.
    std::function<void(const AlertDescription &)> m_presentAlert;
};

} // namespace

PreferencesUpdatesViewController::PreferencesUpdatesViewController(
    const PreferencesServices &services, QWidget *parent)
    : QWidget(parent)
    , m_checkUpdates(
          new QPushButton(LocalizedStrings::preferencesUpdatesApplicationCheckUpdates(), this))
{
    // The layout must exist before the first addRow(), which fetches it through layout().
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sectionTitle(LocalizedStrings::preferencesUpdatesApplication(), this));
    auto *application = new QHBoxLayout;
    application->addWidget(m_checkUpdates);
    application->addStretch();
    layout->addLayout(application);
    // Without the service the button stays visible but disabled, and nothing is connected, since
    // calling an empty function would throw.
    m_checkUpdates->setEnabled(bool(services.checkForUpdates));
    if (services.checkForUpdates)
        connect(m_checkUpdates, &QPushButton::clicked, this, services.checkForUpdates);
    layout->addSpacing(12);
    layout->addWidget(sectionTitle(LocalizedStrings::preferencesUpdatesBankData(), this));
    for (const ExternalData set : allExternalData)
        addRow(set, services);
    layout->addStretch();
}

// Appends exactly one entry to m_rows per call, which row() relies on. The view, the handler and
// the connections all end with the pane.
void PreferencesUpdatesViewController::addRow(ExternalData set, const PreferencesServices &services)
{
    const SetTexts texts = textsOf(set);
    auto *view = new QWidget(this);
    view->setFixedHeight(rowHeight);
    auto *rowLayout = new QGridLayout(view);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setVerticalSpacing(0);
    Row row;
    row.titleButton = new QCheckBox(texts.title, view);
    row.subtitleLabel = new QLabel(view);
    row.button = new QPushButton(LocalizedStrings::preferencesUpdatesBankDataDownloadNow(), view);
    QFont small = row.subtitleLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    row.subtitleLabel->setFont(small);
    rowLayout->addWidget(row.titleButton, 0, 0);
    rowLayout->addWidget(row.subtitleLabel, 1, 0);
    // The button spans both lines of the row, and the first column takes the spare width, so the
    // buttons line up at the right edge.
    rowLayout->addWidget(row.button, 0, 1, 2, 1, Qt::AlignVCenter);
    rowLayout->setColumnStretch(0, 1);
    qobject_cast<QVBoxLayout *>(layout())->addWidget(view);

    auto *handler =
        new ExternalDataHandler(row.subtitleLabel, row.button, texts, services.presentAlert, this);
    // Without the service, or while it returns null, the row shows its never-updated text with the
    // button disabled.
    handler->setEntity(services.externalData ? services.externalData(set) : nullptr);

    // The switch is on while nothing is stored, and follows changes made elsewhere.
    const QString key = downloadSwitchKey(set);
    QCheckBox *box = row.titleButton;
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    box->setChecked(defaults.value<bool>(key).value_or(true));
    // Listens to clicked, which setChecked() does not emit. A change that arrives from elsewhere
    // therefore moves the switch without being written back.
    connect(box, &QCheckBox::clicked, this,
            [key](bool on) { platform::UserDefaults::standard().setValue(key, on); });
    // The check box is the context, so the connection ends with it. The signal reports changes of
    // other keys too, and a key without a value turns the switch on again.
    connect(&defaults, &platform::UserDefaults::changed, box, [key, box](const QString &changed) {
        if (changed == key)
            box->setChecked(platform::UserDefaults::standard().value<bool>(key).value_or(true));
    });
    m_rows.append(row);
}

// Uses the position of the set in allExternalData as the index into m_rows: the third set is found
// at 2 and gives m_rows.at(2). The set must be in that list, as the position would otherwise lie
// past the last row.
const PreferencesUpdatesViewController::Row &
PreferencesUpdatesViewController::row(ExternalData set) const
{
    return m_rows.at(qsizetype(std::find(allExternalData.begin(), allExternalData.end(), set) -
                               allExternalData.begin()));
}

QCheckBox *PreferencesUpdatesViewController::titleButton(ExternalData set) const
{
    return row(set).titleButton;
}

QLabel *PreferencesUpdatesViewController::subtitleLabel(ExternalData set) const
{
    return row(set).subtitleLabel;
}

QPushButton *PreferencesUpdatesViewController::downloadButton(ExternalData set) const
{
    return row(set).button;
}

} // namespace tarnwick
