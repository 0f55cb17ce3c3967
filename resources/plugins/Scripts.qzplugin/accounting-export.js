// Accounting export (tab-separated): one line per payment of the selected payment orders,
// written as UTF-8 without byte-order mark, lines ended by CR LF.

function field(value) {
    if (value === null || value === undefined)
        return "";
    // A tab or line break inside a value would split the line or the record.
    return String(value).replace(/[\t\r\n]+/g, " ");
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
                field(payment.amount),
                field(payment.currency),
                field(payment.displayAccountingText),
                field(creditor === null ? null : creditor.name),
                field(order.name)
            ].join("\t"));
        }
    }
}

app.writeExportFile(lines.join("\r\n") + "\r\n", { encoding: "utf-8", bom: false });
