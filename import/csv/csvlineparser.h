#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tarnwick {

/// Blanks, tabs and the other Unicode space separators removed at both ends; line breaks stay.
QString trimmedBlanks(QStringView text);

/// Splits one line of a CSV payment file into its fields. Characters are whole characters
/// (grapheme clusters): a combining mark after a quote or a delimiter makes it another character.
class CSVLineParser {
public:
    explicit CSVLineParser(QChar delimiter);

    QChar delimiter() const { return m_delimiter; }

    /// The fields of \a line (without its line feed); an empty line gives one empty field.
    /// Enclosing quotes are removed; quotes inside a field stay as written, doubled ones too.
    QStringList fields(QStringView line) const;

private:
    QChar m_delimiter;
};

} // namespace tarnwick
