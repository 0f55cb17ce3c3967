// Accounting export (tab-separated): one line per payment of the selected payment orders,
// written as UTF-8 without byte-order mark, lines ended by CR LF.

// A spreadsheet opening the file takes a cell starting with one of these for a formula, which
// may fetch or run what a creditor's name or a text smuggled in; a leading apostrophe keeps the
// cell text.
var formulaStarts = "=+-@\t\r";

function field(value) {
    if (value === null || value === undefined)
        return "";
    var text = String(value);
    var guard = text.length > 0 && formulaStarts.indexOf(text.charAt(0)) >= 0 ? "'" : "";
    // A tab or line break inside a value would split the line or the record.
    return guard + text.replace(/[\t\r\n]+/g, " ");
}

// Amounts come as exact decimal text ("1234.5"); accounting wants at least two places. The text
// is padded as text, so no digit passes through a binary number. An amount stays a number, its
// sign included: it is no text a formula could hide in.
function amount(value) {
    if (value === null || value === undefined)
        return "";
    var text = String(value);
    var point = text.indexOf(".");
    var places = point < 0 ? 0 : text.length - point - 1;
    if (point < 0)
        text += ".";
    for (; places < 2; ++places)
        text += "0";
    return text;
}

var orders = document === null ? null : document.selectedPayInstructions;
if (orders === null || orders.length === 0)
    throw new Error("No payment order is selected.");

var lines = [["Date", "Credit account", "Debit account", "Amount", "Currency", "Text",
              "Creditor", "Payment order"].join("\t")];

for (var i = 0; i < orders.length; ++i) {
    var order = orders[i];
    var account = order.scriptingDebitAccount;
    var groups = order.scriptingChilds;
    for (var j = 0; j < groups.length; ++j) {
        var payments = groups[j].scriptingPayments;
        for (var k = 0; k < payments.length; ++k) {
            var payment = payments[k];
            var creditor = payment.scriptingCreditor;
            lines.push([
                field(app.formatDate(payment.executionDate, "dd.MM.yyyy")),
                field(payment.accountingCreditID),
                field(account === null ? null : account.accountingDebitID),
                amount(payment.amount),
                field(payment.currency),
                field(payment.displayAccountingText),
                field(creditor === null ? null : creditor.name),
                field(order.name)
            ].join("\t"));
        }
    }
}

app.writeExportFile(lines.join("\r\n") + "\r\n", { encoding: "utf-8", bom: false });
