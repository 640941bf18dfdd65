// Finding rows, the file dialogs and message boxes.
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

#include "tarnkit/ui.hpp"
#include "tarnkit/ui_findings_evidence.hpp"

namespace tarnkit::ui {
namespace detail {

namespace {

bool is_number(int type) {
    switch (type) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

bool is_list(int type) {
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

bool is_map(int type) {
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

// The text form of a value; a list's items joined by ", ", a map's as
// "key: value" joined the same way.
QString text_form(const QVariant& value) {
    QStringList items;
    if (is_list(value.typeId())) {
        for (const QVariant& item : value.toList())
            items << text_form(item);
    } else if (is_map(value.typeId())) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            items << it.key() + QStringLiteral(": ") + text_form(it.value());
    } else {
        return value.toString();
    }
    return items.join(QStringLiteral(", "));
}

bool shows_nothing(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    const int type = value.typeId();
    if (type == QMetaType::Bool) return !value.toBool();
    if (is_number(type)) return value.toDouble() == 0.0;
    if (is_list(type)) return value.toList().isEmpty();
    if (is_map(type)) return value.toMap().isEmpty();
    return text_form(value).isEmpty();
}

}  // namespace

QString evidence_text(const QVariant& evidence) {
    if (shows_nothing(evidence)) return {};
    const QString text = text_form(evidence);
    // Cut at whole code points, never inside a surrogate pair.
    const QList<uint> points = text.toUcs4();
    if (points.size() <= EVIDENCE_LIMIT) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), EVIDENCE_LIMIT);
}

}  // namespace detail

namespace {

// A wrapped line below the top line of a finding row.
void row_line(QWidget* parent, const QString& text, const QColor& colour, const theme::Font& font,
              int above) {
    QLabel* line = label(parent, text, colour, font);
    set_wrap(line, 760);
    pack(line, {.fill = Fill::x, .anchor = Anchor::w, .padx = {20, 0}, .pady = {above, 0}});
}

}  // namespace

QFrame* finding_row(QWidget* parent, const QString& severity, const QString& title,
                    const QString& detail, const QString& fix, const QVariant& evidence) {
    const auto found = theme::SEVERITY.find(severity.toStdString());
    const QColor colour = found != theme::SEVERITY.end() ? found->second : theme::INK_3;

    QFrame* row = pack(frame(parent, theme::CARD), {.fill = Fill::x, .padx = 1, .pady = 1});
    QFrame* content = pack(frame(row, theme::CARD), {.fill = Fill::x, .padx = 14, .pady = 10});

    QFrame* top = pack(frame(content, theme::CARD), {.fill = Fill::x});
    pack(label(top, QStringLiteral("\u25CF"), colour, theme::FONT),
         {.side = Side::left, .padx = {0, 8}});
    pack(label(top, title, theme::INK, theme::FONT_B), {.side = Side::left, .anchor = Anchor::w});
    pack(label(top, severity.toUpper(), colour, theme::MONO_S), {.side = Side::right});

    row_line(content, detail, theme::INK_2, theme::FONT_SUB, 4);
    if (const QString text = detail::evidence_text(evidence); !text.isEmpty()) {
        row_line(content, text, theme::CYAN, theme::MONO_S, 3);
    }
    if (!fix.isEmpty()) {
        row_line(content, QStringLiteral("Fix: ") + fix, theme::GOOD, theme::FONT_SUB, 3);
    }
    return row;
}

namespace {

// A file dialog in `mode` that offers the files of `filter` first, then all
// files.
void offer(QFileDialog& dialog, QFileDialog::AcceptMode mode, const QString& filter) {
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setNameFilters({filter, QStringLiteral("All files (*.*)")});
    dialog.selectNameFilter(filter);
}

// Runs the dialog: the file chosen, or an empty text when it is cancelled.
QString chosen_file(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

}  // namespace

QString save_dialog(const QString& default_name, const QString& kind, const QString& given) {
    const QString extension = !given.isEmpty()                ? given
                              : kind == QStringLiteral("PDF") ? QStringLiteral(".pdf")
                                                              : QStringLiteral(".txt");
    QFileDialog dialog;
    offer(dialog, QFileDialog::AcceptSave,
          kind + QStringLiteral(" file (*") + extension + QStringLiteral(")"));
    dialog.setDefaultSuffix(extension.mid(1));
    dialog.selectFile(default_name);
    return chosen_file(dialog);
}

QString open_dialog(const QString& kind, const QString& patterns) {
    QFileDialog dialog;
    offer(dialog, QFileDialog::AcceptOpen,
          kind + QStringLiteral(" (") + patterns + QStringLiteral(")"));
    return chosen_file(dialog);
}

namespace {

// A message box in the kit's form; its text is shown as text, whatever it
// holds (a file name with "<b>" in it, say).
int ask(QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton first,
        QMessageBox::StandardButton escape) {
    QMessageBox box(icon, title, text, buttons);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(first);
    box.setEscapeButton(escape);
    return box.exec();
}

}  // namespace

void warn(const QString& title, const QString& text) {
    ask(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void inform(const QString& title, const QString& text) {
    ask(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

SaveAnswer ask_save(const QString& title, const QString& text) {
    switch (ask(QMessageBox::Warning, title, text,
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
                QMessageBox::Cancel)) {
        case QMessageBox::Save:
            return SaveAnswer::save;
        case QMessageBox::Discard:
            return SaveAnswer::discard;
        default:
            return SaveAnswer::cancel;
    }
}

bool ask_discard(const QString& title, const QString& text) {
    return ask(QMessageBox::Warning, title, text, QMessageBox::Discard | QMessageBox::Cancel,
               QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Discard;
}

}  // namespace tarnkit::ui
