#pragma once

#include <memory>

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

namespace loomwright {

class LabeledRowGroup;

// A form of titled sections, each a rounded card of rows, in one vertical scroll. The form
// is only the arrangement: its controls come from the caller (a `FormRows` table).
class GroupedForm : public QScrollArea {
    Q_OBJECT

public:
    explicit GroupedForm(QWidget* parent = nullptr);

    // Starts a section below the ones before; rows and widgets go into it until the next.
    QWidget* addSection(const QString& title, const char* objectName);
    // A title beside (or, where the card is narrow, above) its control.
    void addRow(const QString& title, QWidget* control);
    // A widget across the whole card.
    void addWidget(QWidget* widget);
    // The caption-sized, secondary-coloured help text under a section's controls.
    QLabel* addNote(const QString& text);
    QWidget* content() const { return content_; }
    QWidget* currentSection() const { return section_; }
    QVBoxLayout* sectionLayout() const { return sectionLayout_; }

    static QLabel* makeNote(const QString& text, QWidget* parent);

private:
    QWidget* content_;
    QVBoxLayout* column_;
    QWidget* section_ = nullptr;
    QVBoxLayout* sectionLayout_ = nullptr;
    std::shared_ptr<LabeledRowGroup> rows_;
};

}  // namespace loomwright
