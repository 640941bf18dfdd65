// The layout of the description's eight cells: four columns, or two, or one,
// as many as its own width holds with every value whole.
#pragma once

#include <QLayout>
#include <vector>

class DescriptionGrid : public QLayout {
  public:
    static constexpr int CELL_GAP = 34;  // right of every cell
    static constexpr int ROW_GAP = 10;   // below every row

    explicit DescriptionGrid(QWidget* parent);
    ~DescriptionGrid() override;
    DescriptionGrid(const DescriptionGrid&) = delete;
    DescriptionGrid& operator=(const DescriptionGrid&) = delete;

    // The columns of the last width the layout was given (four before any).
    int columns() const { return _columns; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    // The widest cell of each column, with columns cells to a row.
    std::vector<int> _column_widths(int columns) const;
    int _fitting(int width) const;
    QSize _size(int columns) const;

    std::vector<QLayoutItem*> _items;
    int _columns = 4;
};
