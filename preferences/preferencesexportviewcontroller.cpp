#include "preferencesexportviewcontroller.h"

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <scripting/exportsettings.h>
#include <ui/chooselocationbutton.h>
#include <ui/errortokenfield.h>
#include <ui/wildcardtokensfieldmanager.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

QList<WildcardToken> supportedTokens()
{
    return {WildcardToken::day(), WildcardToken::month(), WildcardToken::year()};
}

void addHeading(QComboBox *popup, const QString &title)
{
    popup->addItem(title);
    if (auto *model = qobject_cast<QStandardItemModel *>(popup->model()))
        model->item(popup->count() - 1)->setEnabled(false);
}

} // namespace

// A pane destroyed while shown would otherwise hide in QWidget's destructor, when it is no longer
// the export pane, and the template field losing the focus would store its text through what is
// left of it. Hiding here ends that editing while the pane is whole.
PreferencesExportViewController::~PreferencesExportViewController()
{
    if (isVisible())
        hide();
}

PreferencesExportViewController::PreferencesExportViewController(
    const PreferencesServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    createControls();
    reloadScriptMenu();
    m_checkbox->setChecked(displayOpenDialogBeforeExporting());
    if (m_services.chooseFolder)
        m_storageButton->setFolderPanel(
            ChooseLocationButton::ModalFolderPanel(m_services.chooseFolder));
    m_storageButton->setPath(scriptExportDirectory());
    m_storageButton->setActionHandler([](const QString &folder) {
        defaults().setValue(exportKeys::scriptExportDirectory, folder);
    });
    m_templateDelegate->setSupportedTokens(supportedTokens());
    m_templateDelegate->setDidInsertToken([this] { storeTemplate(); });
    m_templateDelegate->setText(scriptExportTemplate());

    connect(m_checkbox, &QCheckBox::clicked, this,
            [](bool on) { defaults().setValue(exportKeys::displayOpenDialogBeforeExporting, on); });
    connect(m_scriptButton, &QComboBox::activated, this,
            &PreferencesExportViewController::scriptAction);
    connect(m_templateDelegate, &WildcardTokensFieldManager::editingEnded, this,
            &PreferencesExportViewController::storeTemplate);
}

void PreferencesExportViewController::createControls()
{
    m_checkbox = new QCheckBox(LocalizedStrings::preferencesExportCheckbox(), this);
    m_scriptButton = new QComboBox(this);
    m_storageButton = new ChooseLocationButton(this);
    m_templateField = new ErrorTokenField(this);
    m_templateDelegate = new WildcardTokensFieldManager(this);
    m_templateDelegate->setTokenField(m_templateField);
    m_templateButton = new QToolButton(this);
    m_templateButton->setArrowType(Qt::DownArrow);
    connect(m_templateButton, &QToolButton::clicked, this,
            [this] { m_templateDelegate->tokensAction(m_templateButton); });

    auto *layout = new QGridLayout(this);
    int row = 0;
    layout->addWidget(new QLabel(LocalizedStrings::preferencesExportAccountingApplication(), this),
                      row, 0, Qt::AlignRight);
    layout->addWidget(m_scriptButton, row++, 1);
    layout->addWidget(new QLabel(LocalizedStrings::preferencesExportStorageLocation(), this), row,
                      0, Qt::AlignRight);
    layout->addWidget(m_storageButton, row++, 1);
    layout->addWidget(new QLabel(LocalizedStrings::preferencesExportFileName(), this), row, 0,
                      Qt::AlignRight);
    auto *templateRow = new QHBoxLayout;
    templateRow->addWidget(m_templateField, 1);
    templateRow->addWidget(m_templateButton);
    layout->addLayout(templateRow, row++, 1);
    layout->addWidget(m_checkbox, row++, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(row, 1);
}

void PreferencesExportViewController::reloadScriptMenu()
{
    m_scriptButton->clear();
    const QList<Script> builtIn = m_services.listBuiltInScripts();
    const QList<Script> user = m_services.listUserScripts();
    const std::optional<QString> stored = scriptPath(builtIn);
    int selected = -1;
    const auto addScripts = [this, &stored, &selected](const QList<Script> &scripts) {
        for (const Script &script : scripts) {
            m_scriptButton->addItem(script.displayName(), script.path());
            if (stored == script.path())
                selected = m_scriptButton->count() - 1;
        }
    };
    addHeading(m_scriptButton, LocalizedStrings::preferencesExportBundleScripts());
    addScripts(builtIn);
    if (!user.isEmpty()) {
        m_scriptButton->insertSeparator(m_scriptButton->count());
        addHeading(m_scriptButton, LocalizedStrings::preferencesExportUserScripts());
        addScripts(user);
    }
    // Without a match the first built-in script shows; with no script at all, nothing.
    if (selected < 0 && !builtIn.isEmpty())
        selected = 1;
    m_scriptButton->setCurrentIndex(selected);
}

void PreferencesExportViewController::scriptAction()
{
    const QVariant path = m_scriptButton->currentData();
    if (path.typeId() == QMetaType::QString && !path.toString().isEmpty())
        defaults().setValue(exportKeys::scriptPath, path.toString());
    else
        defaults().remove(exportKeys::scriptPath);
}

void PreferencesExportViewController::storeTemplate()
{
    defaults().setValue(exportKeys::scriptExportTemplate, m_templateDelegate->text());
}

void PreferencesExportViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the window while the template is being edited ends that editing.
    if (m_templateField->hasFocus())
        storeTemplate();
}

} // namespace tarnwick
