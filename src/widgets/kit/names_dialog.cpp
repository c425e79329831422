/*
 * Puts up a warning dialog that lists names between an introduction and a closing line. show
 * builds it from a Texts value and returns while it is still on screen, so no answer comes back to
 * the caller. duplicateBooks only supplies the wording for one such warning; finding the names is
 * the caller's part.
 */
#include "widgets/kit/names_dialog.h"

#include "widgets/app_dialog.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace NamesDialog {

void show(QWidget *context, const Texts &texts, const QStringList &names)
{
    auto *dialog = new AppDialog(context, false);
    dialog->setObjectName(texts.objectName);
    // Nobody keeps the pointer: closing the dialog deletes it together with its labels.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setHeading(texts.title, texts.iconName, Theme::error);
    dialog->titleLabel()->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(Palette::css(Palette::error)));
    auto *text = new QLabel(texts.intro, dialog);
    text->setWordWrap(true);
    dialog->contentLayout()->addWidget(text);
    dialog->contentLayout()->addWidget(
        new QLabel(QStringLiteral("<b>%1</b>").arg(texts.listHeading.toHtmlEscaped()), dialog));
    // Names are escaped because the label reads HTML: "A" and "B<1>" become the lines "- A" and "-
    // B<1>", with the brackets shown as typed. No names leave the box blank.
    QStringList rows;
    for (const QString &name : names)
        rows << QStringLiteral("<span style='color:%1'>- %2</span>")
                    .arg(Palette::css(Palette::error), name.toHtmlEscaped());
    auto *list = new QLabel(rows.join(QStringLiteral("<br>")), dialog);
    list->setObjectName(QStringLiteral("NamesList"));
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    // A fixed height makes a long list scroll instead of stretching the dialog.
    scroll->setFixedHeight(150);
    dialog->contentLayout()->addWidget(scroll);
    auto *end = new QLabel(QStringLiteral("<b style='color:%1'>%2</b>")
                               .arg(Palette::css(Palette::primary), texts.outro.toHtmlEscaped()),
                           dialog);
    end->setWordWrap(true);
    dialog->contentLayout()->addWidget(end);
    QPushButton *ok = dialog->addAction(texts.button, QStringLiteral("danger"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() is modal to the parent window but does not block, unlike exec().
    dialog->open();
}

// The designated initialisers must keep the order in which Texts declares its fields.
Texts duplicateBooks()
{
    return {.objectName = QStringLiteral("DuplicateBooksDialog"),
            .title = QStringLiteral("تحذير هام - كتب مكررة"),
            .iconName = QStringLiteral("triangle-alert"),
            .intro = QStringLiteral("تم العثور على كتب مكررة (سواء داخل ملف الإكسيل أو مسجلة مسبقاً في الفاتورة). لن "
                                    "يتم إضافة الملف إلا بعد تصحيح التكرار."),
            .listHeading = QStringLiteral("الكتب المكررة:"),
            .outro = QStringLiteral("يرجى تعديل ملف الإكسيل لحذف التكرار والمحاولة مرة أخرى."),
            .button = QStringLiteral("إغلاق وتعديل الملف")};
}

} // namespace NamesDialog
