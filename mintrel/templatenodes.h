#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace mintrel::detail {

/// One expression of a tag: a key path, a literal, a function call or a pipe.
struct Expression {
    enum class Kind { KeyPath, Text, Integer, Call, Pipe };

    Kind kind = Kind::KeyPath;
    /// The key path, the text literal, or the function or pipe name.
    QString text;
    qint64 integer = 0;
    /// The arguments of a call; for a pipe, its one operand.
    std::vector<Expression> operands;
};

/// One piece of a parsed template, with the line its tag starts on.
struct Node {
    enum class Kind { Text, Print, If, For };

    Kind kind = Kind::Text;
    int line = 0;
    /// Template text, copied to the page as it stands.
    QByteArray text;
    Expression expression;
    /// The loop variable of a for block.
    QString variable;
    std::vector<Node> body;
    /// What an if block renders when false, a for block when the list is empty.
    std::vector<Node> otherwise;
};

} // namespace mintrel::detail
