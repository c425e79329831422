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

} // namespace JsonElements
