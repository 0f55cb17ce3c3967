#pragma once

#include "codeline.h"
#include "yorvel_export.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace yorvel {

/// Splits the code line of a red or orange Swiss payment slip into its parts. Every digit group
/// that carries a check digit is checked before anything is taken over.
class YORVEL_EXPORT CodeLineInterpreter {
public:
    explicit CodeLineInterpreter(const QString &codeLine);

    QString codeLine() const { return m_codeLine; }
    /// The record the last `interpret` filled.
    const CodeLine &codeLineObject() const { return m_codeLineObject; }

    /// Tries the red slip forms, then the orange ones; nothing when the line fits neither.
    std::optional<CodeLine> interpret();
    /// The red slip forms: postal account only, "420>", "415>…" and the bank slip.
    bool interpretAsES();
    /// The orange slip forms: "<" amount block, 15-digit reference, 3- or 13-digit head.
    bool interpretAsESR();

    /// The text up to the first ">" (white space in front skipped) when its last digit checks.
    static std::optional<QString> scanRecipient(QStringView text);

private:
    bool interpretBankSlip();
    bool interpretAmountBlockSlip();
    bool interpretShortReferenceSlip();
    bool interpretHeadSlip(qsizetype headLength);

    QString m_codeLine;
    CodeLine m_codeLineObject;
};

} // namespace yorvel
