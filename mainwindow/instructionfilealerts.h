#pragma once

#include <paymentfiles/instructionfilewriter.h>
#include <paymentfiles/paymentorderwriting.h>
#include <ui/alertdescription.h>

#include <QStringList>

namespace tarnwick {

/// The alert that tells the user why an order's file was not written.
AlertDescription describeInstructionFileError(const InstructionFileWriter::Error &error);

/// The note that tells the user which payments' accounting texts a DTA file holds only the
/// start of.
AlertDescription describeShortenedAccountingTexts(const QStringList &shortened);

/// The warning after an order was written that holds orange or red slips, each named as the
/// alerts name payments.
AlertDescription describeRetiredSlips(const QStringList &payments);
/// The same with the payments' names already on one line each.
AlertDescription describeRetiredSlips(const QString &paymentLines);

/// The alert at an open that tells which order's file lies where under which temporary name.
/// The names come from the document and its record, which may have been handed over: each is
/// quoted on one line of its own with every control character, and every quote mark that could
/// be taken for the end of the alert's quote, shown as a mark; and the list stops after a few
/// entries with the count of the rest, so that the alert fits a screen.
AlertDescription describeUnsettledOrderFiles(const QList<UnsettledOrderFile> &files);

} // namespace tarnwick
