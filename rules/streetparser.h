#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

/// Splits a street line into street and building number, number first ("12 rue du Lac") or last
/// ("Bahnhofstrasse 12a"); a post-office-box line is a street without number.
class StreetParser {
public:
    explicit StreetParser(const QString &string);

    const QString &string() const { return m_string; }
    QString street() const;
    /// Nothing when the line has no building number.
    std::optional<QString> buildingNo() const;

    /// Makes the split; done once, on the first read.
    void parse() const;

private:
    QString m_string;
    mutable bool m_wasParsed = false;
    mutable QString m_street;
    mutable std::optional<QString> m_buildingNo;
};

} // namespace tarnwick
