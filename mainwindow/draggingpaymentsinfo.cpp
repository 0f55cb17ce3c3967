#include "draggingpaymentsinfo.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString DraggingPaymentsInfo::pasteboardType()
{
    return u"com.brevandor.tarnwick2.payment_index"_s;
}

DraggingPaymentsInfo DraggingPaymentsInfo::fromRows(bool isAllPaymentsNew, QList<int> rows)
{
    DraggingPaymentsInfo info;
    info.m_isAllPaymentsNew = isAllPaymentsNew;
    info.m_fromRows = true;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    info.m_rows = std::move(rows);
    return info;
}

DraggingPaymentsInfo DraggingPaymentsInfo::fromString(const QString &text)
{
    DraggingPaymentsInfo info;
    info.m_string = text.trimmed();
    info.m_isAllPaymentsNew = info.m_string.startsWith(u'1');
    return info;
}

QString DraggingPaymentsInfo::pasteboardString() const
{
    if (!m_fromRows)
        return m_string;
    QString text = m_isAllPaymentsNew ? u"1"_s : u"0"_s;
    if (m_rows.isEmpty())
        return text;
    QStringList numbers;
    for (const int row : m_rows)
        numbers.append(QString::number(row));
    return text + u' ' + numbers.join(u',');
}

QList<int> DraggingPaymentsInfo::rowIndexes() const
{
    if (m_fromRows)
        return m_rows;
    if (m_string.size() < 3)
        return {};
    QList<int> rows;
    for (const QString &piece : m_string.mid(2).split(u',')) {
        // Only plain decimal digits name a row: no sign, no blank.
        const bool digits =
            !piece.isEmpty() && std::all_of(piece.cbegin(), piece.cend(),
                                            [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool ok = false;
        const int row = digits ? piece.toInt(&ok) : -1;
        if (ok)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace tarnwick
