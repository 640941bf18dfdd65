// The rows of a split as one widget: the kit's row list over the subnets'
// records, which it keeps, so that a list of 65,536 subnets is as quick to
// show and to scroll as a list of four.
#pragma once

#include <QString>
#include <vector>

#include "tarnkit/subnet.hpp"
#include "tarnkit/ui_rows.hpp"

// The texts of a row beside its cidr: "first – last" and "1,022 usable".
QString range_text(const tarnkit::subnet::NetworkDescription& d);
QString usable_text(const tarnkit::subnet::NetworkDescription& d);

class SubnetList : public tarnkit::ui::RowList {
    Q_OBJECT

  public:
    SubnetList(QWidget* parent, std::vector<tarnkit::subnet::NetworkDescription> records);

    const std::vector<tarnkit::subnet::NetworkDescription>& records() const { return _records; }

    // The width of the cidr column: 22 characters, or the longest cidr.
    int cidr_column() const { return _cidr_column; }

    int row_count() const override { return static_cast<int>(_records.size()); }
    QString text(int row, int column) const override;
    // "10.0.0.0/24 <tab> 10.0.0.1 <tab> 10.0.0.254 <tab> 254": the count in
    // plain digits, which a spreadsheet reads as a number.
    QString copy_text(int row) const override;
    // "Network <tab> First <tab> Last <tab> Usable".
    QString copy_header() const override;
    // A row holds a text in its cidr, its first or last address or its
    // count, and an address that its subnet holds.
    bool matches(int row, const tarnkit::ui::FindText& find) const override;
    // "10.0.0.0/24, 10.0.0.1 to 10.0.0.254, 254 usable".
    QString accessible_name(int row) const override;

  private:
    std::vector<tarnkit::subnet::NetworkDescription> _records;
    int _cidr_column = 0;
};
