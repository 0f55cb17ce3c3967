#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;

namespace tarnwick {

class ListPopupView;

namespace platform {
class ObjectContext;
}

/// The towns of a postal code in the master data, main towns first, then by short and long
/// name: those of \a language ("de", "fr", "it"; empty for none), or, when it has none, the
/// main towns of every language. A town is named by its short name, else its long name;
/// duplicates stay. A failed fetch gives none. With \a country, only the towns the directory
/// lists in that country (Switzerland where a row names none).
QStringList lookUpTowns(const QString &postalCode, platform::ObjectContext &masterData,
                        const QString &language,
                        const std::optional<QString> &country = std::nullopt);

/// Completes the town of an address from its postal code: four digits typed into a served
/// field give the town at once when there is one, else a list next to the field that the
/// arrow keys, Return and Escape work while the focus stays in the field. The list is a child
/// of the container, so it closes with it.
class CitiesAutocompletion final : public QObject {
    Q_OBJECT
public:
    /// Receives the chosen town and the postal-code field it belongs to.
    using Selection = std::function<void(const QString &town, QLineEdit *field)>;
    /// The country an address ends with once its field's postal code reads the text given;
    /// none while that country is not settled.
    using Country = std::function<std::optional<QString>(QLineEdit *field, const QString &text)>;

    CitiesAutocompletion(QWidget *container, Selection selection);

    /// Completes the towns of \a field.
    void serve(QLineEdit *field);
    /// Offers only the towns of the country \a country gives, and none where it gives none, so
    /// that a postal code typed for another country's address never brings a town of this
    /// directory. Without, the towns of every country.
    void setCountry(Country country) { m_country = std::move(country); }
    /// The list of towns; shown while there is a choice.
    ListPopupView *list() const { return m_list; }

    /// Looks up \a text for \a field and offers what it finds.
    void postalCodeEdited(QLineEdit *field, const QString &text);
    void hideList();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTowns(const QStringList &towns, QLineEdit *field);
    void choose(int row, bool hide);

    QWidget *m_container = nullptr;
    ListPopupView *m_list = nullptr;
    Selection m_selection;
    Country m_country;
    QPointer<QLineEdit> m_target;
    QStringList m_cities;
};

} // namespace tarnwick
