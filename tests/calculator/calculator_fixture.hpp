// A calculator window per test, and the small helpers that find its widgets
// by their texts and object names and drive it with real input events.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>
#include <ostream>

#include "apps/subnet/_entry_subnet.hpp"
#include "apps/subnet/subnet_list.hpp"
#include "tests/widget_test_support.hpp"

// A QString of UTF-8 text, as the tests write their texts.
inline QString u(const char* text) {
    return QString::fromUtf8(text);
}

inline QColor text_colour(const QLabel* label) {
    return label->palette().color(label->foregroundRole());
}

// The widgets that an area holds now.
inline qsizetype child_count(const QWidget* area) {
    return area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();
}

class CalculatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        calc.app.root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(calc.app.root));
    }

    // Replaces the text of an entry key by key, as a person would.
    static void type(QLineEdit* entry, const QString& text) {
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(entry, Qt::Key_Backspace);
        QTest::keyClicks(entry, text);
    }

    void press(const QString& text) {
        QPushButton* button = find_button(calc.app.root, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString status() const { return calc.app.status->text(); }
    QColor status_colour() const { return text_colour(calc.app.status); }

    SubnetList* list() const { return calc.extra.inner->findChild<SubnetList*>(); }

    Calculator calc;
};
