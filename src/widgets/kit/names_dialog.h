#pragma once
// The dialog of a refused import that lists names ("- " before each, in red) in a box 150
// high, between an introduction and a closing line; it closes only by its button.
#include <QString>
#include <QStringList>

class QWidget;

namespace NamesDialog {
struct Texts
{
    QString objectName;
    QString title;
    QString iconName;
    QString intro;
    QString listHeading;
    QString outro;
    QString button;
};
void show(QWidget *context, const Texts &texts, const QStringList &names);
// The warning of an import that names a book twice or a book the document already holds.
Texts duplicateBooks();
} // namespace NamesDialog
