#pragma once
// A one-line label for texts of any length (names typed by users): it shows as much of the
// text as its width allows, ends a cut text with "…" and offers the whole text as its tool
// tip. It asks the layout for no more width than a few letters, so a long name never widens
// its card or page.
#include <QLabel>

class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    bool isElided() const { return text() != m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_full;
};
