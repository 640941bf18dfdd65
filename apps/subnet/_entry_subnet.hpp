// The subnet calculator's window: an input bar with a live description of the
// typed network, a card that splits it and a card that fits a host count, and
// a scrolling results area for their answers.
#pragma once

#include <QPoint>
#include <QString>
#include <utility>
#include <vector>

#include "tarnkit/subnet.hpp"
#include "tarnkit/ui.hpp"

class QLabel;
class QLineEdit;
class QMenu;
class QObject;
class QWidget;

class Calculator {
  public:
    Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    tarnkit::ui::App app;
    QLineEdit* entry = nullptr;       // the network
    QWidget* main = nullptr;          // the description area
    QLineEdit* new_prefix = nullptr;  // the split card's prefix length
    QLineEdit* hosts = nullptr;       // the fit card's host count
    tarnkit::ui::Scroller extra;      // the results area

    // Rebuilds the description area from the network entry. The entry is
    // described again after every key release and every change of its text
    // that no key makes (a paste, a drop, undo or an input method).
    void calculate();
    // Rebuilds the description area from a record, as calculate does from
    // the one the entry's text gives.
    void show_description(const tarnkit::subnet::NetworkDescription& d);
    // The values that the description shows, in order, as caption and value:
    // {"CIDR", "192.168.1.0/24"}, {"Kind", ...}, ..., {"Total addresses", "256"}.
    const std::vector<std::pair<QString, QString>>& description() const { return _shown; }
    // The whole description as "Caption: value" lines.
    QString description_text() const;
    // The menu of a right-click at `point` of the description area: "Copy
    // <caption>" for the value there, and "Copy all".
    QMenu* description_menu(QPoint point);
    // Lists the subnets of the new prefix length in the results area.
    void split();
    // Shows the smallest block at the network's start that holds the hosts.
    void fit();

  private:
    void _copy(const QString& text, const QString& what);
    QLabel* _selectable(QLabel* label);
    QLabel* _value_label(QLabel* label, const QString& caption, const QString& value);
    // A line of the description under the head row, in INK_3 and MONO_S,
    // copied as `caption` and `value`.
    QLabel* _fact_line(QWidget* content, const QString& text, const QString& caption,
                       const QString& value, const QString& name);

    // The entry that a tool's refusal is about: the network entry when the
    // tools cannot read it as a network (its text then kept in
    // _tool_refused), else the tool's `own`.
    QLineEdit* _refused_by_tool(QLineEdit* own);
    // After a tool has read its inputs: no refusal marks them.
    void _tool_read(QLineEdit* own);

    QObject* _copy_watcher = nullptr;  // Ctrl+C in a selectable label
    QString _tool_refused;             // the network as a tool refused it; null for none
    std::vector<std::pair<QString, QString>> _shown;
};
