/*
 * Shows one site image as a row: preview, label over its path, and buttons to choose or remove it.
 * The constructor builds the widgets once and keeps the two callbacks in the click connections; it
 * holds no site data, so the owner calls show() with new values after a change.
 */
#include "app/design/IdentityRow.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/ElidingLabel.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

constexpr int previewSize = 38;

}  // namespace

IdentityRow::IdentityRow(const QString& label, std::function<void()> choose, std::function<void()> remove,
                         QWidget* parent)
    : QWidget(parent), label_(label) {
    setObjectName(QStringLiteral("identity-row-") + label.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    preview_ = new QLabel(this);
    preview_->setFixedSize(previewSize, previewSize);
    preview_->setAlignment(Qt::AlignCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new QLabel(label, this);
    QFont titleFont = TextStyles::callout();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    value_ = new ElidingLabel(Qt::ElideMiddle, this);
    value_->setObjectName(QStringLiteral("identity-value"));
    value_->setFont(TextStyles::caption());
    // Ignored drops the text's own width from the layout, so a long path is elided in the middle
    // instead of widening the row.
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    TextStyles::setSecondary(value_);
    text->addWidget(title);
    text->addWidget(value_);
    choose_ = new QPushButton(QStringLiteral("Choose…"), this);
    choose_->setObjectName(QStringLiteral("identity-choose"));
    connect(choose_, &QPushButton::clicked, this, [choose = std::move(choose)] {
        // An empty std::function would throw when called, so a row made without a callback just
        // ignores the click.
        if (choose) choose();
    });
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("identity-remove"));
    remove_->setAccessibleName(QStringLiteral("Remove"));
    remove_->setToolTip(QStringLiteral("Remove ") + label);
    remove_->setAutoRaise(true);
    Symbols::apply(remove_, "xmark");
    if (remove_->icon().isNull()) remove_->setText(QStringLiteral("✕"));
    connect(remove_, &QToolButton::clicked, this, [remove = std::move(remove)] {
        if (remove) remove();
    });
    row->addWidget(preview_);
    row->addLayout(text, 1);
    row->addWidget(choose_);
    row->addWidget(remove_);
    // This is the two-argument overload, which fills in the "Not set" state; it does not make the
    // widget visible as QWidget::show() would.
    show(std::nullopt, std::nullopt);
}

void IdentityRow::show(const std::optional<std::string>& value, const std::optional<std::filesystem::path>& previewURL) {
    const QString path = value ? qstring(*value) : QStringLiteral("Not set");
    value_->setText(path);
    remove_->setVisible(value.has_value());
    QImage image;
    if (previewURL) {
        QImageReader reader(QString::fromStdString(previewURL->string()));
        reader.setAutoTransform(true);
        image = reader.read();
    }
    // The image is null both without a preview path and when reading fails, so either case falls
    // through to the placeholder.
    if (!image.isNull()) {
        // Scales to device pixels, then marks the pixmap with the ratio: at ratio 2 a 200×100
        // image becomes 76×38 pixels and is drawn as 38×19 points, centred.
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap = QPixmap::fromImage(image.scaled(QSize(previewSize, previewSize) * ratio, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        preview_->setPixmap(pixmap);
        return;
    }
    // The symbol depends on the exact label "Logo", so renaming that label also changes the
    // placeholder.
    const QIcon placeholder = Symbols::icon(label_ == QStringLiteral("Logo") ? "photo" : "app.dashed");
    preview_->setPixmap(placeholder.isNull() ? QPixmap() : placeholder.pixmap(22, 22));
}

}  // namespace loomwright
