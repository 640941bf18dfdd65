// What the window tests and screenshot programs share: QStrings printed as
// text in GoogleTest's messages, and the widgets of an area found by their
// texts.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <ostream>

// Readable QStrings in GoogleTest's messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The first widget of type T under `area` whose text is exactly `text`, or
// null.
template <class T>
T* find_by_text(const QWidget* area, const QString& text) {
    for (T* widget : area->findChildren<T*>())
        if (widget->text() == text) return widget;
    return nullptr;
}

inline QLabel* find_label(const QWidget* area, const QString& text) {
    return find_by_text<QLabel>(area, text);
}

inline QPushButton* find_button(const QWidget* area, const QString& text) {
    return find_by_text<QPushButton>(area, text);
}
