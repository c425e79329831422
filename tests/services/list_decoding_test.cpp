// Long lists are read by position through each record's key layout, which the decoding
// thread remembers from record to record. A record whose keys differ from its neighbours'
// must still read exactly as it reads alone, on a thread that has seen nothing before. And
// a list read from its text (scanned, as the client reads long answers) must read exactly
// as its parsed document: the same records, or the same failure.
#include "models/bank_statement_row.h"
#include "models/journal_entry.h"
#include "models/packing_list_model.h"
#include "models/publishing_book_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_quotation_model.h"
#include "models/transaction_models.h"
#include "services/document_reader.h"
#include "services/json_elements.h"
#include "services/list_readers.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <functional>

namespace {

using Decode = std::function<QStringList(const QJsonArray &)>;
using DecodeScanned = std::function<QStringList(const JsonScan::Objects &)>;

// QJsonObject keeps its keys sorted, so two records with equal contents give the same text
// whatever order their keys were inserted in; comparing strings is then enough to compare records.
QString compact(const QJsonObject &map)
{
    return QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
}

// Each record as JSON text, or the failure's text.
QStringList outcome(const Decode &decode, const QJsonArray &array)
{
    // Only FormatException becomes text. Any other exception leaves the function, so it cannot
    // pass for an expected failure. The "failure " prefix is what alone() looks for, so the two
    // must change together.
    try {
        return decode(array);
    } catch (const FormatException &error) {
        return {QStringLiteral("failure ") + error.message()};
    }
}

// The list's text scanned as one run of elements, then read; "not scanned" when the text is
// not a list of objects the scan takes.
QStringList scannedOutcome(const DecodeScanned &decode, const QByteArray &text)
{
    // A refusal comes back as a marker that none of the readers writes. If Qt's side yields
    // records or a failure and this side refuses the text, the comparison fails and shows which
    // step gave up.
    const std::optional<QList<JsonElements::Range>> ranges = JsonElements::split(text);
    if (!ranges) return {QStringLiteral("not split")};
    JsonScan::Objects objects;
    // An empty list has no first or last range to take bounds from. It is scanned as an empty run
    // of zero elements, beginning and ending at offset 1, just after the opening bracket of "[]".
    const bool scanned = ranges->isEmpty()
                             ? objects.scan(text, 1, 1, 0)
                             : objects.scan(text, ranges->first().begin, ranges->last().end, ranges->size());
    if (!scanned) return {QStringLiteral("not scanned")};
    // The scan has already accepted the text here, so a FormatException comes from reading the
    // fields. It is worded exactly as in outcome(), which lets the tests compare the message and
    // not just the fact of failing.
    try {
        return decode(objects);
    } catch (const FormatException &error) {
        return {QStringLiteral("failure ") + error.message()};
    }
}

// The whole list, and its elements one at a time, each on a fresh thread.
QStringList alone(const Decode &decode, const QJsonArray &array)
{
    // The expected value for a whole list is put together from separate one-element decodes, in
    // list order. A record that prints several lines, such as an invoice with its items, adds all
    // of them before the next record's.
    QStringList result;
    for (const QJsonValue &element : array) {
        QStringList one;
        // The lambda writes to locals by reference, which holds only because wait() returns after
        // the thread has finished and before they go out of scope. A new thread per element
        // matters: reusing one would let a remembered layout reach the next record, and the
        // expected value would no longer be independent.
        QThread *thread = QThread::create([&] { one = outcome(decode, QJsonArray{element}); });
        thread->start();
        thread->wait();
        delete thread;
        // Decoding a whole list that throws yields no records at all, so the failure replaces
        // everything gathered so far. With three good records followed by a bad one, the result is
        // the single failure line, not three records and a failure.
        if (!one.isEmpty() && one.first().startsWith(u"failure ")) return one;
        result << one;
    }
    return result;
}

// The helpers are templates over the input so that the parsed array and the scanned objects pass
// through the same formatting code. A difference in the output can then come only from the
// reading.
template <typename Input>
QStringList books(const Input &input)
{
    QStringList out;
    for (const PublishingBook &book : ListReaders::ListReader<PublishingBook>{}(input))
        out << compact(book.toMap());
    return out;
}

template <typename Input>
QStringList houseMovements(const Input &input)
{
    QStringList out;
    for (const HouseTransaction &movement : ListReaders::ListReader<HouseTransaction>{}(input))
        out << compact(movement.toMap());
    return out;
}

// The fields are joined by hand, in a fixed order. An absent currency is written as "none", which
// keeps it apart from an empty name, and the flag is spelled out so that 1, true, "1", null and a
// missing key can be compared by what they decode to.
template <typename Input>
QStringList clientMovements(const Input &input)
{
    QStringList out;
    for (const PublishingTransaction &m : ListReaders::ListReader<PublishingTransaction>{}(input))
        out << QStringList{m.id,
                           m.clientId,
                           m.type,
                           QString::number(m.amount),
                           m.date,
                           m.description,
                           m.currencyName.value_or("none"),
                           m.isCash ? "cash" : "not cash"}
                   .join(u'|');
    return out;
}

// Each header is followed directly by its own lines, so a line that moved to another invoice, or
// changed places within one, alters the result just as a wrong value does.
template <typename Input>
QStringList salesInvoices(const Input &input)
{
    QStringList out;
    for (const PublishingSalesInvoice &invoice :
         DocumentReader::read<PublishingSalesInvoice, PublishingSaleItem>(input)) {
        out << compact(invoice.toMap());
        for (const PublishingSaleItem &line : invoice.items)
            out << compact(line.toMap(invoice.id));
    }
    return out;
}

// Text that does not parse gives an empty object without any error, so a slip in one of the
// literals below would quietly turn its base record into "{}". Check the literal first when a row
// behaves oddly after an edit.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Copies of base with the changes of each entry of variants ("-key" removes a key, "key"
// with a value sets it), the base record between every two of them.
QJsonArray listAround(const QJsonObject &base, const QList<QPair<QString, QJsonValue>> &variants, int copies = 3)
{
    // The list holds the leading copies plus two records for each variant. With the default 3
    // copies and one variant that is 5 records: base, base, base, variant, base. The copies let a
    // layout settle before it is disturbed, and the base after the variant shows whether the
    // disturbance leaks onward.
    QJsonArray array;
    int n = 0;
    auto numbered = [&](QJsonObject map) {
        // Only records that have an "id" are numbered, and the counter moves only for them. With
        // "-id" as the single variant the ids run id-0, id-1, id-2, none, id-3. Adding an id to
        // the others would undo the removal, and would give bank rows a key they do not have.
        if (map.contains("id")) map.insert("id", QStringLiteral("id-%1").arg(n++));
        return map;
    };
    for (int i = 0; i < copies; ++i)
        array.append(numbered(base));
    for (const auto &[change, value] : variants) {
        QJsonObject map = base;
        // The parts are applied from left to right, and every part without a dash gets the same
        // value. "-price,pricf" with 3 removes price and then sets pricf to 3. Where all parts are
        // removals the value is not used, which is why those entries pass an empty one.
        for (const QString &part : change.split(u',')) {
            if (part.startsWith(u'-'))
                map.remove(part.mid(1));
            else
                map.insert(part, value);
        }
        array.append(numbered(map));
        array.append(numbered(base));
    }
    return array;
}

// Same shape as salesInvoices(), header first and then its lines, but read through a StoredReader
// built for the header and line types.
template <typename Input>
QStringList quotations(const Input &input)
{
    QStringList out;
    const DocumentReader::StoredReader<PublishingQuotation, PublishingQuotationItem> read{"Quotation"};
    for (const PublishingQuotation &quotation : read(input)) {
        out << compact(quotation.toMap());
        for (const PublishingQuotationItem &line : quotation.items)
            out << compact(line.toMap(quotation.id));
    }
    return out;
}

template <typename Input>
QStringList packingLists(const Input &input)
{
    QStringList out;
    const DocumentReader::StoredReader<PackingList, PackingListItem> read{"Packing list"};
    for (const PackingList &list : read(input)) {
        out << compact(list.toMap());
        for (const PackingListItem &line : list.items)
            out << compact(line.toMap(list.id));
    }
    return out;
}

// Entries and lines are written field by field, with "none" for an absent optional. Only the
// fields listed here take part in the comparison; a field of the entry that is not written can
// show up only by making the read fail.
template <typename Input>
QStringList journal(const Input &input)
{
    QStringList out;
    const DocumentReader::StoredReader<JournalEntry, JournalItem> read{"Journal entry"};
    for (const JournalEntry &entry : read(input)) {
        out << QStringList{entry.id, entry.date, entry.description, entry.referenceId.value_or("none"),
                           entry.referenceType.value_or("none")}
                   .join(u'|');
        for (const JournalItem &line : entry.items)
            out << QStringList{line.id, line.accountId, QString::number(line.debit), QString::number(line.credit),
                               line.memo.value_or("none")}
                       .join(u'|');
    }
    return out;
}

// An absent currency amount is written as "none" rather than as a number, so a missing amount and
// an amount of 0 remain different results. The same holds for a missing client identifier against
// an empty one.
template <typename Input>
QStringList bankRows(const Input &input)
{
    QStringList out;
    for (const BankStatementRow &r : ListReaders::ListReader<BankStatementRow>{}(input))
        out << QStringList{r.date,
                           r.referenceType,
                           r.referenceId,
                           r.entryLabel,
                           r.memo,
                           r.statement,
                           r.accountIdentity,
                           r.offsetAccountName,
                           r.clientName,
                           r.clientId.value_or("none"),
                           QString::number(r.debit),
                           QString::number(r.credit),
                           r.currencyName.value_or("none"),
                           r.currencyAmount ? QString::number(*r.currencyAmount) : QStringLiteral("none")}
                   .join(u'|');
    return out;
}

// Any name not listed falls through to the sales invoices. The "sales" rows rely on this, but a
// mistyped reader name would land there too. A new reader needs a branch here and in
// scannedReader() under the same name, since the tests use both for one row.
Decode parsedReader(const QString &name)
{
    return name == u"books"        ? Decode(books<QJsonArray>)
           : name == u"house"      ? Decode(houseMovements<QJsonArray>)
           : name == u"movements"  ? Decode(clientMovements<QJsonArray>)
           : name == u"quotations" ? Decode(quotations<QJsonArray>)
           : name == u"packing"    ? Decode(packingLists<QJsonArray>)
           : name == u"journal"    ? Decode(journal<QJsonArray>)
           : name == u"bank"       ? Decode(bankRows<QJsonArray>)
                                   : Decode(salesInvoices<QJsonArray>);
}

// Must map each name to the same helper as parsedReader(); otherwise a row would compare two
// different kinds of record.
DecodeScanned scannedReader(const QString &name)
{
    return name == u"books"        ? DecodeScanned(books<JsonScan::Objects>)
           : name == u"house"      ? DecodeScanned(houseMovements<JsonScan::Objects>)
           : name == u"movements"  ? DecodeScanned(clientMovements<JsonScan::Objects>)
           : name == u"quotations" ? DecodeScanned(quotations<JsonScan::Objects>)
           : name == u"packing"    ? DecodeScanned(packingLists<JsonScan::Objects>)
           : name == u"journal"    ? DecodeScanned(journal<JsonScan::Objects>)
           : name == u"bank"       ? DecodeScanned(bankRows<JsonScan::Objects>)
                                   : DecodeScanned(salesInvoices<JsonScan::Objects>);
}

// The text of a value with each object's keys written last to first (Qt writes them sorted);
// an element's n-th key then stands elsewhere from one layout to the next.
QByteArray reversedKeys(const QJsonValue &value)
{
    // The line break and blank between elements are deliberate: the text has the same value as the
    // compact one while its offsets and spacing differ.
    if (value.isArray()) {
        QByteArrayList parts;
        for (const QJsonValue &element : value.toArray())
            parts << reversedKeys(element);
        return "[" + parts.join(",\n ") + "]";
    }
    if (value.isObject()) {
        const QJsonObject map = value.toObject();
        QByteArrayList parts;
        // The iterator starts at end(), which must not be dereferenced, so it steps back before
        // each use; an empty object skips the loop. For {"a":1,"b":2} the text becomes { "b" : 2,
        // "a" : 1 }, with blanks around the colons as well.
        for (auto it = map.end(); it != map.begin();) {
            --it;
            // QJsonDocument writes only arrays and objects at the top, so the key is wrapped in a
            // one-element array to have Qt escape it, and the two brackets are cut off again:
            // ["b"] becomes "b".
            parts << QJsonDocument(QJsonArray{it.key()}).toJson(QJsonDocument::Compact).chopped(1).mid(1) + " : "
                         + reversedKeys(it.value());
        }
        return "{ " + parts.join(", ") + " }";
    }
    // A plain value takes the same detour through a one-element array, so 5 is written as [5] and
    // cut back to 5.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

// Texts of a one-element list of books: the element is a book with one value written in
// the way of the row's name.
QByteArray bookWith(const QByteArray &key, const QByteArray &value)
{
    // Key and value are pasted in as raw bytes, with no escaping or checking, so a row controls
    // the exact spelling. bookWith("cost", "-0") ends in "cost":-0}]. A value may also carry
    // further members, as the "flags and null" row does to add two more keys.
    return R"([{"id":"b1","bookName":"كتاب","authorName":"مؤلف","price":40,"quantity":3,")" + key + "\":" + value
           + "}]";
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the suffix _data. The
// rows hold inputs only: what to expect is worked out during the run, from records decoded alone
// or from Qt's own parse, so adding a case means adding an input.
class ListDecodingTest : public QObject
{
    Q_OBJECT
private slots:
    void recordsReadAsAlone_data()
    {
        // The column names and types must match the QFETCH calls in recordsReadAsAlone(), and the
        // reader text must be one that the two reader selectors know.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QJsonArray>("list");

        const QJsonObject book = object(R"({"authorName":"أحمد","bookName":"الطريق 1","categoryId":"c1",
            "categoryName":"تصنيف","cost":24.0,"coverPath":null,"depositNumber":"2020","id":"b1","isbn":"978",
            "price":40.0,"publicationYear":"2000","publisherId":null,"publisherName":null,"quantity":100})");
        // Order matters in this list, because the combined row below picks its entries by
        // position. Insert new variants at the end, or adjust that selection.
        const QList<QPair<QString, QJsonValue>> bookVariants{
            {"-cost", {}}, // a key missing in the middle
            {"-id", {}}, // a required key missing: fails as alone
            {"aaa", "extra"}, // an extra key sorting first
            {"zzz", 5}, // an extra key sorting last
            {"-price,pricf", 3}, // one key exchanged for another of the same place
            {"coverPath", "/c.png"}, // a null becoming a value
            {"categoryId", QJsonValue::Null}, // a value becoming null
            {"quantity", 2.5}, // a value of the wrong kind
            {"bookName", 7},
            {"-authorName,-bookName", {}},
        };
        for (const auto &variant : bookVariants)
            QTest::newRow(qPrintable(QStringLiteral("books ") + variant.first))
                << "books" << listAround(book, {variant});
        // mid(2, 5) takes the entries at positions 2 to 6, from "aaa" to the null "categoryId",
        // giving 3 + 2 * 5 = 13 records. The variant without an id is left out because a single
        // failure would replace the whole result and hide how the other records read.
        QTest::newRow("books, every variant in one list") << "books" << listAround(book, bookVariants.mid(2, 5));

        const QJsonObject house = object(R"({"id":"h1","type":"إيراد","amount":1475.5,"date":"2021-01-04",
            "description":"فاتورة","balanceAfter":1475.5,"currencyName":null,"accountId":null,"clientId":"c1",
            "clientname":"دار"})");
        // The base spells the key "clientname". The variants drop it, then put "clientName" beside
        // it, so one record carries both spellings between neighbours that carry one.
        QTest::newRow("house movements")
            << "house" << listAround(house, {{"-clientname", {}}, {"clientName", "x"}, {"currencyName", "USD"}});
        QTest::newRow("house movements, amount as text") << "house" << listAround(house, {{"amount", "5"}});

        const QJsonObject movement = object(R"({"id":"m1","clientId":"c1","type":"فاتورة","amount":8534.0,
            "date":"2021-01-01","description":"رقم 1","currencyName":null,"isCash":1})");
        // The flag appears as 1 in the base and as true, "1", null and missing in the variants,
        // each between base records. A value held over from a neighbour would show as "cash" where
        // the record alone reads otherwise, or the reverse.
        QTest::newRow("client movements") << "movements"
                                          << listAround(movement, {{"isCash", true},
                                                                   {"isCash", "1"},
                                                                   {"isCash", QJsonValue::Null},
                                                                   {"-isCash", {}},
                                                                   {"balanceAfter", 3}});
        QTest::newRow("client movements, balance as text")
            << "movements" << listAround(movement, {{"balanceAfter", "3"}});

        const QJsonObject line = object(R"({"bookId":"b1","bookName":"كتاب","cost":36.9,"currencyPrice":null,
            "currencyTotal":null,"id":"l1","invoiceId":"i1","price":61.5,"quantity":5,"total":307.5})");
        const QJsonObject invoice = object(R"({"cashDiscount":0.0,"clientId":null,"clientName":null,
            "currencyName":null,"currencyNetTotal":null,"date":"2023-11-20","divideBy":null,"id":"i1",
            "multiplyBy":null,"netTotal":476.5,"percentageDiscount":0.0,"total":476.5,"buyerName":"مشتري",
            "buyerPhone":"0100","invoiceNumber":5,"isCash":1,"paymentSource":"treasury"})");
        // The header is taken by value, so each call gives a new invoice or entry and the shared
        // base objects stay as they were for the next one.
        auto withLines = [&](QJsonObject header, const QJsonArray &lines) {
            header.insert("items", lines);
            return header;
        };
        // Nine lines: three plain, then each variant followed by a plain one. "cost_" takes almost
        // the place of "cost" in the sorted keys, so only comparing the key itself tells them
        // apart. The last two variants have "bookid" beside "bookId", and then "bookid" on its
        // own.
        const QJsonArray lines = listAround(line, {{"-cost,cost_", 2.5}, {"bookid", "b9"}, {"-bookId,bookid", "b8"}});
        QJsonObject lowerCased;
        for (auto it = invoice.begin(); it != invoice.end(); ++it)
            lowerCased.insert(it.key().toLower(), it.value());
        QJsonObject renamedDiscount = invoice;
        renamedDiscount.remove("cashDiscount");
        renamedDiscount.insert("valuediscount", 12);
        // The base already holds "multiplyBy" as null, so this header carries a null under one
        // spelling and 4 under the other, with a rate besides.
        QJsonObject rateAndFactor = invoice;
        rateAndFactor.insert("currencyrate", 3);
        rateAndFactor.insert("multiplyby", 4);
        // The plain invoice comes back between the altered headers and at the end, so a header
        // layout picked up from an altered one is tried against the usual keys again. Every
        // invoice has the same nine lines, which puts line layouts and header layouts in
        // alternation.
        QTest::newRow("sales invoices") << "sales" << QJsonArray{withLines(invoice, lines),
                                                                 withLines(lowerCased, lines),
                                                                 withLines(invoice, lines),
                                                                 withLines(renamedDiscount, lines),
                                                                 withLines(rateAndFactor, lines),
                                                                 withLines(invoice, lines)};
        QJsonObject badLine = line;
        badLine.insert("quantity", "5");
        // The bad line is the last line of the second invoice, so a complete invoice and one good
        // line have been read before it. The outcome must still be the failure text alone, the
        // same text that the second invoice gives by itself.
        QTest::newRow("sales invoices, a bad line")
            << "sales" << QJsonArray{withLines(invoice, lines), withLines(invoice, QJsonArray{line, badLine})};

        // The journal as the server lists it: every key of an entry and of its lines.
        const QJsonObject journalLine = object(R"({"id":"jl1","entryId":"je1","accountId":"acc_bank","debit":8534.0,
            "credit":0.0,"memo":null})");
        // The renamed keys differ from the usual ones only in the case of one letter, so these
        // lines show whether a remembered layout compares keys exactly.
        const QJsonArray journalLines =
            listAround(journalLine, {{"memo", "ملاحظة"}, {"-entryId,entryid", "je1"}, {"-accountId,accountid", "a2"}});
        const QJsonObject entry = object(R"({"id":"je1","entryNumber":1,"date":"2021-01-01","description":"فاتورة 1",
            "referenceId":"r1","referenceType":"purchase_invoice","type":"automatic","isPosted":1,
            "statement":"فاتورة 1","accountIdentity":"supplier"})");
        QJsonObject lowerEntry = entry;
        lowerEntry.remove("referenceId");
        lowerEntry.insert("referenceid", "r2");
        QJsonObject bareEntry = entry;
        for (const char *key : {"referenceId", "referenceType", "statement", "accountIdentity"})
            bareEntry.remove(key);
        // The third entry has no "items" key at all while the fourth has an empty list; both stand
        // among entries with nine lines, so lines left over from a neighbour would show. The bare
        // entry also lacks four of the header's keys.
        QTest::newRow("journal") << "journal" << QJsonArray{withLines(entry, journalLines),
                                                            withLines(lowerEntry, journalLines),
                                                            bareEntry,
                                                            withLines(entry, {}),
                                                            withLines(bareEntry, journalLines),
                                                            withLines(entry, journalLines)};
        QJsonObject noEntryId = journalLine;
        noEntryId.remove("entryId");
        QJsonObject accountNumber = journalLine;
        accountNumber.insert("accountId", 4);
        QJsonObject statementNumber = entry;
        statementNumber.insert("statement", 3);
        QTest::newRow("journal, a line without its entry")
            << "journal" << QJsonArray{withLines(entry, journalLines), withLines(entry, {journalLine, noEntryId})};
        QTest::newRow("journal, an account of the wrong kind")
            << "journal" << QJsonArray{withLines(entry, journalLines), withLines(entry, {accountNumber})};
        // journal() does not write the statement, so this row can show the effect of the number 3
        // only through whether the entry fails and with what message.
        QTest::newRow("journal, a statement of the wrong kind")
            << "journal" << QJsonArray{withLines(entry, journalLines), withLines(statementNumber, journalLines)};

        // The bank's statement as the server lists it.
        const QJsonObject bankRow = object(R"({"date":"2024-05-01 08:00","referenceType":"publishing_invoice",
            "referenceid":"inv-1","referenceId":"inv-1","entryLabel":"فاتورة","memo":"","statement":"بيان",
            "accountIdentity":"client","offsetAccountName":"مكتبة","clientName":"مكتبة","clientId":"c-1",
            "debit":3000.0,"credit":0.0})");
        // These rows have no "id", so listAround() leaves them unnumbered. The base carries the
        // reference under two spellings with the same value, and the variants change or remove
        // only the lower-case one, which makes visible which spelling the reader takes. An empty
        // and a null client are both included because the output keeps them apart.
        QTest::newRow("bank statement") << "bank"
                                        << listAround(bankRow, {{"referenceid", 12},
                                                                {"referenceid", 2.5},
                                                                {"-referenceid", {}},
                                                                {"referenceType", QJsonValue::Null},
                                                                {"clientId", ""},
                                                                {"clientId", QJsonValue::Null},
                                                                {"currencyName", "دولار"},
                                                                {"currencyAmount", 60.0}});
        QTest::newRow("bank statement, an identifier of the wrong kind")
            << "bank" << listAround(bankRow, {{"referenceid", true}});
        QTest::newRow("bank statement, a debit as text") << "bank" << listAround(bankRow, {{"debit", "5"}});
    }

    void recordsReadAsAlone()
    {
        QFETCH(QString, reader);
        QFETCH(QJsonArray, list);
        const Decode decode = parsedReader(reader);
        // Worked out before the list is decoded on this thread, and on threads of its own, so
        // nothing that this thread remembers from earlier rows can enter the expected value.
        const QStringList expected = alone(decode, list);
        // Without this check a row whose list came out empty would compare nothing with nothing
        // and pass.
        QVERIFY(!expected.isEmpty());
        // Twice: the second time every layout of the list is already known.
        QCOMPARE(outcome(decode, list), expected);
        QCOMPARE(outcome(decode, list), expected);
        // From the list's text, in the keys' order, and in a changed order per element.
        QCOMPARE(scannedOutcome(scannedReader(reader), QJsonDocument(list).toJson(QJsonDocument::Compact)), expected);
        // The indented form has the same keys in the same order as the compact one, and differs in
        // the line breaks and blanks between them.
        QCOMPARE(scannedOutcome(scannedReader(reader), QJsonDocument(list).toJson(QJsonDocument::Indented)), expected);
        // Here the keys also stand in the opposite order, so a position learned from the two texts
        // before no longer points at the same key.
        QCOMPARE(scannedOutcome(scannedReader(reader), reversedKeys(list)), expected);
    }

    // Texts the scan takes its own way or hands to Qt: each reads as its parsed document.
    void scannedReadsAsParsed_data()
    {
        // The column holds bytes rather than a QJsonArray because the spelling is what is under
        // test. Going through QJsonDocument would rewrite escapes, blanks, repeated keys and
        // numbers such as 1.5E+2 before the scan saw them.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("text");
        // In ordinary literals the backslashes are doubled, so "\\n" reaches the list as the two
        // characters of a JSON escape, while "\t" in the raw tab row is a real tab byte. The
        // quantity rows replace the 3 that bookWith() writes, since adding a second quantity would
        // test a repeated key instead. 9007199254740993 is 2^53 + 1, the first whole number that a
        // double cannot hold.
        const QList<QPair<const char *, QByteArray>> bookTexts{
            {"escaped quote", bookWith("isbn", "\"97\\\"8\"")},
            {"escaped line break", bookWith("isbn", "\"a\\nb\"")},
            {"escaped letter", bookWith("isbn", "\"\\u0627\\u0041\"")},
            {"surrogate pair", bookWith("isbn", "\"\\ud83d\\ude00\"")},
            {"raw tab in a text", bookWith("isbn", "\"a\tb\"")},
            {"escaped key", "[{\"id\":\"b1\",\"bookN\\u0061me\":\"كتاب\",\"price\":1}]"},
            {"lone surrogate", bookWith("isbn", "\"a\\udc00b\"")},
            {"every escape", bookWith("isbn", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\\u0645\\u20ac\"")},
            {"an escaped text shared",
             "[{\"id\":\"b1\",\"bookName\":\"\\u0643\\u062a\\u0627\\u0628\"},{\"id\":\"b2\",\"bookName\":\"كتاب\"},"
             "{\"id\":\"b3\",\"bookName\":\"\\u0643\\u062a\\u0627\\u0628\"}]"},
            {"keys changing from element to element",
             R"([{"id":"b1","price":1},{"id":"b2"},{"id":"b3","price":2,"cost":1},{"id":"b4","cost":3},)"
             R"({"id":"b5","price":1},{},{"id":"b6","price":4}])"},
            {"minus zero", bookWith("cost", "-0")},
            {"minus zero real", bookWith("cost", "-0.0")},
            {"exponent", bookWith("cost", "1.5E+2")},
            {"small exponent", bookWith("cost", "25e-1")},
            {"whole as real", bookWith("isbn", "\"x\"").replace("\"quantity\":3", "\"quantity\":3.0")},
            {"long integer", bookWith("cost", "123456789012345678901")},
            {"beyond exact integers", bookWith("cost", "9007199254740993")},
            {"quantity beyond int", bookWith("isbn", "\"x\"").replace("\"quantity\":3", "\"quantity\":2147483648")},
            {"quantity beyond exact",
             bookWith("isbn", "\"x\"").replace("\"quantity\":3", "\"quantity\":9007199254740993")},
            {"quantity negative", bookWith("isbn", "\"x\"").replace("\"quantity\":3", "\"quantity\":-2147483648")},
            {"quantity minus zero", bookWith("isbn", "\"x\"").replace("\"quantity\":3", "\"quantity\":-0")},
            {"quantity a real", bookWith("isbn", "\"x\"").replace("\"quantity\":3", "\"quantity\":3.25")},
            {"a key twice", R"([{"id":"b1","bookName":"أول","bookName":"ثان","price":2}])"},
            {"a nested object", bookWith("extra", R"({"a":[1,{"b":null}],"c":"d"})")},
            {"a nested list of values", bookWith("extra", R"([1,"x",true,null,[]])")},
            {"a nested list of objects", bookWith("extra", R"([{"a":1},{"b":[{}]}])")},
            {"deep nesting", bookWith("extra", QByteArray(40, '[') + QByteArray(40, ']'))},
            {"flags and null", bookWith("isbn", "null,\"a\":true,\"b\":false")},
            {"blanks everywhere", "[ {\r\n\t\"id\" : \"b1\" ,\n \"bookName\"\t:\"x\" , \"price\" : 2 } ]"},
            {"empty object", "[{}]"},
            {"text where a number goes", bookWith("cost", "\"24\"")},
            {"number where a text goes", bookWith("isbn", "978")},
            {"list where a text goes", bookWith("isbn", "[\"978\"]")},
            {"object where a number goes", bookWith("cost", "{}")},
            {"no element", "[]"},
        };
        for (const auto &[name, text] : bookTexts)
            QTest::newRow(name) << "books" << text;

        const QByteArray line = R"({"id":"l1","bookId":"b1","bookName":"كتاب","quantity":2,"price":5,"total":10})";
        // The header has no braces, so that further members and the items can be appended inside
        // the same object.
        const QByteArray header =
            R"("id":"i1","invoiceNumber":4,"date":"2024-01-02","total":10,"netTotal":10,"isCash":1)";
        // Items are inserted as given, which lets a row put null, an object or a list of numbers
        // where a list of lines belongs. Additional members must begin with their own comma: they
        // go between the header and "items".
        auto invoice = [&](const QByteArray &items, const QByteArray &more = {}) {
            return "[{" + header + more + R"(,"items":)" + items + "}]";
        };
        QTest::newRow("invoice") << "sales" << invoice("[" + line + "," + line + "]");
        QTest::newRow("invoice without lines") << "sales" << invoice("[]");
        QTest::newRow("invoice, items null") << "sales" << invoice("null");
        // The line itself stands where the list should be, so "items" holds an object with all the
        // right keys but not in an array.
        QTest::newRow("invoice, items an object") << "sales" << invoice(line);
        QTest::newRow("invoice, items without objects") << "sales" << invoice("[1,2]");
        QTest::newRow("invoice, an item not an object") << "sales" << invoice("[" + line + ",7]");
        QTest::newRow("invoice without items") << "sales" << ("[{" + header + "}]");
        QTest::newRow("invoice, server spellings")
            << "sales"
            << invoice("[" + QByteArray(line).replace("bookId", "bookid") + "]",
                       R"(,"clientid":"c1","clientname":"دار","valuediscount":3)");
        QTest::newRow("invoice, both spellings")
            << "sales" << invoice("[" + line + "]", R"(,"clientId":"c1","clientid":"c2")");
        QTest::newRow("invoice, an escaped line")
            << "sales" << invoice("[" + QByteArray(line).replace("كتاب", "ك\\\"") + "]");
        // The store's quotations and packing lists: lines may be absent, keys are not renamed.
        const QByteArray quotationHead =
            R"("id":"q1","quotationNumber":3,"date":"2024-01-02","total":10,"clientname":"دار")";
        // A null QByteArray means that the "items" key is left out altogether, which is different
        // from the text null. quotation(QByteArray()) writes no such key, quotation("null") writes
        // "items":null and quotation("[]") writes an empty list.
        auto quotation = [&](const QByteArray &items) {
            return "[{" + quotationHead + (items.isNull() ? QByteArray() : ",\"items\":" + items) + "}]";
        };
        QTest::newRow("quotation") << "quotations" << quotation("[" + line + "," + line + "]");
        QTest::newRow("quotation without items") << "quotations" << quotation(QByteArray());
        QTest::newRow("quotation, items null") << "quotations" << quotation("null");
        QTest::newRow("quotation, items empty") << "quotations" << quotation("[]");
        QTest::newRow("quotation, items a text") << "quotations" << quotation("\"x\"");
        QTest::newRow("quotation, items without objects") << "quotations" << quotation("[1]");
        QTest::newRow("quotation, a line not an object") << "quotations" << quotation("[" + line + ",null]");
        QTest::newRow("quotation, lower-case line")
            << "quotations" << quotation("[" + QByteArray(line).replace("bookName", "bookname") + "]");
        // The book's key is in lower case here while the name's is not, and the parcel number is a
        // text although it looks like a number.
        const QByteArray packingLine = R"({"id":"p1","bookid":"b1","bookName":"كتاب","quantity":4,"parcelNumber":"2"})";
        QTest::newRow("packing list")
            << "packing"
            << ("[{\"id\":\"k1\",\"packingnumber\":2,\"invoiceType\":\"sales\",\"config\":\"{}\","
                "\"items\":["
                + packingLine + "," + packingLine + "]}]");
        // replace() changes every match, and works here because the digit 4 occurs once in the
        // line, as the quantity. Another 4 added to packingLine would be put in quotes too.
        QTest::newRow("packing list, a line of the wrong kind")
            << "packing" << ("[{\"id\":\"k1\",\"items\":[" + QByteArray(packingLine).replace("4", "\"4\"") + "]}]");
        QTest::newRow("invoice, a line of the wrong kind")
            << "sales" << invoice("[" + QByteArray(line).replace("\"quantity\":2", "\"quantity\":\"2\"") + "]");
        const QByteArray journalLine = R"({"id":"jl1","entryId":"je1","accountId":"acc_bank","debit":5,"credit":0})";
        // As with the quotations, a null QByteArray leaves "items" out, so a missing key and a
        // null value can be tested apart.
        auto entry = [&](const QByteArray &items) {
            return R"([{"id":"je1","date":"2024-01-02","description":"قيد")"
                   + (items.isNull() ? QByteArray() : ",\"items\":" + items) + "}]";
        };
        QTest::newRow("journal entry") << "journal" << entry("[" + journalLine + "," + journalLine + "]");
        QTest::newRow("journal entry without items") << "journal" << entry(QByteArray());
        QTest::newRow("journal entry, items null") << "journal" << entry("null");
        QTest::newRow("journal entry, items an object") << "journal" << entry(journalLine);
        QTest::newRow("journal entry, a line not an object") << "journal" << entry("[" + journalLine + ",1]");
        // The line has a single closing brace, so replacing it adds the memo as the last member.
        // The memo's text contains an escaped quote and an escaped line break.
        QTest::newRow("journal entry, a memo escaped")
            << "journal" << entry("[" + QByteArray(journalLine).replace("}", ",\"memo\":\"س\\\"ط\\nر\"}") + "]");
        // Relies on 5 occurring only once in the line, as the debit, which becomes the text "5".
        QTest::newRow("journal entry, a debit as text")
            << "journal" << entry("[" + QByteArray(journalLine).replace("5", "\"5\"") + "]");
        QTest::newRow("journal entry, no date")
            << "journal" << QByteArray(R"([{"id":"je1","description":"قيد","items":[]}])");
    }

    void scannedReadsAsParsed()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, text);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        // Every text of this test has to be valid JSON. After a parse error the document would be
        // empty and the expected value would be no records, which says nothing about the text;
        // broken texts belong to scanTakesWhatQtParses().
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QStringList expected = outcome(parsedReader(reader), document.array());
        QCOMPARE(scannedOutcome(scannedReader(reader), text), expected);
    }

    // Texts with escapes (a packing list's "config" is a JSON text, every quote escaped) are
    // scanned into fields, not handed to Qt whole, and read as Qt reads them, shared or not.
    void escapedTextsAreScanned_data()
    {
        // Each row is the inside of a JSON string, without its quotes and still escaped, because
        // the test places it between quotes itself. A bare quote or a single backslash here would
        // end or spoil the string.
        QTest::addColumn<QByteArray>("escaped");
        QTest::newRow("config") << QByteArray("{\\\"السنة\\\":true,\\\"التصنيف\\\":false,\\\"الترقيم الدولي\\\":true}");
        QTest::newRow("quote and backslash") << QByteArray("a\\\"b\\\\c");
        QTest::newRow("slash") << QByteArray("1\\/2");
        QTest::newRow("controls") << QByteArray("\\b\\f\\n\\r\\t");
        QTest::newRow("escapes at both ends") << QByteArray("\\nسطر\\n");
        QTest::newRow("letters of one, two and three bytes") << QByteArray("\\u0041\\u00e9\\u0627\\u20AC\\uFFFF");
        QTest::newRow("nul") << QByteArray("x\\u0000y");
        QTest::newRow("escapes only") << QByteArray("\\\"\\\"");
    }

    void escapedTextsAreScanned()
    {
        QFETCH(QByteArray, escaped);
        // Two records hold the same escaped text, so the second one is read when an equal text has
        // already been met.
        const QByteArray text =
            "[{\"id\":\"k1\",\"config\":\"" + escaped + "\"},{\"id\":\"k2\",\"config\":\"" + escaped + "\"}]";
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QString expected = document.array().at(0).toObject().value(QLatin1StringView("config")).toString();
        const std::optional<QList<JsonElements::Range>> ranges = JsonElements::split(text);
        QVERIFY(ranges && ranges->size() == 2);
        JsonScan::Objects objects;
        QVERIFY(objects.scan(text, ranges->first().begin, ranges->last().end, ranges->size()));
        // Nothing below refers to this object by name; it matters by being alive while the
        // sharedText() calls and the list reader run.
        const JsonRead::SharedTexts sharedTexts;
        for (qsizetype i = 0; i < objects.size(); ++i) {
            // Checked for each element, because the text comparisons below could also hold for an
            // element that was handed to Qt whole, and the test would then no longer cover the
            // scan's own handling of escapes.
            QVERIFY(objects.scanned(objects.element(i)));
            // The plain and the shared read each get a Record of their own over the same element,
            // so neither starts from where the other left off.
            const JsonRead::Record plain(objects, objects.element(i));
            QCOMPARE(JsonRead::text(plain, "config"), expected);
            const JsonRead::Record shared(objects, objects.element(i));
            QCOMPARE(JsonRead::sharedText(shared, "config"), expected);
        }
        const QList<PackingList> lists =
            DocumentReader::StoredReader<PackingList, PackingListItem>{"Packing list"}(objects);
        QCOMPARE(lists.size(), 2);
        // The second list is the one compared, since its text repeats the first's. For the "nul"
        // row the text has three characters with a zero in the middle, so cutting it at the zero
        // would show.
        QCOMPARE(lists.at(1).config, expected);
    }

    // The scan takes a run exactly when Qt parses it as a list of objects.
    void scanTakesWhatQtParses_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The valid and the broken texts are mixed and not marked: the test asks Qt which is
        // which. Each text also serves as the name of its row, so a failure shows the input
        // directly.
        const QList<QByteArray> texts{
            R"([{"a":1},{"b":"x"}])",
            R"([{"a":01}])",
            R"([{"a":1.}])",
            R"([{"a":.5}])",
            R"([{"a":-}])",
            R"([{"a":+1}])",
            R"([{"a":1e}])",
            R"([{"a":tru}])",
            R"([{"a":nul}])",
            R"([{"a" 1}])",
            R"([{"a":1,}])",
            R"([{,"a":1}])",
            R"([{"a":[1,]}])",
            R"([{"a":{"b"}}])",
            R"([{"a":"x"} {"b":1}])",
            R"([{"a":NaN}])",
            "[{\"a\":\"\\x\"}]",
            "[{\"a\":\"\\u12\"}]",
            R"([{a:1}])",
            R"([{"a":1}, 7])",
            R"([{"a":[{"b":1},{"c":[1,{"d":-2.5e3}]}]}])",
            R"([{"a":1e400}])",
            R"([{"a":1e-400}])",
            R"([{"a":-1E+400}])",
            R"([{"a":'x'}])",
            "[{\"a\":\"x\u0001\"}]",
            R"([{"a":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}])",
        };
        for (const QByteArray &text : texts)
            QTest::newRow(text.constData()) << text;
    }

    void scanTakesWhatQtParses()
    {
        QFETCH(QByteArray, text);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        // After a parse error the document is empty, so the loop below does nothing and the answer
        // stays false. The loop is for texts such as [{"a":1}, 7], which Qt parses but which are
        // not lists of objects.
        bool parses = error.error == QJsonParseError::NoError && document.isArray();
        for (const QJsonValue &element : document.array())
            parses = parses && element.isObject();
        const std::optional<QList<JsonElements::Range>> ranges = JsonElements::split(text);
        bool scans = false;
        // A text that cannot be split, or that splits into no elements, counts as not taken; the
        // bounds passed to scan() need at least one range.
        if (ranges && !ranges->isEmpty()) {
            JsonScan::Objects objects;
            scans = objects.scan(text, ranges->first().begin, ranges->last().end, ranges->size());
        }
        QCOMPARE(scans, parses);
    }

    // A list's text with one byte changed, dropped or added, many times over: wherever Qt
    // parses the text into a list of objects the scan takes it and reads the same books, and
    // wherever Qt does not the scan refuses it. (Texts that are no longer UTF-8 are left
    // out: the client checks that before it scans.)
    void scanAgreesWithQtOnDamagedTexts()
    {
        // The original brings together what a single byte can upset: letters of several bytes, an
        // escaped quote, a negative number with an exponent, nested lists and objects, a null, and
        // blanks between elements.
        const QByteArray original = R"([{"id":"b1","bookName":"كتاب أول","price":40.5,"quantity":3,"coverPath":null,)"
                                    R"("extra":{"a":[1,true,false,"x"]},"isbn":"978-1"},)"
                                    "\n {\"id\":\"b2\",\"bookName\":\"ب\\\"\",\"cost\":-1e2,\"quantity\":0},"
                                    R"({"id":"b3","authorName":"","price":0.25,"quantity":-7,"tags":[]}])";
        // These bytes are JSON's punctuation, parts of numbers and escapes, and letters from its
        // literals, so a change tends to fall near the line between valid and invalid. The size is
        // reduced by one below so that the closing zero byte is not picked.
        const char interesting[] = "\"\\,:{}[]01-.eE +ntfulx";
        // The seed is fixed, so every run makes the same changes and a failure can be repeated.
        QRandomGenerator random(20261215);
        // Rounds that break UTF-8 or give no elements to scan are in neither count, so the two
        // need not add up to the number of rounds.
        int parsedCount = 0, refusedCount = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray text = original;
            // The position is below the size, so it is valid for changing and dropping a byte, and
            // an added byte goes before an existing one, not after the last.
            const qsizetype at = random.bounded(text.size());
            const char byte = interesting[random.bounded(int(sizeof interesting - 1))];
            switch (random.bounded(3)) {
            case 0: text[at] = byte; break;
            case 1: text.remove(at, 1); break;
            default: text.insert(at, byte); break;
            }
            // Changing, dropping or splitting one byte of an Arabic letter leaves an incomplete
            // sequence; such rounds are passed over before either parser sees them.
            if (!text.isValidUtf8()) continue;
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(text, &error);
            // An empty array counts as not parsed here, unlike in scanTakesWhatQtParses(), because
            // it has no ranges and reaches the branch below, which expects a refusal from Qt's
            // side.
            bool parses = error.error == QJsonParseError::NoError && document.isArray() && !document.array().isEmpty();
            for (const QJsonValue &element : document.array())
                parses = parses && element.isObject();
            const std::optional<QList<JsonElements::Range>> ranges = JsonElements::split(text);
            if (!ranges || ranges->isEmpty()) {
                // The client reads such a text whole; Qt must not take it as a list of objects
                // unless the cut found no element.
                QVERIFY2(!parses, text.constData());
                continue;
            }
            JsonScan::Objects objects;
            const bool scans = objects.scan(text, ranges->first().begin, ranges->last().end, ranges->size());
            // Equality checks both directions, so accepting a damaged text fails as surely as
            // refusing a good one. The damaged text is passed as the message, since the row has no
            // name to identify it.
            QVERIFY2(scans == parses, text.constData());
            if (parses) {
                ++parsedCount;
                // Accepting the text is not enough: a change inside a key, a number or a name can
                // leave valid JSON with different contents, and both sides must then give the same
                // books or the same failure. All rounds run on one thread, so the layouts met in
                // earlier rounds are in play too.
                QCOMPARE(scannedOutcome(scannedReader("books"), text),
                         outcome(parsedReader("books"), document.array()));
            } else {
                ++refusedCount;
            }
        }
        // Both sides were exercised.
        QVERIFY(parsedCount > 100);
        // Without these minimums, a change to the original or to the choice of bytes could leave
        // nearly all rounds on one side, and the agreement would prove little about the other.
        QVERIFY(refusedCount > 100);
    }
};

// The include that follows brings in the code that moc generates for this class. It is needed
// because a class with Q_OBJECT is declared in a source file rather than a header, and it has to
// stay after the class definition.
PUBLISHING_TEST(ListDecodingTest)
#include "list_decoding_test.moc"
