#pragma once
// The line table of the document editors: a table over a RecordTableModel of the editor
// state's lines, with an optional widget per row in one column (the red delete button of
// the sales editors, the returned-quantity field of the return editors). Rows are drawn in
// their model's text colours; Delete on a selected row asks for its removal like the
// button. The height grows with the rows up to a maximum, then the table scrolls.
#include <QTableView>
#include <functional>

class QAbstractItemModel;

class LineTableView : public QTableView
{
    Q_OBJECT
public:
    explicit LineTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // A red delete button in `column` of every row; a press emits removeRequested(row).
    void setRemoveColumn(int column);
    // A widget of the caller's making in `column` of every row, made again after each
    // reset of the model.
    void setRowWidgets(int column, std::function<QWidget *(int row)> make);
    // The widget in a row's widget column (null when none).
    QWidget *rowWidget(int row) const;
    void setMaximumRowsHeight(int pixels);

    QSize sizeHint() const override;

signals:
    void removeRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuildRowWidgets();
    void fitHeight();

    int m_widgetColumn = -1;
    std::function<QWidget *(int)> m_make;
    int m_maxHeight = 200;
};
