#pragma once

#include "mintrel_export.h"

#include <QString>

namespace mintrel {

/// Why a template could not be read or rendered, and where: the template file and the line of
/// the tag. A rendering that fails gives this and no page.
struct MINTREL_EXPORT TemplateError {
    enum class Code {
        /// The template file could not be read.
        UnreadableFile,
        /// "{{" without its "}}".
        UnclosedTag,
        /// A text literal that does not end on its line.
        UnterminatedText,
        /// A tag whose expression cannot be read.
        InvalidExpression,
        /// "{{#name}}" or "{{/name}}" with a name that is no block.
        UnknownBlock,
        /// "{{#if}}" or "{{#for}}" that is never closed.
        UnclosedBlock,
        /// "{{#else}}" or a closing tag without the block it belongs to.
        StrayTag,
        /// More blocks inside each other, or a longer expression, than any page needs.
        TooDeeplyNested,
        /// A key that the object, or the list, does not answer.
        UnknownKey,
        /// "| " without a pipe name.
        EmptyPipe,
        /// A pipe name that is not in the pipe table, or a value no pipe takes.
        UnknownPipe,
        /// A function name that is not in the function table.
        UnknownFunction,
        /// A function refused its arguments.
        FunctionFailed,
        /// "{{#for}}" over something that is no list.
        NotAList,
        /// "{{ e }}" of a list or of an object without text.
        NotPrintable,
    };

    Code code = Code::InvalidExpression;
    QString message;
    QString file;
    int line = 0;

    /// "\"file\" line: message", the form in which the error is shown; a message that starts
    /// with its own place (unknown functions) is shown as it is.
    QString description() const;

    friend bool operator==(const TemplateError &, const TemplateError &) = default;
};

} // namespace mintrel
