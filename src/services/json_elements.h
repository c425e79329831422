#pragma once
// Finds where the elements of a JSON array text begin and end, without parsing them, so that
// a long list answer can be parsed a few thousand elements at a time instead of whole.
#include <QByteArrayView>
#include <QList>
#include <optional>

namespace JsonElements {

// One element's bytes, [begin, end), from its first to its last byte.
struct Range
{
    qsizetype begin = 0;
    qsizetype end = 0;
    bool operator==(const Range &) const = default;
};

// The elements of a text whose top level is one array (blanks around it allowed). Only
// strings (with their escapes) and the nesting of brackets are followed; the elements
// themselves are not checked. None when the text is not shaped like one array (truncated,
// unbalanced, an empty element, anything after the array): the caller then parses it whole,
// and that parse names the fault.
std::optional<QList<Range>> split(QByteArrayView text);

// split() of a text read as it arrives, so that a long answer's elements are known when its
// last byte is: feed() reads the bytes added since the last call, finish() gives what split()
// gives for the whole text.
class Splitter
{
public:
    // `text` is all of the text so far: what was fed before, then the new bytes.
    void feed(QByteArrayView text);
    // Once `text` is the whole text (fed or not).
    std::optional<QList<Range>> finish(QByteArrayView text);

    // For a text read through a buffer that lets go of what it has handed on: the elements
    // found so far, whether the array has closed, and whether the text is not shaped like one.
    const QList<Range> &found() const { return m_elements; }
    bool closed() const { return m_phase == Phase::Closed; }
    bool failed() const { return m_phase == Phase::Failed; }
    // The first `bytes` of the text and the first `elements` found go (all of them before
    // the elements still found): the text fed next begins with the byte that was at `bytes`.
    void drop(qsizetype bytes, qsizetype elements);

private:
    enum class Phase { Opening, First, Next, Element, Text, Closed, Failed };
    Phase m_phase = Phase::Opening;
    qsizetype m_at = 0; // the next byte to read
    qsizetype m_begin = 0; // the element's first byte
    qsizetype m_open = 0; // the opening quote of the text being read
    int m_depth = 0;
    QList<Range> m_elements;
};

} // namespace JsonElements
