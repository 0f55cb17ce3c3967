#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>

namespace tarnwick {

/// Orders names as the user's language does: in German and French "Ägypten" stands with the
/// A, "Österreich" with the O and "Ålandinseln" with the A, not after "Zypern" as their code
/// points would put them. Case and accents decide only between names otherwise alike.
class NameOrder {
public:
    /// The order of \a locale; by default the language the program speaks.
    explicit NameOrder(const QLocale &locale = QLocale())
        : m_collator(locale)
    {}

    /// Whether \a left comes before \a right.
    bool operator()(const QString &left, const QString &right) const
    {
        return m_collator.compare(left, right) < 0;
    }

private:
    QCollator m_collator;
};

} // namespace tarnwick
