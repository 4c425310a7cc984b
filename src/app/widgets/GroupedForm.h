#pragma once

#include <QScrollArea>

class QLabel;
class QFormLayout;
class QVBoxLayout;

namespace loomwright {

// A form of titled sections, each a rounded card of rows, in one vertical scroll. The form
// is only the arrangement: its controls come from the caller (a `FormRows` table).
class GroupedForm : public QScrollArea {
    Q_OBJECT

public:
    explicit GroupedForm(QWidget* parent = nullptr);

    // Starts a section below the ones before; rows and widgets go into it until the next.
    QWidget* addSection(const QString& title, const char* objectName);
    // A title beside its control; the titles of a section line up at their trailing edge.
    // Answers the title's label.
    QLabel* addRow(const QString& title, QWidget* control);
    // A widget across the whole card.
    void addWidget(QWidget* widget);
    // The caption-sized, secondary-coloured help text under a section's controls.
    QLabel* addNote(const QString& text);
    QWidget* content() const { return content_; }
    QWidget* currentSection() const { return section_; }

    static QLabel* makeNote(const QString& text, QWidget* parent);

private:
    QWidget* content_;
    QVBoxLayout* column_;
    QWidget* section_ = nullptr;
    QFormLayout* sectionLayout_ = nullptr;
};

}  // namespace loomwright
