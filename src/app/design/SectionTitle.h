#pragma once

class QString;
class QWidget;

namespace loomwright {

// The heading every area of Theme Studio opens its sections with: the title in bold over a
// secondary caption, both shown as given.
QWidget* sectionTitle(const QString& title, const QString& detail, QWidget* parent);

}  // namespace loomwright
