#pragma once
// Small pieces the document editors share: a field under its label, the card shown while a
// spreadsheet is read, and opening a written template.
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class AppDialog;
class QWidget;

namespace EditorParts {

// `field` under a label (object name "FieldLabel") that is its buddy.
QWidget *labelled(const QString &text, QWidget *field, QWidget *parent);
// Opens the card "جاري استخراج البيانات..." with a spinner; close it with done().
AppDialog *openImportProgress(QWidget *context);
// Writes a template and opens it with the system's application; a failure shows nothing.
QCoro::Task<void> openTemplate(std::function<QCoro::Task<std::optional<QString>>()> write);

} // namespace EditorParts
