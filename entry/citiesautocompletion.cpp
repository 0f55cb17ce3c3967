/*
 * Fills in the town of an address while its postal code is typed. An edit in a served field closes
 * the list, and a four-character number is looked up in the master data, limited to one country if
 * a country function is set. A single town goes straight to the selection callback; several go
 * into the popup list, where moving to a row passes its town on and activating one also closes the
 * list. The towns and the field they belong to are kept for these later choices.
 */
#include "citiesautocompletion.h"

#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>
#include <rules/masterdatacontext.h>
#include <ui/listpopupview.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr int listWidth = 220;
// Used twice: as the gap between field and list, and as extra height on top of what the rows need.
constexpr int listOffset = 5;

QString languageOf(const platform::ManagedObject &row)
{
    switch (row.value(u"rawLanguage"_s).toInt()) {
    case 1:
        return u"de"_s;
    case 2:
        return u"fr"_s;
    case 3:
        return u"it"_s;
    default:
        return QString();
    }
}

// The directory's rows name their country; Swiss ones may name none.
bool isOfCountry(const platform::ManagedObject &row, const QString &country)
{
    QString listed = row.value(u"countryCode"_s).toString().trimmed();
    if (listed.isEmpty())
        listed = u"CH"_s;
    return listed.compare(country.trimmed(), Qt::CaseInsensitive) == 0;
}

QString currentLanguage()
{
    // The C locale counts as no language. A language that languageOf() never returns, such as
    // "en", matches no row, so the lookup falls back to the main towns.
    const QLocale locale;
    return locale.language() == QLocale::C ? QString() : QLocale::languageToCode(locale.language());
}

} // namespace

QStringList lookUpTowns(const QString &postalCode, platform::ObjectContext &masterData,
                        const QString &language, const std::optional<QString> &country)
{
    platform::FetchRequest request;
    request.entityName = u"PostalCode"_s;
    request.predicate = platform::Predicate::format(u"code = %@"_s, postalCode);
    request.sortDescriptors = {
        {u"isMain"_s, false}, {u"townShortName"_s, true}, {u"townLongName"_s, true}};
    const auto fetched = masterData.fetch(request);
    if (!fetched)
        return {};
    // The country is applied before the language, so the fallback to main towns below cannot bring
    // in a town of another country. Both passes keep the fetched order.
    QList<platform::ManagedObject *> ofCountry;
    for (platform::ManagedObject *row : *fetched)
        if (!country || isOfCountry(*row, *country))
            ofCountry.append(row);
    QList<platform::ManagedObject *> rows;
    for (platform::ManagedObject *row : std::as_const(ofCountry))
        if (languageOf(*row) == language)
            rows.append(row);
    if (rows.isEmpty()) {
        for (platform::ManagedObject *row : std::as_const(ofCountry))
            if (row->value(u"isMain"_s).toBool())
                rows.append(row);
    }
    QStringList towns;
    for (const platform::ManagedObject *row : std::as_const(rows)) {
        QString name = row->value(u"townShortName"_s).toString();
        if (name.isEmpty())
            name = row->value(u"townLongName"_s).toString();
        if (!name.isEmpty())
            towns.append(name);
    }
    return towns;
}

CitiesAutocompletion::CitiesAutocompletion(QWidget *container, Selection selection)
    : QObject(container)
    , m_container(container)
    , m_list(new ListPopupView(container))
    , m_selection(std::move(selection))
{
    m_list->hide();
    connect(m_list, &ListPopupView::rowActivated, this, [this](int row) { choose(row, true); });
    connect(m_list, &ListPopupView::selectionMoved, this, [this](int row) { choose(row, false); });
    // Focus anywhere but the field closes the list.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (m_list->isVisible() && now != m_target && now != m_list)
            hideList();
    });
}

// Call it once per field: a second call would connect again and look up each edit twice.
// textEdited reports only the user's typing, so filling the field with setText starts no lookup.
void CitiesAutocompletion::serve(QLineEdit *field)
{
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this,
            [this, field](const QString &text) { postalCodeEdited(field, text); });
}

void CitiesAutocompletion::postalCodeEdited(QLineEdit *field, const QString &text)
{
    hideList();
    bool isNumber = false;
    text.toInt(&isNumber);
    if (text.size() != 4 || !isNumber)
        return;
    platform::ObjectContext *masterData = masterDataViewContext();
    if (!masterData)
        return;
    std::optional<QString> country;
    if (m_country) {
        // The town the user had stays while the address's country is not settled.
        country = m_country(field, text);
        if (!country)
            return;
    }
    showTowns(lookUpTowns(text, *masterData, currentLanguage(), country), field);
}

void CitiesAutocompletion::showTowns(const QStringList &towns, QLineEdit *field)
{
    if (towns.size() == 1) {
        m_selection(towns.first(), field);
        return;
    }
    if (towns.isEmpty())
        return;
    // choose() reads both the towns and the field, so they are in place before the list is filled
    // and shown.
    m_cities = towns;
    m_target = field;
    m_list->setRows(towns);
    const int height = std::min(m_list->fittingHeight() + listOffset, m_container->height() / 2);
    // Above the field when there is room, else below it.
    const QRect fieldRect = QRect(field->mapTo(m_container, QPoint(0, 0)), field->size());
    // With a list 120 high, a field whose top is at 200 gives 200 - 5 - 120 = 75, and the list
    // sits above it; a top at 100 gives -25, so the list goes below.
    int y = fieldRect.top() - listOffset - height;
    if (y < 0)
        y = fieldRect.bottom() + listOffset;
    m_list->setGeometry(fieldRect.left(), y, listWidth, height);
    m_list->show();
    m_list->raise();
    // Fills in the first town at once and leaves the list open for another choice.
    choose(0, false);
}

void CitiesAutocompletion::hideList()
{
    m_list->hide();
}

void CitiesAutocompletion::choose(int row, bool hide)
{
    if (row < 0 || row >= m_cities.size())
        return;
    if (hide)
        hideList();
    if (m_target)
        m_selection(m_cities.at(row), m_target);
}

bool CitiesAutocompletion::eventFilter(QObject *watched, QEvent *event)
{
    // A key the list handles is swallowed here, so the field does not act on it as well.
    if (event->type() == QEvent::KeyPress && watched == m_target &&
        m_list->handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
