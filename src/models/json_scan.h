#pragma once
// Reads the objects of a list answer straight from its JSON text into fields (where each value
// lies and what kind it is), so that the record readers make their texts and numbers from the
// bytes without a parsed document in between. Only the plain, common shapes are taken this way:
// an element that holds anything else (an escape in a key, a surrogate or unknown escape in a
// text, a control byte, a key twice, nesting deeper than 32 levels) is parsed by Qt instead
// and read as before, so that every value and every failure stays what the parsed document
// gives. Texts with plain escapes are taken: a packing list's "config" is a JSON text in a
// text, all quotes escaped, and parsing every such element whole tripled the list's read.
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <deque>
#include <memory>
#include <vector>

namespace JsonRead {
class Layout;
}

namespace JsonScan {

// One value of a scanned object.
struct Field
{
    QJsonValue::Type type = QJsonValue::Undefined;
    bool flag = false; // a Bool's value
    double number = 0; // a Double's value
    qsizetype begin = 0; // a String's bytes between its quotes
    qsizetype end = 0;
    bool escaped = false; // a String holding escapes (\n, \", \u0645...): bytes() is not its text
    // An Array whose elements are all objects, scanned: children [first, first + count) of
    // Objects; count -1 for any other array (and any other kind).
    qsizetype firstChild = 0;
    qsizetype childCount = -1;
};

// The objects of a run of list elements, scanned.
class Objects
{
public:
    // Scans `count` elements separated by commas (and blanks) in text [begin, end), each of
    // them from its first to its last byte. False when the run is not that: a value that is
    // not JSON, or an element that is not an object.
    bool scan(QByteArrayView text, qsizetype begin, qsizetype end, qsizetype count);

    qsizetype size() const { return qsizetype(m_elements.size()); }
    // The index of element i among all objects (elements and their scanned children).
    qsizetype element(qsizetype i) const { return m_elements[size_t(i)]; }

    // Whether object o was scanned into fields; if not, it was parsed whole (parsed()).
    bool scanned(qsizetype o) const { return m_objects[size_t(o)].layout != nullptr; }
    const JsonRead::Layout &layout(qsizetype o) const { return *m_objects[size_t(o)].layout; }
    const Field &field(qsizetype o, qsizetype index) const
    {
        return m_fields[size_t(m_objects[size_t(o)].firstField + index)];
    }
    QString text(const Field &field) const;
    // A String's bytes (UTF-8), in place in the scanned text; its text only when not escaped.
    QByteArrayView bytes(const Field &field) const { return m_text.sliced(field.begin, field.end - field.begin); }
    // The object as Qt parses its bytes (kept after the first call).
    const QJsonObject &parsed(qsizetype o) const;

private:
    struct Entry
    {
        qsizetype begin = 0; // the object's bytes
        qsizetype end = 0;
        qsizetype firstField = 0;
        const JsonRead::Layout *layout = nullptr; // none: parsed whole
        mutable int parsedIndex = -1;
    };
    friend class Scanner;
    QByteArrayView m_text;
    std::vector<qsizetype> m_elements;
    std::vector<Entry> m_objects;
    std::vector<Field> m_fields;
    std::vector<std::shared_ptr<const JsonRead::Layout>> m_layouts; // held while read
    mutable std::deque<QJsonObject> m_parsed; // stays where it is as more are added
};

} // namespace JsonScan
