#pragma once
// Small pieces the document editors share: a field under its label, the card shown while a
// spreadsheet is read, and opening a written template.
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class AppDialog;
class QWidget;

class QDate;
class QDateEdit;

namespace EditorParts {

// A document's day box: year first with Western digits and Arabic month names, as the lists
// write days, from 2020-01-01 to 2101-01-01, wide enough for the whole day and its arrow.
QDateEdit *dayBox(const QDate &day, QWidget *parent);

// `field` under a label (object name "FieldLabel") that is its buddy.
QWidget *labelled(const QString &text, QWidget *field, QWidget *parent);
// Opens the card "جاري استخراج البيانات..." with a spinner; close it with done().
AppDialog *openImportProgress(QWidget *context);
// Writes a template and opens it with the system's application; a failure shows nothing.
QCoro::Task<void> openTemplate(std::function<QCoro::Task<std::optional<QString>>()> write);

} // namespace EditorParts
