#pragma once
// The warehouse's filter box: it lets pass the style "change" the finished screen gets when
// it is put into the window, where it keeps the very same style: QComboBox builds its popup
// list for it, long before anyone opens the list (a few milliseconds per box on every
// opening).
#include <QComboBox>

class WarehouseChoiceBox : public QComboBox
{
public:
    explicit WarehouseChoiceBox(QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;

private:
    const QStyle *m_style; // compared only
};
