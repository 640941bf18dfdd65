// The rows of a split as one widget: it keeps the subnets' records and paints
// only the rows that are in view, so a list of 65,536 subnets is as quick to
// show and to scroll as a list of four.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <vector>

#include "tarnkit/subnet.hpp"

// The texts of a row beside its cidr: "first – last" and "1,022 usable".
QString range_text(const tarnkit::subnet::NetworkDescription& d);
QString usable_text(const tarnkit::subnet::NetworkDescription& d);

class SubnetList : public QWidget {
    Q_OBJECT

  public:
    SubnetList(QWidget* parent, std::vector<tarnkit::subnet::NetworkDescription> records);

    const std::vector<tarnkit::subnet::NetworkDescription>& records() const { return _records; }

    // The width of the cidr column: 22 characters, or the longest cidr.
    int cidr_column() const { return _cidr_column; }
    // The height of one row with the gap below it, and the top of row `index`.
    int pitch() const { return _pitch; }
    int row_top(int index) const { return index * _pitch; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void paint_row(QPainter& painter, int index) const;

    std::vector<tarnkit::subnet::NetworkDescription> _records;
    QFont _cidr_font;
    QFont _range_font;
    QFont _usable_font;
    QFontMetrics _cidr_metrics;
    QFontMetrics _range_metrics;
    QFontMetrics _usable_metrics;
    int _cidr_column = 0;
    int _text_height = 0;  // the tallest of the three texts
    int _pitch = 0;
    int _width_hint = 0;
};
