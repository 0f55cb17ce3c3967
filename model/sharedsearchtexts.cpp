#include "sharedsearchtexts.h"

#include "addresstexts.h"
#include "dateformatters.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

QString SharedSearchTexts::dateText(const std::optional<QDateTime> &date)
{
    if (!date)
        return u" "_s;
    if (!m_medium) {
        m_medium = &mediumDateFormatter();
        m_short = &shortDateFormatter();
    }
    return m_medium->string(*date) + u' ' + m_short->string(*date);
}

QString SharedSearchTexts::countryName(const std::optional<QString> &code)
{
    if (!code)
        return {};
    // A document's addresses name a handful of countries.
    if (const auto found = m_countries.constFind(*code); found != m_countries.cend())
        return *found;
    const QString name = countryDisplayName(code->toUpper()).value_or(QString());
    m_countries.insert(*code, name);
    return name;
}

} // namespace tarnwick
